// --charset= against the private MariaDB server: a latin1 script replays
// with the same text values as a utf8 one, a live latin1 run stores them
// too, and a live run checks the set against the server's own list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/agent/charset_dumps.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

// A database name of this process, so that two test runs sharing the
// server never drop each other's databases.
std::string process_name(const std::string& name) { return name + "_" + std::to_string(getpid()); }

// The rows as the checking connection (utf8mb4) reads them back.
std::string expected_rows(const std::vector<person>& people) {
  std::string text;
  for (const person& p : people) text += std::to_string(p.id) + "|" + p.name + "|" + p.city + "\n";
  return text;
}

class CharsetRun : public test_support::mariadb_test {
 protected:
  void SetUp() override {
    mariadb_test::SetUp();
    if (IsSkipped()) return;
    test_support::write_file(m_dir.file("people.dmp"), people_dump(latin_people()));
  }

  std::vector<std::string> live_args(const std::string& database,
                                     const std::string& charset) const {
    return {"--src=people.dmp",
            "--dest=" + database,
            "--mysqlh=" + settings().host,
            "--port=" + std::to_string(settings().port),
            "--mysqlu=" + settings().user,
            "--mysqlp=" + settings().password,
            "--charset=" + charset};
  }
  run_result run(const std::vector<std::string>& args) const {
    return run_tarnbeck(m_dir.path(), args, m_config.path());
  }
  std::string file(const std::string& name) const { return m_dir.file(name); }

  std::string rows_of(const std::string& database) {
    std::string text;
    for (const auto& row :
         admin().rows("SELECT ID, NAME, CITY FROM `" + database + "`.`PEOPLE` ORDER BY ID")) {
      for (size_t i = 0; i < row.size(); ++i) text += (i > 0 ? "|" : "") + row[i].value_or("NULL");
      text += "\n";
    }
    return text;
  }
  // The character set of each text column of PEOPLE, "NAME=latin1 ...".
  std::string column_sets(const std::string& database) {
    std::string text;
    for (const auto& row : admin().rows(
             "SELECT COLUMN_NAME, CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE "
             "TABLE_SCHEMA = '" +
             database +
             "' AND TABLE_NAME = 'PEOPLE' AND CHARACTER_SET_NAME IS NOT NULL "
             "ORDER BY ORDINAL_POSITION"))
      text += (text.empty() ? "" : " ") + row[0].value_or("") + "=" + row[1].value_or("");
    return text;
  }
  bool database_exists(const std::string& database) {
    return admin()
               .value("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
                      database + "'")
               .value_or("") == "1";
  }

 private:
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

TEST_F(CharsetRun, ALatinScriptReplaysWithTheValuesOfAUtf8One) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  const std::string expected = expected_rows(latin_people());
  for (const std::string charset : {"utf8", "latin1"}) {
    SCOPED_TRACE(charset);
    const std::string script = file(charset + ".sql");
    const run_result result =
        run({"--dump", "--src=people.dmp", "--dest=" + script, "--charset=" + charset});
    ASSERT_EQ(result.exit_code, 0) << result.out;
    const std::string database = own_database(process_name("charset_replay_" + charset));
    admin().exec("CREATE DATABASE `" + database + "` CHARACTER SET utf8mb4");
    std::string output;
    ASSERT_EQ(test_support::replay_script(client, settings(), script, database, output), 0)
        << output;
    EXPECT_EQ(rows_of(database), expected);
    // The server stores utf8 as utf8mb3.
    const std::string stored = charset == "utf8" ? "utf8mb3" : charset;
    EXPECT_EQ(column_sets(database), "NAME=" + stored + " CITY=" + stored);
  }
}

TEST_F(CharsetRun, ALiveLatinRunStoresTheSameValues) {
  const std::string database = own_database(process_name("charset_live"));
  const run_result result = run(live_args(database, "latin1"));
  ASSERT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(rows_of(database), expected_rows(latin_people()));
  EXPECT_EQ(column_sets(database), "NAME=latin1 CITY=latin1");
  EXPECT_EQ(admin().value("SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA "
                          "WHERE SCHEMA_NAME = '" +
                          database + "'"),
            "latin1");
}

// A live run knows the sets the server lists, beyond the built-in list
// that a script run is held to, and refuses others before the database
// is touched.
TEST_F(CharsetRun, ALiveRunChecksTheSetAgainstTheServer) {
  const std::string known = own_database(process_name("charset_utf16"));
  run_result result = run(live_args(known, "UTF16"));
  ASSERT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(rows_of(known), expected_rows(latin_people()));
  EXPECT_EQ(column_sets(known), "NAME=utf16 CITY=utf16");

  const std::string unknown = own_database(process_name("charset_unknown"));
  result = run(live_args(unknown, "nonsense"));
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out + result.err,
            "Error:\nUnknown character set 'nonsense'. The MySQL server does not know it: please "
            "give one of the character sets that SHOW CHARACTER SET lists.\n");
  EXPECT_FALSE(database_exists(unknown));
}

// The server refuses a row whose text the column's set lacks (the
// default sql_mode is strict): the run reports it and goes on.
TEST_F(CharsetRun, ALiveRunReportsARowTheSetCannotHold) {
  std::vector<person> people = latin_people();
  people.insert(people.begin() + 1, polish_person());
  test_support::write_file(file("people.dmp"), people_dump(people));
  const std::string database = own_database(process_name("charset_lost"));
  const run_result result = run(live_args(database, "latin1"));
  EXPECT_EQ(result.exit_code, 1);
  const std::string messages = result.out + result.err;
  EXPECT_NE(messages.find("Error:\nPEOPLE, record #2: Incorrect string value: "
                          "'\\xC5\\x81ukas...' for column"),
            std::string::npos)
      << messages;
  EXPECT_EQ(rows_of(database), expected_rows(latin_people()));
}

}  // namespace
}  // namespace agent_test
