// The conversion page (107): the destination cleared and the run on a
// worker, the overall progress and the table being converted, and the
// finish page once the worker has ended.
#include <wx/stattext.h>

#include "GUI2/wizard_sheet.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/conversion_progress.h"
#include "wizard/progress_controls.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

void stop_run() {
  if (wrenfeld_convertor* run = tk_singleton<wrenfeld_convertor>::get_if()) run->request_stop();
}

void hold_run(bool held) {
  if (wrenfeld_convertor* run = tk_singleton<wrenfeld_convertor>::get_if()) run->hold(held);
}

conversion_counters read_counters(wrenfeld_convertor& run) {
  conversion_counters counters;
  counters.tables_total = run.tables_total;
  counters.table_index = run.table_index;
  counters.table_records = run.table_records;
  counters.records_done = run.records_done;
  const int32_t local = run.opener.reader.get_local_progress();
  counters.local_progress = local > 0 ? static_cast<uint32_t>(local) : 0;
  return counters;
}

}  // namespace

progress_page::progress_page() : worker_page(wizard_page_frame(kConversionPage)) {
  tk_log_message(tk_log_detail, "progress_page::ctor");
}

progress_page::~progress_page() { end_work(); }

bool progress_page::page_init() {
  tk_log_message(tk_log_trace, "progress_page::page_init");
  reset_progress_controls(*this, kLogBox, kProgressBar);
  static_cast<wxStaticText*>(FindWindow(kTableLabel))->SetLabel(wxString());
  if (!is_working()) {
    wizard_job().clear_stop();
    m_dest_refused = false;
  }
  start_work({[this] { convert(); }, stop_run, hold_run});
  return true;
}

void progress_page::convert() {
  wrenfeld_convertor& run = wizard_job();
  // Only now, with the dump read, may the old destination go.
  try {
    run.check_dest();
  } catch (const tk_exception&) {
    m_dest_refused = true;
    throw;  // reported by the worker, with no stop
  }
  run();
}

void progress_page::on_timer() {
  if (!is_working()) return;
  wrenfeld_convertor& run = wizard_job();
  show_progress(*this, kProgressBar, static_cast<int>(conversion_percent(read_counters(run))));
  auto* label = static_cast<wxStaticText*>(FindWindow(kTableLabel));
  const wxString text = processing_table_text(run.get_table_name());
  if (label->GetLabel() != text) label->SetLabel(text);
}

void progress_page::work_ended() {
  tk_log_message(tk_log_trace, "progress_page::work_ended");
  if (m_dest_refused) sheet().set_work_failed(true);
  sheet().show_page(kFinishPage);
}

// The finish page says what the stopped run left; the wizard still ends as
// cancelled.
void progress_page::work_cancelled() {
  tk_log_message(tk_log_trace, "progress_page::work_cancelled");
  sheet().set_work_cancelled(true);
  sheet().show_page(kFinishPage);
}

std::wstring progress_page::cancel_question() const {
  return L"Are you sure you want to stop the conversion?";
}
