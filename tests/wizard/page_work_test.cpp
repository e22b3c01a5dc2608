// The reading (108) and conversion (107) pages with their workers: the way
// on once the work has ended, a failed read, a destination that cannot be
// cleared, and Cancel while the work runs.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GUI2/wizard_error_handler.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/convertor/scott_dump.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_parts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/locale_counts.h"
#include "tests/wizard/work_dumps.h"
#include "tests/wizard/work_wizard.h"
#include "wizard/wizard_pages.h"
#include "wizard/wrenfeld_main.h"

namespace {

using test_support::click;
using test_support::expect_box;
using test_support::read_file;
using test_support::seen_box;
using test_support::write_file;
using wizard_test::held_open;
using wizard_test::pump_until;

// The text with every run of blanks and line breaks as one blank: the
// finish page wraps its text to its width.
std::string flat(const std::string& text) {
  std::string flat;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && (flat.empty() || flat.back() == ' ')) continue;
    flat += blank ? ' ' : c;
  }
  return flat;
}

// The finish page's title and its text, flattened.
std::string finish_title(wizard_sheet& sheet) {
  return sheet.current_page()->FindWindow(finish_page::kTitle)->GetLabel().utf8_string();
}
std::string finish_text(wizard_sheet& sheet) {
  return flat(sheet.current_page()->FindWindow(finish_page::kText)->GetLabel().utf8_string());
}

// Dialog 115 or a box answered while the run is held by the question:
// the run does not advance while it is open.
class answer_seeing_the_run_held
    : public wxExpectModalBase<wxMessageDialog, answer_seeing_the_run_held> {
 public:
  // held: whether no row went by while the question was open; at: the rows
  // done then.
  answer_seeing_the_run_held(int answer, const wrenfeld_convertor& run, bool& held, uint64_t& at)
      : m_answer(answer), m_run(run), m_held(held), m_at(at) {}

 protected:
  int OnInvoked(wxMessageDialog*) const override {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t before = m_run.records_done;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_held = m_run.records_done == before;
    m_at = before;
    return m_answer;
  }

 private:
  int m_answer;
  const wrenfeld_convertor& m_run;
  bool& m_held;
  uint64_t& m_at;
};

// Reports recorded instead of shown.
class recording_handler : public error_handler {
 public:
  void handle(const tk_exception& failure, bool) override { handled.push_back(failure.what()); }
  std::vector<std::string> handled;
};

// The scott dump as the source and a script as the destination.
class work_sheet : public convertor_test::settings_home {
 protected:
  explicit work_sheet(wizard_mode mode = wizard_mode::interactive) : m_wizard(mode) {
    m_dump = scratch("scott.dmp");
    write_file(m_dump, convertor_test::scott_dump_bytes());
    m_script = scratch("scott.sql");
    m_job.src = tk_utf8_to_ucs2(m_dump);
    m_job.dest = tk_utf8_to_ucs2(m_script);
    m_job.direct = false;
    m_job.selected_tables = {L"DEPT", L"EMP", L"BONUS"};
  }

  wizard_page& show(int id) { return m_wizard.show(id); }
  int current_id() const { return m_wizard.current_id(); }
  bool button_enabled(int id) { return m_wizard.button_enabled(id); }
  bool sheet_ended() const { return m_wizard.ended(); }

  wizard_test::work_wizard m_wizard;
  wrenfeld_convertor& m_job = m_wizard.job;
  wizard_sheet& m_sheet = m_wizard.sheet;
  std::string m_dump;
  std::string m_script;
};

/* ---- 108 ---- */

class ReadingPage : public work_sheet {};

// A Data Pump dump reaches 100 before the opener has stored it: the page
// moves on only with the dump in the job, and leaves the position cache
// beside the dump.
TEST_F(ReadingPage, MovesOnOnlyOnceTheDumpIsStored) {
  recording_handler handler;
  held_open hold(m_job);
  wizard_page& page = show(kReadingPage);
  EXPECT_FALSE(button_enabled(wxID_BACKWARD));
  EXPECT_FALSE(button_enabled(wxID_FORWARD));
  EXPECT_TRUE(button_enabled(wxID_CANCEL));
  pump_until([&] { return hold.read(); });
  ASSERT_EQ(m_job.opener.reader.get_progress(), 100);
  page.on_timer();
  wizard_test::pump_pending_events();
  EXPECT_EQ(current_id(), kReadingPage);
  EXPECT_EQ(static_cast<wxGauge*>(page.FindWindow(1321))->GetValue(), 100);
  EXPECT_EQ(m_job.opener.dump, nullptr);

  hold.release();
  pump_until([&] { return current_id() != kReadingPage; });
  EXPECT_EQ(current_id(), kTablesPage);
  EXPECT_NE(m_job.opener.dump, nullptr);
  EXPECT_TRUE(std::filesystem::exists(scratch("scott.wpc")));
  EXPECT_FALSE(m_sheet.work_failed());
  EXPECT_TRUE(handler.handled.empty());
}

TEST_F(ReadingPage, ASecondStartWhileReadingIsAnInternalError) {
  recording_handler handler;
  held_open hold(m_job);
  wizard_page& page = show(kReadingPage);
  pump_until([&] { return hold.read(); });
  page.page_init();
  ASSERT_EQ(handler.handled.size(), 1u);
  EXPECT_EQ(handler.handled[0].rfind("Internal error", 0), 0u) << handler.handled[0];
  hold.release();
  pump_until([&] { return current_id() != kReadingPage; });
  EXPECT_EQ(current_id(), kTablesPage);
}

// The read cannot be stopped: Yes waits for it, then the wizard closes.
TEST_F(ReadingPage, CancelWaitsForTheReadThenCloses) {
  recording_handler handler;
  held_open hold(m_job);
  show(kReadingPage);
  pump_until([&] { return hold.read(); });
  seen_box question;
  wxTEST_DIALOG(click(m_sheet, wxID_CANCEL), expect_box(wxID_YES, question));
  EXPECT_EQ(question.message, L"Are you sure you want to exit the wizard?");
  wizard_test::pump_pending_events();
  EXPECT_FALSE(sheet_ended());
  hold.release();
  pump_until([&] { return sheet_ended(); });
  EXPECT_EQ(m_sheet.GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(current_id(), kReadingPage);
}

// A later part of a multi-file dump is refused in a box; the settings page
// follows, and Next reads again from an emptied log.
TEST_F(ReadingPage, AFailedReadReturnsToTheSettingsAndNextReadsAgain) {
  wizard_error_handler handler;
  const std::string part = scratch("part2.dmp");
  write_file(part, dumpgen::classic_later_part(2, 0, std::string(4096, 'x')));
  m_job.src = tk_utf8_to_ucs2(part);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    seen_box refusal;
    wxTEST_DIALOG(
        {
          if (pass == 0) {
            show(kReadingPage);
          } else {
            ASSERT_EQ(current_id(), kConversionSettingsPage);
            click(m_sheet, wxID_FORWARD);
          }
          pump_until([&] { return current_id() == kConversionSettingsPage; });
        },
        expect_box(wxID_OK, refusal));
    EXPECT_NE(refusal.message.find(L"non-leading part of multifile dump"), std::wstring::npos);
    EXPECT_TRUE(m_sheet.work_failed());
    EXPECT_EQ(m_job.opener.dump, nullptr);
    const std::wstring line = L"Reading file '" + m_job.src + L"'\n";
    const std::wstring log = m_wizard.log_text(kReadingPage);
    EXPECT_EQ(log.find(line), 0u) << log;
    EXPECT_EQ(log.find(line, 1), std::wstring::npos) << log;
    // Only a complete read leaves a position cache.
    EXPECT_FALSE(std::filesystem::exists(scratch("part2.wpc")));
  }
}

class UnattendedReading : public work_sheet {
 protected:
  UnattendedReading() : work_sheet(wizard_mode::unattended) {}
};

// The unattended sheet has no settings page: the finish page lists the
// refusal, and Finish gives 255.
TEST_F(UnattendedReading, AFailedReadEndsOnTheFinishPageListingIt) {
  wizard_error_handler handler;
  const std::string part = scratch("part2.dmp");
  write_file(part, dumpgen::classic_later_part(2, 0, std::string(4096, 'x')));
  m_job.src = tk_utf8_to_ucs2(part);
  write_file(m_script, "kept");
  seen_box refusal;
  wxTEST_DIALOG(
      {
        show(kReadingPage);
        pump_until([&] { return current_id() == kFinishPage; });
      },
      expect_box(wxID_OK, refusal));
  const std::vector<std::string> errors = m_sheet.error_list();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("non-leading part of multifile dump"), std::string::npos);
  EXPECT_EQ(wrenfeld_exit_code(wizard_sheet::ending::finished, m_job.get_outcome(), !errors.empty(),
                               m_sheet.work_failed()),
            kExitFailed);
  EXPECT_EQ(read_file(m_script), "kept");
  EXPECT_EQ(finish_title(m_sheet), "Conversion has Failed");
  EXPECT_EQ(finish_text(m_sheet).rfind("The Oracle dump file could not be read.", 0), 0u)
      << finish_text(m_sheet);
}

/* ---- 107 ---- */

class ConversionPage : public work_sheet {
 protected:
  void read_dump() { ASSERT_TRUE(m_wizard.read_dump()); }
};

// The old script stays until the conversion starts, then the run replaces
// it; the finish page follows once the worker has ended.
TEST_F(ConversionPage, ConvertsAfterTheReadAndEndsOnTheFinishPage) {
  wizard_error_handler handler;
  write_file(m_script, "the old script");
  read_dump();
  EXPECT_EQ(read_file(m_script), "the old script");
  show(kConversionPage);
  EXPECT_FALSE(button_enabled(wxID_BACKWARD));
  EXPECT_FALSE(button_enabled(wxID_FORWARD));
  EXPECT_TRUE(button_enabled(wxID_CANCEL));
  pump_until([&] { return current_id() == kFinishPage; });
  EXPECT_EQ(m_job.get_outcome(), run_outcome::completed);
  EXPECT_TRUE(m_sheet.error_list().empty());
  EXPECT_FALSE(m_sheet.work_failed());
  const std::string script = read_file(m_script);
  EXPECT_NE(script.find("CREATE TABLE `EMP`"), std::string::npos);
  EXPECT_TRUE(work_dumps::has_closing_text(script)) << script.substr(script.size() - 200);
  EXPECT_EQ(finish_title(m_sheet), "Conversion is Completed");
  EXPECT_EQ(finish_text(m_sheet),
            "Wizard has converted your Oracle dump file into MySQL data source successfully. "
            "Converted 3 tables: 18 rows written, 0 rows failed. Click 'Finish' to exit the "
            "wizard.");
}

// "Yes" to converting no table is no success either: the run refuses to
// start, names why, and leaves the script as it was.
TEST_F(ConversionPage, NoTableSelectedLeavesTheScriptAndSaysWhy) {
  wizard_error_handler handler;
  write_file(m_script, "the old script");
  m_job.selected_tables.clear();
  read_dump();
  seen_box refusal;
  wxTEST_DIALOG(
      {
        show(kConversionPage);
        pump_until([&] { return current_id() == kFinishPage; });
      },
      expect_box(wxID_OK, refusal));
  EXPECT_EQ(tk_ucs2_to_utf8(refusal.message).find("No table is chosen for conversion"), 0u)
      << tk_ucs2_to_utf8(refusal.message);
  EXPECT_TRUE(m_sheet.work_failed());
  EXPECT_EQ(read_file(m_script), "the old script");
  EXPECT_EQ(finish_title(m_sheet), "Conversion has Failed");
  EXPECT_EQ(finish_text(m_sheet),
            "The conversion could not start: the destination is left as it was. Converted 0 "
            "tables: 0 rows written, 0 rows failed. Click 'Finish' to exit the wizard.");
}

// A source refused first and a good one read next: the finish page lists
// nothing of the first attempt.
TEST_F(ConversionPage, EachReadStartsWithAnEmptyErrorList) {
  wizard_error_handler handler;
  const std::wstring good = m_job.src;
  const std::string part = scratch("part2.dmp");
  write_file(part, dumpgen::classic_later_part(2, 0, std::string(4096, 'x')));
  m_job.src = tk_utf8_to_ucs2(part);
  seen_box refusal;
  wxTEST_DIALOG(
      {
        show(kReadingPage);
        pump_until([&] { return current_id() == kConversionSettingsPage; });
      },
      expect_box(wxID_OK, refusal));
  ASSERT_EQ(m_sheet.error_list().size(), 1u);
  m_job.src = good;
  click(m_sheet, wxID_FORWARD);
  pump_until([&] { return current_id() != kReadingPage; });
  ASSERT_EQ(current_id(), kTablesPage);
  EXPECT_TRUE(m_sheet.error_list().empty());
  m_wizard.convert();
  EXPECT_TRUE(m_sheet.error_list().empty());
  EXPECT_EQ(finish_title(m_sheet), "Conversion is Completed");
}

// A destination that became a folder after page 105: listed on the finish
// page, nothing converted, and the wizard's exit code is 255.
TEST_F(ConversionPage, ADestinationThatCannotBeClearedIsAFailedRun) {
  wizard_error_handler handler;
  read_dump();
  std::filesystem::create_directory(m_script);
  seen_box refusal;
  wxTEST_DIALOG(
      {
        show(kConversionPage);
        pump_until([&] { return current_id() == kFinishPage; });
      },
      expect_box(wxID_OK, refusal));
  EXPECT_NE(refusal.message.find(L"not a folder"), std::wstring::npos);
  const std::vector<std::string> errors = m_sheet.error_list();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Destination name should specify a file, not a folder."),
            std::string::npos)
      << errors[0];
  EXPECT_EQ(m_job.get_outcome(), run_outcome::none);
  EXPECT_TRUE(m_sheet.work_failed());
  EXPECT_EQ(wrenfeld_exit_code(wizard_sheet::ending::finished, m_job.get_outcome(), true,
                               m_sheet.work_failed()),
            kExitFailed);
  EXPECT_TRUE(std::filesystem::is_empty(m_script));
}

// The run held at BIG's row 1,000, as if the question opened right then.
class CancelledRun : public ConversionPage {
 protected:
  void SetUp() override {
    write_file(m_dump, work_dumps::two_tables_dump(3, 200000));
    m_job.selected_tables = {L"SMALL", L"BIG"};
    m_job.after_row = [this](uint64_t done) {
      if (m_job.table_index == 1 && done == 1000) {
        m_job.hold(true);
        m_at_row = true;
      }
    };
    read_dump();
    show(kConversionPage);
    pump_until([&] { return m_at_row.load() || current_id() == kFinishPage; });
    ASSERT_EQ(current_id(), kConversionPage) << "the run ended before Cancel";
  }

  std::atomic<bool> m_at_row{false};
};

// While "Are you sure?" is open the run waits; No lets it go on to the end.
TEST_F(CancelledRun, TheRunWaitsOnTheQuestionAndNoGoesOn) {
  wizard_error_handler handler;
  bool held = false;
  uint64_t at = 0;
  wxTEST_DIALOG(click(m_sheet, wxID_CANCEL), answer_seeing_the_run_held(wxID_NO, m_job, held, at));
  EXPECT_TRUE(held);
  // No lets the run go on at once: the rows are counted while it waited.
  EXPECT_EQ(at, 1000u);
  pump_until([&] { return current_id() == kFinishPage; });
  EXPECT_EQ(m_job.get_outcome(), run_outcome::completed);
  EXPECT_FALSE(m_sheet.work_cancelled());
  EXPECT_EQ(work_dumps::rows_inserted(read_file(m_script), "BIG"), 200000u);
}

// Yes stops the run where it waited: the finish page and the script's last
// line say what is missing, the script's locks are released, and the wizard
// ends as cancelled.
TEST_F(CancelledRun, YesStopsTheRunAndTheFinishPageSaysWhatIsMissing) {
  wizard_error_handler handler;
  seen_box question;
  wxTEST_DIALOG(click(m_sheet, wxID_CANCEL), expect_box(wxID_YES, question));
  pump_until([&] { return current_id() == kFinishPage; });
  EXPECT_EQ(m_job.get_outcome(), run_outcome::aborted);
  EXPECT_TRUE(m_sheet.work_cancelled());
  EXPECT_EQ(finish_title(m_sheet), "Conversion is Cancelled");
  EXPECT_EQ(
      finish_text(m_sheet),
      wizard_test::in_locale(
          "The conversion was cancelled. Table 'BIG' has 1,000 rows and may lack more. The script "
          "is incomplete; its last line says so. Converted 1 table: 1,003 rows written, 0 rows "
          "failed. Click 'Finish' to exit the wizard."));
  const std::string script = read_file(m_script);
  // Every statement ended and every lock released before the last comment.
  const std::string statements = script.substr(0, script.rfind("# This script is incomplete"));
  EXPECT_TRUE(work_dumps::has_closing_text(statements)) << script.substr(script.size() - 200);
  EXPECT_EQ(work_dumps::rows_inserted(script, "BIG"), 1000u);
  const std::string last =
      "# This script is incomplete: the conversion was cancelled. Table "
      "'BIG' has 1,000 rows and may lack more.";
  EXPECT_NE(script.find(last), std::string::npos) << script.substr(script.size() - 200);
  EXPECT_EQ(script.find_first_not_of("\r\n", script.find(last) + last.size()), std::string::npos);
  EXPECT_FALSE(button_enabled(wxID_CANCEL));
  EXPECT_EQ(wrenfeld_exit_code(wizard_sheet::ending::cancelled, m_job.get_outcome(), false,
                               m_sheet.work_failed()),
            kExitCancelled);
}

// While BIG's rows are converted, the label names BIG, not the table
// before it.
TEST_F(CancelledRun, TheLabelNamesTheTableBeingConverted) {
  wizard_error_handler handler;
  wizard_page& page = *m_sheet.current_page();
  page.on_timer();
  EXPECT_EQ(dynamic_cast<wxStaticText*>(page.FindWindow(progress_page::kTableLabel))
                ->GetLabel()
                .utf8_string(),
            "Processing table 'BIG'");
  m_job.hold(false);
  pump_until([&] { return current_id() == kFinishPage; });
}

}  // namespace
