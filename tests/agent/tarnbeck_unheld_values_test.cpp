// Damage a run must report and survive, converted by the built tarnbeck
// into a script: a value its MySQL column cannot hold (a number beyond the
// column's digits, which a classic dump's reader already finds damaged, a
// date before Christ or beyond 9999) goes as NULL in a
// nullable column and refuses its row in a NOT NULL one, each reported with
// table, record, column and value; a table whose rows cannot be read is
// reported by name and the tables after it still convert. Every such run
// exits 1. Over small generated dumps (classic exports of each version and
// Data Pump) and over copies of a real dump with one byte changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/agent/agent_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_datapump.h"
#include "tests/support/dumpgen_pump_rows.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"

namespace agent_test {
namespace {

namespace desc = dumpgen::desc_type;

const std::string kHuge = "80000000000000000000000000000";  // 29 digits
const std::string kDumps = REALDUMPS_DIR;

struct value_case {
  std::string label;
  std::string dump;
  std::string err;                     // standard error, whole
  std::string summary;                 // the last line of standard output
  std::vector<std::string> in_script;  // texts the script holds
  std::vector<std::string> not_in_script;
};

// A table of two columns, ID and V, of the Oracle type given, with one
// damaged cell: the row with the bad value is record 2 of 3. One dump holds
// a table of each case, and a table N after them that is intact.
struct damaged_cell {
  const char* table;
  const char* type;   // V's type in CREATE TABLE
  const char* value;  // V's value as the report shows it
  bool not_null;
};

// In the order of their names, which is the order Data Pump tables come in.
const damaged_cell kCells[] = {
    {"DAY", "DATE", "-4712-01-01 00:00:00", false},  // a date before Christ
    {"DAYNN", "DATE", "-4712-01-01 00:00:00", true},
    {"NUM", "NUMBER(7, 2)", kHuge.c_str(), false},  // a number beyond its column
    {"NUMNN", "NUMBER(7, 2)", kHuge.c_str(), true},
};

bool is_date(const damaged_cell& c) { return std::string(c.type) == "DATE"; }

std::string good_value(const damaged_cell& c) {
  return is_date(c) ? dumpgen::oracle_date(2020, 1, 2) : dumpgen::oracle_number("800");
}

std::string bad_value(const damaged_cell& c) {
  return is_date(c) ? dumpgen::oracle_date(-4712, 1, 1) : dumpgen::oracle_number(kHuge);
}

std::string value_of(const damaged_cell& c, int id) {
  return id == 2 ? bad_value(c) : good_value(c);
}

std::string classic_dump(const dumpgen::classic_version& version) {
  const dumpgen::export_form form = version.form;
  dumpgen::statement_writer w(dumpgen::header_for(version));
  w.connect("SCOTT");
  const dumpgen::column_descriptor id{desc::number, 22, 873};
  for (const damaged_cell& c : kCells) {
    const dumpgen::column_descriptor v =
        is_date(c) ? dumpgen::column_descriptor{desc::date, 7, 873} : id;
    w.table_marker(c.table);
    w.create_table(c.table, "\"ID\" NUMBER(2, 0), \"V\" " + std::string(c.type) +
                                (c.not_null ? " NOT NULL" : ""));
    std::vector<std::string> rows;
    for (int i = 1; i <= 3; ++i)
      rows.push_back(dumpgen::row(form, {dumpgen::cell(dumpgen::oracle_number(std::to_string(i))),
                                         dumpgen::cell(value_of(c, i))}));
    dumpgen::insert_block(w, c.table, "\"ID\", \"V\"", dumpgen::descriptor_block(form, {id, v}),
                          rows);
    w.end_table();
  }
  w.table_marker("N");
  w.create_table("N", "\"ID\" NUMBER(2, 0)");
  dumpgen::insert_block(w, "N", "\"ID\"", dumpgen::descriptor_block(form, {id}),
                        {dumpgen::row(form, {dumpgen::cell(dumpgen::oracle_number("7"))})});
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

std::string pump_dump() {
  std::vector<dumpgen::pump_table> tables;
  for (const damaged_cell& c : kCells) {
    const std::string kind = is_date(c) ? "" : "<PRECISION_NUM>7</PRECISION_NUM><SCALE>2</SCALE>";
    const std::string not_null = c.not_null ? "<NOT_NULL>1</NOT_NULL>" : "";
    std::string rows;
    for (int i = 1; i <= 3; ++i)
      rows += dumpgen::pump_row({dumpgen::pump_field(dumpgen::oracle_number(std::to_string(i))),
                                 dumpgen::pump_field(value_of(c, i))});
    tables.push_back(
        {"SCOTT", c.table, {{"ID", 1, 2}, {"V", 2, is_date(c) ? 12 : 2, kind + not_null}}, {rows}});
  }
  tables.push_back({"SCOTT",
                    "N",
                    {{"ID", 1, 2}},
                    {dumpgen::pump_row({dumpgen::pump_field(dumpgen::oracle_number("7"))})}});
  return dumpgen::make_pump_dump(tables).bytes;
}

// What a run over a dump of kCells reports and writes. A classic dump's
// reader finds the number beyond its column's precision as damage, at its
// bytes.
value_case generated_case(const std::string& label, const std::string& dump, bool classic) {
  value_case expected{label, dump, "", "Converted 5 tables: 11 rows written, 2 rows failed.",
                      {},    {}};
  size_t from = 0;
  for (const damaged_cell& c : kCells) {
    if (classic && !is_date(c)) {
      const std::string id = dumpgen::cell(dumpgen::oracle_number("2"));
      const size_t at = dump.find(id + dumpgen::cell(bad_value(c)), from) + id.size() + 2;
      from = at;
      expected.err += "Error:\n" + std::string(c.table) + ", record #2: The value of column 'V' " +
                      "at byte " + std::to_string(at) +
                      " (CF 09) is no valid NUMBER(7, 2): NULL is read in its place.\n";
      if (c.not_null)
        expected.err += "Error:\n" + std::string(c.table) +
                        ", record #2: Column 'V' cannot hold NULL: the row is not written.\n";
    } else {
      expected.err +=
          "Error:\n" + std::string(c.table) + ", record #2: Column 'V' cannot hold the value " +
          c.value +
          (c.not_null ? ": the row is not written.\n" : ": NULL is written in its place.\n");
    }
    // The table's rows in one statement: the value NULLed, or its row left
    // out.
    const std::string good = is_date(c) ? "'2020-01-02'" : "800";
    expected.in_script.push_back("INSERT INTO `" + std::string(c.table) +
                                 "`(`ID`, `V`) VALUES(1, " + good +
                                 (c.not_null ? "" : "), (2, NULL") + "), (3, " + good + ");");
  }
  expected.in_script.push_back("INSERT INTO `N`(`ID`) VALUES(7);");
  return expected;
}

std::vector<value_case> generated_cases() {
  std::vector<value_case> cases;
  for (const dumpgen::classic_version& version : dumpgen::damage_case_versions())
    cases.push_back(generated_case(version.label, classic_dump(version), true));
  cases.push_back(generated_case("Data Pump", pump_dump(), false));
  return cases;
}

// A copy of a real dump with the byte at offset set to value, or (mask
// 0xFF) XORed with it.
std::string changed(const std::string& dump, size_t offset, uint8_t value, uint8_t mask = 0) {
  std::string bytes = test_support::read_file(kDumps + "/" + dump);
  if (offset < bytes.size())
    bytes[offset] = static_cast<char>((static_cast<uint8_t>(bytes[offset]) & mask) ^ value);
  return bytes;
}

std::vector<value_case> real_dump_cases() {
  const std::string scott = "soyun2__210303_scott.dmp";
  return {
      {"the century of SMITH's HIREDATE damaged",
       changed(scott, 5975, 0x10),
       "Error:\nEMP, record #2: Column 'HIREDATE' cannot hold the value -8320-12-17 00:00:00: "
       "NULL is written in its place.\n",
       "Converted 3 tables: 24 rows written, 0 rows failed.",
       {"(7369, 'SMITH', 'CLERK', 7902, NULL, 800, NULL, 20)"},
       {}},
      {"the exponent of SMITH's SAL damaged",
       changed(scott, 5984, 0xCF),
       "Error:\nEMP, record #2: The value of column 'SAL' at byte 5984 (CF 09) is no valid "
       "NUMBER(7, 2): NULL is read in its place.\n",
       "Converted 3 tables: 24 rows written, 0 rows failed.",
       {"(7369, 'SMITH', 'CLERK', 7902, '1980-12-17', NULL, NULL, 20)"},
       {}},
      // The one column it leaves unnamed has a name near it: the rows keep
      // their values.
      {"a column name of DEPT's INSERT damaged",
       changed(scott, 3280, 0x26, 0xFF),
       "Error:\nTable 'DEPT': its CREATE TABLE statement names a column 'DEPTNO', which its "
       "INSERT statement names 'bEPTNO': one of them is damaged in the dump, and the column "
       "keeps the first name.\n",
       "Converted 3 tables: 24 rows written, 0 rows failed.",
       {"(7369, 'SMITH'", "INSERT INTO `SALGRADE`", "(10, 'ACCOUNTING', 'NEW YORK')"},
       {}},
  };
}

class UnheldValues : public agent_folder {
 protected:
  void expect_case(const value_case& c) {
    SCOPED_TRACE(c.label);
    test_support::write_file(file("case.dmp"), c.dump);
    std::filesystem::remove(file("case.sql"));
    const run_result result = run({"--dump", "--src=case.dmp", "--dest=case.sql"});
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find(c.summary + "\n"), std::string::npos) << result.out;
    const std::string script = test_support::read_file(file("case.sql"));
    for (const std::string& text : c.in_script)
      EXPECT_NE(script.find(text), std::string::npos) << text;
    for (const std::string& text : c.not_in_script)
      EXPECT_EQ(script.find(text), std::string::npos) << text;
  }
};

TEST_F(UnheldValues, GeneratedDumps) {
  for (const value_case& c : generated_cases()) expect_case(c);
}

TEST_F(UnheldValues, RealDumpsWithOneByteChanged) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": the damaged copies skipped";
  for (const value_case& c : real_dump_cases()) expect_case(c);
}

}  // namespace
}  // namespace agent_test
