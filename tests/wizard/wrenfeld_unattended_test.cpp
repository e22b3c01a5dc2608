// The built wrenfeld run unattended from a profile, as a black box: every
// real dump of ../shared/realdumps converted to a script that the agent
// writes byte for byte the same from the same profile, and the runs that
// fail (a dump that cannot be read) leaving the old destination alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_store.h"
#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/convertor/scott_dump.h"
#include "tests/support/dumpgen_parts.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/sanitized_share.h"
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
const std::string kErrorWindow = "^(Tessolan to MySQL 8\\.5 )?Error$";
constexpr int kExitFinished = 1;
constexpr int kExitFinishedWithErrors = 2;
constexpr int kExitFailed = 255;

void pause_a_little() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Whether the run has written its last line to the log.
bool conversion_ended(const std::string& log) {
  return std::filesystem::exists(log) &&
         wizard_test::last_line(read_file(log)).rfind("Conversion ended on ", 0) == 0;
}

// Answers each error box with Return (OK; Continue in dialog 115) until
// done() holds or the wizard has ended; the number of boxes answered.
size_t answer_boxes_until(wrenfeld_process& wizard, const std::function<bool()>& done) {
  size_t answered = 0;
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

// The two real dumps that end inside their last statements.
bool is_cut(const std::string& dump) {
  return dump == "dongkoo__demo.dmp" || dump == "underseal__EXPDAT.DMP";
}

// The agent's reports on its standard error, each as one line without its
// "Error:" line.
std::vector<std::string> agent_reports(const std::string& err) {
  std::vector<std::string> reports;
  for (std::string report : agent_test::error_reports(err)) {
    if (report.rfind("Error:\n", 0) == 0) report.erase(0, 7);
    while (!report.empty() && report.back() == '\n') report.pop_back();
    reports.push_back(report);
  }
  return reports;
}

// Whether the agent printed the wizard's reports, in order: the log runs
// on after each report with no mark of its end, so a report of the log
// must begin with the agent's, whose line breaks were made blanks.
void expect_same_reports(const std::vector<std::string>& agent,
                         const std::vector<std::string>& wizard) {
  ASSERT_EQ(agent.size(), wizard.size()) << joined(agent) << "\n===\n" << joined(wizard);
  for (size_t i = 0; i < agent.size(); ++i) {
    std::string logged = wizard[i];
    std::replace(logged.begin(), logged.end(), '\n', ' ');
    EXPECT_EQ(logged.rfind(agent[i], 0), 0u) << agent[i] << "\n===\n" << wizard[i];
  }
}

struct failed_run {
  int exit_code = -1;
  std::vector<std::string> errors;  // reported to the log
};

// Runs the wizard on the profile in the folder: the error box comes and is
// answered, then the finish page is shot as `shot` and Finish pressed.
failed_run run_failing(const temp_dir& folder, const temp_dir& config,
                       const wizard_test::job_profile& job, const std::string& shot) {
  wizard_test::write_profile(folder.file("job.zvt"), job);
  wrenfeld_process wizard(folder.path(), {"job.zvt"}, config.path());
  const std::string box = wizard_test::wait_for_window(wizard, kErrorWindow);
  EXPECT_FALSE(box.empty()) << "no error box";
  if (!box.empty()) {
    wizard_test::type_keys_until(wizard, box, "Return",
                                 [&] { return !wizard_test::has_window(wizard, box); });
  }
  const std::string window = wizard_test::wait_for_window(wizard, kWizardWindow);
  EXPECT_FALSE(window.empty()) << "the wizard ended without its finish page";
  if (!window.empty()) {
    EXPECT_TRUE(wizard_test::shoot_window(window, shot));
    press_finish(wizard, window);
  }
  failed_run result;
  result.exit_code = wizard.wait().exit_code;
  if (std::filesystem::exists(job.log_file))
    result.errors = wizard_test::logged_errors(read_file(job.log_file));
  return result;
}

const std::string kNoTable =
    "The dump holds no table to convert, so the destination is left as it was.";

// A dump that defines no table: the wizard boxes the refusal and ends with
// 255, the agent refuses it alike, and neither begins a script.
void expect_both_refuse(const temp_dir& folder, const temp_dir& config,
                        const wizard_test::job_profile& job) {
  const failed_run wizard = run_failing(folder, config, job, "unattended_finish_no_table.png");
  EXPECT_EQ(wizard.exit_code, kExitFailed);
  EXPECT_NE(read_file(job.log_file).find(kNoTable), std::string::npos) << read_file(job.log_file);
  EXPECT_FALSE(std::filesystem::exists(job.destination));
  const agent_test::run_result agent =
      agent_test::run_tarnbeck(folder.path(), {"--profile=job.zvt"}, config.path());
  EXPECT_EQ(agent.exit_code, 255) << agent.err;
  EXPECT_NE(agent.err.find(kNoTable), std::string::npos) << agent.err;
  EXPECT_FALSE(std::filesystem::exists(job.destination));
}

// One dump end to end in its own folders: the wizard converts it to a
// script and finishes with 1 (2 after reported errors); the agent, from the same profile and
// settings, writes the same script. The dump is linked from the real dumps, or written.
void convert_real_dump(const std::string& dump, bool unix_line_breaks = false,
                       const std::string& bytes = std::string()) {
  temp_dir config;
  temp_dir folder;
  const std::string source = folder.file(dump);
  // The reader writes its position cache beside the path it is given.
  if (bytes.empty()) {
    std::filesystem::create_symlink(kDumps + "/" + dump, source);
  } else {
    write_file(source, bytes);
  }
  wizard_test::job_profile job;
  job.unix_line_breaks = unix_line_breaks;
  job.source = source;
  job.destination = folder.file("out.sql");
  job.log_file = folder.file("job.log");
  try {
    job.tables = wizard_test::dump_table_names(source);
  } catch (const std::exception& refused) {
    FAIL() << "reader: " << refused.what();
  }
  if (job.tables.empty()) {
    expect_both_refuse(folder, config, job);
    return;
  }
  wizard_test::write_profile(folder.file("job.zvt"), job);

  wrenfeld_process wizard(folder.path(), {"job.zvt"}, config.path());
  const std::string window = wizard_test::wait_for_window(wizard, kWizardWindow);
  ASSERT_FALSE(window.empty()) << wizard.wait().err;
  const size_t boxes = answer_boxes_until(wizard, [&] { return conversion_ended(job.log_file); });
  if (shot_on_finish(dump)) {
    EXPECT_TRUE(wizard_test::shoot_window(window, "unattended_finish_" + dump + ".png"));
  }
  press_finish(wizard, window);
  const wizard_test::run_result result = wizard.wait();
  const std::string log = read_file(job.log_file);
  EXPECT_EQ(wizard_test::last_line(log).rfind("Conversion ended on ", 0), 0u) << log;
  EXPECT_EQ(stored_names(config.path()), kStoredNames);

  // What a run may report: the foreign keys it could not create and the
  // indexes on expressions it left out (see tarnbeck_realdumps_test) and,
  // for a dump cut short, the cut. Each
  // report is boxed once; any report makes the run one with errors.
  const std::vector<std::string> reports = wizard_test::logged_errors(log);
  for (const std::string& report : reports)
    EXPECT_TRUE(agent_test::is_key_report(report) ||
                agent_test::is_expression_index_report(report) ||
                (is_cut(dump) && report.rfind("The dump file ends at byte ", 0) == 0))
        << report;
  EXPECT_EQ(boxes, reports.size());
  EXPECT_EQ(result.exit_code, reports.empty() ? kExitFinished : kExitFinishedWithErrors)
      << joined(reports);
  if (!reports.empty())
    std::cout << "[ reported ] " << dump << ": " << reports.size() << " errors\n";

  const std::string by_wizard = folder.file("wizard.sql");
  std::filesystem::rename(job.destination, by_wizard);
  const agent_test::run_result agent =
      agent_test::run_tarnbeck(folder.path(), {"--profile=job.zvt"}, config.path());
  EXPECT_EQ(agent.exit_code, reports.empty() ? 0 : 1) << agent.err;
  expect_same_reports(agent_reports(agent.err), reports);
  ASSERT_TRUE(std::filesystem::exists(job.destination)) << agent.err;
  EXPECT_TRUE(wizard_test::without_creation_date(read_file(by_wizard)) ==
              wizard_test::without_creation_date(read_file(job.destination)))
      << "the wizard's and the agent's scripts differ";
  // Both keep the profile's line breaks.
  const std::string script = read_file(by_wizard);
  EXPECT_EQ(script.find("\r\n") != std::string::npos, !unix_line_breaks);
  EXPECT_NE(script.find('\n'), std::string::npos);
}

// The profile's line breaks, LF or CR LF, whatever the stored settings
// hold: the wizard and the agent write the same script.
TEST(WrenfeldUnattended, BothProgramsKeepTheProfilesLineBreaks) {
  for (const bool unix_line_breaks : {true, false}) {
    SCOPED_TRACE(unix_line_breaks ? "LF" : "CR LF");
    convert_real_dump("scott.dmp", unix_line_breaks, convertor_test::scott_dump_bytes());
  }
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

/* ---- Runs after an earlier run with other options ---- */

// An option of a profile, the real dump it is tried on, and how many of
// the dump's tables the profile lists (0: all).
struct profile_option {
  const char* what;
  const char* dump;
  void (*set)(wizard_test::job_profile&);
  size_t listed = 0;
};

const profile_option kProfileOptions[] = {
    {"merged schema and table names", "soyun2__210303_scott.dmp",
     [](wizard_test::job_profile& job) { job.merge_schema = true; }},
    {"merged names, two tables listed", "datapump__scott.dmp",
     [](wizard_test::job_profile& job) { job.merge_schema = true; }, 2},
    {"NUMBER without precision as BIGINT", "soyun2__210303_scott.dmp",
     [](wizard_test::job_profile& job) { job.num2bigint = true; }},
    {"case-sensitive text", "datapump__scott.dmp",
     [](wizard_test::job_profile& job) { job.case_sensitive = true; }},
    {"a character set", "soyun2__210303_scott.dmp",
     [](wizard_test::job_profile& job) { job.charset = "latin1"; }},
    {"two tables listed", "datapump__scott.dmp", [](wizard_test::job_profile&) {}, 2},
};

// The script a run of the profile wrote, without its creation date.
std::string written_script(const wizard_test::job_profile& job) {
  if (!std::filesystem::exists(job.destination)) return std::string();
  return wizard_test::without_creation_date(read_file(job.destination));
}

// The agent's run of the profile with no position cache beside the dump:
// its script, which is the wizard's (see above).
std::string script_without_cache(const temp_dir& folder, const temp_dir& config,
                                 const wizard_test::job_profile& job) {
  std::filesystem::remove(folder.file("dump.wpc"));
  std::filesystem::remove(job.destination);
  wizard_test::write_profile(folder.file("job.zvt"), job);
  const agent_test::run_result agent =
      agent_test::run_tarnbeck(folder.path(), {"--profile=job.zvt"}, config.path());
  EXPECT_EQ(agent.exit_code, 0) << agent.err;
  return written_script(job);
}

// The wizard's run of the profile with whatever cache stands beside the
// dump: its script, once it finished without an error box.
std::string wizard_script(const temp_dir& folder, const temp_dir& config,
                          const wizard_test::job_profile& job) {
  std::filesystem::remove(job.destination);
  std::filesystem::remove(job.log_file);
  wizard_test::write_profile(folder.file("job.zvt"), job);
  wrenfeld_process wizard(folder.path(), {"job.zvt"}, config.path());
  const std::string window = wizard_test::wait_for_window(wizard, kWizardWindow);
  EXPECT_FALSE(window.empty()) << wizard.wait().err;
  if (window.empty()) return std::string();
  const size_t boxes = answer_boxes_until(wizard, [&] { return conversion_ended(job.log_file); });
  press_finish(wizard, window);
  EXPECT_EQ(wizard.wait().exit_code, kExitFinished);
  EXPECT_EQ(boxes, 0u) << joined(wizard_test::logged_errors(read_file(job.log_file)));
  return written_script(job);
}

// For each option: the wizard's run with it after a run without it, and
// the reverse, write what the same profile writes with no cache.
TEST(WrenfeldUnattended, AnEarlierRunsCacheChangesNoScript) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": unattended runs skipped";
  size_t index = 0;
  for (const profile_option& option : kProfileOptions) {
    if (!test_support::in_sanitized_share(index++)) continue;
    SCOPED_TRACE(std::string(option.what) + " on " + option.dump);
    temp_dir config;
    temp_dir folder;
    const std::string source = folder.file("dump.dmp");
    std::filesystem::create_symlink(kDumps + "/" + option.dump, source);
    wizard_test::job_profile plain;
    plain.source = source;
    plain.destination = folder.file("out.sql");
    plain.log_file = folder.file("job.log");
    wizard_test::job_profile with = plain;
    option.set(with);
    try {
      plain.tables = wizard_test::dump_table_names(source);
      with.tables = wizard_test::dump_table_names(source, with.merge_schema);
      if (option.listed > 0) with.tables.resize(option.listed);
    } catch (const std::exception& refused) {
      FAIL() << "reader: " << refused.what();
    }
    const std::string plain_script = script_without_cache(folder, config, plain);
    const std::string with_script = script_without_cache(folder, config, with);
    ASSERT_FALSE(plain_script.empty());
    ASSERT_FALSE(with_script.empty());
    EXPECT_TRUE(wizard_script(folder, config, plain) == plain_script)
        << "without the option after a run with it";
    EXPECT_TRUE(wizard_script(folder, config, with) == with_script)
        << "with the option after a run without it";
  }
}

/* ---- Runs whose dump cannot be read ---- */

const std::string kLaterPart = dumpgen::classic_later_part(2, 0, std::string(4096, 'x'));
const std::string kRefusal = "non-leading part of multifile dump";

// A source the reader refuses: what the file holds (none: no file), the
// text of the refusal, and the name of the finish page's screenshot.
struct refused_source {
  const char* what;
  std::optional<std::string> content;
  std::string refusal;
  std::string shot;
};

const std::vector<refused_source> kRefusedSources = {
    {"a later part of a multi-file dump", kLaterPart, kRefusal,
     "unattended_finish_nonleading_part.png"},
    {"a text file", std::string("These are notes, not an export.\nA second line.\n"),
     "is not an Oracle export dump: it begins with neither the header of an export nor that of "
     "a Data Pump export.",
     "unattended_finish_text_file.png"},
    {"no file", std::nullopt, "The program cannot read Oracle dump file.",
     "unattended_finish_missing_source.png"},
};

// The refusal is boxed and listed on the finish page; Finish gives 255 and
// the old script is still there, since it is deleted only once the dump
// has been read.
TEST(UnattendedFailure, ARefusedSourceEndsOnTheFinishPageWith255) {
  for (const refused_source& source : kRefusedSources) {
    SCOPED_TRACE(source.what);
    temp_dir config;
    temp_dir folder;
    wizard_test::job_profile job;
    job.source = folder.file("source.dmp");
    if (source.content) write_file(job.source, *source.content);
    job.destination = folder.file("out.sql");
    job.log_file = folder.file("job.log");
    write_file(job.destination, "-- kept\n");
    const failed_run run = run_failing(folder, config, job, source.shot);
    EXPECT_EQ(run.exit_code, kExitFailed);
    ASSERT_EQ(run.errors.size(), 1u) << joined(run.errors);
    EXPECT_NE(run.errors[0].find(source.refusal), std::string::npos) << run.errors[0];
    EXPECT_EQ(read_file(job.destination), "-- kept\n");
  }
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
  write_file(part, kLaterPart);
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
      run_failing(m_folder, m_config, job, "unattended_finish_nonleading_part_live.png");
  EXPECT_EQ(run.exit_code, kExitFailed);
  ASSERT_EQ(run.errors.size(), 1u) << joined(run.errors);
  EXPECT_NE(run.errors[0].find(kRefusal), std::string::npos) << run.errors[0];
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM `" + database + "`.kept"), "3");
}

}  // namespace
