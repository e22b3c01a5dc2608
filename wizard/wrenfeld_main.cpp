// Start-up of the wizard, in order: the trace log (off, and held until a
// run reads its dump), the wizard's error handler, the conversion job
// (every setting from the settings store); the command line as a profile, which makes the run
// unattended; for an unattended run the connection to a live server and the checks of the
// destination that delete nothing; the sheet with the pages of the mode, shown until it ends.
// Everything built here is destroyed on every way out before the exit code is returned: the pages
// (their workers joined), the sheet, then the job, which writes the settings back.
#include "wizard/wrenfeld_main.h"

#include <exception>
#include <iostream>
#include <utility>

#include "GUI2/error_dialogs.h"
#include "GUI2/failure_text.h"
#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_logger.h"
#include "TK/tk_process_exit.h"
#include "TK/tk_unicode.h"
#include "convertor/run_report.h"
#include "wizard/job_snapshot.h"
#include "wizard/port_text.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

// The whole command line, as the one path of a profile: the arguments
// joined by single blanks, nothing trimmed or unquoted.
std::string command_line(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += args[i];
  }
  return line;
}

// Loads the profile the command line names; true when the run is
// unattended. A profile that cannot be taken is reported with its path,
// and the job is put back as it was, for the interactive wizard.
bool load_command_line_profile(wrenfeld_convertor& job, const std::string& line) {
  if (line.empty()) return false;
  const std::wstring path = tk_acp_to_ucs2(line);
  if (path.empty()) return false;
  tk_log_message(tk_log_trace, "Profile from the command line: %s", line.c_str());
  const job_snapshot before(job);
  std::string refusal = "Profile cannot be loaded. Please verify its content.";
  try {
    if (job.load_profile_file(path)) return true;
  } catch (const tk_exception& refused) {
    refusal = refused.what();
  }
  const std::string text = profile_refusal_text(refusal, path, job.log_file);
  before.restore(job);
  // Meant to run unattended: the refusal goes to standard error too.
  std::cerr << "Error:\n" << text << std::endl;
  wizard_error(text);
  return false;
}

// The checks an unattended run makes before its sheet opens; none of them
// deletes anything (the existing destination is cleared once the dump has
// been read).
void check_unattended(wrenfeld_convertor& job) {
  if (job.direct) {
    check_port_text(job.port);
    job.connect_mysql_server();
    job.check_mysql_db_name(job.dest);
    return;
  }
  common_check_dest(job.dest);
  if (job.dest_is_source())
    throw tk_exception("Destination name specifies the source file.", tk_error);
}

// The last word of an unattended run, on standard error, and in the log
// unless a run ended it with its own end line.
void report_unattended_end(int exit_code, const run_totals* totals, bool logged) {
  std::string text;
  switch (exit_code) {
    case kExitCancelled:
      text = "The conversion was cancelled.";
      break;
    case kExitFinished:
      text = "The conversion is completed.";
      break;
    case kExitFinishedWithErrors:
      text = "The conversion is completed with errors.";
      break;
    default:
      text = "The conversion has failed.";
      break;
  }
  if (totals != nullptr) text += " " + run_totals_line(*totals);
  if (!logged) tk_log_message(tk_log_user, "%s", text.c_str());
  std::cerr << text << std::endl;
}

int run_sheet(const wrenfeld_convertor& job, wizard_mode mode) {
  wizard_sheet sheet(wrenfeld_convertor::get_title());
  for (std::unique_ptr<wizard_page>& page : make_wizard_pages(mode))
    sheet.add_page(std::move(page));
  wizard_sheet::ending how = sheet.run();
  // A run the user stopped ends the wizard as cancelled, even through the
  // finish page's Finish.
  if (how == wizard_sheet::ending::finished && sheet.work_cancelled())
    how = wizard_sheet::ending::cancelled;
  return wrenfeld_exit_code(how, job.get_outcome(), !sheet.error_list().empty(),
                            sheet.work_failed());
}

// The job's whole life. Unattended, every failure and the end also go to
// standard error and to the profile's log, which the run starts to write
// once the profile is taken.
int run_job(const std::vector<std::string>& args, wizard_error_handler& handler) {
  bool unattended = false;
  try {
    wrenfeld_convertor job(wrenfeld_settings::full);
    unattended = load_command_line_profile(job, command_line(args));
    if (unattended) {
      handler.set_unattended(true);
      hold_trace_log(false);
      check_unattended(job);
    }
    const int code =
        run_sheet(job, unattended ? wizard_mode::unattended : wizard_mode::interactive);
    if (unattended) {
      const bool ran = job.get_outcome() != run_outcome::none;
      report_unattended_end(code, ran ? &job.get_totals() : nullptr, ran);
    }
    return code;
  } catch (const tk_exception& failure) {
    // Everything built above is gone: the boxes have no owner. Nothing can
    // go on before the sheet: the failure is an error, not a question.
    if (failure.get_kind() == tk_continuable) {
      handler.handle(tk_exception(failure_text(handler.texts, failure), tk_error), true);
    } else {
      handler.handle(failure, true);
    }
    if (unattended) report_unattended_end(kExitFailed, nullptr, false);
    return kExitFailed;
  } catch (const std::exception& failure) {
    wizard_error(std::string(failure.what()));
    if (unattended) {
      std::cerr << failure.what() << std::endl;
      report_unattended_end(kExitFailed, nullptr, false);
    }
    return kExitFailed;
  }
}

}  // namespace

int wrenfeld_exit_code(wizard_sheet::ending how, run_outcome outcome, bool errors_reported,
                       bool work_failed) {
  if (how == wizard_sheet::ending::cancelled) return kExitCancelled;
  if (how == wizard_sheet::ending::failed || work_failed) return kExitFailed;
  switch (outcome) {
    case run_outcome::failed:
      return kExitFailed;
    case run_outcome::completed_with_errors:
    case run_outcome::aborted:
      return kExitFinishedWithErrors;
    default:
      return errors_reported ? kExitFinishedWithErrors : kExitFinished;
  }
}

int wrenfeld_main(const std::vector<std::string>& args) {
  tk_logger logger(nullptr, false, tk_log_user, false);
  hold_trace_log(true);
  wizard_error_handler handler;
  // Copy in the internal-error dialog reaches the toolkit's clipboard
  // while the program runs.
  struct clipboard_hook {
    clipboard_hook() { install_wx_clipboard(); }
    ~clipboard_hook() { remove_wx_clipboard(); }
  } clipboard;
  try {
    return run_job(args, handler);
  } catch (const tk_process_exit& request) {
    return request.exit_code;
  }
}
