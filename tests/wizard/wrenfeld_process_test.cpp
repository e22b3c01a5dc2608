// The built wrenfeld as a user starts it: without a display, on its
// welcome page with Cancel, and the start-up paths that end it early.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unused_port.h"
#include "tests/wizard/wrenfeld_runner.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;
using namespace wizard_test;

// Drives the real executable from outside and judges it by exit code, standard error, window
// titles and the files it leaves in two temporary folders. The windowed tests share one order:
// wait for a window by its title pattern, type keys until it goes, then collect the process with
// wait(). Window searches find nothing after that call, so checks on windows have to come first.
// The profiles written here steer which start-up path is taken.
const std::string kPlainError = "^Error$";

class WrenfeldProcess : public ::testing::Test {
 protected:
  // This has to be the path the program itself derives from XDG_CONFIG_HOME, which the tests point
  // at config().
  std::string settings_file() const {
    return m_config.path() + "/Harrowmede/Tessolan-to-MySQL/settings";
  }
  const std::string& config() const { return m_config.path(); }
  const std::string& folder() const { return m_folder.path(); }
  std::string file(const std::string& name) const { return m_folder.file(name); }

 private:
  // Kept apart from m_folder so that an empty settings folder proves the program stored nothing,
  // whatever profiles a test wrote. Both are new for each test, as the fixture is built anew.
  temp_dir m_config;
  temp_dir m_folder;
};

TEST_F(WrenfeldProcess, WithoutADisplayItFailsBeforeTheJobExists) {
  run_setup setup;
  setup.display = false;
  // Turning display off only stops the runner from adding a display; one inherited from the test's
  // own environment would still reach the program unless removed here.
  setup.removed = {"DISPLAY", "WAYLAND_DISPLAY"};
  const run_result result = run_wrenfeld(folder(), {}, config(), setup);
  // A death by signal would be reported as -1, so 255 also shows that the program exited by
  // itself.
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_NE(result.err.find("Failed to initialize GUI library"), std::string::npos) << result.err;
  EXPECT_TRUE(std::filesystem::is_empty(config()));
}

TEST_F(WrenfeldProcess, CancelAsksAndYesEndsWithTheSettingsWritten) {
  wrenfeld_process wizard(folder(), {}, config());
  const std::string window = wait_for_window(wizard, kWizardWindow);
  // An empty id means the process has ended, so the wait() in the failure message cannot block.
  ASSERT_FALSE(window.empty()) << wizard.wait().err;
  EXPECT_EQ(window_name(window), "Tessolan to MySQL 8.5");

  // Escape asks; Return answers No, the default, and the wizard stays.
  const std::string question = ask_to_cancel(wizard, window);
  ASSERT_FALSE(question.empty());
  type_keys_until(wizard, question, "Return", [&] { return !has_window(wizard, question); });
  // The typing also stops when the process ends, so a vanished question box alone would not prove
  // that the wizard stayed.
  EXPECT_TRUE(wizard.running());
  EXPECT_FALSE(find_windows(wizard, kWizardWindow).empty());

  cancel_wizard(wizard, window);
  const run_result result = wizard.wait();
  EXPECT_EQ(result.exit_code, 0) << result.err;

  struct stat status {};
  ASSERT_EQ(::stat(settings_file().c_str(), &status), 0);
  // The mask drops the file type bits: a regular file's 0100600 becomes 0600, read and write for
  // the owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  platform::settings_map values;
  platform::settings_store::parse(read_file(settings_file()), values);
  // Only the key names are compared, and as sets: a missing or an additional key fails, while
  // order and values do not matter.
  std::set<std::string> names;
  for (const auto& [name, value] : values) names.insert(name);
  const std::set<std::string> expected = {
      "case sensitive", "char_set",    "dest",        "dmp_ins_com", "dmp_ins_db", "dmp_ins_tab",
      "dmp_line_br",    "dmp_loc_wri", "dmp_new_ver", "host",        "log_file",   "mysql direct",
      "num2bigint",     "port",        "pswd",        "skip_idx",    "src",        "tab_def",
      "tab_type",       "use_schema",  "user"};
  EXPECT_EQ(names, expected);
}

TEST_F(WrenfeldProcess, ARefusedProfileIsReportedThenTheWizardOpens) {
  // The three leading bytes are the UTF-8 byte order mark. The other profile, missing.zvt, is
  // deliberately never written.
  write_file(file("bom.zvt"), "\xEF\xBB\xBF[Generic settings]\r\nsrc=exp.dmp\r\n");
  for (const char* profile : {"missing.zvt", "bom.zvt"}) {
    SCOPED_TRACE(profile);
    wrenfeld_process wizard(folder(), {profile}, config());
    const std::string box = wait_for_window(wizard, kPlainError);
    ASSERT_FALSE(box.empty()) << wizard.wait().err;
    EXPECT_TRUE(find_windows(wizard, kWizardWindow).empty());
    type_keys_until(wizard, box, "Return", [&] { return !has_window(wizard, box); });
    const std::string window = wait_for_window(wizard, kWizardWindow);
    ASSERT_FALSE(window.empty()) << wizard.wait().err;
    cancel_wizard(wizard, window);
    EXPECT_EQ(wizard.wait().exit_code, 0);
  }
}

// Unattended runs that fail before the sheet: the dialog, then 255, and
// the wizard never shown.
struct early_end {
  const char* what;
  std::string key;  // how the dialog is answered
};

TEST_F(WrenfeldProcess, AnUnattendedFailureBeforeTheSheetExits255) {
  write_file(file("a.dmp"), "dump");
  std::filesystem::create_directory(file("folder"));
  write_file(file("folder/kept.txt"), "kept");
  // Shared by the two profiles whose destination is a file path; live.zvt sets direct mode=1 and
  // connection settings instead.
  const std::string script = "[MySQL settings]\r\ndirect mode=0\r\n";
  write_file(file("folder.zvt"), "[Generic settings]\r\nsrc=" + file("a.dmp") +
                                     "\r\ndest=" + file("folder") + "\r\n" + script);
  // Source and destination are the same file, so a run that went ahead would overwrite its own
  // input.
  write_file(file("source.zvt"), "[Generic settings]\r\nsrc=" + file("a.dmp") +
                                     "\r\ndest=" + file("a.dmp") + "\r\n" + script);
  write_file(file("live.zvt"), "[Generic settings]\r\nsrc=" + file("a.dmp") +
                                   "\r\ndest=sales\r\n[MySQL settings]\r\ndirect mode=1\r\n"
                                   "host=127.0.0.1\r\nuser=nobody\r\nport=" +
                                   std::to_string(test_support::unused_tcp_port()) + "\r\n");
  // Dialog 115's Continue is its default button; the boxes have OK.
  for (const char* profile : {"folder.zvt", "source.zvt", "live.zvt"}) {
    SCOPED_TRACE(profile);
    wrenfeld_process wizard(folder(), {profile}, config());
    const std::string box = wait_for_window(wizard, kPlainError);
    ASSERT_FALSE(box.empty()) << wizard.wait().err;
    EXPECT_TRUE(find_windows(wizard, kWizardWindow).empty());
    type_keys_until(wizard, box, "Return", [&] { return !has_window(wizard, box); });
    const run_result result = wizard.wait();
    EXPECT_EQ(result.exit_code, 255) << result.err;
    // The contents written at the start serve as markers: they are read back after each profile to
    // show that neither the source nor the folder's file was touched.
    EXPECT_EQ(read_file(file("a.dmp")), "dump");
    EXPECT_EQ(read_file(file("folder/kept.txt")), "kept");
  }
}

}  // namespace
