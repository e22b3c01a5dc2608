// SIGINT, SIGTERM and SIGHUP (Ctrl-C, a killed job, a closed terminal) stop
// the console agent's run at its next row instead of ending the process in
// the middle of a write. Every one of them is answered on standard error.
//
// The first of them asks the job to stop: the run rolls back a live
// table's open transaction, removes a script's temporary file (the file at
// the destination stays as it was) and reports where it stopped; the agent
// then exits with 128 plus the signal's number. A second one during the run
// writes one line and ends the process at once, by the signal's own default
// action, after removing the temporary files, so that nothing that passes
// for a whole script is left. Once the run has ended (run_ended), a signal
// only gets its acknowledgement: the result stands and the exit code is the
// run's. The handlers stay until the process ends.
#pragma once

#include <string>

class tk_thread_functor;
struct run_stop_point;

class stop_signals {
 public:
  // Installs the handlers; the job must outlive this object.
  explicit stop_signals(tk_thread_functor& job);
  // Forgets the job; the handlers stay, answering as after run_ended (with
  // "the run had ended" where run_ended was not called).
  ~stop_signals();
  stop_signals(const stop_signals&) = delete;
  stop_signals& operator=(const stop_signals&) = delete;

  // The run is over: a signal from now on is answered with the line
  // `before` + its name + `after` (e.g. "The conversion was complete when "
  // and " arrived."). Returns the number of a signal that came before and
  // is not answered yet (0 when none): the caller answers it.
  int run_ended(const std::string& before, const std::string& after);

  // The number of the first signal received, else 0.
  static int received();
};

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* stop_signal_name(int number);

// What a run stopped by the signal left, for standard error: where it
// stopped, what became of the destination (a script: none written, the
// path as it was; live: the open transaction rolled back, the rows
// committed before kept) and the tables not started.
std::string stopped_run_text(int number, const run_stop_point& stop, bool script,
                             const std::string& destination);
