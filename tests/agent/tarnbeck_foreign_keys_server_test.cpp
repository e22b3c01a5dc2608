// The foreign keys of a real dump, recreated by whole tarnbeck runs: in a
// script replayed by the command-line client and live, only between the
// tables a run creates, and never twice when a run merges into tables that
// already hold them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;

// The process id keeps test processes that share one server out of each other's databases: process
// 4711 turns "agent_fk_live" into "agent_fk_live_4711".
std::string process_name(const std::string& name) { return name + "_" + std::to_string(getpid()); }

// Runs each test once per dump file named by the parameter. A test converts its own copy of the
// dump into a database of its own, then reads the outcome back from information_schema and the
// server's general log.
class ScottForeignKeys : public test_support::mariadb_general_log_test,
                         public ::testing::WithParamInterface<std::string> {
 protected:
  // The dump is looked for before the server fixture is set up, so a machine without the real
  // dumps skips at once.
  void SetUp() override {
    if (!std::filesystem::exists(kDumps + "/" + GetParam()))
      GTEST_SKIP() << "no real dump " << GetParam() << " at " << kDumps;
    mariadb_general_log_test::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it has to
    // be asked for here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    // The run saves its position cache beside the dump: never in the
    // shared folder.
    std::filesystem::copy_file(kDumps + "/" + GetParam(), m_dir.file("scott.dmp"));
  }

  // The list is taken by value, so putting the source option in front leaves the caller's
  // arguments unchanged. File names are given relative to the test's folder.
  run_result tarnbeck(std::vector<std::string> args) {
    args.insert(args.begin(), "--src=scott.dmp");
    return run_tarnbeck(m_dir.path(), args, m_config.path());
  }
  // The tests pass mode 0 for a run into a new database and mode 3 for one that merges into
  // existing tables.
  std::vector<std::string> live_args(const std::string& database, int mode) {
    return {"--dest=" + database,          "--mode=" + std::to_string(mode),
            "--mysqlh=" + settings().host, "--port=" + std::to_string(settings().port),
            "--mysqlu=" + settings().user, "--mysqlp=" + settings().password};
  }

  // "NAME: CHILD -> PARENT DELETE_RULE" for every foreign key of the database.
  std::vector<std::string> keys(const std::string& database) {
    // Sorted by constraint name, so the result can be compared with an expected list as a whole; a
    // NULL column becomes an empty string.
    std::vector<std::string> found;
    for (const auto& row :
         admin().rows("SELECT CONSTRAINT_NAME, TABLE_NAME, REFERENCED_TABLE_NAME, DELETE_RULE FROM "
                      "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='" +
                      database + "' ORDER BY CONSTRAINT_NAME"))
      found.push_back(row[0].value_or("") + ": " + row[1].value_or("") + " -> " +
                      row[2].value_or("") + " " + row[3].value_or(""));
    return found;
  }

  // The statements (starting as like says) of the sessions that named the
  // database, in log order.
  std::vector<std::string> logged(const std::string& database, const std::string& like) {
    // A statement such as SET FOREIGN_KEY_CHECKS does not name its database. The inner query
    // therefore collects every thread that mentioned the database in some statement, and the outer
    // one takes the matching statements of those threads. The pattern has no leading %, so it is
    // anchored at the statement's start, and this connection's own SELECTs do not match it.
    std::vector<std::string> found;
    for (const auto& row :
         admin().rows("SELECT argument FROM mysql.general_log WHERE command_type='Query' AND "
                      "argument LIKE '" +
                      like +
                      "' AND thread_id IN (SELECT thread_id FROM mysql.general_log WHERE "
                      "argument LIKE '%" +
                      database + "%') ORDER BY event_time, thread_id"))
      found.push_back(row[0].value_or(""));
    return found;
  }

  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

// Both dumps must give this one key. RESTRICT is what MariaDB lists for a key created without a
// delete rule.
const std::vector<std::string> kScottKeys = {"FK_DEPTNO: EMP -> DEPT RESTRICT"};

// Definitions only, or without the dump's indexes: the key still comes,
// with the indexes it needs.
TEST_P(ScottForeignKeys, AReplayedScriptHoldsTheKey) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  // The empty entry stands for a run with no extra option; it is not passed on as an empty
  // argument.
  const std::vector<std::string> variants = {"", "--tab_def", "--skip_idx"};
  for (size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(variants[i]);
    std::vector<std::string> args = {"--dump", "--dest=scott.sql"};
    if (!variants[i].empty()) args.push_back(variants[i]);
    const run_result written = tarnbeck(args);
    ASSERT_EQ(written.exit_code, 0) << written.out << written.err;
    // The index gives each variant a fresh database, so a key left by an earlier variant cannot
    // satisfy the check.
    const std::string replayed = own_database(process_name("agent_fk_script" + std::to_string(i)));
    admin().exec("CREATE DATABASE `" + replayed + "`");
    std::string output;
    ASSERT_EQ(
        test_support::replay_script(client, settings(), m_dir.file("scott.sql"), replayed, output),
        0)
        << output;
    EXPECT_EQ(keys(replayed), kScottKeys);
  }
}

TEST_P(ScottForeignKeys, ALiveRunCreatesTheKeyAndSwitchesTheChecksBackOn) {
  const std::string live = own_database(process_name("agent_fk_live"));
  const run_result direct = tarnbeck(live_args(live, 0));
  ASSERT_EQ(direct.exit_code, 0) << direct.out << direct.err;
  EXPECT_EQ(keys(live), kScottKeys);
  // The session ends with the checks on, whatever switched them before.
  const std::vector<std::string> switches = logged(live, "SET FOREIGN_KEY_CHECKS%");
  // Must stop the test when nothing was logged, because back() on an empty vector is undefined.
  ASSERT_FALSE(switches.empty());
  EXPECT_EQ(switches.back(), "SET FOREIGN_KEY_CHECKS = 1");
}

TEST_P(ScottForeignKeys, ARunOfTheChildAloneCreatesNoKeyAndSaysWhy) {
  // The list holds only EMP, the child, so its parent DEPT is not created and the key has nothing
  // to refer to.
  test_support::write_file(m_dir.file("tables.txt"), "EMP\n");
  const std::string live = own_database(process_name("agent_fk_child"));
  std::vector<std::string> args = live_args(live, 0);
  args.push_back("--tab_file=tables.txt");
  args.push_back("--logfile=run.log");
  const run_result direct = tarnbeck(args);
  ASSERT_EQ(direct.exit_code, 0) << direct.out << direct.err;
  EXPECT_TRUE(keys(live).empty());
  // The reason is looked for in the log file, as leaving the key out is no error: the run still
  // exits with 0.
  EXPECT_NE(test_support::read_file(m_dir.file("run.log"))
                .find("Foreign key 'FK_DEPTNO' skipped: table 'DEPT' was not created"),
            std::string::npos);
}

TEST_P(ScottForeignKeys, MergingIntoTheTablesCreatesNothingTwice) {
  const std::string live = own_database(process_name("agent_fk_merge"));
  ASSERT_EQ(tarnbeck(live_args(live, 0)).exit_code, 0);
  const run_result merged = tarnbeck(live_args(live, 3));
  EXPECT_EQ(merged.exit_code, 0) << merged.out << merged.err;
  EXPECT_EQ(merged.err, "");
  EXPECT_EQ(keys(live), kScottKeys);
  // The log covers both runs, so a count of 1 means the merge did not even try to add the key. The
  // key list alone could not show this, since an attempt refused by the server would leave it the
  // same.
  EXPECT_EQ(logged(live, "ALTER TABLE %ADD CONSTRAINT%").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(RealDumps, ScottForeignKeys,
                         ::testing::Values("datapump__scott.dmp", "soyun2__210303_scott.dmp"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Test names may not contain the dots of the file names. Any further
                           // dump would also be called Classic here, and GoogleTest refuses
                           // duplicate names, so a new value needs a name of its own.
                           return info.param == "datapump__scott.dmp" ? std::string("DataPump")
                                                                      : std::string("Classic");
                         });

}  // namespace
}  // namespace agent_test
