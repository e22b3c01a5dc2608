// The live route and the script route replayed by the mariadb client leave
// the same database for the shapes whose live loads differ from the
// script's statements: narrow rows of mixed types, rows of CLOB and BLOB
// values, and a run of small tables. Compared are the columns in
// information_schema, CHECKSUM TABLE of every table and the LOB values
// byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_narrow_table.h"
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
constexpr int kNarrowRows = 60;
constexpr int kSmallTables = 4;

std::string num(const std::string& value) { return dumpgen::cell(dumpgen::oracle_number(value)); }

// A LOB column's cell: the locator, whose bytes the reader passes over.
std::string locator() { return dumpgen::cell(std::string(86, '\x01')); }

void write_table(dumpgen::statement_writer& w, const std::string& name, const std::string& columns,
                 const std::string& names,
                 const std::vector<dumpgen::column_descriptor>& descriptors,
                 const std::vector<std::string>& rows) {
  w.table_marker(name);
  w.create_table(name, columns);
  dumpgen::insert_block(w, name, names, dumpgen::descriptor_block(kForm, descriptors), rows);
  w.alter_primary_key(name, "PK_" + name, "\"ID\"");
  w.end_table();
}

// Row n of a narrow table: a key, a text with an e acute now and then and
// the load's field and line ends, a date, a timestamp and an amount.
std::string narrow_row(int n) {
  std::string name(static_cast<size_t>(1 + n % 12), static_cast<char>('A' + n % 26));
  if (n % 3 == 0) name += "\xE9";
  if (n % 5 == 0) name += "\t\\\n";
  const std::string amount = std::to_string(n * 37 % 1000) + "." + std::to_string(10 + n % 90);
  return dumpgen::row(
      kForm,
      {num(std::to_string(n + 1)), n % 7 == 6 ? dumpgen::null_cell() : dumpgen::cell(name),
       dumpgen::cell(dumpgen::oracle_date(2000 + n % 25, 1 + n % 12, 1 + n % 28, n % 24, n % 60)),
       dumpgen::cell(dumpgen::oracle_timestamp(2001, 2, 3, 4, 5, n % 60, (n * 1234567) % 1000000000)),
       num(amount)});
}

void write_narrow(dumpgen::statement_writer& w, const std::string& name, int rows) {
  std::vector<std::string> cells;
  for (int n = 0; n < rows; ++n) cells.push_back(narrow_row(n));
  write_table(w, name, dumpgen::kNarrowColumns, dumpgen::kNarrowNames,
              dumpgen::narrow_descriptors(), cells);
}

// Every byte value in the BLOBs, bytes of the load's escapes among them,
// one BLOB in several pieces and one empty; CLOBs with line ends, tabs,
// backslashes and letters beyond ASCII.
void write_docs(dumpgen::statement_writer& w) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::vector<std::string> blobs = {every_byte, std::string(20000, '\\') + every_byte,
                                          std::string("\x5C\x4E\x0A\x09\x00", 5), ""};
  const std::vector<std::u16string> clobs = {u"plain", u"tab\there\\N\nnext line \u00e4\u20ac",
                                             std::u16string(9000, u'\u00e9'), u""};
  std::vector<std::string> rows;
  for (size_t k = 0; k < blobs.size(); ++k)
    rows.push_back(dumpgen::row(
        kForm, {num(std::to_string(k + 1)), dumpgen::cell("Doc"), locator(), locator()},
        {dumpgen::lob_sized(dumpgen::utf16(clobs[k]), 8132),
         dumpgen::lob_sized(blobs[k], 8132)}));
  write_table(w, "DOCS", "\"ID\" NUMBER, \"TITLE\" VARCHAR2(100), \"BODY\" CLOB, \"DATA\" BLOB",
              "\"ID\", \"TITLE\", \"BODY\", \"DATA\"",
              {{desc::number, 22}, {desc::varchar2, 100}, {desc::clob, 4000}, {desc::blob, 4000}},
              rows);
}

std::string shapes_dump() {
  dumpgen::statement_writer w(dumpgen::header_for(kForm));
  w.connect("SCOTT");
  write_narrow(w, "NARROW", kNarrowRows);
  write_docs(w);
  for (int k = 1; k <= kSmallTables; ++k) write_narrow(w, "SMALL" + std::to_string(k), 10);
  w.exit_trailer();
  return w.bytes();
}

using result_rows = std::vector<std::vector<std::optional<std::string>>>;

class RouteShapes : public test_support::mariadb_test {
 protected:
  result_rows columns_of(const std::string& database) {
    return admin().rows(
        "SELECT TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, "
        "COLUMN_DEFAULT, CHARACTER_SET_NAME, COLLATION_NAME, COLUMN_KEY, EXTRA "
        "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
        database + "' ORDER BY TABLE_NAME, ORDINAL_POSITION");
  }

  std::optional<std::string> checksum(const std::string& database, const std::string& table) {
    const result_rows sums = admin().rows("CHECKSUM TABLE `" + database + "`.`" + table + "`");
    return sums.empty() ? std::nullopt : sums[0].at(1);
  }

  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

TEST_F(RouteShapes, BothRoutesLeaveTheSameDatabase) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  test_support::write_file(m_dir.file("shapes.dmp"), shapes_dump());
  const std::string live = own_database("route_shapes_live_" + std::to_string(getpid()));
  const std::string replay = own_database("route_shapes_replay_" + std::to_string(getpid()));

  const run_result live_run = run_tarnbeck(
      m_dir.path(),
      {"--src=shapes.dmp", "--dest=" + live, "--mysqlh=" + settings().host,
       "--port=" + std::to_string(settings().port), "--mysqlu=" + settings().user,
       "--mysqlp=" + settings().password},
      m_config.path());
  ASSERT_EQ(live_run.exit_code, 0) << live_run.out << live_run.err;
  const run_result script_run =
      run_tarnbeck(m_dir.path(), {"--src=shapes.dmp", "--dump", "--dest=shapes.sql"},
                   m_config.path());
  ASSERT_EQ(script_run.exit_code, 0) << script_run.out << script_run.err;
  admin().exec("CREATE DATABASE `" + replay + "`");
  std::string output;
  ASSERT_EQ(test_support::replay_script(client, settings(), m_dir.file("shapes.sql"), replay,
                                        output),
            0)
      << output;

  const result_rows columns = columns_of(live);
  EXPECT_FALSE(columns.empty());
  EXPECT_EQ(columns, columns_of(replay));
  std::vector<std::string> tables = {"NARROW", "DOCS"};
  for (int k = 1; k <= kSmallTables; ++k) tables.push_back("SMALL" + std::to_string(k));
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    const std::optional<std::string> sum = checksum(live, table);
    ASSERT_TRUE(sum.has_value());
    EXPECT_EQ(sum, checksum(replay, table));
  }
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM `" + live + "`.`NARROW`"),
            std::to_string(kNarrowRows));
  const auto lobs = [&](const std::string& database) {
    return admin().rows("SELECT ID, HEX(BODY), HEX(DATA) FROM `" + database +
                        "`.`DOCS` ORDER BY ID");
  };
  const result_rows live_lobs = lobs(live);
  ASSERT_EQ(live_lobs.size(), 4u);
  EXPECT_EQ(live_lobs, lobs(replay));
  // The BLOB of every byte value arrived as it was written.
  std::string every_byte_hex;
  for (int b = 0; b < 256; ++b) {
    static const char kDigits[] = "0123456789ABCDEF";
    every_byte_hex += kDigits[b >> 4];
    every_byte_hex += kDigits[b & 15];
  }
  EXPECT_EQ(live_lobs[0][2], every_byte_hex);
  EXPECT_EQ(admin().value("SELECT LENGTH(DATA) FROM `" + live + "`.`DOCS` WHERE ID = 2"),
            std::to_string(20000 + 256));
}

}  // namespace
}  // namespace agent_test
