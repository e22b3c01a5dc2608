// Spawning plumvane with its standard output on a pipe.
#include "tests/merge/plumvane_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <stdexcept>

// Starts the program under test as a child with its standard output and error on two pipes, and
// turns what it prints and how it ends into a run_result. The constructor spawns it; read_until
// and wait both append to m_read, so the final output includes what read_until consumed earlier.
// wait drains the pipes, reaps the child and sets m_waited, which the destructor checks to kill
// and reap a child that nobody waited for.
extern char** environ;

namespace merge_test {

namespace {

// Spawn bookkeeping released on every way out.
struct spawn_setup {
  posix_spawn_file_actions_t actions;
  spawn_setup() { posix_spawn_file_actions_init(&actions); }
  ~spawn_setup() { posix_spawn_file_actions_destroy(&actions); }
};

// One read of at most a buffer; 0 at the end of the output.
size_t read_some(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got >= 0) {
      out.append(buffer, static_cast<size_t>(got));
      return static_cast<size_t>(got);
    }
    // An interrupted read is retried; any other error counts as the end of the output.
    if (errno != EINTR) return 0;
  }
}

}  // namespace

plumvane_process::plumvane_process(const std::string& folder,
                                   const std::vector<std::string>& args,
                                   const std::vector<std::string>& wrapper, bool close_output,
                                   int pipe_capacity) {
  std::vector<std::string> command = wrapper;
  command.push_back(PLUMVANE_PATH);
  command.insert(command.end(), args.begin(), args.end());
  // These pointers lead into the strings of command, which must stay unchanged until the spawn is
  // done.
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  if (pipe_capacity != 0 && fcntl(out_pipe[1], F_SETPIPE_SZ, pipe_capacity) < 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    throw std::runtime_error("cannot resize the pipe");
  }
  // With the only read end closed before the spawn, the child's writes meet a broken pipe. The -1
  // makes the later steps skip this descriptor.
  if (close_output) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  int err_pipe[2];
  if (pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  spawn_setup setup;
  // The child carries out these actions in the order added, so each write end is duplicated onto
  // its standard descriptor before the original is closed.
  posix_spawn_file_actions_addclose(&setup.actions, err_pipe[0]);
  posix_spawn_file_actions_adddup2(&setup.actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&setup.actions, err_pipe[1]);
  if (out_pipe[0] >= 0) posix_spawn_file_actions_addclose(&setup.actions, out_pipe[0]);
  posix_spawn_file_actions_adddup2(&setup.actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&setup.actions, out_pipe[1]);
  posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
  const int spawned =
      posix_spawnp(&m_pid, argv[0], &setup.actions, nullptr, argv.data(), environ);
  // The parent must drop its write ends: while one is open, reading never reaches the end of the
  // output and wait would hang.
  close(out_pipe[1]);
  close(err_pipe[1]);
  m_output = out_pipe[0];
  m_errors = err_pipe[0];
  // A constructor that throws gets no destructor call, so the read ends are closed here.
  if (spawned != 0) {
    if (m_output >= 0) close(m_output);
    close(m_errors);
    throw std::runtime_error("cannot start " + command.front());
  }
}

plumvane_process::~plumvane_process() {
  if (!m_waited) {
    kill(m_pid, SIGKILL);
    wait();
  }
}

bool plumvane_process::read_until(const std::string& text) {
  // Only a guard against a hang: a program that holds its output back
  // fails the test instead of blocking it.
  constexpr int kGuardMilliseconds = 30000;
  // The search covers all of m_read, so text split between two reads is found, and text read
  // earlier succeeds at once.
  while (m_read.find(text) == std::string::npos) {
    if (m_output < 0) return false;
    pollfd ready{m_output, POLLIN, 0};
    // The time limit starts afresh for each chunk; it does not bound the whole call.
    if (poll(&ready, 1, kGuardMilliseconds) <= 0) return false;
    if (read_some(m_output, m_read) == 0) return false;
  }
  return true;
}

void plumvane_process::send(int signal_number) { kill(m_pid, signal_number); }

run_result plumvane_process::wait() {
  run_result result;
  if (m_output >= 0) {
    while (read_some(m_output, m_read) != 0) {
    }
    close(m_output);
    m_output = -1;
  }
  // Reports are short: what the program wrote there fits in the pipe
  // while the test read its standard output.
  std::string errors;
  if (m_errors >= 0) {
    while (read_some(m_errors, errors) != 0) {
    }
    close(m_errors);
    m_errors = -1;
  }
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_waited = true;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.end_signal = WTERMSIG(status);
  result.output = m_read;
  result.errors = errors;
  return result;
}

std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace merge_test
