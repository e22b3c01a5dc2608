// Values whose bytes are damaged in rows whose lengths are sound, converted
// by the built tarnbeck into a script: each costs itself alone. A NUMBER,
// DATE or TIMESTAMP that is no valid encoding of its type is reported with
// table, row, column, byte and bytes and read as NULL (in a NOT NULL
// column its row is refused), and the rows after it convert. Text with
// bytes its character set cannot read is reported once per column; a text
// longer than its column is NULLed; a dump transferred in text mode is
// refused at once. Over small generated dumps (classic exports of each
// version and Data Pump) and copies of real dumps with one byte changed.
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

const std::string kDumps = REALDUMPS_DIR;

enum class kind { number, date, timestamp };

// A table of two columns, ID and V, of three rows; row 2 holds a V whose
// bytes are damaged. Named in the order Data Pump tables come in.
struct damaged_value {
  const char* table;
  kind type;
  bool not_null;
  std::string good;  // V's bytes in rows 1 and 3
  std::string bad;   // in row 2
  const char* good_sql;
};

std::string date_with(int index, uint8_t stored) {
  std::string bytes = dumpgen::oracle_date(2020, 1, 2, 3, 4, 5);
  bytes[static_cast<size_t>(index)] = static_cast<char>(stored);
  return bytes;
}

std::string timestamp_with_month(uint8_t month) {
  std::string bytes = dumpgen::oracle_timestamp(2024, 1, 2, 3, 4, 5, 250000000);
  bytes[2] = static_cast<char>(month);
  return bytes;
}

std::string without_last(const std::string& bytes) { return bytes.substr(0, bytes.size() - 1); }

const std::string k800 = dumpgen::oracle_number("800");
const std::string kMinus800 = dumpgen::oracle_number("-800");
const std::string kDate = dumpgen::oracle_date(2020, 1, 2, 3, 4, 5);
const std::string kStamp = dumpgen::oracle_timestamp(2024, 1, 2, 3, 4, 5, 250000000);

std::vector<damaged_value> damaged_values(bool with_timestamps) {
  std::vector<damaged_value> values = {
      // The exponent byte of zero before digits.
      {"A_NUMEXP", kind::number, false, k800, std::string("\x80\x09", 2), "800"},
      {"B_NUMEXPNN", kind::number, true, k800, std::string("\x80\x09", 2), "800"},
      // A base-100 digit beyond 99.
      {"C_NUMDIGIT", kind::number, false, k800, "\xC2\x70", "800"},
      // A negative number without its terminator.
      {"D_NUMNEG", kind::number, false, kMinus800, without_last(kMinus800), "-800"},
      {"E_MONTH13", kind::date, false, kDate, date_with(2, 13), "'2020-01-02 03:04:05'"},
      {"F_DAY0", kind::date, false, kDate, date_with(3, 0), "'2020-01-02 03:04:05'"},
      {"G_HOUR25", kind::date, false, kDate, date_with(4, 26), "'2020-01-02 03:04:05'"},
      {"H_HOUR25NN", kind::date, true, kDate, date_with(4, 26), "'2020-01-02 03:04:05'"},
  };
  if (with_timestamps) {
    values.push_back({"I_STAMP", kind::timestamp, false, kStamp, timestamp_with_month(13),
                      "'2024-01-02 03:04:05.250000'"});
    values.push_back({"J_STAMPNN", kind::timestamp, true, kStamp, timestamp_with_month(13),
                      "'2024-01-02 03:04:05.250000'"});
  }
  return values;
}

const char* type_text(const damaged_value& v) {
  switch (v.type) {
    case kind::number:
      return "NUMBER";
    case kind::date:
      return "DATE";
    default:
      return "TIMESTAMP";
  }
}

std::string id_bytes(int id) { return dumpgen::oracle_number(std::to_string(id)); }

std::string value_of(const damaged_value& v, int id) { return id == 2 ? v.bad : v.good; }

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

struct value_case {
  std::string label;
  std::string dump;
  int exit_code = 1;
  std::string err;      // standard error, whole
  std::string summary;  // a line of standard output
  std::vector<std::string> in_script;
  std::vector<std::string> not_in_script;
};

bool is_classic_timestamp_form(dumpgen::export_form form) {
  return form == dumpgen::export_form::v9 || form == dumpgen::export_form::v10;
}

std::string classic_dump(const dumpgen::classic_version& version,
                         const std::vector<damaged_value>& values) {
  const dumpgen::export_form form = version.form;
  dumpgen::statement_writer w(dumpgen::header_for(version));
  w.connect("SCOTT");
  const dumpgen::column_descriptor id{desc::number, 22, 873};
  for (const damaged_value& v : values) {
    const dumpgen::column_descriptor column =
        v.type == kind::number ? id
        : v.type == kind::date ? dumpgen::column_descriptor{desc::date, 7, 873}
                               : dumpgen::column_descriptor{desc::timestamp, 11, 873};
    const std::string type = v.type == kind::number ? "NUMBER"
                             : v.type == kind::date ? "DATE"
                                                    : "TIMESTAMP (6)";
    w.table_marker(v.table);
    w.create_table(v.table,
                   "\"ID\" NUMBER(2, 0), \"V\" " + type + (v.not_null ? " NOT NULL ENABLE" : ""));
    std::vector<std::string> rows;
    for (int i = 1; i <= 3; ++i)
      rows.push_back(
          dumpgen::row(form, {dumpgen::cell(id_bytes(i)), dumpgen::cell(value_of(v, i))}));
    dumpgen::insert_block(w, v.table, "\"ID\", \"V\"",
                          dumpgen::descriptor_block(form, {id, column}), rows);
    w.end_table();
  }
  w.exit_trailer();
  return w.bytes();
}

std::string pump_dump(const std::vector<damaged_value>& values) {
  std::vector<dumpgen::pump_table> tables;
  for (const damaged_value& v : values) {
    const int type_num = v.type == kind::number ? 2 : v.type == kind::date ? 12 : 180;
    const std::string not_null = v.not_null ? "<NOT_NULL>1</NOT_NULL>" : "";
    std::string rows;
    for (int i = 1; i <= 3; ++i)
      rows += dumpgen::pump_row(
          {dumpgen::pump_field(id_bytes(i)), dumpgen::pump_field(value_of(v, i))});
    tables.push_back({"SCOTT", v.table, {{"ID", 1, 2}, {"V", 2, type_num, not_null}}, {rows}});
  }
  return dumpgen::make_pump_dump(tables).bytes;
}

// What a run over a dump of the values reports and writes; where: the
// bytes before a damaged value in its row (the ID's cell) and how a cell
// frames its bytes.
value_case generated_case(const std::string& label, const std::string& dump,
                          const std::vector<damaged_value>& values, bool pump) {
  value_case expected{label, dump, 1, "", "", {}, {}};
  int written = 0;
  int failed = 0;
  size_t from = 0;  // the tables' rows come in their order
  for (const damaged_value& v : values) {
    // The row's ID and the damaged value, as they stand in the dump.
    const std::string id_cell =
        pump ? dumpgen::pump_field(id_bytes(2)) : dumpgen::cell(id_bytes(2));
    const std::string bad_cell = pump ? dumpgen::pump_field(v.bad) : dumpgen::cell(v.bad);
    const size_t found = dump.find(id_cell + bad_cell, from);
    from = found + 1;
    const size_t at = found + id_cell.size() + (bad_cell.size() - v.bad.size());
    expected.err += "Error:\n" + std::string(v.table) +
                    ", record #2: The value of column 'V' at byte " + std::to_string(at) + " (" +
                    hex(v.bad) + ") is no valid " + type_text(v) + ": NULL is read in its place.\n";
    const std::string head =
        "INSERT INTO `" + std::string(v.table) + "`(`ID`, `V`) VALUES(1, " + v.good_sql;
    if (v.not_null) {
      expected.err += "Error:\n" + std::string(v.table) +
                      ", record #2: Column 'V' cannot hold NULL: the row is not written.\n";
      expected.in_script.push_back(head + "), (3, " + v.good_sql + ");");
      written += 2;
      ++failed;
    } else {
      expected.in_script.push_back(head + "), (2, NULL), (3, " + v.good_sql + ");");
      written += 3;
    }
  }
  expected.summary = "Converted " + std::to_string(values.size()) +
                     (values.size() == 1 ? " table: " : " tables: ") + std::to_string(written) +
                     " rows written, " + std::to_string(failed) + " rows failed.";
  return expected;
}

std::vector<value_case> generated_cases() {
  std::vector<value_case> cases;
  for (const dumpgen::classic_version& version : dumpgen::damage_case_versions()) {
    const std::vector<damaged_value> values =
        damaged_values(is_classic_timestamp_form(version.form));
    cases.push_back(generated_case(version.label, classic_dump(version, values), values, false));
  }
  const std::vector<damaged_value> values = damaged_values(true);
  cases.push_back(generated_case("Data Pump", pump_dump(values), values, true));
  return cases;
}

// A table TXT (ID, NAME VARCHAR2(declared)) of the names given, in a
// classic dump of the CHAR set given.
std::string text_dump(uint16_t charset, const std::vector<std::string>& names, int declared) {
  dumpgen::classic_header header = dumpgen::header_for(dumpgen::damage_case_versions()[1]);
  header.char_charset = charset;
  header.session_charset = charset;
  const dumpgen::export_form form = dumpgen::damage_case_versions()[1].form;
  dumpgen::statement_writer w(header);
  w.connect("SCOTT");
  w.table_marker("TXT");
  w.create_table("TXT", "\"ID\" NUMBER(2, 0), \"NAME\" VARCHAR2(" + std::to_string(declared) + ")");
  std::vector<std::string> rows;
  for (size_t i = 0; i < names.size(); ++i)
    rows.push_back(dumpgen::row(
        form, {dumpgen::cell(id_bytes(static_cast<int>(i + 1))), dumpgen::cell(names[i])}));
  dumpgen::insert_block(
      w, "TXT", "\"ID\", \"NAME\"",
      dumpgen::descriptor_block(form, {{desc::number, 22, charset},
                                       {desc::varchar2, static_cast<uint16_t>(declared), charset}}),
      rows);
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

// The same table in a Data Pump dump (AL32UTF8).
std::string pump_text_dump(const std::vector<std::string>& names, int declared) {
  std::string rows;
  for (size_t i = 0; i < names.size(); ++i)
    rows += dumpgen::pump_row(
        {dumpgen::pump_field(id_bytes(static_cast<int>(i + 1))), dumpgen::pump_field(names[i])});
  return dumpgen::make_pump_dump(
             {{"SCOTT",
               "TXT",
               {{"ID", 1, 2}, {"NAME", 2, 1, "<LENGTH>" + std::to_string(declared) + "</LENGTH>"}},
               {rows}}})
      .bytes;
}

std::string invalid_text_report(const std::string& set, const std::string& dump,
                                const std::string& bad, int row) {
  return "Error:\nTable 'TXT', column 'NAME': 1 value holds bytes that are not valid in the "
         "dump's character set " +
         set + " (first at row " + std::to_string(row) + ", byte " +
         std::to_string(dump.find(bad)) + "); each such byte is written as U+FFFD.\n";
}

std::vector<value_case> text_cases() {
  std::vector<value_case> cases;
  // 0xFF begins no UTF-8 character; 0x81 is no character of code page 1250.
  const std::string utf8_bad = "\xFFyzen 5";
  const std::string utf8 = text_dump(873, {"Ryzen 3", utf8_bad, "Ryzen 7"}, 20);
  cases.push_back({"a byte no UTF-8 text has",
                   utf8,
                   1,
                   invalid_text_report("AL32UTF8", utf8, utf8_bad, 2),
                   "Converted 1 table: 3 rows written, 0 rows failed.",
                   {"(2, '\xEF\xBF\xBDyzen 5')"},
                   {}});
  const std::string single_bad = "A\x81Z";
  const std::string single = text_dump(170, {"Abc", "Def", single_bad}, 20);
  cases.push_back({"a byte code page 1250 does not define",
                   single,
                   1,
                   invalid_text_report("EE8MSWIN1250", single, single_bad, 3),
                   "Converted 1 table: 3 rows written, 0 rows failed.",
                   {"(3, 'A\xEF\xBF\xBDZ')"},
                   {}});
  const std::string pump_bad = "P\xC3(1";
  const std::string pump = pump_text_dump({pump_bad, "P_2"}, 20);
  cases.push_back({"a cut UTF-8 character in Data Pump",
                   pump,
                   1,
                   invalid_text_report("AL32UTF8", pump, pump_bad, 1),
                   "Converted 1 table: 2 rows written, 0 rows failed.",
                   {"(2, 'P_2')"},
                   {}});
  // A definition whose length lost a digit: VARCHAR2(1) for VARCHAR2(10).
  const std::string too_long =
      "Error:\nTXT, record #1: Column 'NAME' cannot hold the value P_1: NULL is written in its "
      "place.\n";
  for (const bool pump_form : {false, true}) {
    cases.push_back({pump_form ? "a text longer than its column, Data Pump"
                               : "a text longer than its column, classic",
                     pump_form ? pump_text_dump({"P_1", "P"}, 1) : text_dump(873, {"P_1", "P"}, 1),
                     1,
                     too_long,
                     "Converted 1 table: 2 rows written, 0 rows failed.",
                     {"(1, NULL), (2, 'P')"},
                     {"P_1"}});
  }
  return cases;
}

// A copy of a real dump with the byte at offset XORed with mask.
std::string flipped(const std::string& dump, size_t offset, uint8_t mask) {
  std::string bytes = test_support::read_file(kDumps + "/" + dump);
  if (offset < bytes.size())
    bytes[offset] = static_cast<char>(static_cast<uint8_t>(bytes[offset]) ^ mask);
  return bytes;
}

class DamagedValues : public agent_folder {
 protected:
  run_result convert(const std::string& dump) {
    test_support::write_file(file("case.dmp"), dump);
    std::filesystem::remove(file("case.sql"));
    std::filesystem::remove(file("case.wpc"));
    return run({"--dump", "--src=case.dmp", "--dest=case.sql"});
  }
  void expect_case(const value_case& c) {
    SCOPED_TRACE(c.label);
    const run_result result = convert(c.dump);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_NE(result.out.find(c.summary + "\n"), std::string::npos) << result.out;
    const std::string path = file("case.sql");
    const std::string script =
        std::filesystem::exists(path) ? test_support::read_file(path) : std::string();
    for (const std::string& text : c.in_script)
      EXPECT_NE(script.find(text), std::string::npos) << text;
    for (const std::string& text : c.not_in_script)
      EXPECT_EQ(script.find(text), std::string::npos) << text;
  }
};

TEST_F(DamagedValues, EachCostsItsValueOrItsRow) {
  for (const value_case& c : generated_cases()) expect_case(c);
}

TEST_F(DamagedValues, TextsTheirCharacterSetOrColumnCannotHold) {
  for (const value_case& c : text_cases()) expect_case(c);
}

TEST_F(DamagedValues, ADumpTransferredInTextModeIsRefusedAtOnce) {
  const std::string dump = classic_dump(dumpgen::damage_case_versions()[1], damaged_values(false));
  std::string crlf;
  for (const char c : dump) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const run_result result = convert(crlf);
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(
      result.err,
      "Error:\nThe file 'case.dmp' looks transferred in text mode (its line ends were changed to "
      "CR LF): transfer it again in binary mode.\n");
}

// The reproductions of real dumps: a damaged value costs itself, and the
// rows after it convert; bytes no UTF-8 text has are reported.
TEST_F(DamagedValues, RealDumpsWithOneByteChanged) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": the damaged copies skipped";
  struct real_case {
    const char* dump;
    size_t offset;
    uint8_t mask;
    const char* err;
    const char* summary;
  };
  const real_case cases[] = {
      // The dump's index on an expression is left out with its own report.
      {"jjsir__emp.dmp", 3236, 0x28,
       "Error:\nIndex 'JUP' of table 'EMP' is left out: it is built on UPPER(\"ENAME\"), and only "
       "indexes on columns are converted.\n"
       "Error:\nEMP, record #9: The value of column 'EMPNO' at byte 3235 (C2 67 28) is no valid "
       "NUMBER: NULL is read in its place.\n",
       "Converted 1 table: 14 rows written, 0 rows failed."},
      {"vannydump__payment.dmp", 285374, 0xf7,
       "Error:\nTABLE_PAYMENT, record #1202: The value of column 'PRODUCT_PRICE' at byte 285372 "
       "(C3 08 AC) is no valid NUMBER: NULL is read in its place.\n",
       "Converted 1 table: 1491 rows written, 0 rows failed."},
      {"dlctwzx__data.dmp", 99196, 0x9d,
       "Error:\nREPORTTABLE, record #58: The value of column 'REPORTDATE' at byte 99193 (78 79 09 "
       "9C 01 01 01) is no valid DATE: NULL is read in its place.\n",
       "Converted 12 tables: 6839 rows written, 0 rows failed."},
      {"elecstore__export.dmp", 11201, 0xee,
       "Error:\nTable 'PRODUCT', column 'PNAME': 1 value holds bytes that are not valid in the "
       "dump's character set AL32UTF8 (first at row 4, byte 11201); each such byte is written as "
       "U+FFFD.\n",
       "Converted 3 tables: 9 rows written, 0 rows failed."},
      {"adv_stage_hr__hrd.1.00.dmp", 29075, 0xbe,
       "Error:\nTable 'LOCATIONS', column 'POSTAL_CODE': 1 value holds bytes that are not valid in "
       "the dump's character set AL32UTF8 (first at row 22, byte 29074); each such byte is "
       "written as U+FFFD.\n",
       "Converted 7 tables: 215 rows written, 0 rows failed."},
      {"transportdb__dump.dmp", 9652, 0xb2,
       "Error:\nTable 'BOOKING', column 'STATUS': 1 value holds bytes that are not valid in the "
       "dump's character set AL32UTF8 (first at row 1, byte 9652); each such byte is written as "
       "U+FFFD.\n",
       "Converted 16 tables: 106 rows written, 0 rows failed."},
  };
  for (const real_case& c : cases) {
    SCOPED_TRACE(c.dump);
    const run_result result = convert(flipped(c.dump, c.offset, c.mask));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_NE(result.out.find(std::string(c.summary) + "\n"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace agent_test
