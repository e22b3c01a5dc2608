// Live runs that must end honestly when the server side goes wrong: a
// system database named as the destination, and a server that dies in the
// middle of a table.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/agent/agent_dumps.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

std::vector<std::string> live_args(const test_support::mariadb_settings& server,
                                   const std::string& database) {
  return {"--src=exp.dmp",
          "--dest=" + database,
          "--mode=0",
          "--mysqlh=" + server.host,
          "--port=" + std::to_string(server.port),
          "--mysqlu=" + server.user,
          "--mysqlp=" + server.password};
}

using SystemDatabases = test_support::mariadb_general_log_test;

// Mode 0 drops an existing destination first: aimed at the server's own
// databases, nothing may reach the server.
TEST_F(SystemDatabases, AreRefusedWithNothingRunOnTheServer) {
  test_support::temp_dir folder;
  test_support::temp_dir config;
  test_support::write_file(folder.file("exp.dmp"), three_table_dump());
  const std::string users = admin().value("SELECT COUNT(*) FROM mysql.user").value_or("");
  for (const char* name : {"mysql", "sys", "PERFORMANCE_SCHEMA", "information_schema"}) {
    const run_result result =
        run_tarnbeck(folder.path(), live_args(settings(), name), config.path());
    EXPECT_EQ(result.exit_code, 255) << name;
    EXPECT_NE(result.err.find("belongs to the MySQL server itself"), std::string::npos)
        << name << ": " << result.err;
  }
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM mysql.user").value_or(""), users);
  // Other test programs share the server and its user, so the log is
  // searched for what a run on a system database would send: the drop and
  // creation of the database, or its selection.
  EXPECT_EQ(admin()
                .value("SELECT COUNT(*) FROM mysql.general_log WHERE (argument LIKE 'DROP "
                       "DATABASE%' OR argument LIKE 'CREATE DATABASE%' OR command_type = 'Init "
                       "DB') AND (argument LIKE '%mysql%' OR argument LIKE '%sys%' OR argument "
                       "LIKE '%performance_schema%' OR argument LIKE '%information_schema%')")
                .value_or(""),
            "0");
}

// A private server of this test's own, which it may kill.
class own_server {
 public:
  own_server() {
    // Without the shared server's port, which the script would reuse.
    const std::string command =
        "env -u MARIADB_TEST_PORT " + std::string(MARIADB_SERVER_SCRIPT) + " start 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) take(line);
    if (pclose(pipe) != 0) m_settings.reset();
  }
  ~own_server() {
    if (m_dir.empty()) return;
    const std::string command =
        std::string(MARIADB_SERVER_SCRIPT) + " stop '" + m_dir + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot stop %s\n", m_dir.c_str());
  }
  own_server(const own_server&) = delete;
  own_server& operator=(const own_server&) = delete;

  const std::optional<test_support::mariadb_settings>& settings() const { return m_settings; }
  void kill_now() const {
    const std::string pid = test_support::read_file(m_dir + "/mysqld.pid");
    ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
  }

 private:
  // One "export NAME=value" line of the start command.
  void take(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const std::string prefix = "export ";
    if (line.rfind(prefix, 0) != 0) return;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    const std::string name = line.substr(prefix.size(), equals - prefix.size());
    const std::string value = line.substr(equals + 1);
    if (!m_settings) m_settings.emplace();
    if (name == "MARIADB_TEST_HOST") m_settings->host = value;
    if (name == "MARIADB_TEST_PORT") m_settings->port = static_cast<unsigned>(std::stoul(value));
    if (name == "MARIADB_TEST_USER") m_settings->user = value;
    if (name == "MARIADB_TEST_PASSWORD") m_settings->password = value;
    if (name == "MARIADB_TEST_DIR") m_dir = value;
  }

  std::optional<test_support::mariadb_settings> m_settings;
  std::string m_dir;
};

// A private server that each test kills, and a run into it.
class LostServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::mariadb_test_settings())
      GTEST_SKIP() << "no MariaDB test server configured (MARIADB_TEST_*)";
    m_server.emplace();
    if (!m_server->settings()) GTEST_SKIP() << "a private MariaDB server cannot be started here";
  }

  // A mode 0 run over the dump into the database, going on while the test
  // watches the server.
  std::unique_ptr<tarnbeck_process> start(const std::string& dump, const std::string& database) {
    test_support::write_file(m_folder.file("exp.dmp"), dump);
    return std::make_unique<tarnbeck_process>(
        m_folder.path(), live_args(*m_server->settings(), database), m_config.path(),
        run_setup{{}, 240});
  }
  // A connection of the test's own to the server.
  std::unique_ptr<test_support::mariadb_connection> watch() const {
    const test_support::mariadb_settings& settings = *m_server->settings();
    return std::make_unique<test_support::mariadb_connection>(settings, settings.user,
                                                              settings.password);
  }
  void kill_server() const { m_server->kill_now(); }

 private:
  std::optional<own_server> m_server;
  test_support::temp_dir m_folder;
  test_support::temp_dir m_config;
};

// The server dies while a table's rows go in: one message says so, with
// the table and the record and the tables never started, and the run ends
// at once with exit code 255 instead of failing every row left.
TEST_F(LostServer, EndsTheRunWithOneMessage) {
  const std::unique_ptr<tarnbeck_process> run = start(many_rows_dump(300000, 2), "lost_server");

  // Once rows are arriving, the server is killed.
  {
    const std::unique_ptr<test_support::mariadb_connection> connection = watch();
    test_support::mariadb_connection& watch = *connection;
    bool arriving = false;
    for (int attempt = 0; attempt < 3000 && !arriving; ++attempt) {
      arriving = watch.value("SELECT COUNT(*) FROM information_schema.tables WHERE "
                             "table_schema='lost_server' AND table_name='BIG'")
                     .value_or("0") != "0";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(arriving) << "the run never created its table";
    // Rows go in batches committed together. The first batch shows once its
    // COMMIT has run on the server, which may be before the run has its
    // answer; a second one shows only after the run had the first's.
    std::string first_count;
    bool second_stored = false;
    for (int attempt = 0; attempt < 3000 && !second_stored; ++attempt) {
      const std::string count =
          watch.value("SELECT COUNT(*) FROM lost_server.BIG").value_or("0");
      if (count != "0" && first_count.empty()) first_count = count;
      second_stored = !first_count.empty() && count != first_count;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(second_stored) << "the run stored fewer than two batches";
  }
  kill_server();

  const run_result result = run->wait();
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 255) << result.err;
  const std::regex one_report(
      "Error:\nLost connection to the MySQL server during the conversion of table 'BIG' at "
      "record #[1-9][0-9]*; the rows before it are written\\. 2 tables were not started: "
      "'TAIL1', 'TAIL2'\\.\n");
  EXPECT_TRUE(std::regex_match(result.err, one_report)) << result.err << result.out;
  EXPECT_EQ(result.err.find("max packet"), std::string::npos);
}

// The server dies once the first foreign key exists: one message names
// the phase and the keys not created, and the run ends with exit code 255.
TEST_F(LostServer, DuringTheKeysEndsTheRunWithOneMessage) {
  constexpr int kKeys = 40;
  const std::unique_ptr<tarnbeck_process> run = start(many_keys_dump(kKeys), "lost_keys");
  {
    const std::unique_ptr<test_support::mariadb_connection> connection = watch();
    bool keyed = false;
    for (int attempt = 0; attempt < 2000000 && !keyed; ++attempt) {
      keyed = connection->value("SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                                "WHERE CONSTRAINT_SCHEMA='lost_keys'")
                  .value_or("0") != "0";
    }
    ASSERT_TRUE(keyed) << "the run never created a key";
  }
  kill_server();

  const run_result result = run->wait();
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 255) << result.err;
  std::smatch found;
  const std::regex one_report(
      R"(Error:\nLost connection to the MySQL server while creating the foreign keys: ([0-9]+) )"
      R"(of 40 were not created: 'FK_C[0-9]+'(, 'FK_C[0-9]+')*( and [0-9]+ more)?\. The tables )"
      R"(and their rows are written\.\n)");
  ASSERT_TRUE(std::regex_match(result.err, found, one_report)) << result.err << result.out;
  const int lost = std::stoi(found[1]);
  EXPECT_GE(lost, 1);
  EXPECT_LT(lost, kKeys);
  EXPECT_EQ(result.err.find("support"), std::string::npos);
}

}  // namespace
}  // namespace agent_test
