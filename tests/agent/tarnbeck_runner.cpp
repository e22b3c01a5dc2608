// Spawning tarnbeck with both standard streams in files.
#include "tests/agent/tarnbeck_runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/spawn_program.h"

namespace agent_test {

namespace {

// The exit status, or nothing when the limit passed first (the process is
// then killed and reaped).
bool wait_for(pid_t pid, int time_limit, int& status) {
  // Without a limit the wait blocks. A signal handled by this process can interrupt it while the
  // child still runs, so EINTR only means trying again.
  if (time_limit <= 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
  }
  // The steady clock keeps the limit right when the system time is changed during a run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit);
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // A result of 0 means the child still runs, and an interrupted call is repeated after the
    // pause.
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that ends between the last check and the kill is also reported as timed out.
  return false;
}

}  // namespace

tarnbeck_process::tarnbeck_process(const std::string& folder, const std::vector<std::string>& args,
                                   const std::string& config_home, const run_setup& setup)
    : m_streams(std::make_unique<test_support::temp_dir>()), m_time_limit(setup.time_limit) {
  std::vector<std::string> command{TARNBECK_PATH};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<std::string> replaced = setup.environment;
  replaced.push_back("XDG_CONFIG_HOME=" + config_home);
  // The output goes to files and not to pipes, so the child cannot stall on a full pipe nobody
  // reads, and out_so_far() can look at it during the run.
  m_pid = test_support::spawn_program(command, folder, test_support::edited_environment(replaced),
                                      m_streams->file("out"), m_streams->file("err"));
}

// Runs before the members are destroyed, so the folder with the output files is still there until
// the child has ended or been killed at its limit.
tarnbeck_process::~tarnbeck_process() {
  if (m_pid > 0) wait();
}

std::string tarnbeck_process::out_so_far() const {
  return test_support::read_file(m_streams->file("out"));
}

// WNOWAIT leaves an ended child to be collected, so wait() still gets its status. While the child
// runs, waitid succeeds but si_pid stays 0, hence the comparison with the process id.
bool tarnbeck_process::ended() const {
  siginfo_t info{};
  return m_pid > 0 &&
         waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == m_pid;
}

run_result tarnbeck_process::wait() {
  run_result result;
  if (m_pid <= 0) return result;
  int status = 0;
  result.timed_out = !wait_for(m_pid, m_time_limit, status);
  // Marks the child as collected, so a second wait() returns the default result and no call uses a
  // process id the system may have given away again.
  m_pid = -1;
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = test_support::read_file(m_streams->file("out"));
  result.err = test_support::read_file(m_streams->file("err"));
  return result;
}

run_result run_tarnbeck(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& config_home) {
  return tarnbeck_process(folder, args, config_home).wait();
}

run_result run_tarnbeck(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& config_home, const run_setup& setup) {
  return tarnbeck_process(folder, args, config_home, setup).wait();
}

}  // namespace agent_test
