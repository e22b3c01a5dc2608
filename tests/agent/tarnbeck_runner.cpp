// Spawning tarnbeck with both standard streams in files.
#include "tests/agent/tarnbeck_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace agent_test {

namespace {

struct spawn_setup {
  posix_spawn_file_actions_t actions;
  spawn_setup() { posix_spawn_file_actions_init(&actions); }
  ~spawn_setup() { posix_spawn_file_actions_destroy(&actions); }
};

bool has_name(const std::string& entry, const std::string& assignment) {
  const size_t equals = assignment.find('=');
  const size_t length = equals == std::string::npos ? assignment.size() : equals + 1;
  return entry.compare(0, length, assignment, 0, length) == 0;
}

// The environment with XDG_CONFIG_HOME and the setup's variables replaced.
std::vector<std::string> environment(const std::string& config_home,
                                     const std::vector<std::string>& overrides) {
  std::vector<std::string> replaced = overrides;
  replaced.push_back("XDG_CONFIG_HOME=" + config_home);
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool keep = true;
    for (const std::string& assignment : replaced) keep = keep && !has_name(*entry, assignment);
    if (keep) result.emplace_back(*entry);
  }
  result.insert(result.end(), replaced.begin(), replaced.end());
  return result;
}

// The exit status, or nothing when the limit passed first (the process is
// then killed and reaped).
bool wait_for(pid_t pid, int time_limit, int& status) {
  if (time_limit <= 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit);
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace

tarnbeck_process::tarnbeck_process(const std::string& folder, const std::vector<std::string>& args,
                                   const std::string& config_home, const run_setup& setup)
    : m_streams(std::make_unique<test_support::temp_dir>()), m_time_limit(setup.time_limit) {
  const std::string out_path = m_streams->file("out");
  const std::string err_path = m_streams->file("err");

  std::vector<std::string> command{TARNBECK_PATH};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment(config_home, setup.environment);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  spawn_setup actions;
  posix_spawn_file_actions_addopen(&actions.actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions.actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions.actions, folder.c_str());
  if (posix_spawn(&m_pid, argv[0], &actions.actions, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start tarnbeck");
}

tarnbeck_process::~tarnbeck_process() {
  if (m_pid > 0) wait();
}

run_result tarnbeck_process::wait() {
  run_result result;
  if (m_pid <= 0) return result;
  int status = 0;
  result.timed_out = !wait_for(m_pid, m_time_limit, status);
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
