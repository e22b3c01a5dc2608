// The scripts of runs over dumps cut short or damaged replay on the
// server, which then holds every row the run could read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/agent/cut_dumps.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/dumpgen_pump_job_cases.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/sanitized_share.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

class CutDumpScripts : public test_support::mariadb_test {
 protected:
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

TEST_F(CutDumpScripts, ReplayWithEveryRowRead) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  int index = 0;
  size_t case_index = 0;
  for (const classic_version& version : dumpgen::damage_case_versions())
  for (const cut_dump_case& c : cut_dump_cases(version)) {
    if (c.rows.empty() || !test_support::in_sanitized_share(case_index++)) continue;
    SCOPED_TRACE(std::string(version.label) + ": " + c.label);
    test_support::write_file(m_dir.file("cut.dmp"), c.bytes);
    std::filesystem::remove(m_dir.file("cut.sql"));
    // A catalogue kept from an earlier case of the same size is not this
    // dump's.
    std::filesystem::remove(m_dir.file("cut.wpc"));
    const run_result run =
        run_tarnbeck(m_dir.path(), {"--dump", "--src=cut.dmp", "--dest=cut.sql"}, m_config.path());
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out;
    const std::string database = own_database("tarnbeck_cut_" + std::to_string(index++));
    admin().exec("CREATE DATABASE `" + database + "`");
    std::string output;
    EXPECT_EQ(
        test_support::replay_script(client, settings(), m_dir.file("cut.sql"), database, output), 0)
        << output;
    std::map<std::string, uint64_t> held;
    for (const auto& row : admin().rows("SHOW TABLES FROM `" + database + "`")) {
      const std::string table = row[0].value_or("");
      held[table] = std::stoull(
          admin().value("SELECT COUNT(*) FROM `" + database + "`.`" + table + "`").value_or("0"));
    }
    EXPECT_EQ(held, c.rows);
  }
}

// The Data Pump cases: each script replays and holds the tables the
// damaged dump still lists.
TEST_F(CutDumpScripts, DataPumpScriptsReplayWithTheTablesLeft) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  int index = 0;
  size_t case_index = 0;
  for (const dumpgen::pump_job_case& c : dumpgen::pump_job_cases()) {
    if (!test_support::in_sanitized_share(case_index++)) continue;
    SCOPED_TRACE(c.name);
    test_support::write_file(m_dir.file("cut.dmp"), c.bytes);
    std::filesystem::remove(m_dir.file("cut.sql"));
    // A catalogue kept from an earlier case of the same size is not this
    // dump's.
    std::filesystem::remove(m_dir.file("cut.wpc"));
    const run_result run =
        run_tarnbeck(m_dir.path(), {"--dump", "--src=cut.dmp", "--dest=cut.sql"}, m_config.path());
    if (!std::filesystem::exists(m_dir.file("cut.sql"))) continue;
    const std::string database = own_database("tarnbeck_pump_cut_" + std::to_string(index++));
    admin().exec("CREATE DATABASE `" + database + "`");
    std::string output;
    EXPECT_EQ(
        test_support::replay_script(client, settings(), m_dir.file("cut.sql"), database, output), 0)
        << output;
    std::vector<std::string> held;
    for (const auto& row : admin().rows("SHOW TABLES FROM `" + database + "`"))
      held.push_back(row[0].value_or(""));
    EXPECT_EQ(held, c.tables) << run.err;
  }
}

}  // namespace
}  // namespace agent_test
