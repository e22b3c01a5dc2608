/*
 * Turns the facts about the last work into the title and text of the finish page. One state is
 * settled first, and the switch over it picks title and body together, so the two cannot disagree.
 * The totals and the closing line then follow the body in every state.
 */
#include "wizard/finish_report.h"

#include <wx/numformatter.h>

namespace {

// Every count on the page is written one way: the locale's.
std::wstring locale_count(uint64_t count) {
  // The cast names one ToString overload exactly; where uint64_t is another 64-bit type, the call
  // would otherwise be ambiguous.
  return wxNumberFormatter::ToString(static_cast<wxULongLong_t>(count),
                                     wxNumberFormatter::Style_WithThousandsSep)
      .ToStdWstring();
}

constexpr const wchar_t* kClickFinish = L"Click 'Finish' to exit the wizard.";

// The failed work is tested before the outcome, so an outcome of completed cannot hide it.
finish_state state_of(const finish_facts& facts) {
  if (facts.work_failed) return finish_state::failed;
  switch (facts.outcome) {
    case run_outcome::aborted:
      return finish_state::stopped;
    case run_outcome::completed:
      // A run that reports completed is still shown with errors once the list holds a message.
      return facts.errors_listed ? finish_state::completed_with_errors : finish_state::completed;
    case run_outcome::completed_with_errors:
      return finish_state::completed_with_errors;
    default:
      // A failed run, or none at all.
      return finish_state::failed;
  }
}

std::wstring stopped_text(const finish_facts& facts) {
  std::wstring text =
      facts.cancelled ? L"The conversion was cancelled." : L"The conversion was aborted.";
  // An empty text adds no line, so the message never gets a blank one in the middle.
  const std::wstring missing = run_incomplete_text(facts.stop, locale_count);
  if (!missing.empty()) text += L"\n" + missing;
  text += facts.live ? L"\nThe rows written stay in the database, which is incomplete."
                     : L"\nThe script is incomplete; its last line says so.";
  return text;
}

}  // namespace

finish_report make_finish_report(const finish_facts& facts) {
  finish_report report;
  report.state = state_of(facts);
  std::wstring body;
  switch (report.state) {
    case finish_state::completed:
      report.title = L"Conversion is Completed";
      // Zero tables is still the completed state and keeps its title; only the body differs.
      body = facts.totals.tables > 0 ? L"Wizard has converted your Oracle dump file into\nMySQL "
                                       L"data source successfully."
                                     : L"No table was converted.";
      break;
    case finish_state::completed_with_errors:
      report.title = L"Conversion is Completed with Errors";
      body = L"There were some errors while converting the database.";
      break;
    case finish_state::stopped:
      report.title = facts.cancelled ? L"Conversion is Cancelled" : L"Conversion is Aborted";
      body = stopped_text(facts);
      break;
    case finish_state::failed:
      report.title = L"Conversion has Failed";
      // The unread dump is tested first because a failed read also counts as failed work, and the
      // next branch would blame the start instead. The last branch is left for a run that itself
      // ended as failed or left no outcome.
      if (!facts.dump_read)
        body = L"The Oracle dump file could not be read. Nothing was converted.";
      else if (facts.work_failed)
        body = L"The conversion could not start: the destination is left as it was.";
      else
        body = L"The conversion failed: the destination could not be written.";
      break;
  }
  // A work that failed started no run: the totals are an earlier run's.
  const run_totals totals = facts.work_failed ? run_totals() : facts.totals;
  report.text = body + L"\n\n" + run_totals_text(totals, locale_count) + L"\n\n" + kClickFinish;
  return report;
}
