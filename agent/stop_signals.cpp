// The agent's handlers of the signals that stop a run.
#include "agent/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "TK/tk_thread.h"
#include "TK/tk_unicode.h"
#include "convertor/run_report.h"
#include "platform/staged_file.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_received = 0;
// Set once the run is over and the answer below is complete.
volatile std::sig_atomic_t g_ended = 0;
std::atomic<tk_thread_functor*> g_job{nullptr};
// The answer to a signal after the run, around the signal's name.
char g_before[160];
char g_after[96];

void copy_text(char* to, size_t size, const std::string& text) {
  const size_t count = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(to, text.data(), count);
  to[count] = '\0';
}

// Only async-signal-safe calls from here to on_stop_signal's end.
void write_text(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

void on_stop_signal(int number) {
  const int saved_errno = errno;
  if (g_ended != 0) {
    write_text(g_before);
    write_text(stop_signal_name(number));
    write_text(g_after);
    errno = saved_errno;
    return;
  }
  if (g_received != 0) {
    write_text(stop_signal_name(number));
    write_text(" after ");
    write_text(stop_signal_name(g_received));
    write_text(": the run ends at once.\n");
    platform::remove_staged_files_now();
    ::signal(number, SIG_DFL);
    ::raise(number);
    return;
  }
  g_received = number;
  if (tk_thread_functor* job = g_job.load()) job->request_stop_from_signal();
  errno = saved_errno;
}

}  // namespace

stop_signals::stop_signals(tk_thread_functor& job) {
  g_ended = 0;
  g_received = 0;
  g_job.store(&job);
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // The other stop signals wait while one is answered.
  for (const int number : kStopSignals) sigaddset(&action.sa_mask, number);
  // A read or write the signal breaks into goes on; the run stops at its
  // next row.
  action.sa_flags = SA_RESTART;
  for (const int number : kStopSignals) ::sigaction(number, &action, nullptr);
}

stop_signals::~stop_signals() {
  g_job.store(nullptr);
  if (g_ended == 0) run_ended("The run had ended when ", " arrived.");
}

int stop_signals::run_ended(const std::string& before, const std::string& after) {
  g_ended = 0;
  copy_text(g_before, sizeof g_before, before);
  copy_text(g_after, sizeof g_after, after + "\n");
  // From here a signal is answered by the handler; one that came before is
  // the caller's to answer.
  g_ended = 1;
  return g_received;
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
  const std::string last = tk_ucs2_to_utf8(stop.last_table);
  if (!stop.table.empty())
    text +=
        " during the conversion of table '" + table + "' at record #" + std::to_string(stop.record);
  else if (!last.empty())
    text += " after table '" + last + "'";
  else
    text += " before its first table";
  if (script) {
    text +=
        ": no script was written to '" + destination + "' (a file there before is left as it was).";
  } else if (!stop.table.empty()) {
    text += ": its open transaction was rolled back; table '" + table + "' keeps " +
            tk_ucs2_to_utf8(grouped_count(stop.table_rows)) +
            (stop.table_rows == 1 ? " row" : " rows") + " and the tables before it are written.";
  } else if (!last.empty()) {
    text += ": table '" + last + "' and the tables before it are written.";
  } else {
    text += ": no table was written.";
  }
  if (!stop.not_started.empty()) text += " " + stop.not_started;
  return text;
}
