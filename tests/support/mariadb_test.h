// Helpers of the tests that need the private MariaDB server started by
// tests/support/mariadb-server.
//
// Server tests derive their fixture from mariadb_test: without
// MARIADB_TEST_PORT it skips with a message saying how to start the server,
// or fails when MARIADB_TEST_REQUIRED=1 (as in CI). Checking connections go
// over TCP to 127.0.0.1 and read no option file. Tests that read the exact
// statements a connection sent use mariadb_general_log_test.
//
// Server tests share one server and change its globals: they carry one
// CTest resource lock, and put back what they change.
#pragma once

#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace test_support {

struct mariadb_settings {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
  std::string nopriv_user;
  std::string nopriv_password;
};

// The settings from MARIADB_TEST_*; empty when MARIADB_TEST_PORT is unset.
std::optional<mariadb_settings> mariadb_test_settings();

// A plain client connection that checks what the code under test did.
// Failures throw std::runtime_error with the server's text.
class mariadb_connection {
 public:
  mariadb_connection(const mariadb_settings& settings, const std::string& user,
                     const std::string& password);
  ~mariadb_connection();
  mariadb_connection(const mariadb_connection&) = delete;
  mariadb_connection& operator=(const mariadb_connection&) = delete;

  void exec(const std::string& statement);
  // Every row; NULL cells are empty optionals.
  std::vector<std::vector<std::optional<std::string>>> rows(const std::string& statement);
  // The first column of the first row; empty for no row or NULL.
  std::optional<std::string> value(const std::string& statement);

  MYSQL* get() { return m_connection; }

 private:
  MYSQL* m_connection;
};

// Sets a server global and puts its previous value back.
class mariadb_global {
 public:
  mariadb_global(mariadb_connection& connection, const std::string& name,
                 const std::string& value_sql);
  ~mariadb_global();

 private:
  mariadb_connection& m_connection;
  std::string m_name;
  std::string m_saved;
};

// Runs a statement on any connection (the code under test's included);
// throws std::runtime_error with the server's text.
void mariadb_exec(MYSQL* connection, const std::string& statement);
// The first column of the first row of a statement on any connection.
std::optional<std::string> mariadb_value(MYSQL* connection, const std::string& statement);
// Has the server refuse every row whose column holds the text (no quotes
// in it), by a CHECK constraint REFUSED_TEXT on the table (a qualified
// name): a refusal of a value that fits its column, which no check of the
// writer foresees. Its message: "CONSTRAINT `REFUSED_TEXT` failed for ...".
void mariadb_refuse_text(mariadb_connection& connection, const std::string& table,
                         const std::string& column, const std::string& text);

// The command-line client on the PATH: mariadb, else mysql; empty when
// neither is installed.
std::string find_mariadb_client();
// Runs the client on a script file over TCP as the test user, with the
// database as its default when one is given. The exit status; the
// client's messages in output.
int replay_script(const std::string& client, const mariadb_settings& settings,
                  const std::string& script, const std::string& database, std::string& output);

class mariadb_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const mariadb_settings& settings() const { return *m_settings; }
  // A checking connection of the privileged test user.
  mariadb_connection& admin() { return *m_admin; }
  // A database name of this test: dropped, if it exists, when it ends.
  std::string own_database(const std::string& name);

 private:
  std::optional<mariadb_settings> m_settings;
  std::unique_ptr<mariadb_connection> m_admin;
  std::vector<std::string> m_databases;
};

// A server test that replays scripts with the command-line client; skipped
// without one unless MARIADB_TEST_REQUIRED=1, when it fails.
class mariadb_client_test : public mariadb_test {
 protected:
  void SetUp() override;

  const std::string& client() const { return m_client; }

 private:
  std::string m_client;
};

// One statement of the general log.
struct mariadb_log_entry {
  std::string command;  // Query, Prepare, Execute or Quit
  std::string argument;
  bool operator==(const mariadb_log_entry&) const = default;
};
void PrintTo(const mariadb_log_entry& entry, std::ostream* out);

// A server test with the general log on from its set-up to its tear-down.
class mariadb_general_log_test : public mariadb_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The Query, Prepare, Execute and Quit entries of one connection thread,
  // in log order.
  std::vector<mariadb_log_entry> statements_of(unsigned long thread_id);
  // The same, once the thread's Quit has reached the log (the server logs it
  // after the client has gone); a bounded number of polls.
  std::vector<mariadb_log_entry> statements_until_quit(unsigned long thread_id);

 private:
  bool m_log_on = false;
};

}  // namespace test_support
