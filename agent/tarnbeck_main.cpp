// Start-up of the console agent, in order: the trace log (off), the
// console error handler, the conversion job with its console services; the
// options; the checks of the names written into statements; the
// connection to the server for a live run; the run, which reads the dump
// before it checks or touches the destination. The job is destroyed on
// every way out before the exit code is returned, so a script written so
// far is closed and the connection closed.
#include "agent/tarnbeck_main.h"

#include <exception>

#include "SQL/sql_names.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_logger.h"
#include "TK/tk_process_exit.h"
#include "agent/agent_options.h"
#include "agent/console_error_handler.h"
#include "agent/console_services.h"
#include "agent/stop_signals.h"
#include "convertor/system_databases.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace {

constexpr int kFailed = 255;
// A run stopped by a signal ends as a shell reports a process the signal
// ended: 128 plus its number.
constexpr int kSignalBase = 128;

int exit_code(run_outcome outcome) {
  switch (outcome) {
    case run_outcome::completed:
      return 0;
    case run_outcome::completed_with_errors:
      return 1;
    default:
      return kFailed;
  }
}

// A log that cannot be written is told once; the run goes on.
void report_log_failure(std::ostream& err, const std::string& file, int error) {
  const std::string text = "Cannot write the log file '" + platform::path_for_display(file) +
                           "': " + platform::system_error_text(error);
  if (console_services* console = agent_console()) {
    console->error_line(text);
    return;
  }
  err << text << '\n' << std::flush;
}

// Whether the run got to its tables: then its totals close it.
bool got_to_tables(const run_totals& totals) {
  return totals.tables > 0 || !totals.cut_tables.empty();
}

constexpr const char* kCompleteBefore = "The conversion was complete when ";
constexpr const char* kEndedBefore = "The run had ended when ";
constexpr const char* kArrived = " arrived.";

// After the run: where a signal stopped it, its report; else the totals,
// and the answer to a signal that came after the run's last check. From
// here on the handlers answer every signal themselves.
int finish_run(const wrenfeld_convertor& job, console_services& console, stop_signals& signals) {
  const run_outcome outcome = job.get_outcome();
  const int number = stop_signals::received();
  if (outcome == run_outcome::aborted && number != 0) {
    signals.run_ended("The conversion had stopped when ", kArrived);
    console.error_line(stopped_run_text(number, job.get_stop_point(), !job.direct,
                                        platform::path_for_display(job.dest)));
    // A live run's totals are what the server keeps; a script run wrote
    // nothing.
    if (job.direct) console.notice_run_end(job.get_totals(), true);
    return kSignalBase + number;
  }
  const bool complete =
      outcome == run_outcome::completed || outcome == run_outcome::completed_with_errors;
  const char* before = complete ? kCompleteBefore : kEndedBefore;
  const int unanswered = signals.run_ended(before, kArrived);
  // The totals close a run that got to its tables; a dump that could not
  // be read has its error as the last word.
  if (outcome != run_outcome::failed || got_to_tables(job.get_totals()))
    console.notice_run_end(job.get_totals(), outcome != run_outcome::completed);
  if (unanswered != 0)
    console.error_line(std::string(before) + stop_signal_name(unanswered) + kArrived);
  return exit_code(outcome);
}

// The job's whole life: options, checks, connection and run.
int convert(int argc, char** argv, console_error_handler& handler, std::ostream& out,
            std::ostream& err) {
  try {
    wrenfeld_convertor job(wrenfeld_settings::agent);
    console_services console(job, out, err);
    stop_signals signals(job);
    if (argc <= 1 || !parse_cmd_line(static_cast<unsigned>(argc), argv))
      fail_with_message(agent_usage_text());
    // Both names go into statements unquoted; nothing reaches the server
    // with a name that could end the statement.
    sql_check_setting_name("storage engine", job.engine.storage_engine);
    sql_check_setting_name("character set", job.engine.charset);
    if (job.direct) {
      // Refused before the connection: nothing reaches the server.
      refuse_system_database(job.dest);
      job.connect_mysql_server();
    }
    // Before the dump is read, which may take long; the run asks again.
    job.engine.check_storage_engine(job.direct);
    try {
      job();
    } catch (const tk_process_exit&) {
      // An error that ended the run was reported; the totals still close
      // a run that got to its tables.
      const int unanswered = signals.run_ended(kEndedBefore, kArrived);
      if (got_to_tables(job.get_totals())) console.notice_run_end(job.get_totals(), true);
      if (unanswered != 0)
        console.error_line(std::string(kEndedBefore) + stop_signal_name(unanswered) + kArrived);
      throw;
    }
    return finish_run(job, console, signals);
  } catch (const tk_exception& failure) {
    handler.handle(failure, true);
    return kFailed;
  } catch (const std::exception& failure) {
    tk_log_message(tk_log_user, "%s", failure.what());
    err << failure.what() << '\n' << std::flush;
    return kFailed;
  }
}

}  // namespace

int tarnbeck_main(int argc, char** argv, std::ostream& out, std::ostream& err) {
  tk_logger logger(nullptr, false, tk_log_user, false);
  logger.set_failure_report(
      [&err](const std::string& file, int error) { report_log_failure(err, file, error); });
  console_error_handler handler(err);
  try {
    return convert(argc, argv, handler, out, err);
  } catch (const tk_process_exit& request) {
    return request.exit_code;
  }
}
