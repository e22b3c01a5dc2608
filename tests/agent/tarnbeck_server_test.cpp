// Live runs of the built tarnbeck into the private MariaDB server: rows,
// a duplicate key that the run goes past, refused connections, and a
// database that a failed read must leave alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/agent/agent_dumps.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

// A database name of this process, so that two test runs sharing the
// server never drop each other's databases.
std::string process_name(const std::string& name) { return name + "_" + std::to_string(getpid()); }

class LiveRun : public test_support::mariadb_test {
 protected:
  void SetUp() override {
    mariadb_test::SetUp();
    if (IsSkipped()) return;
    test_support::write_file(m_dir.file("exp.dmp"), three_table_dump());
  }

  std::vector<std::string> live_args(const std::string& database, const std::string& user,
                                     const std::string& password,
                                     const std::string& port = "") const {
    return {"--src=exp.dmp",
            "--dest=" + database,
            "--mysqlh=" + settings().host,
            "--port=" + (port.empty() ? std::to_string(settings().port) : port),
            "--mysqlu=" + user,
            "--mysqlp=" + password};
  }
  std::vector<std::string> live_args(const std::string& database) const {
    return live_args(database, settings().user, settings().password);
  }
  run_result run(const std::vector<std::string>& args) const {
    return run_tarnbeck(m_dir.path(), args, m_config.path());
  }
  std::string count(const std::string& database, const std::string& table) {
    return admin().value("SELECT COUNT(*) FROM `" + database + "`.`" + table + "`").value_or("");
  }
  std::string file(const std::string& name) const { return m_dir.file(name); }

 protected:
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

TEST_F(LiveRun, TablesGetTheirRows) {
  const std::string database = own_database(process_name("agent_live"));
  const run_result result = run(live_args(database));
  EXPECT_EQ(result.out, kThreeTableProgress);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(count(database, "DEPT"), "4");
  EXPECT_EQ(count(database, "EMP"), "14");
  EXPECT_EQ(count(database, "BONUS"), "0");
}

// A primary key the dump repeats is refused as the dump's damage before
// the server sees the row, as a script run refuses it.
TEST_F(LiveRun, ADuplicateKeyIsReportedAndTheRunGoesOnToExitOne) {
  test_support::write_file(file("exp.dmp"), three_table_dump(true));
  const std::string database = own_database(process_name("agent_duplicate"));
  const run_result result = run(live_args(database));
  EXPECT_EQ(result.err,
            "Error:\nEMP, record #7: The row at byte 3193 has the primary key of the row at byte "
            "3173: a table holds each key once, so the dump is damaged there, and the row is left "
            "out.\n");
  // The report ended EMP's progress line; its count follows on a line of
  // its own.
  EXPECT_NE(result.out.find("Converting table EMP\nConverting table EMP (14 records)\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Converted 3 tables: 17 rows written, 1 row failed.\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(count(database, "EMP"), "13");
}

// A table-list line selects the dump's table ignoring case, and rows whose
// key the table holds already are counted apart, not as written.
TEST_F(LiveRun, MergeIntoAFullTableWritesNothingAndSaysSo) {
  const std::string database = own_database(process_name("agent_merge"));
  ASSERT_EQ(run(live_args(database)).exit_code, 0);
  test_support::write_file(file("tables.txt"), "dept\n");
  const struct {
    const char* mode;
    const char* totals;
  } cases[] = {
      {"--mode=3", "Converted 1 table: 0 rows written, 0 rows failed, 4 rows already present.\n"},
      // Synchronising replaces a row in one statement whose answer does not
      // tell a replaced row from a new one: it is written.
      {"--mode=4", "Converted 1 table: 4 rows written, 0 rows failed.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::string> args = live_args(database);
    args.push_back(c.mode);
    args.push_back("--tab_file=tables.txt");
    const run_result result = run(args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Reading file exp.dmp\nConverting Oracle dump file (1 tables)\n"
              "Converting table DEPT (4 records)\n" +
                  std::string(c.totals));
    EXPECT_EQ(count(database, "DEPT"), "4");
    EXPECT_EQ(admin().value("SELECT COUNT(*) FROM information_schema.tables WHERE "
                            "table_schema='" + database + "' AND BINARY table_name='dept'"),
              "0")
        << "the listed spelling became a table";
  }
}

TEST_F(LiveRun, RefusedConnectionsEndWith255) {
  const std::string database = own_database(process_name("agent_refused"));
  struct refusal {
    const char* name;
    std::vector<std::string> args;
    std::string text;  // for a failed connection: how the report begins
  };
  const std::string cannot_connect =
      "Cannot connect to the MySQL server. Check to verify that MySQL server is launched and "
      "the correct host/port values were given. ";
  std::vector<std::string> unknown_host = live_args(database);
  unknown_host[2] = "--mysqlh=no-such-host.invalid";
  const std::vector<refusal> connections = {
      {"closed port", live_args(database, settings().user, settings().password, "1"),
       cannot_connect + settings().host + ":1: "},
      {"unknown host", unknown_host,
       cannot_connect + "no-such-host.invalid:" + std::to_string(settings().port) + ": "},
  };
  for (const refusal& c : connections) {
    const run_result result = run(c.args);
    EXPECT_EQ(result.err.rfind("Error:\n" + c.text, 0), 0u) << c.name << ": " << result.err;
    // The client library's reason follows.
    EXPECT_GT(result.err.size(), c.text.size() + 8) << c.name;
    EXPECT_EQ(result.exit_code, 255) << c.name;
  }
  const std::vector<refusal> cases = {
      {"wrong password", live_args(database, settings().user, settings().password + "x"),
       "Access denied. Verify the user name and password are correct, and you have the "
       "necessary privileges to connect to the target MySQL server."},
      {"no privileges", live_args(database, settings().nopriv_user, settings().nopriv_password),
       "Access denied. Ask your system administrator to grant you the necessary privileges to "
       "write into the database."},
  };
  for (const refusal& c : cases) {
    const run_result result = run(c.args);
    EXPECT_EQ(result.err, "Error:\n" + c.text + "\n") << c.name;
    EXPECT_EQ(result.exit_code, 255) << c.name;
  }
}

// Without --mysqlh the client goes to this machine: over TCP where a port
// is given, else through the local socket; a refusal names what was tried.
TEST_F(LiveRun, APortWithoutAHostGoesToThisMachineOverTcp) {
  if (settings().host != "127.0.0.1" && settings().host != "localhost")
    GTEST_SKIP() << "the test server is not on this machine";
  const std::string database = own_database(process_name("agent_port_only"));
  std::vector<std::string> args = live_args(database);
  args.erase(args.begin() + 2);  // --mysqlh=
  const run_result result = run(args);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(count(database, "EMP"), "14");

  const std::string cannot_connect =
      "Error:\nCannot connect to the MySQL server. Check to verify that MySQL server is launched "
      "and the correct host/port values were given. ";
  const std::string socket = file("no.sock");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string begins;
  } refusals[] = {
      {"closed port",
       {"--src=exp.dmp", "--dest=" + database, "--port=1"},
       cannot_connect + "127.0.0.1:1: "},
      {"no port",
       {"--src=exp.dmp", "--dest=" + database},
       cannot_connect + "socket '" + socket + "': "},
  };
  for (const auto& c : refusals) {
    const run_result refused =
        run_tarnbeck(m_dir.path(), c.args, m_config.path(), {{"MYSQL_UNIX_PORT=" + socket}, 60});
    EXPECT_EQ(refused.err.rfind(c.begins, 0), 0u) << c.name << ": " << refused.err;
    EXPECT_EQ(refused.exit_code, 255) << c.name;
  }
}

TEST_F(LiveRun, AFailedReadLeavesTheDatabase) {
  const std::string database = own_database(process_name("agent_kept"));
  admin().exec("CREATE DATABASE `" + database + "`");
  admin().exec("CREATE TABLE `" + database + "`.`T` (A INT)");
  admin().exec("INSERT INTO `" + database + "`.`T` VALUES (1), (2)");
  for (const unreadable_source& source : unreadable_sources()) {
    test_support::write_file(file(source.name), source.bytes);
    std::vector<std::string> args = live_args(database);
    args[0] = "--src=" + source.name;
    const run_result result = run(args);
    EXPECT_EQ(result.out, "Reading file " + source.name + "\n");
    EXPECT_EQ(result.err, "Error:\n" + source.report + "\n");
    EXPECT_EQ(result.exit_code, 255) << source.name;
    EXPECT_EQ(count(database, "T"), "2") << source.name;
    EXPECT_TRUE(test_support::read_file(file(source.name)) == source.bytes) << source.name;
  }
}

// A profile's connection stands: a --port= after it changes nothing.
TEST_F(LiveRun, ALiveProfileKeepsItsConnectionSettings) {
  const std::string database = own_database(process_name("agent_profile"));
  test_support::write_file(
      file("live.zvt"), "[Generic settings]\r\ndest=" + database +
                            "\r\n[MySQL settings]\r\ndirect mode=1\r\nhost=" + settings().host +
                            "\r\nuser=" + settings().user + "\r\npassword=" + settings().password +
                            "\r\nport=" + std::to_string(settings().port) + "\r\n");
  const run_result result = run({"--src=exp.dmp", "--profile=live.zvt", "--port=1"});
  EXPECT_EQ(result.out, kThreeTableProgress);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(count(database, "EMP"), "14");
}

TEST_F(LiveRun, TheScriptOfARunReplaysWithoutError) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  ASSERT_EQ(run({"--dump", "--src=exp.dmp", "--dest=exp.sql"}).exit_code, 0);
  const std::string database = own_database(process_name("agent_replay"));
  admin().exec("CREATE DATABASE `" + database + "`");
  std::string output;
  EXPECT_EQ(test_support::replay_script(client, settings(), file("exp.sql"), database, output), 0)
      << output;
  EXPECT_EQ(count(database, "EMP"), "14");
}

TEST_F(LiveRun, TheScriptOfARunWithATableThatCannotBeReadReplays) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  test_support::write_file(file("bad.dmp"), failing_dump());
  ASSERT_EQ(run({"--dump", "--src=bad.dmp", "--dest=bad.sql"}).exit_code, 1);
  const std::string database = own_database(process_name("agent_partial"));
  admin().exec("CREATE DATABASE `" + database + "`");
  std::string output;
  EXPECT_EQ(test_support::replay_script(client, settings(), file("bad.sql"), database, output), 0)
      << output;
  EXPECT_EQ(count(database, "ALPHA"), "2");
  EXPECT_EQ(count(database, "BETA"), "3");
  EXPECT_EQ(count(database, "GAMMA"), "1");
}

// The README's command line, run from a folder laid out like the tree.
TEST_F(LiveRun, TheReadmeCommandConvertsTheBundledSample) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  std::filesystem::create_directories(file("tests/fixtures"));
  std::filesystem::copy_file(SAMPLE_DUMP, file("tests/fixtures/sample.dmp"));
  const run_result result =
      run({"--dump", "--src=tests/fixtures/sample.dmp", "--dest=sample.sql"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  const std::string database = own_database(process_name("agent_sample"));
  admin().exec("CREATE DATABASE `" + database + "`");
  std::string output;
  EXPECT_EQ(test_support::replay_script(client, settings(), file("sample.sql"), database, output),
            0)
      << output;
  EXPECT_EQ(count(database, "PRODUCT"), "4");
  EXPECT_EQ(count(database, "ORDERS"), "3");
  EXPECT_EQ(admin().value("SELECT NAME FROM `" + database + "`.`PRODUCT` WHERE ID = 2"),
            "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e");
}

}  // namespace
}  // namespace agent_test
