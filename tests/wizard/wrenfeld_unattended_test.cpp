// The built wrenfeld run unattended from a profile, as a black box: every
// real dump of ../shared/realdumps converted to a script that the agent
// writes byte for byte the same from the same profile, and the runs that
// fail (a dump that cannot be read) leaving the old destination alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_store.h"
#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/dumpgen_parts.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"
#include "tests/wizard/unattended_job.h"
#include "tests/wizard/window_shot.h"
#include "tests/wizard/wrenfeld_runner.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;
using wizard_test::kQuestionWindow;
using wizard_test::kWizardWindow;
using wizard_test::wrenfeld_process;

const std::string kDumps = REALDUMPS_DIR;
// The error box, and dialog 115, have the sheet's title before "Error"
// once the sheet exists.
const std::string kErrorWindow = "^(Tessolan to MySQL 8\\.5  )?Error$";
constexpr int kExitFinished = 1;
constexpr int kExitFailed = 255;

void pause_a_little() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

bool file_holds(const std::string& path, const std::function<bool(const std::string&)>& test) {
  return std::filesystem::exists(path) && test(read_file(path));
}

bool conversion_ended(const std::string& log) {
  return file_holds(log, [](const std::string& text) {
    return wizard_test::last_line(text).rfind("Conversion ended on ", 0) == 0;
  });
}

// Answers each error box with Return (OK; Continue in dialog 115) until
// done() holds or the wizard has ended; the number of boxes answered.
int answer_boxes_until(wrenfeld_process& wizard, const std::function<bool()>& done) {
  int answered = 0;
  while (wizard.running() && !done()) {
    const std::vector<std::string> boxes = wizard_test::find_windows(wizard, kErrorWindow);
    if (boxes.empty()) {
      pause_a_little();
      continue;
    }
    ++answered;
    wizard_test::type_keys_until(wizard, boxes.front(), "Return",
                                 [&] { return !wizard_test::has_window(wizard, boxes.front()); });
  }
  return answered;
}

// Return on the finish page finishes. Should the keys come before the page
// while Cancel holds the focus, the question they raise is answered No
// (its default) and Return is typed again.
void press_finish(wrenfeld_process& wizard, const std::string& window) {
  while (wizard.running()) {
    const std::vector<std::string> questions = wizard_test::find_windows(wizard, kQuestionWindow);
    const std::string& target = questions.empty() ? window : questions.front();
    wizard_test::type_keys(target, "Return");
    for (int wait = 0; wait < 60 && wizard.running(); ++wait) {
      if (questions.empty() && !wizard_test::find_windows(wizard, kQuestionWindow).empty()) break;
      if (!questions.empty() && !wizard_test::has_window(wizard, target)) break;
      pause_a_little();
    }
  }
}

std::set<std::string> stored_names(const std::string& config) {
  platform::settings_map values;
  platform::settings_store::parse(read_file(config + "/Harrowmede/Tessolan-to-MySQL/settings"),
                                  values);
  std::set<std::string> names;
  for (const auto& [name, value] : values) names.insert(name);
  return names;
}

const std::set<std::string> kStoredNames = {
    "case sensitive", "char_set",    "dest",        "dmp_ins_com", "dmp_ins_db", "dmp_ins_tab",
    "dmp_line_br",    "dmp_loc_wri", "dmp_new_ver", "host",        "log_file",   "mysql direct",
    "num2bigint",     "port",        "pswd",        "skip_idx",    "src",        "tab_def",
    "tab_type",       "use_schema",  "user"};

std::string joined(const std::vector<std::string>& reports) {
  std::string text;
  for (const std::string& report : reports) text += report + "\n---\n";
  return text;
}

bool shot_on_finish(const std::string& dump) {
  return dump == "hdb__standardData_V080106F.dmp" || dump == "datapump__scott.dmp" ||
         dump == "estore__EXPDAT.DMP";
}

// Under the sanitizers every run costs several times as much, and CI runs
// every test again there: the dumps shot on their finish page and one with
// a large LOB column stand for the catalogue.
bool in_this_build(const std::string& dump) {
#ifdef UNATTENDED_SUBSET
  return shot_on_finish(dump) || dump == "deathbh_hr__data.dmp";
#else
  (void)dump;
  return true;
#endif
}

// One dump end to end in its own folders: the wizard converts it to a
// script and finishes with 1; the agent, from the same profile and
// settings, writes the same script.
void convert_real_dump(const std::string& dump) {
  temp_dir config;
  temp_dir folder;
  const std::string source = folder.file(dump);
  // The reader writes its position cache beside the path it is given.
  std::filesystem::create_symlink(kDumps + "/" + dump, source);
  wizard_test::job_profile job;
  job.source = source;
  job.destination = folder.file("out.sql");
  job.log_file = folder.file("job.log");
  job.tables = wizard_test::dump_table_names(source);
  wizard_test::write_profile(folder.file("job.zvt"), job);

  wrenfeld_process wizard(folder.path(), {"job.zvt"}, config.path());
  const std::string window = wizard_test::wait_for_window(wizard, kWizardWindow);
  ASSERT_FALSE(window.empty()) << wizard.wait().err;
  const int boxes = answer_boxes_until(wizard, [&] { return conversion_ended(job.log_file); });
  EXPECT_EQ(boxes, 0);
  if (shot_on_finish(dump)) {
    EXPECT_TRUE(wizard_test::shoot_window(window, "unattended_finish_" + dump + ".png"));
  }
  press_finish(wizard, window);
  const wizard_test::run_result result = wizard.wait();
  const std::string log = read_file(job.log_file);
  EXPECT_EQ(result.exit_code, kExitFinished) << joined(wizard_test::logged_errors(log));
  EXPECT_EQ(wizard_test::logged_errors(log), std::vector<std::string>{});
  EXPECT_EQ(wizard_test::last_line(log).rfind("Conversion ended on ", 0), 0u) << log;
  EXPECT_EQ(stored_names(config.path()), kStoredNames);

  const std::string by_wizard = folder.file("wizard.sql");
  std::filesystem::rename(job.destination, by_wizard);
  const agent_test::run_result agent =
      agent_test::run_tarnbeck(folder.path(), {"--profile=job.zvt"}, config.path());
  EXPECT_EQ(agent.exit_code, 0) << agent.err;
  ASSERT_TRUE(std::filesystem::exists(job.destination)) << agent.err;
  EXPECT_TRUE(wizard_test::without_creation_date(read_file(by_wizard)) ==
              wizard_test::without_creation_date(read_file(job.destination)))
      << "the wizard's and the agent's scripts differ";
}

TEST(WrenfeldUnattended, EveryRealDumpConvertsAsTheAgentConvertsIt) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": unattended runs skipped";
  const std::vector<std::string> dumps = agent_test::catalogued_dumps(kDumps);
  ASSERT_FALSE(dumps.empty());
  for (const std::string& dump : dumps) {
    if (!in_this_build(dump)) continue;
    SCOPED_TRACE(dump);
    convert_real_dump(dump);
  }
}

/* ---- Runs whose dump cannot be read ---- */

struct failed_run {
  int exit_code = -1;
  std::vector<std::string> errors;  // reported to the log
};

// Runs the wizard on the profile in the folder: the error box comes and is
// answered; then, when `finish_page`, the finish page is shot as `shot`
// and Finish pressed, else the wizard must end by itself.
failed_run run_failing(const temp_dir& folder, const temp_dir& config,
                       const wizard_test::job_profile& job, bool finish_page,
                       const std::string& shot) {
  wizard_test::write_profile(folder.file("job.zvt"), job);
  wrenfeld_process wizard(folder.path(), {"job.zvt"}, config.path());
  failed_run result;
  const std::string box = wizard_test::wait_for_window(wizard, kErrorWindow);
  EXPECT_FALSE(box.empty()) << "no error box";
  if (!box.empty()) {
    wizard_test::type_keys_until(wizard, box, "Return",
                                 [&] { return !wizard_test::has_window(wizard, box); });
  }
  if (finish_page) {
    const std::string window = wizard_test::wait_for_window(wizard, kWizardWindow);
    EXPECT_FALSE(window.empty()) << "the wizard ended without its finish page";
    if (!window.empty()) {
      EXPECT_TRUE(wizard_test::shoot_window(window, shot));
      press_finish(wizard, window);
    }
  }
  result.exit_code = wizard.wait().exit_code;
  if (std::filesystem::exists(job.log_file))
    result.errors = wizard_test::logged_errors(read_file(job.log_file));
  return result;
}

const std::string kRefusal = "non-leading part of multifile dump";

class UnattendedFailure : public ::testing::Test {
 protected:
  wizard_test::job_profile script_job(const std::string& source) {
    wizard_test::job_profile job;
    job.source = source;
    job.destination = m_folder.file("out.sql");
    job.log_file = m_folder.file("job.log");
    write_file(job.destination, "-- kept\n");
    return job;
  }

  temp_dir m_config;
  temp_dir m_folder;
};

// A later part of a multi-file dump is refused; the finish page lists it.
TEST_F(UnattendedFailure, ANonLeadingPartEndsOnTheFinishPageWith255) {
  const std::string part = m_folder.file("part2.dmp");
  write_file(part, dumpgen::classic_later_part(2, 0, std::string(4096, 'x')));
  const wizard_test::job_profile job = script_job(part);
  const failed_run run =
      run_failing(m_folder, m_config, job, true, "unattended_finish_nonleading_part.png");
  EXPECT_EQ(run.exit_code, kExitFailed);
  ASSERT_EQ(run.errors.size(), 1u) << joined(run.errors);
  EXPECT_NE(run.errors[0].find(kRefusal), std::string::npos) << run.errors[0];
  EXPECT_EQ(read_file(job.destination), "-- kept\n");
}

// A file that is no dump at all: the reader's refusal, and the wizard
// ends at once.
TEST_F(UnattendedFailure, ATextFileEndsTheWizardWith255) {
  const std::string text = m_folder.file("notes.txt");
  write_file(text, "These are notes, not an export.\nA second line.\n");
  const wizard_test::job_profile job = script_job(text);
  const failed_run run = run_failing(m_folder, m_config, job, false, "");
  EXPECT_EQ(run.exit_code, kExitFailed);
  ASSERT_EQ(run.errors.size(), 1u) << joined(run.errors);
  std::cout << "[ refusal ] " << run.errors[0] << "\n";
  EXPECT_EQ(read_file(job.destination), "-- kept\n");
}

// Mode 0 of a live run drops the database only once the dump is read.
class UnattendedLiveFailure : public test_support::mariadb_test {
 protected:
  temp_dir m_config;
  temp_dir m_folder;
};

TEST_F(UnattendedLiveFailure, ANonLeadingPartLeavesTheDatabase) {
  const std::string database = own_database("unattended_kept_" + std::to_string(getpid()));
  admin().exec("CREATE DATABASE `" + database + "`");
  admin().exec("CREATE TABLE `" + database + "`.kept (id INT PRIMARY KEY)");
  admin().exec("INSERT INTO `" + database + "`.kept VALUES (1), (2), (3)");
  const std::string part = m_folder.file("part2.dmp");
  write_file(part, dumpgen::classic_later_part(2, 0, std::string(4096, 'x')));
  wizard_test::job_profile job;
  job.source = part;
  job.destination = database;
  job.log_file = m_folder.file("job.log");
  job.direct = true;
  job.host = "127.0.0.1";
  job.port = settings().port;
  job.user = settings().user;
  job.password = settings().password;
  const failed_run run =
      run_failing(m_folder, m_config, job, true, "unattended_finish_nonleading_part_live.png");
  EXPECT_EQ(run.exit_code, kExitFailed);
  ASSERT_EQ(run.errors.size(), 1u) << joined(run.errors);
  EXPECT_NE(run.errors[0].find(kRefusal), std::string::npos) << run.errors[0];
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM `" + database + "`.kept"), "3");
}

}  // namespace
