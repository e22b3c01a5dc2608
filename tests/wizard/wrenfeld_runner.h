// Runs the built wrenfeld as a black box on the test run's private X
// server: in a folder, with its settings folder (XDG_CONFIG_HOME) pointed
// at a given place, its standard streams captured apart; and looks at and
// types into its windows with xdotool.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace wizard_test {

struct run_result {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;     // standard output
  std::string err;     // standard error
};

struct run_setup {
  // "NAME=value" entries replacing (or adding) variables of this process's
  // environment.
  std::vector<std::string> environment;
  // Variables removed from the environment, e.g. "DISPLAY".
  std::vector<std::string> removed;
  // Whether the program gets the private X server as its display.
  bool display = true;
};

// ":N" of the private X server of this test run; empty when there is none.
std::string private_display();

// A running wrenfeld; wait() collects it. The destructor kills a process
// still running and waits for it.
class wrenfeld_process {
 public:
  wrenfeld_process(const std::string& folder, const std::vector<std::string>& args,
                   const std::string& config_home, const run_setup& setup = {});
  ~wrenfeld_process();
  wrenfeld_process(const wrenfeld_process&) = delete;
  wrenfeld_process& operator=(const wrenfeld_process&) = delete;

  // Whether it still runs (an exited process is collected).
  bool running();
  pid_t pid() const { return m_pid; }
  run_result wait();

 private:
  std::unique_ptr<test_support::temp_dir> m_streams;
  pid_t m_pid = -1;
  bool m_collected = false;
  int m_status = 0;
};

run_result run_wrenfeld(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& config_home, const run_setup& setup = {});

// The ids of the process's shown top-level windows on the private display
// whose name matches the extended regular expression. Other test programs
// show windows of the same names meanwhile.
std::vector<std::string> find_windows(wrenfeld_process& process, const std::string& name_pattern);
// Waits (pumping nothing: another process draws them) until a window of
// that name exists or the process has ended; its id, or empty.
std::string wait_for_window(wrenfeld_process& process, const std::string& name_pattern);
// Waits until no window of that name exists or the process has ended.
void wait_for_no_window(wrenfeld_process& process, const std::string& name_pattern);
// The window's name.
std::string window_name(const std::string& window);
// Raises the window over those of other tests, gives it the input focus
// (no window manager does) and types the keys, e.g. "Escape", "Return",
// "alt+y".
void type_keys(const std::string& window, const std::string& keys);
// Whether the window is one of the process's shown windows.
bool has_window(wrenfeld_process& process, const std::string& window);
// Types the keys into the window until done() holds or the process has
// ended, typing them again when their effect has not come within a few
// seconds: a window another test program shows meanwhile may take the
// input focus between ours and the keys. The test's timeout catches keys
// that never work.
void type_keys_until(wrenfeld_process& process, const std::string& window, const std::string& keys,
                     const std::function<bool()>& done);

// The names of the wizard's window and of its question box.
inline const std::string kWizardWindow = "^Tessolan to MySQL 8\\.5$";
inline const std::string kQuestionWindow = "^Tessolan to MySQL 8\\.5 Question$";
// Escape on the wizard's window, as a user cancels: the question box, or
// empty when the process ended first.
std::string ask_to_cancel(wrenfeld_process& process, const std::string& window);
// Cancels the wizard and answers Yes: the process ends.
void cancel_wizard(wrenfeld_process& process, const std::string& window);

}  // namespace wizard_test
