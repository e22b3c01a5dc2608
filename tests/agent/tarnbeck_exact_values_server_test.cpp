// Values that only an exact path keeps, converted by the built tarnbeck
// both ways: live into the private MariaDB server, and as a script that the
// mariadb client replays there. Wide Oracle integers and 38-digit
// fractions must come back with every digit, a column must refuse what it
// cannot hold rather than clip it (NULL and a report, or a row error where
// it takes no NULL), and a timestamp column that defaults to the current
// moment must keep its fraction digits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_pump_rows.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/dumpgen_values.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

using dumpgen::export_form;
namespace desc = dumpgen::desc_type;

constexpr export_form kForm = export_form::v10;

const std::string kTenTo19 = "10000000000000000000";
const std::string kTwoTo63 = "9223372036854775808";
const std::string kTwentyNineDigits = "12345678901234567890123456789";
const std::string kThirtyEightNines(38, '9');

// The cells of WIDE, each as the dump holds it and as MariaDB gives it
// back: every column is DECIMAL, so both are the same digits.
const std::vector<std::vector<std::string>> kWideRows = {
    {"1", kTenTo19, kTenTo19, kTenTo19, "1234567890123456789012345678.9012345678"},
    {"2", kTwoTo63, kTwoTo63, kTwoTo63, "-1234567890123456789012345678.9012345678"},
    {"3", "-" + kTenTo19, kTwentyNineDigits, kTwentyNineDigits,
     "9999999999999999999999999999.9999999999"},
    {"4", std::string(20, '9'), std::string(30, '9'), kThirtyEightNines, "-0.0000000001"},
};

dumpgen::column_descriptor number() { return {desc::number, 22, 873}; }

std::string num(const std::string& value) { return dumpgen::cell(dumpgen::oracle_number(value)); }

void write_wide(dumpgen::statement_writer& w) {
  w.table_marker("WIDE");
  w.create_table("WIDE",
                 "\"ID\" NUMBER(2, 0), \"N20\" NUMBER(20, 0), \"N30\" NUMBER(30, 0), "
                 "\"N38\" NUMBER(38, 0), \"F38\" NUMBER(38, 10)");
  w.modify_default("WIDE", "N38", kThirtyEightNines);
  std::vector<std::string> rows;
  for (const std::vector<std::string>& cells : kWideRows) {
    std::vector<std::string> encoded;
    for (const std::string& cell : cells) encoded.push_back(num(cell));
    rows.push_back(dumpgen::row(kForm, encoded));
  }
  dumpgen::insert_block(
      w, "WIDE", "\"ID\", \"N20\", \"N30\", \"N38\", \"F38\"",
      dumpgen::descriptor_block(kForm, std::vector<dumpgen::column_descriptor>(5, number())), rows);
  w.end_table();
}

void write_ints(dumpgen::statement_writer& w) {
  w.table_marker("INTS");
  w.create_table("INTS", "\"ID\" NUMBER(2, 0), \"STAR\" NUMBER(*, 0), \"FREE\" NUMBER");
  const std::vector<std::string> rows = {
      dumpgen::row(kForm, {num("1"), num(kTenTo19), num("1")}),
      dumpgen::row(kForm, {num("2"), num("1"), num(kTenTo19)}),
      dumpgen::row(kForm, {num("3"), num("9223372036854775807"), num("-9223372036854775808")})};
  dumpgen::insert_block(w, "INTS", "\"ID\", \"STAR\", \"FREE\"",
                        dumpgen::descriptor_block(kForm, {number(), number(), number()}), rows);
  w.end_table();
}

void write_moji(dumpgen::statement_writer& w) {
  w.table_marker("MOJI");
  w.create_table("MOJI", "\"ID\" NUMBER(2, 0), \"NEN\" TIMESTAMP (6)");
  w.modify_default("MOJI", "NEN", "SYSTIMESTAMP");
  const std::vector<std::string> rows = {dumpgen::row(
      kForm, {num("1"), dumpgen::cell(dumpgen::oracle_timestamp(2024, 1, 2, 3, 4, 5, 123456000))})};
  dumpgen::insert_block(w, "MOJI", "\"ID\", \"NEN\"",
                        dumpgen::descriptor_block(kForm, {number(), {desc::timestamp, 11, 873}}),
                        rows);
  w.end_table();
}

// UNHELD: a number beyond its NUMBER(7,2) (damage to the reader) and a
// date before Christ (a value MySQL cannot hold), each in a nullable and
// in a NOT NULL column; rows 1 to 4 hold one such value each, row 5 none.
void write_unheld(dumpgen::statement_writer& w) {
  w.table_marker("UNHELD");
  w.create_table("UNHELD",
                 "\"ID\" NUMBER(2, 0), \"SAL\" NUMBER(7, 2), \"SALNN\" NUMBER(7, 2) NOT NULL, "
                 "\"DAY\" DATE, \"DAYNN\" DATE NOT NULL");
  const std::string huge = num("80000000000000000000000000000");
  const std::string sal = num("800.5");
  const std::string bc = dumpgen::cell(dumpgen::oracle_date(-4712, 1, 1));
  const std::string day = dumpgen::cell(dumpgen::oracle_date(2020, 1, 2, 3, 4, 5));
  const std::vector<std::string> rows = {dumpgen::row(kForm, {num("1"), huge, sal, day, day}),
                                         dumpgen::row(kForm, {num("2"), sal, huge, day, day}),
                                         dumpgen::row(kForm, {num("3"), sal, sal, bc, day}),
                                         dumpgen::row(kForm, {num("4"), sal, sal, day, bc}),
                                         dumpgen::row(kForm, {num("5"), sal, sal, day, day})};
  const dumpgen::column_descriptor date{desc::date, 7, 873};
  dumpgen::insert_block(
      w, "UNHELD", "\"ID\", \"SAL\", \"SALNN\", \"DAY\", \"DAYNN\"",
      dumpgen::descriptor_block(kForm, {number(), number(), number(), date, date}), rows);
  w.end_table();
}

// NULLS: NULL, which only a damaged dump holds there, in a NOT NULL text
// column without a default (row 2) and in a NOT NULL number column with
// one (row 3); rows 1 and 4 hold none.
void write_nulls(dumpgen::statement_writer& w) {
  w.table_marker("NULLS");
  w.create_table("NULLS",
                 "\"ID\" NUMBER(2, 0), \"NAME\" VARCHAR2(10) NOT NULL ENABLE, \"CODE\" NUMBER(2, "
                 "0) NOT NULL ENABLE");
  w.modify_default("NULLS", "CODE", "7");
  const std::string name = dumpgen::cell("N");
  const std::string code = num("5");
  const std::vector<std::string> rows = {
      dumpgen::row(kForm, {num("1"), name, code}),
      dumpgen::row(kForm, {num("2"), dumpgen::null_cell(), code}),
      dumpgen::row(kForm, {num("3"), name, dumpgen::null_cell()}),
      dumpgen::row(kForm, {num("4"), name, code})};
  dumpgen::insert_block(
      w, "NULLS", "\"ID\", \"NAME\", \"CODE\"",
      dumpgen::descriptor_block(kForm, {number(), {desc::varchar2, 10, 873}, number()}), rows);
  w.end_table();
}

// BYTES, a Data Pump dump: RAW(2) columns, nullable and NOT NULL, whose
// rows 1 and 2 hold three bytes in one of them (as a damaged definition
// that lost a digit of RAW(20) leaves them); row 3 holds two.
std::string bytes_dump() {
  const auto field = [](const std::string& bytes) { return dumpgen::pump_field(bytes); };
  const std::string two = "\x01\x02";
  const std::string three = "\x01\x02\x03";
  std::string rows;
  rows += dumpgen::pump_row({field(dumpgen::oracle_number("1")), field(three), field(two)});
  rows += dumpgen::pump_row({field(dumpgen::oracle_number("2")), field(two), field(three)});
  rows += dumpgen::pump_row({field(dumpgen::oracle_number("3")), field(two), field(two)});
  return dumpgen::make_pump_dump({{"SCOTT",
                                   "BYTES",
                                   {{"ID", 1, 2},
                                    {"RAWV", 2, 23, "<LENGTH>2</LENGTH>"},
                                    {"RAWNN", 3, 23, "<NOT_NULL>1</NOT_NULL><LENGTH>2</LENGTH>"}},
                                   {rows}}})
      .bytes;
}

// A dump of one of the tables (UNHELD above, BYTES or): WIDE (NUMBER(20,0), (30,0), (38,0)
// defaulting to 38 nines, (38,10)), INTS (NUMBER(*,0) and NUMBER, rows 1 and 2 holding 10^19 in
// one of them) or MOJI (a TIMESTAMP(6) that defaults to SYSTIMESTAMP).
std::string exact_values_dump(const std::string& table) {
  if (table == "BYTES") return bytes_dump();
  dumpgen::statement_writer w(dumpgen::header_for(kForm));
  w.connect("SCOTT");
  if (table == "WIDE") write_wide(w);
  if (table == "INTS") write_ints(w);
  if (table == "MOJI") write_moji(w);
  if (table == "UNHELD") write_unheld(w);
  if (table == "NULLS") write_nulls(w);
  w.exit_trailer();
  return w.bytes();
}

enum class route { live, script };
const route kRoutes[] = {route::live, route::script};
const char* route_name(route r) { return r == route::live ? "live" : "script"; }

class ExactValues : public test_support::mariadb_test {
 protected:
  // Converts the dump of the table by the route into a new database, with
  // the extra arguments; the script is replayed by the mariadb client. The
  // run's result is that of tarnbeck.
  run_result convert(route r, const std::string& table, const std::string& database,
                     const std::vector<std::string>& extra = {}) {
    test_support::write_file(m_dir.file("exact.dmp"), exact_values_dump(table));
    std::vector<std::string> args = {"--src=exact.dmp"};
    if (r == route::live) {
      args.insert(args.end(), {"--dest=" + database, "--mysqlh=" + settings().host,
                               "--port=" + std::to_string(settings().port),
                               "--mysqlu=" + settings().user, "--mysqlp=" + settings().password});
    } else {
      args.insert(args.end(), {"--dump", "--dest=exact.sql"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    const run_result result = run_tarnbeck(m_dir.path(), args, m_config.path());
    if (r == route::script) {
      admin().exec("CREATE DATABASE `" + database + "`");
      std::string output;
      EXPECT_EQ(test_support::replay_script(m_client, settings(), m_dir.file("exact.sql"), database,
                                            output),
                0)
          << output;
    }
    return result;
  }

  // The database of this process for a route, so that test runs sharing
  // the server never drop each other's databases.
  std::string database_for(const std::string& name, route r) {
    return own_database(name + "_" + route_name(r) + "_" + std::to_string(getpid()));
  }

  std::string column_type(const std::string& database, const std::string& table,
                          const std::string& column) {
    return admin()
        .value("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
               database + "' AND TABLE_NAME='" + table + "' AND COLUMN_NAME='" + column + "'")
        .value_or("(no column)");
  }

  // A run that refused rows: exit 1, exactly these reports on stderr, and
  // the summary line of the rows written and failed.
  static void expect_refusals(const run_result& result, const std::string& reports,
                              const std::string& summary) {
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(result.err, reports);
    EXPECT_NE(result.out.find(summary), std::string::npos) << result.out;
  }

  // Skips the test when the script route cannot be replayed.
  bool has_client() {
    m_client = test_support::find_mariadb_client();
    return !m_client.empty();
  }

 private:
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
  std::string m_client;
};

TEST_F(ExactValues, WideNumbersBecomeDecimalsWithEveryDigit) {
  if (!has_client()) GTEST_SKIP() << "no mariadb or mysql client installed";
  for (route r : kRoutes) {
    SCOPED_TRACE(route_name(r));
    const std::string database = database_for("exact_wide", r);
    const run_result result = convert(r, "WIDE", database);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::pair<const char*, const char*>> types = {{"N20", "decimal(20,0)"},
                                                                    {"N30", "decimal(30,0)"},
                                                                    {"N38", "decimal(38,0)"},
                                                                    {"F38", "decimal(38,10)"}};
    for (const auto& [column, type] : types)
      EXPECT_EQ(column_type(database, "WIDE", column), type) << column;
    EXPECT_EQ(admin()
                  .value("SELECT COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE "
                         "TABLE_SCHEMA='" +
                         database + "' AND TABLE_NAME='WIDE' AND COLUMN_NAME='N38'")
                  .value_or("NULL"),
              kThirtyEightNines);
    const auto rows = admin().rows(
        "SELECT CAST(ID AS CHAR), CAST(N20 AS CHAR), CAST(N30 AS CHAR), CAST(N38 AS CHAR), "
        "CAST(F38 AS CHAR) FROM `" +
        database + "`.`WIDE` ORDER BY ID");
    ASSERT_EQ(rows.size(), kWideRows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      for (size_t k = 0; k < kWideRows[i].size(); ++k) {
        EXPECT_EQ(rows[i][k].value_or("NULL"), kWideRows[i][k]) << "row " << i + 1 << " cell " << k;
      }
    }
  }
}

// NUMBER(*,0) keeps its BIGINT, and so does NUMBER under --num2bigint:
// 10^19 in either is reported and goes as NULL, and the values a BIGINT
// holds arrive whole.
TEST_F(ExactValues, ABigintColumnRefusesWhatItCannotHold) {
  if (!has_client()) GTEST_SKIP() << "no mariadb or mysql client installed";
  for (route r : kRoutes) {
    SCOPED_TRACE(route_name(r));
    const std::string database = database_for("exact_ints", r);
    const run_result result = convert(r, "INTS", database, {"--num2bigint"});
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    for (const char* report :
         {"INTS, record #1: Column 'STAR' cannot hold the value 10000000000000000000: NULL is "
          "written in its place.",
          "INTS, record #2: Column 'FREE' cannot hold the value 10000000000000000000: NULL is "
          "written in its place."})
      EXPECT_NE(result.err.find(report), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("3 rows written, 0 rows failed"), std::string::npos) << result.out;
    EXPECT_EQ(column_type(database, "INTS", "STAR"), "bigint(20)");
    EXPECT_EQ(column_type(database, "INTS", "FREE"), "bigint(20)");
    const auto rows = admin().rows(
        "SELECT CAST(ID AS CHAR), CAST(STAR AS CHAR), "
        "CAST(FREE AS CHAR) FROM `" +
        database + "`.`INTS` ORDER BY ID");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].value_or("NULL"), "NULL");
    EXPECT_EQ(rows[1][2].value_or("NULL"), "NULL");
    EXPECT_EQ(rows[2][0].value_or("NULL"), "3");
    EXPECT_EQ(rows[2][1].value_or("NULL"), "9223372036854775807");
    EXPECT_EQ(rows[2][2].value_or("NULL"), "-9223372036854775808");
  }
}

// Both routes check a value against its column before the server sees
// it: the same reports, the same rows and NULLs, and a script that
// replays to its end.
TEST_F(ExactValues, AValueItsColumnCannotHoldIsReportedAlikeOnBothRoutes) {
  if (!has_client()) GTEST_SKIP() << "no mariadb or mysql client installed";
  struct unheld_case {
    const char* table;
    std::string reports;
    const char* summary;
    const char* columns;  // selected, ordered by ID
    std::vector<std::vector<std::string>> rows;
  };
  const unheld_case cases[] = {
      // The numbers beyond NUMBER(7, 2) are damage the reader finds at their
      // bytes; the dates, values MySQL cannot hold.
      {"UNHELD",
       "Error:\nUNHELD, record #1: The value of column 'SAL' at byte 2529 (CF 09) is no valid "
       "NUMBER(7, 2): NULL is read in its place.\n"
       "Error:\nUNHELD, record #2: The value of column 'SALNN' at byte 2569 (CF 09) is no valid "
       "NUMBER(7, 2): NULL is read in its place.\n"
       "Error:\nUNHELD, record #2: Column 'SALNN' cannot hold NULL: the row is not written.\n"
       "Error:\nUNHELD, record #3: Column 'DAY' cannot hold the value -4712-01-01 00:00:00: NULL "
       "is written in its place.\n"
       "Error:\nUNHELD, record #4: Column 'DAYNN' cannot hold the value -4712-01-01 00:00:00: "
       "the row is not written.\n",
       "3 rows written, 2 rows failed",
       "CAST(ID AS CHAR), CAST(SAL AS CHAR), CAST(SALNN AS CHAR), CAST(DAY AS CHAR), CAST(DAYNN "
       "AS CHAR)",
       {{"1", "NULL", "800.50", "2020-01-02 03:04:05", "2020-01-02 03:04:05"},
        {"3", "800.50", "800.50", "NULL", "2020-01-02 03:04:05"},
        {"5", "800.50", "800.50", "2020-01-02 03:04:05", "2020-01-02 03:04:05"}}},
      {"BYTES",
       "Error:\nBYTES, record #1: Column 'RAWV' cannot hold the value 0x010203 (3 bytes): NULL "
       "is written in its place.\n"
       "Error:\nBYTES, record #2: Column 'RAWNN' cannot hold the value 0x010203 (3 bytes): the "
       "row is not written.\n",
       "2 rows written, 1 row failed",
       "CAST(ID AS CHAR), HEX(RAWV), HEX(RAWNN)",
       {{"1", "NULL", "0102"}, {"3", "0102", "0102"}}},
  };
  for (const unheld_case& c : cases) {
    for (route r : kRoutes) {
      SCOPED_TRACE(std::string(c.table) + ", " + route_name(r));
      std::string name = std::string("exact_") + c.table;
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      const std::string database = database_for(name, r);
      expect_refusals(convert(r, c.table, database), c.reports, c.summary);
      const auto rows = admin().rows("SELECT " + std::string(c.columns) + " FROM `" + database +
                                     "`.`" + c.table + "` ORDER BY ID");
      ASSERT_EQ(rows.size(), c.rows.size());
      for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = 0; k < c.rows[i].size(); ++k)
          EXPECT_EQ(rows[i][k].value_or("NULL"), c.rows[i][k]) << "row " << i + 1 << " cell " << k;
    }
  }
}

// A NULL its NOT NULL column cannot hold, default or none: the row is
// reported and left out on both routes, never left to the server.
TEST_F(ExactValues, ANullItsColumnCannotHoldRefusesItsRowOnBothRoutes) {
  if (!has_client()) GTEST_SKIP() << "no mariadb or mysql client installed";
  const std::string reports =
      "Error:\nNULLS, record #2: Column 'NAME' cannot hold NULL: the row is not written.\n"
      "Error:\nNULLS, record #3: Column 'CODE' cannot hold NULL: the row is not written.\n";
  for (route r : kRoutes) {
    SCOPED_TRACE(route_name(r));
    const std::string database = database_for("exact_nulls", r);
    expect_refusals(convert(r, "NULLS", database), reports, "2 rows written, 2 rows failed");
    const auto rows = admin().rows("SELECT CAST(ID AS CHAR), NAME, CAST(CODE AS CHAR) FROM `" +
                                   database + "`.`NULLS` ORDER BY ID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].value_or("NULL"), "1");
    EXPECT_EQ(rows[1][0].value_or("NULL"), "4");
  }
}

TEST_F(ExactValues, ACurrentMomentDefaultKeepsTheFractionDigits) {
  if (!has_client()) GTEST_SKIP() << "no mariadb or mysql client installed";
  for (route r : kRoutes) {
    SCOPED_TRACE(route_name(r));
    const std::string database = database_for("exact_moji", r);
    const run_result result = convert(r, "MOJI", database);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(column_type(database, "MOJI", "NEN"), "datetime(6)");
    EXPECT_EQ(admin()
                  .value("SELECT COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE "
                         "TABLE_SCHEMA='" +
                         database + "' AND TABLE_NAME='MOJI' AND COLUMN_NAME='NEN'")
                  .value_or("NULL"),
              "current_timestamp(6)");
    const std::string table = "`" + database + "`.`MOJI`";
    admin().exec("INSERT INTO " + table + " (ID, NEN) VALUES (2, '2025-06-07 08:09:10.654321')");
    admin().exec("INSERT INTO " + table + " (ID) VALUES (3)");
    const auto rows = admin().rows("SELECT CAST(NEN AS CHAR) FROM " + table + " ORDER BY ID");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].value_or("NULL"), "2024-01-02 03:04:05.123456");
    EXPECT_EQ(rows[1][0].value_or("NULL"), "2025-06-07 08:09:10.654321");
    // The default's own moment carries six fraction digits too.
    EXPECT_EQ(rows[2][0].value_or("").size(), std::string("2025-06-07 08:09:10.654321").size());
  }
}

}  // namespace
}  // namespace agent_test
