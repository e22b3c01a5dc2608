// The engine against the private MariaDB server: the session it sets up,
// failed and repeated connections, databases, the lists and
// max_allowed_packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "SQL/sql_engine.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_version.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/mariadb_test.h"

namespace {

using test_support::mariadb_exec;
using test_support::mariadb_global;
using test_support::mariadb_log_entry;
using test_support::mariadb_value;

// As the general log shows it: the server drops the statement's final ";".
const char kWaitTimeout[] =
    "set session wait_timeout=cast(if(@@session.wait_timeout < 28800,28800,"
    "@@session.wait_timeout) as unsigned)";

void connect_as_admin(sql_engine& engine, const test_support::mariadb_settings& settings) {
  engine.connect(settings.host, settings.user, settings.password, static_cast<int>(settings.port));
}

std::optional<std::string> engine_value(sql_engine& engine, const std::string& statement) {
  return mariadb_value(engine.get_connection(), statement);
}

unsigned long thread_of(sql_engine& engine) { return mysql_thread_id(engine.get_connection()); }

bool contains_query(const std::vector<mariadb_log_entry>& entries, const std::string& text) {
  return std::find(entries.begin(), entries.end(), mariadb_log_entry{"Query", text}) !=
         entries.end();
}

class SqlEngineServer : public test_support::mariadb_test {
 protected:
  void connect(sql_engine& engine) { connect_as_admin(engine, settings()); }
};

class SqlEngineLogged : public test_support::mariadb_general_log_test {
 protected:
  void connect(sql_engine& engine) { connect_as_admin(engine, settings()); }
};

TEST_F(SqlEngineLogged, SessionIsSetUpWithTheseStatementsOnly) {
  sql_engine engine;
  connect(engine);
  const std::vector<mariadb_log_entry> expected = {
      {"Query", "SET NAMES UTF8"},
      {"Query", kWaitTimeout},
      {"Query", "SET FOREIGN_KEY_CHECKS = 0"},
      {"Query", "SET NAMES utf8mb4"},
      {"Query", "SELECT @@session.sql_mode"},
  };
  EXPECT_EQ(statements_of(thread_of(engine)), expected);

  const std::optional<std::string> version = engine_value(engine, "SELECT VERSION()");
  ASSERT_TRUE(version);
  EXPECT_EQ(std::optional<uint32_t>(engine.server_version), sql_parse_version(*version));
  EXPECT_GE(engine.server_version, 0x0A0B00u);
  EXPECT_EQ(engine_value(engine, "SELECT @@foreign_key_checks"), "0");
  EXPECT_EQ(engine_value(engine, "SELECT @@character_set_client"), "utf8mb4");
}

TEST_F(SqlEngineServer, WaitTimeoutIsAtLeastEightHours) {
  const struct {
    const char* global;
    const char* session;
  } cases[] = {{"100", "28800"}, {"40000", "40000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.global);
    const mariadb_global wait_timeout(admin(), "wait_timeout", c.global);
    sql_engine engine;
    connect(engine);
    EXPECT_EQ(engine_value(engine, "SELECT @@session.wait_timeout"), c.session);
  }
}

TEST_F(SqlEngineLogged, BackslashEscapesStayOnAndOtherModesStay) {
  const std::string database = own_database("wf_sql_mode");
  admin().exec("CREATE DATABASE " + database);
  admin().exec("CREATE TABLE " + database + ".t (name VARCHAR(20))");
  const struct {
    const char* global;
    const char* session;
    bool changed;
  } cases[] = {
      {"'NO_BACKSLASH_ESCAPES,ANSI_QUOTES'", "ANSI_QUOTES", true},
      {"''", "", false},
      {"'STRICT_TRANS_TABLES'", "STRICT_TRANS_TABLES", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.global);
    admin().exec("DELETE FROM " + database + ".t");
    const mariadb_global sql_mode(admin(), "sql_mode", c.global);
    sql_engine engine;
    connect(engine);
    EXPECT_EQ(engine_value(engine, "SELECT @@session.sql_mode"), c.session);
    const auto entries = statements_of(thread_of(engine));
    const bool set_mode = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
      return entry.argument.rfind("SET SESSION sql_mode", 0) == 0;
    });
    EXPECT_EQ(set_mode, c.changed);
    mariadb_exec(engine.get_connection(),
                 "INSERT INTO `" + database + "`.`t` VALUES ('O\\'Brien')");
    EXPECT_EQ(admin().value("SELECT name FROM " + database + ".t"), "O'Brien");
  }
}

TEST_F(SqlEngineServer, FailedConnectsLeaveTheEngineReadyForTheNextOne) {
  test_support::log_capture log(1);
  sql_engine engine;
  const struct {
    const char* what;
    std::string password;
    int port;
    int code;
    const char* text_start;
  } cases[] = {
      {"wrong password", "wrong-" + settings().password, static_cast<int>(settings().port),
       0x400415, "Access denied for user"},
      // 2002: MariaDB's client library (MySQL's gives 2003 for TCP).
      {"nothing listening", settings().password, 1, 0x4007D2, "Can't connect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      engine.connect(settings().host, settings().user, c.password, c.port);
      ADD_FAILURE() << "connected";
    } catch (const sql_exception& e) {
      EXPECT_EQ(e.get_code(), c.code);
      EXPECT_EQ(e.get_kind(), tk_continuable);
      // After the server it was meant for, "host:port: ".
      EXPECT_NE(std::string(e.what()).find(": " + std::string(c.text_start)), std::string::npos)
          << e.what();
    }
    EXPECT_FALSE(engine.is_connected());
  }
  connect(engine);
  EXPECT_TRUE(engine.is_connected());
  EXPECT_EQ(engine_value(engine, "SELECT 1"), "1");
  EXPECT_TRUE(log.has_line("sql_engine::connect(" + settings().host + "," + settings().user +
                           ",***," + std::to_string(settings().port) + ")"));
  EXPECT_EQ(log.text().find(settings().password), std::string::npos);
}

TEST_F(SqlEngineLogged, ReconnectingClosesThePreviousSession) {
  test_support::log_capture log(2);
  sql_engine engine;
  connect(engine);
  const unsigned long first = thread_of(engine);
  connect(engine);
  EXPECT_NE(thread_of(engine), first);
  EXPECT_EQ(engine_value(engine, "SELECT @@foreign_key_checks"), "0");
  EXPECT_EQ(statements_until_quit(first).back().command, "Quit");
  EXPECT_TRUE(log.has_line("Connection was established already - disconnecting first..."));
}

TEST_F(SqlEngineLogged, CreatesDatabasesUnderAnyName) {
  own_database("a b");
  own_database("x`y");
  own_database("ab");
  test_support::log_capture log(2);
  sql_engine engine;
  connect(engine);

  const auto database = engine.create_db(L"a b");
  EXPECT_EQ(database->get_mode(), 2);
  EXPECT_EQ(database->get_name(), L"a b");
  EXPECT_TRUE(
      contains_query(statements_of(thread_of(engine)), "CREATE DATABASE `a b` character set utf8"));
  EXPECT_TRUE(log.has_line("Run SQL-query: CREATE DATABASE `a b` character set utf8"));
  const auto created = admin().rows("SHOW CREATE DATABASE `a b`");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_NE(created[0][1].value_or("").find("utf8mb3"), std::string::npos);
  EXPECT_EQ(engine_value(engine, "SELECT DATABASE()"), "a b");

  engine.create_db(L"x`y");
  const std::string exists = "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=";
  EXPECT_EQ(admin().value(exists + "'x`y'"), "1");
  engine.db_delete(L"x`y");
  EXPECT_EQ(admin().value(exists + "'x`y'"), "0");

  engine.server_version = 0x31401;
  engine.create_db(L"ab");
  EXPECT_TRUE(
      contains_query(statements_of(thread_of(engine)), "CREATE DATABASE ab character set utf8"));
}

TEST_F(SqlEngineLogged, BadCharsetSendsNothing) {
  sql_engine engine;
  connect(engine);
  const size_t before = statements_of(thread_of(engine)).size();
  engine.charset = L"utf8; DROP DATABASE mysql";
  const auto e = test_support::thrown_by([&] { engine.create_db(L"wf_never"); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_EQ(e->get_kind(), tk_error);
  EXPECT_EQ(statements_of(thread_of(engine)).size(), before);
}

TEST_F(SqlEngineServer, DroppingRestoresForeignKeyChecksOnlyAfterSuccess) {
  const std::string database = own_database("wf_drop_me");
  own_database("nope");
  admin().exec("CREATE DATABASE " + database);
  sql_engine engine;
  connect(engine);

  engine.db_delete(L"wf_drop_me");
  EXPECT_EQ(engine_value(engine, "SELECT @@foreign_key_checks"), "1");
  EXPECT_EQ(admin().value("SHOW DATABASES LIKE 'wf_drop_me'"), std::nullopt);

  try {
    engine.db_delete(L"nope");
    ADD_FAILURE() << "dropped a missing database";
  } catch (const sql_exception& e) {
    EXPECT_EQ(e.get_code(), 0x4003F0);
  }
  EXPECT_EQ(engine_value(engine, "SELECT @@foreign_key_checks"), "0");
}

TEST_F(SqlEngineServer, ExistenceTestSelectsTheDatabase) {
  own_database("nope");
  sql_engine engine;
  connect(engine);
  EXPECT_TRUE(engine.is_db_exist(L"mysql"));
  EXPECT_EQ(engine_value(engine, "SELECT DATABASE()"), "mysql");
  EXPECT_FALSE(engine.is_db_exist(L"nope"));
  // The engine's database objects see the server's databases.
  const auto opened = engine.open_db(L"mysql", 0xA4, L"");
  EXPECT_EQ(opened->get_mode(), 0xA4);
  EXPECT_THROW(engine.open_db(L"nope", 0xA4, L""), sql_exception);
}

TEST_F(SqlEngineServer, UnprivilegedUserSeesNoDatabaseAndCannotCreateOne) {
  const std::string database = own_database("wf_private");
  own_database("wf_nopriv_new");
  admin().exec("CREATE DATABASE " + database);
  sql_engine engine;
  engine.connect(settings().host, settings().nopriv_user, settings().nopriv_password,
                 static_cast<int>(settings().port));
  EXPECT_FALSE(engine.is_db_exist(L"wf_private"));
  try {
    engine.create_db(L"wf_nopriv_new");
    ADD_FAILURE() << "created";
  } catch (const sql_exception& e) {
    EXPECT_EQ(e.get_code(), 0x400414);
  }
}

TEST_F(SqlEngineServer, MaxAllowedPacketIsReadAgainAfterEachConnect) {
  sql_engine engine;
  EXPECT_EQ(engine.get_max_allowed_packet(), 0);
  connect(engine);
  EXPECT_EQ(engine.get_max_allowed_packet(), 67108864);
  EXPECT_EQ(engine_value(engine, "SELECT 1"), "1");
  const mariadb_global packet(admin(), "max_allowed_packet", "16777216");
  connect(engine);
  EXPECT_EQ(engine.get_max_allowed_packet(), 16777216);
}

TEST_F(SqlEngineLogged, DestroyingTurnsForeignKeyChecksOnThenQuits) {
  unsigned long thread = 0;
  {
    sql_engine engine;
    connect(engine);
    thread = thread_of(engine);
  }
  const auto entries = statements_until_quit(thread);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[entries.size() - 2],
            (mariadb_log_entry{"Query", "SET FOREIGN_KEY_CHECKS = 1"}));
  EXPECT_EQ(entries.back().command, "Quit");
}

// The lists are filled once per process: each case runs in a child, which
// reports what went wrong and exits with 1.
std::string builtin_lists_stay(const test_support::mariadb_settings& settings) {
  sql_engine engine;
  const auto& charsets = engine.get_charsets();
  const auto& engines = engine.get_storage_engines();
  if (charsets.size() != 37 || engines.size() != 12) return "not the built-in lists";
  if (charsets.front() != L"big5 - Big5 Traditional Chinese" || engines.front() != L"MyISAM")
    return "the built-in lists are out of order";
  connect_as_admin(engine, settings);
  if (&engine.get_charsets() != &charsets || charsets.size() != 37 ||
      charsets.back() != L"eucjpms - UJIS for Windows Japanese")
    return "charsets changed after connecting";
  if (engine.get_storage_engines().size() != 12) return "engines changed after connecting";
  if (engine_value(engine, "SELECT 1") != "1") return "next statement failed";
  return "";
}

std::string server_lists(const test_support::mariadb_settings& settings) {
  sql_engine engine;
  connect_as_admin(engine, settings);
  const auto& charsets = engine.get_charsets();
  if (std::find(charsets.begin(), charsets.end(), L"utf8mb4 - UTF-8 Unicode") == charsets.end())
    return "no utf8mb4 among " + std::to_string(charsets.size()) + " charsets";
  if (engine_value(engine, "SELECT 1") != "1") return "statement after the charsets failed";
  const auto& engines = engine.get_storage_engines();
  for (const wchar_t* name : {L"InnoDB", L"Aria"}) {
    if (std::find(engines.begin(), engines.end(), name) == engines.end())
      return "engine missing from " + std::to_string(engines.size());
  }
  if (engine_value(engine, "SELECT 1") != "1") return "statement after the engines failed";
  return "";
}

void run_child(std::string (*check)(const test_support::mariadb_settings&),
               const test_support::mariadb_settings& settings) {
  std::string failure;
  try {
    failure = check(settings);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) std::cerr << failure << std::endl;
  std::exit(failure.empty() ? 0 : 1);
}

using SqlEngineServerDeathTest = SqlEngineServer;

TEST_F(SqlEngineServerDeathTest, BuiltinListsStayAfterConnecting) {
  EXPECT_EXIT(run_child(builtin_lists_stay, settings()), testing::ExitedWithCode(0), "");
}

TEST_F(SqlEngineServerDeathTest, ListsComeFromTheServerWhenConnectedFirst) {
  EXPECT_EXIT(run_child(server_lists, settings()), testing::ExitedWithCode(0), "");
}

}  // namespace
