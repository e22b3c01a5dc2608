// Values whose bytes are damaged in rows whose lengths are sound, converted
// by the built tarnbeck into a script: each costs itself alone. A NUMBER,
// DATE or TIMESTAMP that is no valid encoding of its type is reported with
// table, row, column, byte and bytes and read as NULL (in a NOT NULL
// column its row is refused), and the rows after it convert; so is a
// classic dump's NUMBER with more digits than its column's precision or
// scale allow. Text with
// bytes its character set cannot read is reported once per column; a text
// longer than its column is NULLed; a dump transferred in text mode is
// refused at once. Over small generated dumps (classic exports of each
// version and Data Pump) and copies of real dumps with one byte changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/agent/agent_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_datapump.h"
#include "tests/support/dumpgen_pump_job.h"
#include "tests/support/dumpgen_pump_rows.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/sanitized_share.h"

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
  // V's declared type when it bounds the value's digits; the report names
  // it. Null: plain NUMBER, DATE or TIMESTAMP.
  const char* declared = nullptr;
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

// A NUMBER of 53 digits, as two flips in one made of a two-digit value.
const std::string kHuge = dumpgen::oracle_number("6" + std::string(52, '0'));

std::vector<damaged_value> damaged_values(bool with_timestamps, bool with_precision = false) {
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
  if (with_precision) {
    // Sound NUMBERs beyond the column's precision or scale.
    const std::string twelve = dumpgen::oracle_number("12");
    values.push_back({"K_PRECISION", kind::number, false, twelve, kHuge, "12", "NUMBER(2, 0)"});
    values.push_back({"L_PRECISIONNN", kind::number, true, twelve, kHuge, "12", "NUMBER(2, 0)"});
    values.push_back({"M_SCALE", kind::number, false, dumpgen::oracle_number("12.25"),
                      dumpgen::oracle_number("12.125"), "12.25", "NUMBER(7, 2)"});
    values.push_back({"N_INTEGERS", kind::number, false, dumpgen::oracle_number("12345.5"),
                      dumpgen::oracle_number("123456.5"), "12345.5", "NUMBER(7, 2)"});
  }
  return values;
}

const char* type_text(const damaged_value& v) {
  if (v.declared != nullptr) return v.declared;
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
    const std::string type = v.declared != nullptr    ? v.declared
                             : v.type == kind::number ? "NUMBER"
                             : v.type == kind::date   ? "DATE"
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
        damaged_values(is_classic_timestamp_form(version.form), true);
    cases.push_back(generated_case(version.label, classic_dump(version, values), values, false));
  }
  const std::vector<damaged_value> values = damaged_values(true);
  cases.push_back(generated_case("Data Pump", pump_dump(values), values, true));
  return cases;
}

// Tables of an ID and a Data Pump SDO_GEOMETRY SHAPE, three rows each; a
// NUMBER of row 2's geometry is damaged: inline (SDO_GTYPE or the point's
// X) or in its SDO_ORDINATES image. The geometry alone is lost.
struct damaged_geometry {
  const char* table;
  bool not_null;
  enum { gtype, x, ordinate } where;
  std::string bad;
};

std::string geometry_row(int id, const damaged_geometry& g) {
  const bool damaged = id == 2;
  const std::string seven = dumpgen::pump_field(dumpgen::oracle_number("7"));
  std::vector<std::string> fields = {dumpgen::pump_field(id_bytes(id))};
  std::string lobs = dumpgen::null_lob() + dumpgen::null_lob();
  if (g.where == damaged_geometry::ordinate) {
    // A line from (0 0) to (7 7).
    for (const std::string& f : dumpgen::geometry_fields({"2002", "", "", "", ""}))
      fields.push_back(f);
    std::string ordinates = dumpgen::geometry_image({"0", "0", "7", "7"});
    if (damaged) ordinates.replace(ordinates.find(seven), seven.size(), dumpgen::pump_field(g.bad));
    lobs = dumpgen::pump_lob(dumpgen::geometry_image({"1", "2", "1"})) +
           dumpgen::pump_lob(ordinates, dumpgen::lob_header::last_04);
  } else {
    // The point (7 8).
    for (const std::string& f : dumpgen::geometry_fields({"2001", "", "7", "8", ""})) {
      const bool piece = f == (g.where == damaged_geometry::gtype
                                   ? dumpgen::pump_field(dumpgen::oracle_number("2001"))
                                   : seven);
      fields.push_back(damaged && piece ? dumpgen::pump_field(g.bad) : f);
    }
  }
  return dumpgen::pump_lob_row(dumpgen::pump_marker::lob08, static_cast<uint8_t>(fields.size()),
                               fields, lobs);
}

value_case geometry_case() {
  const std::vector<damaged_geometry> geometries = {
      {"GEOM_A_GTYPE", false, damaged_geometry::gtype, std::string("\x80\x09", 2)},
      {"GEOM_B_POINT", false, damaged_geometry::x, "\xC2\x70"},
      {"GEOM_C_ORDINATE", false, damaged_geometry::ordinate, without_last(kMinus800)},
      {"GEOM_D_NOTNULL", true, damaged_geometry::ordinate, "\xC2\x71"},
  };
  std::vector<dumpgen::pump_table> tables;
  for (const damaged_geometry& g : geometries) {
    std::vector<dumpgen::pump_column> columns = {{"ID", 1, 2}};
    for (dumpgen::pump_column& c : dumpgen::geometry_columns("SHAPE", 2)) columns.push_back(c);
    if (g.not_null) columns[1].extra += "<NOT_NULL>1</NOT_NULL>";
    std::string rows;
    for (int id = 1; id <= 3; ++id) rows += geometry_row(id, g);
    tables.push_back({"SCOTT", g.table, columns, {rows}});
  }
  const std::string dump = dumpgen::make_pump_dump(tables).bytes;
  value_case expected{"a damaged NUMBER of a geometry",
                      dump,
                      1,
                      "",
                      "Converted 4 tables: 11 rows written, 1 row failed.",
                      {},
                      {}};
  for (const damaged_geometry& g : geometries) {
    const std::string shape =
        "ST_GeomFromText('" +
        std::string(g.where == damaged_geometry::ordinate ? "LINESTRING (0 0, 7 7)"
                                                          : "POINT (7 8)") +
        "')";
    expected.in_script.push_back("INSERT INTO `" + std::string(g.table) +
                                 "`(`ID`, `SHAPE`) VALUES(1, " + shape + ")" +
                                 (g.not_null ? "" : ", (2, NULL)") + ", (3, " + shape + ");");
    const size_t at = dump.find(dumpgen::pump_field(g.bad)) + 1;
    expected.err += "Error:\n" + std::string(g.table) +
                    ", record #2: The value of column 'SHAPE' at byte " + std::to_string(at) +
                    " (" + hex(g.bad) + ") is no valid NUMBER: NULL is read in its place.\n";
    if (g.not_null)
      expected.err += "Error:\n" + std::string(g.table) +
                      ", record #2: Column 'SHAPE' cannot hold NULL: the row is not written.\n";
  }
  return expected;
}

// A table TXT (ID, NAME VARCHAR2(declared)) of the names given, in a
// classic dump of the version and CHAR set given.
std::string text_dump(const dumpgen::classic_version& version, uint16_t charset,
                      const std::vector<std::string>& names, int declared,
                      const std::string& unit = "", int described = 0) {
  dumpgen::classic_header header = dumpgen::header_for(version);
  header.char_charset = charset;
  header.session_charset = charset;
  const dumpgen::export_form form = version.form;
  dumpgen::statement_writer w(header);
  w.connect("SCOTT");
  w.table_marker("TXT");
  w.create_table("TXT",
                 "\"ID\" NUMBER(2, 0), \"NAME\" VARCHAR2(" + std::to_string(declared) + unit + ")");
  std::vector<std::string> rows;
  for (size_t i = 0; i < names.size(); ++i)
    rows.push_back(dumpgen::row(
        form, {dumpgen::cell(id_bytes(static_cast<int>(i + 1))), dumpgen::cell(names[i])}));
  dumpgen::insert_block(
      w, "TXT", "\"ID\", \"NAME\"",
      dumpgen::descriptor_block(
          form, {{desc::number, 22, charset},
                 {desc::varchar2, static_cast<uint16_t>(described != 0 ? described : declared),
                  charset}}),
      rows);
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

// The same table in a Data Pump dump (of the character set given), NAME
// RAW(declared) for binary.
std::string pump_text_dump(const std::vector<std::string>& names, int declared, bool binary = false,
                           uint16_t charset = 873) {
  dumpgen::datapump_header header;
  header.charset = charset;
  std::string rows;
  for (size_t i = 0; i < names.size(); ++i)
    rows += dumpgen::pump_row(
        {dumpgen::pump_field(id_bytes(static_cast<int>(i + 1))), dumpgen::pump_field(names[i])});
  return dumpgen::make_pump_dump(
             {{"SCOTT",
               "TXT",
               {{"ID", 1, 2},
                {"NAME", 2, binary ? 23 : 1, "<LENGTH>" + std::to_string(declared) + "</LENGTH>"}},
               {rows}}},
             header)
      .bytes;
}

std::string invalid_text_report(const std::string& set, const std::string& dump,
                                const std::string& bad, int row) {
  return "Error:\nTable 'TXT', column 'NAME': 1 value holds bytes that are not valid in the "
         "dump's character set " +
         set + " (first at row " + std::to_string(row) + ", byte " +
         std::to_string(dump.find(bad)) + "); each such byte is written as U+FFFD.\n";
}

// A text with a zero byte inside: written up to it, and told.
std::string cut_text_report(const std::string& dump, const std::string& cut, int row) {
  return "Error:\nTable 'TXT', column 'NAME': 1 value holds a zero byte with more text after it "
         "(first at row " +
         std::to_string(row) + ", byte " + std::to_string(dump.find(cut)) +
         "); each such value is written up to its first zero byte.\n";
}

std::vector<value_case> text_cases() {
  std::vector<value_case> cases;
  // 0xFF begins no UTF-8 character; 0x81 is no character of code page 1250.
  const std::string utf8_bad = "\xFFyzen 5";
  const std::string single_bad = "A\x81Z";
  const std::string cut = std::string("Ry\0zen", 6);
  // A definition whose length lost a digit: VARCHAR2(1 CHAR) for
  // VARCHAR2(10 CHAR), which the description of its values (40 bytes)
  // still tells; its rows' 3 bytes fit the 4 bytes a character may take,
  // so only the value is lost.
  const std::string too_long =
      "Error:\nTXT, record #1: Column 'NAME' cannot hold the value P_1: NULL is written in its "
      "place.\n";
  const auto shortened = [&too_long](const std::string& dump) {
    return "Error:\nTable 'TXT': column 'NAME' is 1 character wide (4 bytes) by the CREATE TABLE "
           "statement and 40 bytes wide by the description of its values at byte " +
           std::to_string(dump.find("\x01\x00\x28\x00", dump.find("INSERT INTO"))) +
           ": one of them is damaged; the column is made as the statement defines it.\n" + too_long;
  };
  size_t rotation = 0;
  for (const dumpgen::classic_version& version : dumpgen::damage_case_versions()) {
    std::vector<value_case> of_version;
    const std::string utf8 = text_dump(version, 873, {"Ryzen 3", utf8_bad, "Ryzen 7"}, 20);
    of_version.push_back({version.label + std::string(": a byte no UTF-8 text has"),
                          utf8,
                          1,
                          invalid_text_report("AL32UTF8", utf8, utf8_bad, 2),
                          "Converted 1 table: 3 rows written, 0 rows failed.",
                          {"(2, '\xEF\xBF\xBDyzen 5')"},
                          {}});
    const std::string single = text_dump(version, 170, {"Abc", "Def", single_bad}, 20);
    of_version.push_back({version.label + std::string(": a byte code page 1250 does not define"),
                          single,
                          1,
                          invalid_text_report("EE8MSWIN1250", single, single_bad, 3),
                          "Converted 1 table: 3 rows written, 0 rows failed.",
                          {"(3, 'A\xEF\xBF\xBDZ')"},
                          {}});
    for (const int charset : {873, 170}) {
      const std::string zero = text_dump(version, charset, {"Ryzen 3", cut, "Ryzen 7"}, 20);
      of_version.push_back({std::string(version.label) + ": a zero byte inside a text in charset " +
                                std::to_string(charset),
                            zero,
                            1,
                            cut_text_report(zero, cut, 2),
                            "Converted 1 table: 3 rows written, 0 rows failed.",
                            {"(2, 'Ry')"},
                            {}});
    }
    const std::string narrowed = text_dump(version, 873, {"P_1", "P"}, 1, " CHAR", 40);
    of_version.push_back({version.label + std::string(": a text longer than its column"),
                          narrowed,
                          1,
                          shortened(narrowed),
                          "Converted 1 table: 2 rows written, 0 rows failed.",
                          {"(1, NULL), (2, 'P')"},
                          {"P_1"}});
    // Each version leads with another kind, so that a share of the cases
    // still takes every kind.
    std::rotate(of_version.begin(), of_version.begin() + rotation++ % of_version.size(),
                of_version.end());
    cases.insert(cases.end(), of_version.begin(), of_version.end());
  }
  const std::string pump_bad = "P\xC3(1";
  const std::string pump = pump_text_dump({pump_bad, "P_2"}, 20);
  cases.push_back({"Data Pump: a cut UTF-8 character",
                   pump,
                   1,
                   invalid_text_report("AL32UTF8", pump, pump_bad, 1),
                   "Converted 1 table: 2 rows written, 0 rows failed.",
                   {"(2, 'P_2')"},
                   {}});
  const std::string pump_single = pump_text_dump({"Abc", single_bad}, 20, false, 170);
  cases.push_back({"Data Pump: a byte code page 1250 does not define",
                   pump_single,
                   1,
                   invalid_text_report("EE8MSWIN1250", pump_single, single_bad, 2),
                   "Converted 1 table: 2 rows written, 0 rows failed.",
                   {"(2, 'A\xEF\xBF\xBDZ')"},
                   {}});
  const std::string pump_cut = pump_text_dump({"P_1", cut}, 20);
  cases.push_back({"Data Pump: a zero byte inside a text",
                   pump_cut,
                   1,
                   cut_text_report(pump_cut, cut, 2),
                   "Converted 1 table: 2 rows written, 0 rows failed.",
                   {"(2, 'Ry')"},
                   {}});
  cases.push_back({"Data Pump: a text longer than its column",
                   pump_text_dump({"P_1", "P"}, 1),
                   1,
                   too_long,
                   "Converted 1 table: 2 rows written, 0 rows failed.",
                   {"(1, NULL), (2, 'P')"},
                   {"P_1"}});
  // The same for a binary column, RAW(1) for RAW(10), in Data Pump. (In a
  // classic dump the row's length of such a value is read as damaged:
  // its rows are framed by the column's length.)
  cases.push_back({"Data Pump: a binary value longer than its column",
                   pump_text_dump({"P-1", "P"}, 1, true),
                   1,
                   "Error:\nTXT, record #1: Column 'NAME' cannot hold the value 0x502D31 (3 "
                   "bytes): NULL is written in its place.\n",
                   "Converted 1 table: 2 rows written, 0 rows failed.",
                   {"VARBINARY(1)", "(1, NULL), (2, 0x50)"},
                   {"0x502D31"}});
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

TEST_F(DamagedValues, ADamagedNumberOfAGeometryCostsItsValueOrItsRow) {
  expect_case(geometry_case());
}

TEST_F(DamagedValues, TextsTheirCharacterSetOrColumnCannotHold) {
  size_t index = 0;
  for (const value_case& c : text_cases())
    if (test_support::in_sanitized_share(index++)) expect_case(c);
}

// Every line feed of a dump turned into CR LF, as a transfer in text mode
// does.
std::string with_cr_lf(const std::string& dump) {
  std::string crlf;
  for (const char c : dump) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

TEST_F(DamagedValues, ADumpTransferredInTextModeIsRefusedAtOnce) {
  std::vector<std::pair<std::string, std::string>> dumps;
  for (const dumpgen::classic_version& version : dumpgen::damage_case_versions())
    dumps.emplace_back(version.label, classic_dump(version, damaged_values(false)));
  // A Data Pump dump whose header says how long it is, with a text of two
  // lines.
  std::string pump = pump_text_dump({"two\nlines", "P"}, 20);
  dumpgen::seal_pump_dump(pump, pump.size() - 1);
  dumps.emplace_back("Data Pump", pump);
  if (std::filesystem::is_directory(kDumps)) {
    // Real Data Pump dumps: with a line feed in the header's fields (which
    // then move) and without.
    for (const char* name : {"datapump__scott.dmp", "convergeddb__HR.DMP"})
      dumps.emplace_back(name, test_support::read_file(kDumps + "/" + name));
  }
  size_t index = 0;
  for (const auto& [label, dump] : dumps) {
    if (!test_support::in_sanitized_share(index++)) continue;
    SCOPED_TRACE(label);
    const run_result result = convert(with_cr_lf(dump));
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.err,
              "Error:\nThe file 'case.dmp' looks transferred in text mode (its line ends were "
              "changed to CR LF): transfer it again in binary mode.\n");
  }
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
