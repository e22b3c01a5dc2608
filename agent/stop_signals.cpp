// The agent's handlers of the signals that stop a run.
#include "agent/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <csignal>

#include "TK/tk_thread.h"
#include "TK/tk_unicode.h"
#include "convertor/run_report.h"
#include "platform/staged_file.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kStopSignals / sizeof kStopSignals[0];

volatile std::sig_atomic_t g_received = 0;
std::atomic<tk_thread_functor*> g_job{nullptr};
struct sigaction g_earlier[kCount];

// Only async-signal-safe calls.
void on_stop_signal(int number) {
  if (g_received != 0) {
    platform::remove_staged_files_now();
    ::signal(number, SIG_DFL);
    ::raise(number);
    return;
  }
  g_received = number;
  if (tk_thread_functor* job = g_job.load()) job->request_stop_from_signal();
}

}  // namespace

stop_signals::stop_signals(tk_thread_functor& job) {
  g_received = 0;
  g_job.store(&job);
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // A read or write the signal breaks into goes on; the run stops at its
  // next row.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kCount; ++i) ::sigaction(kStopSignals[i], &action, &g_earlier[i]);
}

stop_signals::~stop_signals() {
  for (int i = 0; i < kCount; ++i) ::sigaction(kStopSignals[i], &g_earlier[i], nullptr);
  g_job.store(nullptr);
}

int stop_signals::received() { return g_received; }

const char* stop_signal_name(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

std::string stopped_run_text(int number, const run_stop_point& stop, bool script,
                             const std::string& destination) {
  std::string text = std::string("Stopped by ") + stop_signal_name(number);
  const std::string table = tk_ucs2_to_utf8(stop.table);
  if (!stop.table.empty())
    text += " during the conversion of table '" + table + "' at record #" +
            std::to_string(stop.record);
  if (script) {
    text += ": no script was written to '" + destination +
            "' (a file there before is left as it was).";
  } else if (!stop.table.empty()) {
    text += ": its open transaction was rolled back; table '" + table + "' keeps " +
            tk_ucs2_to_utf8(grouped_count(stop.table_rows)) +
            (stop.table_rows == 1 ? " row" : " rows") + " and the tables before it are written.";
  } else {
    text += ": the tables before it are written.";
  }
  if (!stop.not_started.empty()) text += " " + stop.not_started;
  return text;
}
