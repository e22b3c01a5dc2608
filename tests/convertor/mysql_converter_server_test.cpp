// The MySQL half of the job against the private MariaDB server: ports,
// logins, the database-name check and dropping a database.
#include <gtest/gtest.h>

#include <string>

#include "SQL/sql_exception.h"
#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"
#include "convertor/mysql_converter_impl.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/mariadb_test.h"

namespace {

class MySqlSideServer : public test_support::mariadb_test {
 protected:
  void use_test_server(mysql_converter_impl& impl, const std::string& port_text) {
    impl.store_mysql_settings(settings().host, settings().user, settings().password, port_text);
  }
  std::string port() const { return std::to_string(settings().port); }
};

TEST_F(MySqlSideServer, APortTextWithALetterAfterItsDigitsConnects) {
  test_support::log_capture log(1);
  mysql_converter_impl impl;
  impl.store_mysql_settings(" " + settings().host + " ", " " + settings().user + " ",
                            " " + settings().password + " ", port() + "x");
  EXPECT_EQ(impl.port, port() + "x");
  impl.connect_mysql_server();
  EXPECT_TRUE(impl.engine.is_connected());
  const std::string trace = log.text();
  EXPECT_NE(trace.find("***"), std::string::npos);
  if (!settings().password.empty()) {
    EXPECT_EQ(trace.find(settings().password), std::string::npos) << trace;
  }
}

TEST_F(MySqlSideServer, AWrongPasswordIsTheServersRefusal) {
  mysql_converter_impl impl;
  impl.store_mysql_settings(settings().host, settings().user, settings().password + "-wrong",
                            port());
  const auto error = test_support::thrown_by<sql_exception>([&] { impl.connect_mysql_server(); });
  ASSERT_TRUE(error) << "no exception";
  EXPECT_EQ(error->get_code(), 0x400415);
  EXPECT_FALSE(impl.engine.is_connected());
}

TEST_F(MySqlSideServer, DatabaseNamesAreCheckedForTheConnectedServer) {
  mysql_converter_impl impl;
  use_test_server(impl, port());
  impl.connect_mysql_server();
  ASSERT_FALSE(impl.engine.is_old_version());
  const std::string refused =
      "Not a valid MySQL database name. Use alphanumeric characters\r\n"
      "(A-Z, a-z, 0-9), '_', '$' and spaces to compose new database name.";
  const struct {
    const wchar_t* name;
    bool accepted;
  } cases[] = {{L"1abc", true}, {L"sales.2024", true}, {L"my db", true}, {L"a/b", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tk_ucs2_to_utf8(c.name));
    try {
      impl.check_mysql_db_name(c.name);
      EXPECT_TRUE(c.accepted);
      // The server takes what the check accepts.
      const std::string name = own_database(tk_ucs2_to_utf8(c.name));
      admin().exec("CREATE DATABASE `" + name + "`");
    } catch (const tk_exception& error) {
      EXPECT_FALSE(c.accepted);
      EXPECT_EQ(error.what(), refused);
    }
  }
  // A script target older than 4.1.0 on the same engine gets the old text.
  impl.engine.server_version = 0x31401;
  EXPECT_THROW(impl.check_mysql_db_name(L"my db"), tk_exception);
}

TEST_F(MySqlSideServer, DelMysqlBaseDropsTheDatabase) {
  const std::string name = own_database("h18_drop_me");
  admin().exec("CREATE DATABASE " + name);
  mysql_converter_impl impl;
  use_test_server(impl, port());
  impl.connect_mysql_server();
  impl.del_mysql_base(tk_utf8_to_ucs2(name));
  EXPECT_FALSE(
      admin().value("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE "
                    "SCHEMA_NAME = '" +
                    name + "'"));
}

}  // namespace
