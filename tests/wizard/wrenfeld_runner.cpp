// Spawning wrenfeld with both standard streams in files, and xdotool on
// the private display.
#include "tests/wizard/wrenfeld_runner.h"

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/spawn_program.h"

namespace wizard_test {

namespace {

// Spawns the program, tracks its exit and acts on its windows by running xdotool once per look or
// key press. Both running() and wait() can collect the child, and whichever sees the exit first
// keeps the status in m_status, since a process can be collected only once. The waiting functions
// poll find_windows with short pauses; it returns nothing once the process has ended, which stops
// them from waiting on a dead program.
std::vector<std::string> environment(const std::string& config_home, const run_setup& setup) {
  std::vector<std::string> replaced = setup.environment;
  replaced.push_back("XDG_CONFIG_HOME=" + config_home);
  // Without a display these are merely not added; inherited values stay unless setup.removed names
  // them. GDK_BACKEND keeps GTK on X11 even where a Wayland session is available.
  if (setup.display) {
    replaced.push_back("DISPLAY=" + private_display());
    replaced.push_back("GDK_BACKEND=x11");
    replaced.push_back("NO_AT_BRIDGE=1");
    replaced.push_back("LANG=C.UTF-8");
  }
  return test_support::edited_environment(replaced, setup.removed);
}

// The command's standard output, run on the private display.
std::string x_command(const std::string& arguments) {
  // The line is run by a shell, so callers must quote special characters in the arguments. Error
  // output is dropped, and a failed command looks like one that found nothing.
  const std::string command =
      "DISPLAY=" + private_display() + " xdotool " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[256];
  // The buffer has no terminator, so exactly the bytes read are appended: 300 bytes may come as
  // 256 and then 44.
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

void pause_a_little() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

}  // namespace

std::string private_display() {
  // The file holds the bare number, so 99 gives ":99"; a file that is missing or empty gives an
  // empty string.
  std::ifstream file(XVFB_DISPLAY_FILE);
  std::string number;
  if (!(file >> number)) return {};
  return ":" + number;
}

wrenfeld_process::wrenfeld_process(const std::string& folder, const std::vector<std::string>& args,
                                   const std::string& config_home, const run_setup& setup)
    : m_streams(std::make_unique<test_support::temp_dir>()) {
  std::vector<std::string> command{WRENFELD_PATH};
  command.insert(command.end(), args.begin(), args.end());
  // Files rather than pipes take the output, so the program cannot stall on a full pipe while a
  // test is busy with its windows.
  m_pid = test_support::spawn_program(command, folder, environment(config_home, setup),
                                      m_streams->file("out"), m_streams->file("err"));
}

wrenfeld_process::~wrenfeld_process() {
  // Asking running() first collects a child that has already exited, so no signal goes to a
  // process id that may have been reused.
  if (m_pid > 0 && running()) ::kill(m_pid, SIGKILL);
  if (m_pid > 0) wait();
}

bool wrenfeld_process::running() {
  if (m_pid <= 0 || m_collected) return false;
  // With WNOHANG the call returns 0 at once while the child runs, and its id when it has ended.
  const pid_t done = ::waitpid(m_pid, &m_status, WNOHANG);
  if (done == m_pid) m_collected = true;
  return !m_collected;
}

run_result wrenfeld_process::wait() {
  run_result result;
  if (m_pid <= 0) return result;
  // Skipped when running() has already collected the child. An interrupted wait is repeated;
  // another error leaves the exit code at -1.
  while (!m_collected) {
    if (::waitpid(m_pid, &m_status, 0) == m_pid)
      m_collected = true;
    else if (errno != EINTR)
      break;
  }
  // Marks the process as done with, so the destructor does nothing more. A second wait() returns
  // an empty result with -1, so callers must keep the first.
  m_pid = -1;
  // Only the low eight bits of an exit code survive, so a program returning -1 is seen as 255.
  if (m_collected && WIFEXITED(m_status)) result.exit_code = WEXITSTATUS(m_status);
  result.out = test_support::read_file(m_streams->file("out"));
  result.err = test_support::read_file(m_streams->file("err"));
  return result;
}

run_result run_wrenfeld(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& config_home, const run_setup& setup) {
  return wrenfeld_process(folder, args, config_home, setup).wait();
}

std::vector<std::string> find_windows(wrenfeld_process& process, const std::string& name_pattern) {
  if (!process.running()) return {};
  // With --all a window must match both the process id and the name. The single quotes keep the
  // shell away from the pattern, which therefore cannot contain one itself.
  std::istringstream lines(x_command("search --all --onlyvisible --pid " +
                                     std::to_string(process.pid()) + " --name '" + name_pattern +
                                     "'"));
  std::vector<std::string> windows;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) windows.push_back(line);
  return windows;
}

std::string wait_for_window(wrenfeld_process& process, const std::string& name_pattern) {
  for (;;) {
    const std::vector<std::string> windows = find_windows(process, name_pattern);
    if (!windows.empty()) return windows.front();
    if (!process.running()) return {};
    pause_a_little();
  }
}

void wait_for_no_window(wrenfeld_process& process, const std::string& name_pattern) {
  while (!find_windows(process, name_pattern).empty()) pause_a_little();
}

std::string window_name(const std::string& window) {
  std::string name = x_command("getwindowname " + window);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

void type_keys(const std::string& window, const std::string& keys) {
  // With no window manager the keys go to the window holding the input
  // focus, which is given to this one (windows of other test programs come
  // and go meanwhile) until the server confirms it.
  const std::string expected = window + "\n";
  // The pauses add up to about five seconds at most; after that the keys are sent even if the
  // focus was never confirmed.
  for (int attempt = 0; attempt < 100; ++attempt) {
    x_command("windowraise " + window);
    x_command("windowfocus " + window);
    if (x_command("getwindowfocus") == expected) break;
    pause_a_little();
  }
  x_command("key " + keys);
}

bool has_window(wrenfeld_process& process, const std::string& window) {
  for (const std::string& shown : find_windows(process, ".*"))
    if (shown == window) return true;
  return false;
}

void type_keys_until(wrenfeld_process& process, const std::string& window, const std::string& keys,
                     const std::function<bool()>& done) {
  constexpr auto kPatience = std::chrono::seconds(3);
  for (;;) {
    type_keys(window, keys);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      // Checked between key presses, so the keys may arrive more than once and must do no harm
      // when repeated.
      if (done() || !process.running()) return;
      pause_a_little();
    }
  }
}

std::string ask_to_cancel(wrenfeld_process& process, const std::string& window) {
  type_keys_until(process, window, "Escape",
                  [&process] { return !find_windows(process, kQuestionWindow).empty(); });
  return wait_for_window(process, kQuestionWindow);
}

void cancel_wizard(wrenfeld_process& process, const std::string& window) {
  const std::string question = ask_to_cancel(process, window);
  if (question.empty()) return;
  // The condition never holds, so only the end of the process stops the typing; a wait()
  // afterwards returns without blocking.
  type_keys_until(process, question, "alt+y", [] { return false; });
}

}  // namespace wizard_test
