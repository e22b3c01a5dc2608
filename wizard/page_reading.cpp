// The reading page (108): the job's opener on a worker, the bar following
// the reader, and the way on once the worker has ended.
#include "GUI2/wizard_sheet.h"
#include "TK/tk_log.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/progress_controls.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

ora_dump_progress_page::ora_dump_progress_page(int next_page, int failed_page)
    : worker_page(wizard_page_frame(kReadingPage)),
      m_next_page(next_page),
      m_failed_page(failed_page) {
  tk_log_message(tk_log_detail, "ora_dump_progress_page::ctor(%d)", next_page);
}

// A read cannot be stopped: the sheet waits for it.
ora_dump_progress_page::~ora_dump_progress_page() { end_work(); }

bool ora_dump_progress_page::page_init() {
  tk_log_message(tk_log_trace, "ora_dump_progress_page::page_init");
  reset_progress_controls(*this, kLogBox, kProgressBar);
  wrenfeld_convertor& job = wizard_job();
  // The run starts here: its log file is emptied and written from now on,
  // and the dump is read with the table names and number types the run
  // will use, which Edit Table shows.
  hold_trace_log(false);
  job.opener.reader.set_keep_owner(job.use_schema);
  job.opener.reader.set_num2bigint(job.num2bigint);
  start_work({[] { wizard_job().opener(); }, nullptr, nullptr});
  return true;
}

void ora_dump_progress_page::on_timer() {
  if (!is_working()) return;
  const int progress = wizard_job().opener.reader.get_progress();
  // A failed read: the worker's end decides where the wizard goes.
  if (progress == -1) {
    sheet().kill_timer();
    return;
  }
  show_progress(*this, kProgressBar, progress);
}

void ora_dump_progress_page::work_ended() {
  tk_log_message(tk_log_trace, "ora_dump_progress_page::work_ended");
  wizard_sheet& shell = sheet();
  wrenfeld_convertor& reading = wizard_job();
  if (!reading.opener.dump) {
    // Shown to the user by the reader; no run happened.
    shell.set_work_failed(true);
    shell.show_page(m_failed_page);
    return;
  }
  show_progress(*this, kProgressBar, 100);
  shell.show_page(m_next_page);
}
