// Rows of classic dump tables, one generated dump per export form: every
// cell as written, the schema, and the navigation of the recordset.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/dump_stream_buffer.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/log_capture.h"

namespace {

using dumpgen::column_descriptor;
using dumpgen::export_form;
namespace desc = dumpgen::desc_type;
using rows_test::describe;
using rows_test::read_rows;

struct form_case {
  const char* name;
  export_form form;
  const char* version;  // the header's version word
};

const form_case kForms[] = {
    {"v7", export_form::v7, "EXPORT:V07.03.04"},
    {"v8_0_5", export_form::v8_0_5, "EXPORT:V08.00.05"},
    {"v8_0_6", export_form::v8_0_6, "EXPORT:V08.00.06"},
    {"v8_1_7", export_form::v8_1, "EXPORT:V08.01.07"},
    {"v9", export_form::v9, "EXPORT:V09.02.00"},
    {"v10", export_form::v10, "EXPORT:V10.02.01"},
    {"v12", export_form::v10, "EXPORT:V12.02.00"},
    {"v19", export_form::v10, "EXPORT:V19.00.00"},
};

// One column of the generated table.
struct column_spec {
  const char* name;
  const char* type;
  column_descriptor descriptor;
  bool lob;
};

bool from_v8(export_form form) { return form != export_form::v7; }
bool from_v9(export_form form) { return form == export_form::v9 || form == export_form::v10; }

std::vector<column_spec> columns_of(export_form form) {
  std::vector<column_spec> columns = {
      {"ID", "NUMBER", {desc::number, 22}, false},
      {"NAME", "VARCHAR2(4000)", {desc::varchar2, 4000}, false},
      {"CODE", "CHAR(10)", {desc::char_, 10}, false},
      {"BORN", "DATE", {desc::date, 7}, false},
  };
  if (from_v9(form)) columns.push_back({"STAMP", "TIMESTAMP (6)", {desc::timestamp, 11}, false});
  columns.push_back({"BYTES", "RAW(16)", {desc::raw, 16}, false});
  columns.push_back({"NOTE", "LONG", {desc::long_, 0}, false});
  if (from_v8(form)) {
    columns.push_back({"DOC", "CLOB", {desc::clob, 4000, 873}, true});
    columns.push_back({"PIC", "BLOB", {desc::blob, 4000}, true});
  }
  return columns;
}

// A cell of row n in one column: the bytes written and the text expected.
struct cell_case {
  std::string cell;
  std::string lob;  // written after the row, "" for none
  std::string expected;
};

std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (const unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// compact: small values only (every length form still), for the tests that
// open a dump once per byte.
cell_case make_cell(export_form form, const std::string& column, int n, bool compact) {
  const std::string tag = std::to_string(n);
  if (column == "ID") {
    const std::string id = std::to_string(10 * n + 7);
    return {dumpgen::cell(dumpgen::oracle_number(id)), "", id};
  }
  if (column == "NAME") {
    if (n == 1) return {dumpgen::null_cell(), "", "NULL"};
    if (n == 2) return {dumpgen::long_length_cell("wide " + tag), "", "wide " + tag};
    if (n == 3) {
      const std::string first(compact ? 5 : 200, 'a');
      const std::string second(compact ? 7 : 3000, 'b');
      return {dumpgen::two_chunk_cell(first, second), "", first + second};
    }
    return {dumpgen::cell("name " + tag), "", "name " + tag};
  }
  if (column == "CODE") {
    const std::string code = "CODE" + std::string(6 - tag.size(), '0') + tag;
    return {dumpgen::cell(code), "", code};
  }
  if (column == "BORN") {
    const std::string day = std::to_string(10 + n);
    return {dumpgen::cell(dumpgen::oracle_date(2001, 2, 10 + n, 13, 14, 15)), "",
            "2001-02-" + day + " 13:14:15"};
  }
  if (column == "STAMP") {
    return {
        dumpgen::cell(dumpgen::oracle_timestamp(2020, 5, 1 + n, 1, 2, 3, 500000000)), "",
        "2020-05-" + std::string(n < 9 ? "0" : "") + std::to_string(1 + n) + " 01:02:03.500000"};
  }
  if (column == "BYTES") {
    const std::string bytes = std::string("\x00\x0A\xFF", 3) + static_cast<char>(n);
    return {dumpgen::cell(bytes), "", hex_of(bytes)};
  }
  if (column == "NOTE") {
    if (n == 5) return {dumpgen::null_cell(), "", "NULL"};
    if (n == 4) {
      std::string text;
      for (int i = 0; i < (compact ? 3 : 30); ++i) text += "long text " + std::to_string(i) + ". ";
      return {dumpgen::chunked_long_cell(text, compact ? 16 : 100), "", text};
    }
    return {dumpgen::cell("note " + tag), "", "note " + tag};
  }
  if (column == "DOC") {
    if (n == 6) return {dumpgen::null_cell(), "", "NULL"};
    const std::string text = "doc " + tag;
    std::string stored = text;  // version 8 keeps LOB text in the dump's set
    if (from_v9(form)) {
      const std::u16string wide(text.begin(), text.end());
      stored = dumpgen::utf16(wide, form == export_form::v9);
    }
    return {dumpgen::cell(text), dumpgen::lob_inline(stored), text};
  }
  // PIC
  const std::string bytes =
      "pic" + tag + std::string(1, '\x00') + std::string(compact ? n : 40 * n, 'p');
  const std::string lob =
      n == 7 || (compact && n == 4) ? dumpgen::lob_sized(bytes, 4) : dumpgen::lob_inline(bytes);
  // Without LOB values after the rows a BLOB keeps its first value, which
  // the row does not give.
  return {dumpgen::cell(bytes), lob, dumpgen::has_lob_section(form) ? hex_of(bytes) : "NULL"};
}

struct generated_table {
  std::string bytes;
  std::vector<std::vector<std::string>> expected;  // schema order
  std::vector<dumpgen::block_offsets> blocks;
};

// Table T: rows 0-6 in a first INSERT in column order, rows 7-11 in a
// second INSERT in reverse order (compact: rows 0-4, then 5-7).
generated_table make_table(const form_case& c, bool compact = false) {
  const int split = compact ? 5 : 7;
  const int rows_end = compact ? 8 : 12;
  dumpgen::classic_header header = dumpgen::header_for(c.form);
  header.version_word = c.version;
  dumpgen::statement_writer w(header);
  const std::vector<column_spec> columns = columns_of(c.form);
  std::string body;
  for (const column_spec& column : columns) {
    body += std::string(body.empty() ? "" : ", ") + "\"" + column.name + "\" " + column.type;
  }
  w.table_marker("T");
  w.create_table("T", body);
  generated_table table;
  for (int block = 0; block < 2; ++block) {
    std::vector<size_t> order;
    for (size_t i = 0; i < columns.size(); ++i)
      order.push_back(block == 0 ? i : columns.size() - 1 - i);
    std::string names;
    std::vector<column_descriptor> descriptors;
    for (const size_t i : order) {
      names += std::string(names.empty() ? "" : ", ") + "\"" + columns[i].name + "\"";
      descriptors.push_back(columns[i].descriptor);
    }
    std::vector<std::string> rows;
    for (int n = block == 0 ? 0 : split; n < (block == 0 ? split : rows_end); ++n) {
      std::vector<std::string> cells;
      std::vector<std::string> lobs;
      std::vector<std::string> expected(columns.size());
      for (const size_t i : order) {
        cell_case cell = make_cell(c.form, columns[i].name, n, compact);
        cells.push_back(cell.cell);
        if (!cell.lob.empty()) lobs.push_back(cell.lob);
        expected[i] = cell.expected;
      }
      rows.push_back(dumpgen::row(c.form, cells, lobs, n % 2 == 0));
      table.expected.push_back(expected);
    }
    table.blocks.push_back(dumpgen::insert_block(
        w, "T", names, dumpgen::descriptor_block(c.form, descriptors, 0), rows));
  }
  w.create_index("T_CODE", "T", "\"CODE\"", false);
  w.alter_primary_key("T", "PK_T", "\"ID\"");
  w.modify_default("T", "CODE", "'X'");
  w.alter_foreign_key("T", "FK_T", "\"ID\"", "P", "\"PID\"");
  w.end_table();
  w.exit_trailer();
  table.bytes = w.bytes();
  return table;
}

// Everything a field holds, tag and value slots byte for byte.
std::string field_state(const udb_field& field) {
  std::string state(field.name.begin(), field.name.end());
  state += " size " + std::to_string(field.size) + (field.b_flag1 ? " f1" : "") +
           (field.b_flag2 ? " f2" : "") + " i8 " + std::to_string(field.i8) + " ui8 " +
           std::to_string(field.ui8);
  const ole_date& date = field.date;
  state += " date " + std::to_string(date.type) + " " + std::to_string(date.microseconds) +
           (date.midnight_as_date ? " m " : " - ") + std::to_string(date.src.wYear) + "-" +
           std::to_string(date.src.wMonth) + "-" + std::to_string(date.src.wDay) + " " +
           std::to_string(date.src.wHour) + ":" + std::to_string(date.src.wMinute) + ":" +
           std::to_string(date.src.wSecond) + "." + std::to_string(date.src.wMilliseconds);
  unsigned char head[sizeof(DECIMAL)];
  std::memcpy(head, &field.src.decVal, sizeof head);
  state += " head " + hex_of(std::string(reinterpret_cast<const char*>(head), sizeof head));
  const std::wstring& text = field.src.bstrVal.str();
  state += " text " + std::string(text.begin(), text.end()) + " value " + describe(field);
  return state;
}

// The state of every field of every row of table T, and the error that
// ended the reading ("" for none).
std::vector<std::string> field_states(udb_recordset& table) {
  std::vector<std::string> states;
  try {
    for (table.reset(); !table.is_eof(); table.next()) {
      const udb_record* record = table.get_item1();
      if (record == nullptr) break;
      for (const udb_field* field : *record) states.push_back(field_state(*field));
    }
  } catch (const tk_exception& e) {
    states.push_back(std::string("error ") + e.what());
  }
  return states;
}

class traced_rows_fixture : public rows_test::rows_fixture {
 protected:
  // The field states of table T of bytes, read quietly and with every
  // step traced: plain values then go their own way, value by value
  // through the decoders, where they are otherwise read straight into
  // their fields.
  // Returns the quiet states; none when the dump does not open.
  std::vector<std::string> expect_same_when_traced(const std::string& bytes) {
    std::vector<std::string> quiet;
    std::vector<std::string> traced;
    try {
      quiet = field_states(*open_table(bytes, L"T"));
      const test_support::log_capture trace(tk_log_trace);
      traced = field_states(*open_table(bytes, L"T"));
    } catch (const tk_exception&) {
      // A damaged copy may not open at all.
      return {};
    }
    EXPECT_EQ(quiet, traced);
    return quiet;
  }
};

class Rows : public traced_rows_fixture, public ::testing::WithParamInterface<form_case> {};

TEST_P(Rows, EveryCellAsWritten) {
  const generated_table generated = make_table(GetParam());
  auto table = open_table(generated.bytes, L"T");
  std::string error;
  const auto rows = read_rows(*table, &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(rows.size(), generated.expected.size());
  for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], generated.expected[r]) << "row " << r;
}

TEST_P(Rows, Schema) {
  const generated_table generated = make_table(GetParam());
  auto table = open_table(generated.bytes, L"T");
  const std::vector<column_spec> columns = columns_of(GetParam().form);
  const udb_schema& schema = table->get_schema();
  ASSERT_EQ(schema.size(), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(schema[i]->name,
              std::wstring(columns[i].name, columns[i].name + std::strlen(columns[i].name)));
  }
  EXPECT_EQ(schema[1]->size, 4000);
  EXPECT_EQ(schema[1]->vartype, VT_BSTR);
  EXPECT_EQ(schema[2]->dw_reserved & t_ftd_fixed_char, t_ftd_fixed_char);
  EXPECT_EQ(schema[3]->vartype, VT_DATE);
  EXPECT_EQ(describe(schema[2]->default_value), "X");
  const udb_indexes& indexes = table->get_indexes();
  ASSERT_EQ(indexes.size(), 2u);
  EXPECT_EQ(indexes[0].name, L"T_CODE");
  EXPECT_EQ(indexes[0].fields, std::vector<std::wstring>{L"CODE"});
  EXPECT_FALSE(indexes[0].unique || indexes[0].primary);
  EXPECT_EQ(indexes[1].name, L"PK_T");
  EXPECT_TRUE(indexes[1].primary);
  EXPECT_EQ(indexes[1].fields, std::vector<std::wstring>{L"ID"});
  const auto& relationships = m_file->get_relationships();
  ASSERT_EQ(relationships.size(), 1u);
  EXPECT_EQ(relationships[0].fk_name, L"FK_T");
  EXPECT_EQ(relationships[0].fk_table, L"T");
  EXPECT_EQ(relationships[0].pk_table, L"P");
  EXPECT_EQ(relationships[0].fk_fields, std::vector<std::wstring>{L"ID"});
  EXPECT_EQ(relationships[0].pk_fields, std::vector<std::wstring>{L"PID"});
  if (from_v9(GetParam().form)) {
    // The CLOB's descriptor gives its character set.
    const auto* doc = dynamic_cast<const t_orcale_ftd*>(schema[schema.size() - 2]);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->charset_id, 873);
  }
}

TEST_P(Rows, Navigation) {
  const generated_table generated = make_table(GetParam());
  auto table = open_table(generated.bytes, L"T");
  auto* dump_table = dynamic_cast<ora_dump_table*>(table.get());
  ASSERT_NE(dump_table, nullptr);
  std::istream& stream = *dump_table->get_stream();

  table->reset();
  EXPECT_EQ(rows_test::failure_of([&] { table->prev(); }).message, "Out of recordset range.");
  std::vector<uint64_t> counters;
  for (int n = 0; n < 10; ++n) {
    counters.push_back(table->get_row_count());
    const std::streampos before = stream.tellg();
    const udb_record* record = table->get_item1();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(stream.tellg(), before);
    EXPECT_EQ(describe(*record), generated.expected[static_cast<size_t>(n)]);
    table->next();
  }
  EXPECT_EQ(counters, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Only a few row starts are kept; reset still returns to the first row.
  table->reset();
  EXPECT_EQ(table->get_row_count(), 1u);
  EXPECT_EQ(describe(*table->get_item1()), generated.expected[0]);
  table->next();
  EXPECT_EQ(describe(*table->get_item1()), generated.expected[1]);
  table->prev();
  EXPECT_EQ(describe(*table->get_item1()), generated.expected[0]);
  EXPECT_EQ(rows_test::failure_of([&] { table->prev(); }).message, "Out of recordset range.");

  const auto rows = read_rows(*table);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_TRUE(table->is_eof());
  const rows_test::failure past_get = rows_test::failure_of([&] { table->get_item1(); });
  EXPECT_EQ(past_get.message, "Out of recordset range.");
  EXPECT_EQ(past_get.kind, 1);
  EXPECT_EQ(rows_test::failure_of([&] { table->next(); }).message, "Out of recordset range.");
  // prev after the end returns to the last row.
  table->prev();
  EXPECT_EQ(describe(*table->get_item1()), generated.expected[11]);
}

TEST_P(Rows, CompactTableAsWritten) {
  const generated_table generated = make_table(GetParam(), true);
  auto table = open_table(generated.bytes, L"T");
  std::string error;
  EXPECT_EQ(read_rows(*table, &error), generated.expected);
  EXPECT_EQ(error, "");
}

// Cut at every byte of its rows, and with every byte of its descriptor
// block and first two rows flipped, the dump still opens and reads to a
// row, an error or its end: no crash, no hang, no large allocation.
TEST_P(Rows, DamagedCopiesReadSafely) {
  const generated_table generated = make_table(GetParam(), true);
  const std::string& bytes = generated.bytes;
  const auto& first = generated.blocks.front();
  const size_t data_start = first.descriptor;
  const size_t data_end = generated.blocks.back().end;
  test_support::allocation_scope memory;
  for (size_t cut = data_start; cut <= data_end; ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const size_t data = cut - data_start;
    EXPECT_LE(read_everything(bytes.substr(0, cut), data + 1), data + 1);
  }
  const size_t flip_end = first.rows.size() > 2 ? first.rows[2] : first.end_marker;
  for (size_t at = data_start; at < flip_end; ++at) {
    SCOPED_TRACE("flip at " + std::to_string(at));
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
    EXPECT_LE(read_everything(damaged, data_end - data_start), data_end - data_start);
  }
  m_file.reset();
  EXPECT_LE(memory.largest(), size_t{4} << 20);
}

TEST_P(Rows, SameFieldsWhenTraced) {
  for (const bool compact : {false, true})
    expect_same_when_traced(make_table(GetParam(), compact).bytes);
  // Damaged values fail, and fall back, alike.
  const generated_table generated = make_table(GetParam(), true);
  const auto& first = generated.blocks.front();
  const size_t flip_end = first.rows.size() > 1 ? first.rows[1] : first.end_marker;
  for (size_t at = first.rows.front(); at < flip_end; ++at) {
    SCOPED_TRACE("flip at " + std::to_string(at));
    std::string damaged = generated.bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
    expect_same_when_traced(damaged);
  }
}

class RowProgress : public rows_test::rows_fixture {
 protected:
  // The table's progress after each get_item1 of one pass.
  std::vector<int32_t> progress_of_each_row(udb_recordset& table) {
    std::vector<int32_t> seen;
    for (table.reset(); !table.is_eof(); table.next()) {
      if (table.get_item1() == nullptr) break;
      seen.push_back(reader.get_local_progress());
    }
    return seen;
  }
};

// Rows far smaller than a hundredth of the table: each percentage shows in
// turn, none is skipped or shown late, and a second pass shows the same.
TEST_F(RowProgress, ShowsEveryStepOfTheTable) {
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.table_marker("P");
  w.create_table("P", "\"ID\" NUMBER, \"NAME\" VARCHAR2(30)");
  std::vector<std::string> rows;
  for (int n = 0; n < 1000; ++n) {
    rows.push_back(
        dumpgen::row(export_form::v10, {dumpgen::cell(dumpgen::oracle_number(std::to_string(n))),
                                        dumpgen::cell("row " + std::to_string(n))}));
  }
  dumpgen::insert_block(
      w, "P", "\"ID\", \"NAME\"",
      dumpgen::descriptor_block(export_form::v10, {{desc::number, 22}, {desc::varchar2, 30}}),
      rows);
  w.end_table();
  w.exit_trailer();
  auto table = open_table(w.bytes(), L"P");
  const std::vector<int32_t> first = progress_of_each_row(*table);
  ASSERT_EQ(first.size(), rows.size());
  for (size_t i = 1; i < first.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_GE(first[i], first[i - 1]);
    EXPECT_LE(first[i], first[i - 1] + 1);
  }
  EXPECT_LE(first.front(), 5);
  EXPECT_GE(first.back(), 95);
  EXPECT_EQ(progress_of_each_row(*table), first);
}

// Plain rows are read straight from the window while every value is
// plain; an unusual value hands the row over to the value decoders there.
class PlainRows : public traced_rows_fixture {
 protected:
  struct plain_column {
    const char* name;
    const char* type;
    column_descriptor descriptor;
  };
  static constexpr plain_column kColumns[] = {
      {"ID", "NUMBER", {desc::number, 22}},
      // Wide enough that a length past the dump's end is one it can hold.
      {"NAME", "VARCHAR2(4000)", {desc::varchar2, 4000}},
      {"BORN", "DATE", {desc::date, 7}},
      {"CODE", "CHAR(10)", {desc::char_, 10}},
  };

  // A plain cell of row n.
  static std::string plain_cell(const std::string& column, int n) {
    if (column == "ID") return dumpgen::cell(dumpgen::oracle_number(std::to_string(37 * n - 40)));
    if (column == "NAME") return dumpgen::cell(name_of(n));
    if (column == "BORN")
      return dumpgen::cell(dumpgen::oracle_date(1999 + n % 30, 1 + n % 12, 28, n % 24));
    return dumpgen::cell(code_of(n));
  }
  static std::string name_of(int n) {
    return "name " + std::string(static_cast<size_t>(n % 29), 'x');
  }
  static std::string code_of(int n) { return "C" + std::to_string(n % 1000); }

  // Table T of the given rows, its values in the order of the columns in
  // order (indexes into kColumns).
  static std::string dump_of(const std::vector<size_t>& order,
                             const std::vector<std::vector<std::string>>& rows) {
    dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
    std::string body;
    std::string names;
    std::vector<column_descriptor> descriptors;
    for (const plain_column& column : kColumns) {
      body += std::string(body.empty() ? "" : ", ") + "\"" + column.name + "\" " + column.type;
    }
    for (const size_t i : order) {
      names += std::string(names.empty() ? "" : ", ") + "\"" + kColumns[i].name + "\"";
      descriptors.push_back(kColumns[i].descriptor);
    }
    w.table_marker("T");
    w.create_table("T", body);
    std::vector<std::string> row_bytes;
    for (const std::vector<std::string>& cells : rows)
      row_bytes.push_back(dumpgen::row(export_form::v10, cells));
    dumpgen::insert_block(w, "T", names, dumpgen::descriptor_block(export_form::v10, descriptors),
                          row_bytes);
    w.end_table();
    // A table after it, for lengths that run past T's rows into the dump.
    w.table_marker("U");
    w.create_table("U", "\"ID\" NUMBER");
    std::vector<std::string> numbers;
    for (int n = 0; n < 100; ++n)
      numbers.push_back(dumpgen::row(export_form::v10,
                                     {dumpgen::cell(dumpgen::oracle_number(std::to_string(n)))}));
    dumpgen::insert_block(w, "U", "\"ID\"",
                          dumpgen::descriptor_block(export_form::v10, {{desc::number, 22}}),
                          numbers);
    w.end_table();
    w.exit_trailer();
    return w.bytes();
  }
};

// A row unusual at its first, a middle or its last value, between two
// plain rows: read quietly it gives every field the value decoders give,
// and the rows after it read on where the value is sound.
TEST_F(PlainRows, HandOverAtTheUnusualValue) {
  struct hand_over_case {
    const char* name;
    const char* column;  // the column of the unusual value
    std::string cell;
    const char* read;  // its value read, or the start of the error the row ends in
  };
  const hand_over_case cases[] = {
      {"null", "NAME", dumpgen::null_cell(), "NULL"},
      {"four-byte length", "NAME", dumpgen::long_length_cell("wide"), "wide"},
      {"two chunks", "NAME", dumpgen::two_chunk_cell("two ", "chunks"), "two chunks"},
      // Passed over as a left-over at the first value, where the values
      // after it then shift; the row's damage elsewhere.
      {"end-of-row marker", "NAME", dumpgen::le16(0), "error "},
      {"end-of-rows marker", "CODE", dumpgen::le16(0xFFFF), "error The row at byte "},
      // Lengths no value of the type has: the row's framing is damaged.
      {"number of 23 bytes", "ID", dumpgen::le16(23) + std::string(23, '\xC2'),
       "error The row at byte 2474 is damaged: its value of ID at byte "},
      {"date of 5 bytes", "BORN", dumpgen::cell(std::string(5, '\x78')),
       "error The row at byte 2474 cannot be read: Can't read record. Date error."},
      // Bytes of a sound length that are no value: NULL.
      {"number that is no NUMBER", "ID", dumpgen::cell(std::string("\x80\x09", 2)), "NULL"},
      {"date of month 13", "BORN", dumpgen::cell(std::string("\x78\x78\x0D\x01\x01\x01\x01", 7)),
       "NULL"},
      {"length past the table's end", "NAME", dumpgen::le16(300) + "short",
       "error The row at byte 2474 is damaged: it runs past the end of its table's rows"},
      {"length past the dump's end", "NAME", dumpgen::le16(3900) + "short",
       "error The row at byte 2474 runs past the end of the dump file"},
      {"length past what the column holds", "NAME", dumpgen::le16(0x7000) + "short",
       "error The row at byte 2474 is damaged: its value of NAME at byte "},
  };
  for (const hand_over_case& c : cases) {
    for (const size_t position : {size_t{0}, size_t{2}, size_t{3}}) {
      SCOPED_TRACE(std::string(c.name) + " at value " + std::to_string(position));
      // The unusual column moved to the position, the others in their order.
      std::vector<size_t> order;
      size_t target = 0;
      for (size_t i = 0; i < std::size(kColumns); ++i) {
        if (std::string(kColumns[i].name) == c.column)
          target = i;
        else
          order.push_back(i);
      }
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), target);
      std::vector<std::vector<std::string>> rows(3);
      for (int n = 0; n < 3; ++n) {
        for (const size_t i : order) {
          rows[static_cast<size_t>(n)].push_back(
              n == 1 && i == target ? c.cell : plain_cell(kColumns[i].name, n));
        }
      }
      const std::string bytes = dump_of(order, rows);
      const std::vector<std::string> states = expect_same_when_traced(bytes);
      const std::string read = c.read;
      if (read.rfind("error ", 0) == 0) {
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back().substr(0, read.size()), read);
        continue;
      }
      std::string error;
      const auto rows_read = read_rows(*open_table(bytes, L"T"), &error);
      EXPECT_EQ(error, "");
      ASSERT_EQ(rows_read.size(), 3u);
      EXPECT_EQ(rows_read[1][target], read);
      const size_t plain = target == 1 ? 3 : 1;
      EXPECT_EQ(rows_read[1][plain], plain == 1 ? name_of(1) : code_of(1));
      EXPECT_EQ(rows_read[2][1], name_of(2));
      EXPECT_EQ(rows_read[2][3], code_of(2));
    }
  }
}

// A row that the end of the stream's window cuts at any of its bytes is
// read as when the window holds it whole.
TEST_F(PlainRows, RowCutByTheWindowEnd) {
  constexpr size_t kWindow = dump_stream_buffer::default_window;
  std::vector<std::vector<std::string>> rows;
  size_t size = 0;
  for (int n = 0; size < kWindow + (size_t{16} << 10); ++n) {
    std::vector<std::string> cells;
    for (const plain_column& column : kColumns) cells.push_back(plain_cell(column.name, n));
    for (const std::string& cell : cells) size += cell.size();
    rows.push_back(cells);
  }
  auto table = open_table(dump_of({0, 1, 2, 3}, rows), L"T");
  dump_stream& stream = *dynamic_cast<ora_dump_table&>(*table).get_stream();
  const auto states = [&] {
    std::vector<std::string> fields;
    for (const udb_field* field : *table->get_item1()) fields.push_back(field_state(*field));
    return fields;
  };
  table->reset();
  for (size_t n = 0; n < rows.size(); ++n) {
    // The last rows, with names of several lengths, cut at every byte.
    if (n + 3 >= rows.size()) {
      const auto start = static_cast<uint64_t>(stream.tellg());
      const std::vector<std::string> whole = states();
      ASSERT_NE(whole[1].find(" value " + name_of(static_cast<int>(n))), std::string::npos);
      for (uint64_t cut = 0; cut < 64; ++cut) {
        SCOPED_TRACE("row " + std::to_string(n) + " cut after " + std::to_string(cut));
        size_t count = 0;
        stream.buffer().window_at(start + cut - kWindow, 2 * kWindow, count);
        ASSERT_EQ(count, kWindow);
        EXPECT_EQ(states(), whole);
      }
    } else {
      table->get_item1();
    }
    table->next();
  }
  EXPECT_TRUE(table->is_eof());
}

INSTANTIATE_TEST_SUITE_P(Forms, Rows, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<form_case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
