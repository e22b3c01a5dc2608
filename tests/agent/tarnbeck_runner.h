// Runs the built tarnbeck as a black box: in a folder, with its settings
// folder (XDG_CONFIG_HOME) pointed at a given place, and its standard
// output and standard error captured apart.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace agent_test {

struct run_result {
  int exit_code = -1;      // -1 when it did not exit normally
  bool timed_out = false;  // killed after the run's time limit
  std::string out;         // standard output
  std::string err;         // standard error
};

// What a run changes beyond the folder and the settings folder.
struct run_setup {
  // "NAME=value" entries replacing (or adding) variables of this process's
  // environment, e.g. "LC_ALL=C".
  std::vector<std::string> environment;
  // Seconds before the run is killed and reported as timed out; 0: none.
  int time_limit = 0;
};

run_result run_tarnbeck(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& config_home);
run_result run_tarnbeck(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& config_home, const run_setup& setup);

// A run that goes on while the test starts others; wait() collects it. A
// run never waited for is waited for by the destructor.
class tarnbeck_process {
 public:
  tarnbeck_process(const std::string& folder, const std::vector<std::string>& args,
                   const std::string& config_home, const run_setup& setup = {});
  ~tarnbeck_process();
  tarnbeck_process(const tarnbeck_process&) = delete;
  tarnbeck_process& operator=(const tarnbeck_process&) = delete;

  run_result wait();
  // The running process, for signals; -1 once waited for.
  pid_t pid() const { return m_pid; }
  // What it has written to standard output so far.
  std::string out_so_far() const;
  // Whether it has ended (and is not waited for yet).
  bool ended() const;

 private:
  std::unique_ptr<test_support::temp_dir> m_streams;
  pid_t m_pid = -1;
  int m_time_limit = 0;
};

}  // namespace agent_test
