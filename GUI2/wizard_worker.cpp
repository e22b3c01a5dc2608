/*
 * Runs a worker's job and sorts what escapes it: an exit request ends the sheet as failed, while
 * other failures pass through the error handler, which may itself answer with an exit request.
 */
#include "GUI2/wizard_worker.h"

#include "GUI2/wizard_sheet.h"
#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_process_exit.h"

namespace {

void end_wizard_failed() {
  if (wizard_sheet* sheet = wizard_sheet::get()) sheet->end_failed();
}

}  // namespace

void report_wizard_failure(const tk_exception& failure) {
  error_handler* handler = tk_singleton<error_handler>::get_if();
  // Without a handler the message still reaches the user log, and the wizard is not ended.
  if (handler == nullptr) {
    tk_log_message(tk_log_user, "Error:\n%s", failure.what());
    return;
  }
  try {
    handler->handle(failure, true);
  } catch (const tk_process_exit&) {
    end_wizard_failed();
  }
}

void run_wizard_work(const std::function<void()>& work) {
  try {
    work();
  } catch (const tk_process_exit&) {
    end_wizard_failed();
  } catch (const tk_final_exception&) {
    tk_log_message(tk_log_detail, "worker ended by Abort");
  } catch (const tk_exception& failure) {
    report_wizard_failure(failure);
  }
}
