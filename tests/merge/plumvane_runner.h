// Runs the built plumvane in a folder and captures what it prints.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace merge_test {

struct run_result {
  int exit_code = -1;    // -1 when it did not exit normally
  int end_signal = 0;    // the signal that ended it, or 0
  std::string output;    // everything written to standard output
  std::string errors;    // everything written to standard error
};

// A running plumvane whose standard output the test reads.
class plumvane_process {
 public:
  // Starts plumvane with `args` in `folder`, so names as typed are relative
  // to it. `wrapper` is put in front of the program (e.g. a prlimit call).
  // With `close_output`, nobody reads its standard output. A
  // `pipe_capacity` other than 0 shrinks the pipe of its standard output
  // (to at least a page), so that a test can stall it by not reading.
  plumvane_process(const std::string& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& wrapper = {}, bool close_output = false,
                   int pipe_capacity = 0);
  ~plumvane_process();
  plumvane_process(const plumvane_process&) = delete;
  plumvane_process& operator=(const plumvane_process&) = delete;

  // Reads its output up to and including `text`; false when it ended first
  // or printed nothing for a long time.
  bool read_until(const std::string& text);
  void send(int signal_number);
  // Reads the rest of its output and waits for its end.
  run_result wait();

 private:
  pid_t m_pid = -1;
  int m_output = -1;
  int m_errors = -1;
  std::string m_read;
  bool m_waited = false;
};

inline run_result run_plumvane(const std::string& folder, const std::vector<std::string>& args,
                               const std::vector<std::string>& wrapper = {}) {
  return plumvane_process(folder, args, wrapper).wait();
}

// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::string& folder);

}  // namespace merge_test
