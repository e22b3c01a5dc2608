// Server test helpers: settings, checking connections, globals and the
// general log.
#include "tests/support/mariadb_test.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace test_support {

namespace {

const char kStartHint[] =
    "no test MariaDB server: start one with\n"
    "  eval \"$(tests/support/mariadb-server start)\"\n"
    "run the tests, then stop it with tests/support/mariadb-server stop";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::runtime_error server_error(MYSQL* connection, const std::string& what) {
  return std::runtime_error(what + ": " + mysql_error(connection) + " (" +
                            std::to_string(mysql_errno(connection)) + ")");
}

// Backquotes a name for the checking statements.
std::string quoted(const std::string& name) {
  std::string result = "`";
  for (char c : name) {
    if (c == '`') result += '`';
    result += c;
  }
  return result + "`";
}

std::vector<std::vector<std::optional<std::string>>> read_rows(MYSQL* connection,
                                                               const std::string& statement) {
  mariadb_exec(connection, statement);
  std::vector<std::vector<std::optional<std::string>>> rows;
  MYSQL_RES* result = mysql_store_result(connection);
  if (result == nullptr) {
    if (mysql_errno(connection) != 0) throw server_error(connection, statement);
    return rows;
  }
  const unsigned columns = mysql_num_fields(result);
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    const unsigned long* lengths = mysql_fetch_lengths(result);
    std::vector<std::optional<std::string>> cells;
    for (unsigned i = 0; i < columns; ++i) {
      if (row[i] == nullptr) {
        cells.emplace_back();
      } else {
        cells.emplace_back(std::string(row[i], lengths[i]));
      }
    }
    rows.push_back(std::move(cells));
  }
  mysql_free_result(result);
  return rows;
}

}  // namespace

std::optional<mariadb_settings> mariadb_test_settings() {
  const std::string port = env("MARIADB_TEST_PORT");
  if (port.empty()) return std::nullopt;
  mariadb_settings settings;
  settings.host = env("MARIADB_TEST_HOST");
  if (settings.host.empty()) settings.host = "127.0.0.1";
  settings.port = static_cast<unsigned>(std::stoul(port));
  settings.user = env("MARIADB_TEST_USER");
  settings.password = env("MARIADB_TEST_PASSWORD");
  settings.nopriv_user = env("MARIADB_TEST_NOPRIV_USER");
  settings.nopriv_password = env("MARIADB_TEST_NOPRIV_PASSWORD");
  return settings;
}

void mariadb_exec(MYSQL* connection, const std::string& statement) {
  if (mysql_real_query(connection, statement.data(), statement.size()) != 0)
    throw server_error(connection, statement);
}

std::optional<std::string> mariadb_value(MYSQL* connection, const std::string& statement) {
  const auto rows = read_rows(connection, statement);
  if (rows.empty() || rows.front().empty()) return std::nullopt;
  return rows.front().front();
}

void mariadb_refuse_text(mariadb_connection& connection, const std::string& table,
                         const std::string& column, const std::string& text) {
  connection.exec("ALTER TABLE " + table + " ADD CONSTRAINT REFUSED_TEXT CHECK (`" + column +
                  "` <> '" + text + "')");
}

mariadb_connection::mariadb_connection(const mariadb_settings& settings, const std::string& user,
                                       const std::string& password)
    : m_connection(mysql_init(nullptr)) {
  if (m_connection == nullptr) throw std::runtime_error("mysql_init failed");
  // No option group: the checking connections read no option file.
  if (mysql_real_connect(m_connection, settings.host.c_str(), user.c_str(), password.c_str(),
                         nullptr, settings.port, nullptr, 0) == nullptr) {
    const std::runtime_error error = server_error(m_connection, "connect as " + user);
    mysql_close(m_connection);
    throw error;
  }
  mariadb_exec(m_connection, "SET NAMES utf8mb4");
}

mariadb_connection::~mariadb_connection() { mysql_close(m_connection); }

void mariadb_connection::exec(const std::string& statement) {
  mariadb_exec(m_connection, statement);
}

std::vector<std::vector<std::optional<std::string>>> mariadb_connection::rows(
    const std::string& statement) {
  return read_rows(m_connection, statement);
}

std::optional<std::string> mariadb_connection::value(const std::string& statement) {
  return mariadb_value(m_connection, statement);
}

mariadb_global::mariadb_global(mariadb_connection& connection, const std::string& name,
                               const std::string& value_sql)
    : m_connection(connection), m_name(name) {
  m_saved = connection.value("SELECT @@GLOBAL." + name).value_or("");
  connection.exec("SET GLOBAL " + name + "=" + value_sql);
}

mariadb_global::~mariadb_global() {
  try {
    // Numeric globals refuse a quoted value, text ones need it.
    const bool numeric =
        !m_saved.empty() && m_saved.find_first_not_of("0123456789") == std::string::npos;
    std::string literal = numeric ? "" : "'";
    for (char c : m_saved) {
      if (c == '\'' || c == '\\') literal += '\\';
      literal += c;
    }
    if (!numeric) literal += '\'';
    m_connection.exec("SET GLOBAL " + m_name + "=" + literal);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "cannot restore " << m_name << ": " << e.what();
  }
}

void mariadb_test::SetUp() {
  m_settings = mariadb_test_settings();
  if (!m_settings) {
    if (env("MARIADB_TEST_REQUIRED") == "1")
      FAIL() << "MARIADB_TEST_REQUIRED=1, but " << kStartHint;
    GTEST_SKIP() << kStartHint;
  }
  m_admin =
      std::make_unique<mariadb_connection>(*m_settings, m_settings->user, m_settings->password);
}

void mariadb_test::TearDown() {
  if (!m_admin) return;
  for (const std::string& name : m_databases) {
    try {
      m_admin->exec("DROP DATABASE IF EXISTS " + quoted(name));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

std::string mariadb_test::own_database(const std::string& name) {
  m_databases.push_back(name);
  admin().exec("DROP DATABASE IF EXISTS " + quoted(name));
  return name;
}

void PrintTo(const mariadb_log_entry& entry, std::ostream* out) {
  *out << entry.command << ": \"" << entry.argument << "\"";
}

void mariadb_client_test::SetUp() {
  mariadb_test::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  m_client = find_mariadb_client();
  if (!m_client.empty()) return;
  const char* required = std::getenv("MARIADB_TEST_REQUIRED");
  if (required != nullptr && std::string(required) == "1")
    FAIL() << "MARIADB_TEST_REQUIRED=1, but neither mariadb nor mysql is on the PATH";
  GTEST_SKIP() << "neither the mariadb nor the mysql client is on the PATH";
}

void mariadb_general_log_test::SetUp() {
  mariadb_test::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  admin().exec("TRUNCATE mysql.general_log");
  m_log_on = true;
  admin().exec("SET GLOBAL general_log=1");
}

void mariadb_general_log_test::TearDown() {
  if (m_log_on) {
    try {
      admin().exec("SET GLOBAL general_log=0");
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  mariadb_test::TearDown();
}

std::vector<mariadb_log_entry> mariadb_general_log_test::statements_of(unsigned long thread_id) {
  std::vector<mariadb_log_entry> entries;
  // The CSV table keeps rows in the order they were logged.
  const auto rows = admin().rows(
      "SELECT command_type, argument FROM mysql.general_log WHERE thread_id=" +
      std::to_string(thread_id) + " AND command_type IN ('Query','Prepare','Execute','Quit')");
  for (const auto& row : rows) entries.push_back({row[0].value_or(""), row[1].value_or("")});
  return entries;
}

std::vector<mariadb_log_entry> mariadb_general_log_test::statements_until_quit(
    unsigned long thread_id) {
  std::vector<mariadb_log_entry> entries;
  for (int attempt = 0; attempt < 500; ++attempt) {
    entries = statements_of(thread_id);
    if (!entries.empty() && entries.back().command == "Quit") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return entries;
}

std::string find_mariadb_client() {
  const std::string folders = env("PATH");
  for (const std::string name : {"mariadb", "mysql"}) {
    for (size_t start = 0; start <= folders.size();) {
      size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      const std::string candidate = folders.substr(start, end - start) + "/" + name;
      if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return {};
}

int replay_script(const std::string& client, const mariadb_settings& settings,
                  const std::string& script, const std::string& database, std::string& output) {
  temp_dir dir;
  const std::string messages = dir.file("client.txt");
  std::vector<std::string> args = {client,
                                   "--no-defaults",
                                   "-h",
                                   "127.0.0.1",
                                   "-P",
                                   std::to_string(settings.port),
                                   "-u",
                                   settings.user,
                                   "-p" + settings.password};
  if (!database.empty()) args.push_back(database);
  const pid_t child = fork();
  if (child == 0) {
    const int in = ::open(script.c_str(), O_RDONLY);
    const int out = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  output = read_file(messages);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
