// Date columns that the built tarnbeck retypes, live and as a script
// replayed by the command-line client: NOT NULL, defaults and nullability
// survive the retyping on both routes, and the columns are created with
// their types: no table is rebuilt after its rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;

// A database name of this process, so that two test runs sharing the
// server never drop each other's databases.
std::string process_name(const std::string& name) { return name + "_" + std::to_string(getpid()); }

std::string date_cell(int year, int month, int day) {
  return dumpgen::cell(dumpgen::oracle_date(year, month, day));
}

// HIRED (NOT NULL), LEFT_ON (nullable), BORN (a literal default) and MADE
// (defaults to the current moment) hold dates without times of day.
// VISITS, converted after it (the agent takes the tables by name), holds
// no date, so a statement sent again after it shows.
std::string dates_dump() {
  namespace desc = dumpgen::desc_type;
  const dumpgen::export_form form = dumpgen::export_form::v10;
  dumpgen::statement_writer w(dumpgen::header_for(form));
  w.connect("SCOTT");
  w.table_marker("STAFF");
  w.create_table("STAFF",
                 "\"ID\" NUMBER(4, 0), \"HIRED\" DATE CONSTRAINT \"STAFF_HIRED_NN\" NOT NULL "
                 "ENABLE, \"LEFT_ON\" DATE, \"BORN\" DATE, \"MADE\" DATE");
  std::vector<std::string> rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(dumpgen::row(
        form, {dumpgen::cell(dumpgen::oracle_number(std::to_string(i + 1))),
               date_cell(2001, 1 + i, 2), i == 1 ? dumpgen::null_cell() : date_cell(2010, 3, 4 + i),
               date_cell(1970, 5, 6 + i), date_cell(2020, 7, 8)}));
  }
  const dumpgen::column_descriptor date{desc::date, 7, 873};
  dumpgen::insert_block(
      w, "STAFF", "\"ID\", \"HIRED\", \"LEFT_ON\", \"BORN\", \"MADE\"",
      dumpgen::descriptor_block(form, {{desc::number, 22, 873}, date, date, date, date}), rows);
  w.alter_primary_key("STAFF", "PK_STAFF", "\"ID\"");
  w.modify_default("STAFF", "BORN", "'1970-01-01'");
  w.modify_default("STAFF", "MADE", "current_timestamp");
  w.end_table();
  w.table_marker("VISITS");
  w.create_table("VISITS", "\"TEXT\" VARCHAR2(10)");
  dumpgen::insert_block(w, "VISITS", "\"TEXT\"",
                        dumpgen::descriptor_block(form, {{desc::varchar2, 10, 873}}),
                        {dumpgen::row(form, {dumpgen::cell("x")})});
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

// How many times text occurs in the script.
size_t occurrences(const std::string& script, const std::string& text) {
  size_t count = 0;
  for (size_t at = script.find(text); at != std::string::npos; at = script.find(text, at + 1))
    ++count;
  return count;
}

// Each "ALTER TABLE ... MODIFY" line of a script, with how often it occurs.
std::map<std::string, int> script_retypings(const std::string& script) {
  std::map<std::string, int> seen;
  size_t start = 0;
  while (start < script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("ALTER TABLE ", 0) == 0 && line.find(" MODIFY ") != std::string::npos)
      ++seen[line];
    start = end + 1;
  }
  return seen;
}

class DateRetypingRoutes : public test_support::mariadb_general_log_test {
 protected:
  void SetUp() override {
    mariadb_general_log_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_client = test_support::find_mariadb_client();
    if (m_client.empty()) GTEST_SKIP() << "no mariadb or mysql client on the PATH";
  }

  // Converts the dump live into one database and as a script replayed into
  // a second; the script's text is kept.
  void convert_both_ways(const std::string& dump, const std::string& name) {
    m_live = own_database(process_name(name + "_live"));
    m_replayed = own_database(process_name(name + "_script"));
    const run_result live =
        run_tarnbeck(m_dir.path(),
                     {"--src=" + dump, "--dest=" + m_live, "--mysqlh=" + settings().host,
                      "--port=" + std::to_string(settings().port), "--mysqlu=" + settings().user,
                      "--mysqlp=" + settings().password},
                     m_config.path());
    // The real HR dump's foreign keys over text columns are refused (a key
    // column is BINARY in the parent only); nothing else may go wrong.
    ASSERT_EQ(without_key_reports(live.err), "");
    ASSERT_EQ(live.exit_code, live.err.empty() ? 0 : 1) << live.out << live.err;
    m_live_retypings = logged_retypings();
    const std::string script = m_dir.file(name + ".sql");
    const run_result written = run_tarnbeck(
        m_dir.path(), {"--dump", "--src=" + dump, "--dest=" + script}, m_config.path());
    ASSERT_EQ(without_key_reports(written.err), "");
    ASSERT_EQ(written.exit_code, written.err.empty() ? 0 : 1) << written.out << written.err;
    m_script = test_support::read_file(script);
    admin().exec("CREATE DATABASE `" + m_replayed + "`");
    std::string messages;
    ASSERT_EQ(test_support::replay_script(m_client, settings(), script, m_replayed, messages), 0)
        << messages;
  }

  // COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT and CHARACTER_SET_NAME of a
  // column, NULL written as "NULL".
  std::vector<std::string> column(const std::string& database, const std::string& table,
                                  const std::string& name) {
    const auto rows = admin().rows(
        "SELECT COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, CHARACTER_SET_NAME FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
        database + "' AND TABLE_NAME='" + table + "' AND COLUMN_NAME='" + name + "'");
    if (rows.size() != 1) return {"no such column"};
    std::vector<std::string> values;
    for (const auto& value : rows[0]) values.push_back(value.value_or("NULL"));
    return values;
  }

  // Every retyping statement that the connections touching the live
  // database sent, as the server's general log holds them, with how often
  // each was sent.
  std::map<std::string, int> logged_retypings() {
    std::map<std::string, int> seen;
    for (const auto& row : admin().rows(
             "SELECT argument, COUNT(*) FROM mysql.general_log WHERE command_type='Query' AND "
             "argument LIKE 'ALTER TABLE % MODIFY %' AND thread_id IN (SELECT thread_id FROM "
             "mysql.general_log WHERE argument LIKE '%" +
             m_live + "%') GROUP BY argument"))
      seen[row[0].value_or("")] = std::stoi(row[1].value_or("0"));
    return seen;
  }

  std::string m_client;
  std::string m_live;
  std::string m_replayed;
  std::string m_script;
  std::map<std::string, int> m_live_retypings;
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

TEST_F(DateRetypingRoutes, RetypedDatesKeepTheirDefinitionsOnBothRoutes) {
  test_support::write_file(m_dir.file("dates.dmp"), dates_dump());
  convert_both_ways("dates.dmp", "h26_dates");
  if (HasFatalFailure()) return;
  struct column_case {
    const char* name;
    std::vector<std::string> expected;  // type, nullable, default, character set
  };
  const column_case cases[] = {
      {"HIRED", {"date", "NO", "NULL", "NULL"}},
      {"LEFT_ON", {"date", "YES", "NULL", "NULL"}},
      {"BORN", {"date", "YES", "'1970-01-01'", "NULL"}},
  };
  for (const column_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(column(m_live, "STAFF", c.name), c.expected);
    EXPECT_EQ(column(m_replayed, "STAFF", c.name), c.expected);
  }
  // Later rows take the current moment's time of day: the column stays a
  // date with a time, the same on both routes.
  EXPECT_EQ(column(m_live, "STAFF", "MADE")[0], "datetime");
  EXPECT_EQ(column(m_live, "STAFF", "MADE"), column(m_replayed, "STAFF", "MADE"));

  EXPECT_EQ(m_live_retypings, (std::map<std::string, int>{}));
  EXPECT_EQ(script_retypings(m_script), (std::map<std::string, int>{})) << m_script;
  EXPECT_NE(m_script.find("  `HIRED` DATE NOT NULL"), std::string::npos) << m_script;
}

// A real dump: HR's EMPLOYEES.HIRE_DATE is declared NOT NULL by a named
// constraint and holds dates only.
TEST_F(DateRetypingRoutes, HireDateOfTheRealHrDumpStaysNotNull) {
  const std::string real = kDumps + "/adv_stage_hr__hrd.1.00.dmp";
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "real dumps are not available at " << kDumps;
  // A link in the test's folder: the position cache goes beside it, never
  // beside the shared dump.
  std::filesystem::create_symlink(real, m_dir.file("hr.dmp"));
  convert_both_ways("hr.dmp", "h26_hr");
  if (HasFatalFailure()) return;
  for (const std::string& database : {m_live, m_replayed}) {
    SCOPED_TRACE(database);
    const std::vector<std::string> hire_date = column(database, "EMPLOYEES", "HIRE_DATE");
    ASSERT_GE(hire_date.size(), 2u);
    EXPECT_EQ(hire_date[0], "date");
    EXPECT_EQ(hire_date[1], "NO");
  }
  EXPECT_EQ(column(m_live, "EMPLOYEES", "HIRE_DATE"), column(m_replayed, "EMPLOYEES", "HIRE_DATE"));
  EXPECT_EQ(m_live_retypings, (std::map<std::string, int>{}));
}

// The scripts of every real dump: no table is rebuilt after its rows, and
// the date columns of calendar dates are created as DATE (EMP of
// freetic__car.dmp, a dump of 24 tables, among them).
TEST(DateRetypingScript, NoRealDumpsScriptRebuildsATable) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "real dumps are not available at " << kDumps;
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the scripts of every real dump are counted in the unsanitized build";
#endif
  size_t date_columns = 0;
  for (const std::string& name : catalogued_dumps(kDumps)) {
    SCOPED_TRACE(name);
    test_support::temp_dir folder;
    test_support::temp_dir config;
    // A link: the position cache goes beside it, never beside the shared dump.
    std::filesystem::create_symlink(kDumps + "/" + name, folder.file("real.dmp"));
    const run_result written =
        run_tarnbeck(folder.path(), {"--dump", "--src=real.dmp", "--dest=real.sql"}, config.path());
    // A dump that defines no table is refused before any script is begun.
    if (written.exit_code == 255 &&
        written.err.find("The dump holds no table to convert") != std::string::npos)
      continue;
    ASSERT_NE(written.exit_code, 255) << written.out << written.err;
    const std::string text = test_support::read_file(folder.file("real.sql"));
    EXPECT_EQ(script_retypings(text), (std::map<std::string, int>{}));
    EXPECT_EQ(occurrences(text, " MODIFY "), 0u);
    date_columns += occurrences(text, "` DATE") - occurrences(text, "` DATETIME");
    if (name == "freetic__car.dmp") {
      const size_t emp = text.find("CREATE TABLE `EMP`");
      ASSERT_NE(emp, std::string::npos);
      EXPECT_NE(text.find("`HIREDATE` DATE", emp), std::string::npos);
    }
  }
  EXPECT_GT(date_columns, 0u) << "no script creates a DATE column";
  std::cout << "[ retyping ] " << date_columns << " columns created as DATE\n";
}

}  // namespace
}  // namespace agent_test
