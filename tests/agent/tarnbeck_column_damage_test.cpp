// Damage to what frames a column, converted by the built tarnbeck into a
// script, over classic exports of versions 8, 10, 12 and 19: a row whose
// length word runs past what its column can hold ends its table's rows
// with a report, and a column list whose numbers are no numbers, whose
// definitions run together or whose names repeat leaves its table out
// with a report; the other tables convert, and the run ends with exit 1.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/agent/cut_dumps.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_values.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

namespace desc = dumpgen::desc_type;

// One table of an ID and a V column; rows of V's cells.
struct table_case {
  std::string name;
  std::string v_type;  // V's type in the CREATE TABLE text, clauses included
  dumpgen::column_descriptor v_descriptor;
  std::vector<std::string> v_cells;
};

std::string id_cell(size_t row) {
  return dumpgen::cell(dumpgen::oracle_number(std::to_string(row + 1)));
}

// A dump of the tables whose database text is AL32UTF8 and whose export
// session was single-byte (a VARCHAR2(n) then holds n bytes, a
// VARCHAR2(n CHAR) up to 4n); create gives where each CREATE TABLE line
// starts.
std::string dump_of(const dumpgen::classic_version& version, const std::vector<table_case>& tables,
                    std::map<std::string, uint64_t>& create) {
  dumpgen::classic_header header = dumpgen::header_for(version);
  header.session_charset = 178;
  header.char_charset = 873;
  dumpgen::statement_writer w(header);
  w.connect("SCOTT");
  const dumpgen::column_descriptor id{desc::number, 22, 873};
  for (const table_case& t : tables) {
    w.table_marker(t.name);
    create[t.name] = w.create_table(t.name, "\"ID\" NUMBER(5, 0), \"V\" " + t.v_type).line;
    std::vector<std::string> rows;
    for (size_t i = 0; i < t.v_cells.size(); ++i)
      rows.push_back(dumpgen::row(version.form, {id_cell(i), t.v_cells[i]}));
    dumpgen::insert_block(w, t.name, "\"ID\", \"V\"",
                          dumpgen::descriptor_block(version.form, {id, t.v_descriptor}), rows);
    w.end_table();
  }
  w.exit_trailer();
  return w.bytes();
}

const dumpgen::column_descriptor kText{desc::varchar2, 20, 873};
const dumpgen::column_descriptor kNumber{desc::number, 22, 873};
const dumpgen::column_descriptor kDate{desc::date, 7, 873};

// Three sound cells, the second with its length word set to length.
std::vector<std::string> second_length(const std::string& value, uint16_t length) {
  std::string damaged = dumpgen::cell(value);
  damaged.replace(0, 2, dumpgen::le16(length));
  return {dumpgen::cell(value), damaged, dumpgen::cell(value)};
}

TEST(ColumnDamage, RowLengthsBeyondTheColumnAndDamagedColumnLists) {
  const std::string euro = "\xE2\x82\xAC";
  const std::vector<table_case> tables = {
      // Sound: three characters of three bytes in a VARCHAR2(3 CHAR).
      {"A_WIDE",
       "VARCHAR2(3 CHAR)",
       {desc::varchar2, 12, 873},
       {dumpgen::cell(euro + euro + euro), dumpgen::cell("abc")}},
      // A length 11 read as 131: more than a VARCHAR2(20) holds.
      {"B_TEXT", "VARCHAR2(20)", kText, second_length("Starenweg 5", 131)},
      // No NUMBER takes 23 bytes, no DATE 8.
      {"C_NUMBER", "NUMBER", kNumber, second_length(dumpgen::oracle_number("12"), 23)},
      {"D_DATE", "DATE", kDate, second_length(dumpgen::oracle_date(2020, 1, 2), 8)},
      // Numbers that are no numbers.
      {"E_3L", "VARCHAR2(3l)", kText, {dumpgen::cell("abc")}},
      {"F_948",
       "VARCHAR2(\x94"
       "8)",
       kText,
       {dumpgen::cell("abc")}},
      // A duplicated block with a ")" closes the list early, inside a
      // column's clauses.
      {"G_CLOSED", "VARCHAR2(20) NOT NULL 0) NOT NULL ENABLE", kText, {dumpgen::cell("abc")}},
      // A duplicated block that repeats a column.
      {"H_TWICE", "VARCHAR2(20), \"V\" VARCHAR2(20)", kText, {dumpgen::cell("abc")}},
      // One byte changed in a clause keyword, or in the blank before it:
      // no column changes.
      {"J_KEYWORD",
       "VARCHAR2(20)$CONSTRAINT \"J_NN\" NOT NULL ENABLE",
       kText,
       {dumpgen::cell("abc")}},
      {"K_KEYWORD",
       "VARCHAR2(20) CONSTRAXNT \"K_NN\" NOT NULL ENABLX",
       kText,
       {dumpgen::cell("abc")}},
      {"I_SOUND",
       "VARCHAR2(20) CONSTRAINT \"I_NN\" NOT NULL ENABLE",
       kText,
       {dumpgen::cell("abc")}},
  };
  for (const dumpgen::classic_version& version : dumpgen::damage_case_versions()) {
    SCOPED_TRACE(version.label);
    std::map<std::string, uint64_t> create;
    const std::string dump = dump_of(version, tables, create);
    const auto cut = [&](const std::string& table, const std::string& value, uint16_t length,
                         const std::string& holds) {
      std::string damaged = dumpgen::cell(value);
      damaged.replace(0, 2, dumpgen::le16(length));
      const size_t row = dump.find(id_cell(1) + damaged);
      return "Error:\n" + table + ": The row at byte " + std::to_string(row) +
             " is damaged: its value of V at byte " + std::to_string(row + id_cell(1).size()) +
             " has the length " + std::to_string(length) + ", more than the column can hold (" +
             holds +
             " bytes), and the rows after it cannot be read. It is row 2 of the table; 1 "
             "of its rows were written before it.\n";
    };
    const auto left_out = [&](const std::string& table, const std::string& item) {
      return "Error:\n" + table + ": Table '" + table +
             "' and its rows are left out: the column definition " + item +
             " of its CREATE TABLE statement at byte " + std::to_string(create[table]) +
             " cannot be read.\n";
    };
    const std::string expected_err =
        cut("B_TEXT", "Starenweg 5", 131, "20") +
        cut("C_NUMBER", dumpgen::oracle_number("12"), 23, "22") +
        cut("D_DATE", dumpgen::oracle_date(2020, 1, 2), 8, "7") +
        left_out("E_3L", "\"V\" VARCHAR2(3l)") +
        left_out("F_948",
                 "\"V\" VARCHAR2(\xE2\x80\x9D"
                 "8)") +
        left_out("G_CLOSED", "\"V\" VARCHAR2(20) NOT NULL 0") +
        left_out("H_TWICE", "\"V\" VARCHAR2(20)") +
        "Converted 4 tables: 8 rows written, 0 rows failed. B_TEXT ended at a damaged row; its "
        "later rows are lost. C_NUMBER ended at a damaged row; its later rows are lost. D_DATE "
        "ended at a damaged row; its later rows are lost.\n";
    test_support::temp_dir folder;
    test_support::temp_dir config;
    test_support::write_file(folder.file("case.dmp"), dump);
    const run_result result = run_tarnbeck(
        folder.path(), {"--dump", "--src=case.dmp", "--dest=s.sql", "--silent"}, config.path());
    EXPECT_EQ(result.err, expected_err);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(script_rows(test_support::read_file(folder.file("s.sql"))),
              (std::map<std::string, uint64_t>{{"A_WIDE", 2},
                                               {"B_TEXT", 1},
                                               {"C_NUMBER", 1},
                                               {"D_DATE", 1},
                                               {"I_SOUND", 1},
                                               {"J_KEYWORD", 1},
                                               {"K_KEYWORD", 1}}));
  }
}

}  // namespace
}  // namespace agent_test
