// Data Pump rows: the row decoder on hand-made row bytes, the end test,
// the large values after a row, and a table's navigation over its row
// blocks in generated dumps.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/sdo_geometry.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/dumpgen_datapump.h"
#include "tests/support/log_capture.h"

namespace {

using rows_test::describe;
using rows_test::failure;
using rows_test::failure_of;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

struct column_def {
  const char* name;
  int32_t ora_type;
  VARTYPE vartype;
  int32_t size = 22;
  uint16_t charset = 0;
};

const column_def kNumber{"N", ora_code::number, VT_R8};
const column_def kDate{"D", ora_code::date, VT_DATE, 7};
const column_def kText{"T", ora_code::varchar2, VT_BSTR, 10};
const column_def kLongText{"L", ora_code::varchar2, VT_BSTR, 4000};
const column_def kBlob{"B", ora_code::blob, VT_BLOB, 4000};
const column_def kRaw{"R", ora_code::raw, VT_BLOB, 16};
const column_def kGeometry{"G", ora_code::sdo_geometry, VT_BSTR, 0};

// A handler reading rows of the given columns from bytes in memory; a new
// handler for every dump, as an opened dump has its own.
class PumpRowBytes : public reader_test::reader_fixture {
 protected:
  void columns(const std::vector<column_def>& defs) {
    m_schema.clear();
    m_columns.clear();
    for (const column_def& def : defs) {
      m_columns.push_back(std::make_unique<t_orcale_ftd>(
          def.size, def.ora_type,
          std::wstring(def.name, def.name + std::char_traits<char>::length(def.name)), def.vartype,
          false, false, ole_variant(), 0));
      m_columns.back()->charset_id = def.charset;
      m_schema.push_back(m_columns.back().get());
    }
  }
  // The row at offset 0 of data, its cells as text; next receives where
  // the row ended. end: the data end (0: the end of data).
  std::vector<std::string> row(const std::string& data, int64_t end = 0, int64_t* next = nullptr) {
    m_handler = std::make_unique<ora_dump_pump_reader_th>(reader, 4);
    m_stream = std::make_unique<dump_stream>(std::make_unique<dump_memory_source>(data));
    int64_t next_pos = -1;
    std::unique_ptr<udb_record> record = m_handler->get_record(*m_stream, m_schema, end, next_pos);
    EXPECT_EQ(next_pos, static_cast<int64_t>(m_stream->tellg()));
    if (next != nullptr) *next = next_pos;
    EXPECT_EQ(record->size(), m_schema.size());
    return describe(*record);
  }
  failure row_failure(const std::string& data) {
    return failure_of([&] { row(data); });
  }

  std::unique_ptr<ora_dump_pump_reader_th> m_handler;
  std::vector<std::unique_ptr<t_orcale_ftd>> m_columns;
  udb_schema m_schema;
  std::unique_ptr<dump_stream> m_stream;
};

/* The end test. */

TEST_F(PumpRowBytes, end_test_cases) {
  struct eof_case {
    const char* what;
    std::string data;
    int64_t at;        // where the test runs
    int64_t data_end;  // -1: none
    std::vector<int64_t> block_starts;
    bool eof;
    int64_t after;  // where the stream stands after it
  };
  const std::string five = "\x05\x01\x02\x03\x04\x05";
  const std::vector<eof_case> cases = {
      {"row marker 3C", "\x3C\x00", 0, -1, {}, false, 0},
      {"LOB row marker 08", "\x08\x00", 0, -1, {}, false, 0},
      {"marker 1C", "\x1C\x00", 0, -1, {}, false, 0},
      {"5 bytes skipped to 3C", five + "\x3C", 0, -1, {}, false, 6},
      {"5 bytes skipped to 00", five + std::string(1, '\0'), 0, -1, {}, true, 0},
      {"end of the dump", "\x3C", 1, -1, {}, true, 1},
      {"zero padding", std::string(4, '\0'), 0, -1, {}, true, 0},
      {"at the data end, a row marker there", "\x3C\x3C", 1, 1, {}, true, 1},
      {"a skipped run reaching the data end", five + "\x3C", 0, 6, {}, true, 0},
      // A block header whose length byte reads as a row marker after a skip.
      {"next block 01 FE 3C at the data end", "\x01\xFE\x3C\x10<?xml", 0, 0, {}, true, 0},
      {"a metadata block starting here", "\x3C\x00", 0, -1, {0}, true, 0},
      {"a skipped run reaching a metadata block", five + "\x3C", 0, -1, {6}, true, 0},
  };
  for (const eof_case& c : cases) {
    SCOPED_TRACE(c.what);
    dump_stream stream(std::make_unique<dump_memory_source>(c.data));
    stream.seekg(c.at);
    ora_dump_pump_reader_th handler(reader, 4);
    handler.set_data_end(c.data_end);
    handler.set_block_starts(c.block_starts);
    EXPECT_EQ(handler.check_for_eof(stream), c.eof);
    EXPECT_EQ(static_cast<int64_t>(stream.tellg()), c.after);
  }
}

/* Rows of inline fields. */

TEST_F(PumpRowBytes, inline_field_cases) {
  struct row_case {
    const char* what;
    std::vector<column_def> columns;
    std::string data;
    std::vector<std::string> cells;
    int64_t next;
    uint64_t chunk_headers = 0;  // 4000-byte values followed by a chunk header
  };
  const std::string abc_row = bytes({0x3C, 0, 0x0B, 3, 2, 0xC1, 2, 0xFF, 3}) + "abc";
  const std::vector<row_case> cases = {
      {"number, NULL, text", {kNumber, kDate, kText}, abc_row + "\x3C", {"1", "NULL", "abc"}, 12},
      {"fewer fields than columns",
       {kNumber, kDate, kText},
       bytes({0x3C, 0, 0, 2, 2, 0xC1, 2, 0xFF, 0x3C}),
       {"1", "NULL", "NULL"},
       8},
      {"field count 255 reads on",
       {kNumber, kDate, kText},
       bytes({0x3C, 0, 0, 0xFF, 2, 0xC1, 2, 0xFF, 3}) + "abc",
       {"1", "NULL", "abc"},
       12},
      {"0C row of 2 fields on 4 columns",
       {kNumber, kNumber, kNumber, kNumber},
       bytes({0x0C, 2, 2, 0xC1, 2, 2, 0xC1, 3, 2, 0xC1, 4}),
       {"1", "2", "NULL", "NULL"},
       8},
      {"a zero byte ends the row",
       {kNumber, kText},
       bytes({0x3C, 0, 0, 2, 2, 0xC1, 2, 0, 3}),
       {"1", "NULL"},
       7},
      {"text in the chunked form",
       {kText},
       bytes({0x3C, 0, 0, 1, 0xFE, 0, 3}) + "abc" + "\x3C",
       {"abc"},
       10},
      // 09 06 02: the next field continues the last one; the due column
      // then reads the field after it.
      {"continued last field",
       {kText, kText},
       bytes({0x09, 1, 2}) + "ab" + bytes({6, 2, 2}) + "cd" + bytes({2}) + "ef",
       {"abcd", "ef"},
       13},
      // A RAW field is its bytes alone, though the next one begins 03 01 as
      // a chunk of a classic LONG RAW does.
      {"RAW and a field that looks like a LONG RAW chunk",
       {kRaw, kRaw},
       bytes({0x3C, 0, 0x0B, 2, 2, 1, 2, 3, 1, 2, 3, 0x3C}),
       {"0x0102", "0x010203"},
       11},
      // A 4000-byte text with a length byte is one value, whatever follows.
      {"4000-byte text and a field that looks like a chunk header",
       {kLongText, kText},
       bytes({0x3C, 0, 0, 2, 2}) + "ab" + bytes({2, 1}) + "A",
       {"ab",
        "\x01"
        "A"},
       10,
       1},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.what);
    columns(c.columns);
    int64_t next = -1;
    EXPECT_EQ(row(c.data, 0, &next), c.cells);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(m_handler->short_length_continuations(), c.chunk_headers);
  }
}

TEST_F(PumpRowBytes, geometry_column_takes_its_pieces) {
  // ID, G (a point 1 2 with SDO_GTYPE 2001), NAME: the row counts the
  // geometry column, its five inline pieces and the other two columns.
  columns({kNumber, kGeometry, kText});
  const std::string data = bytes({0x3C, 0, 0,    8, 2,    0xC1, 2, 1,    0, 3,    0xC2,
                                  0x15, 2, 0xFF, 2, 0xC1, 2,    2, 0xC1, 3, 0xFF, 3}) +
                           "abc";
  sdo_geometry point;
  point.type = 2001;
  point.coordinates = {1, 2};
  EXPECT_EQ(row(data), (std::vector<std::string>{"1", point.to_wkt_str().value(), "abc"}));
}

/* Large values after the row. */

TEST_F(PumpRowBytes, lob_header_cases) {
  struct lob_case {
    const char* what;
    std::vector<column_def> columns;
    std::string data;
    std::vector<std::string> cells;
    int64_t next;
  };
  const column_def clob_873{"C", ora_code::clob, VT_BSTR, 4000, 873};
  const column_def clob_178{"C", ora_code::clob, VT_BSTR, 4000, 178};
  const std::vector<lob_case> cases = {
      {"04 01 and a size: the last LOB",
       {kNumber, kBlob},
       bytes({0x0C, 2, 2, 0xC1, 2, 4, 1, 3}) + "xyz" + "\x3C",
       {"1", "0x78797A"},
       11},
      {"00 03 FF FF FF: three NULL LOBs",
       {kNumber, kBlob, kBlob, kBlob},
       bytes({0x0C, 4, 2, 0xC1, 2, 0, 3, 0xFF, 0xFF, 0xFF, 0x3C}),
       {"1", "NULL", "NULL", "NULL"},
       10},
      {"a single-byte NULL",
       {kNumber, kBlob},
       bytes({0x0C, 2, 2, 0xC1, 2, 0xFF, 0x3C}),
       {"1", "NULL"},
       6},
      {"chunks: 03 adds one, 02 ends",
       {kNumber, kBlob},
       bytes({0x08, 2, 2, 0xC1, 2, 1, 1, 2, 'a', 'b', 3, 0, 1, 'c', 2, 0, 1, 'd', 0x3C}),
       {"1", "0x61626364"},
       18},
      {"a zero-size chunk ends the value",
       {kNumber, kBlob},
       bytes({0x08, 2, 2, 0xC1, 2, 1, 1, 2, 'a', 'b', 3, 0, 0, 3, 0, 0, 3, 0, 0}),
       {"1", "0x6162"},
       13},
      {"CLOB in AL32UTF8 comes as UTF-16",
       {kNumber, clob_873},
       bytes({0x08, 2, 2, 0xC1, 2, 1, 1, 4, 0, 'a', 0, 0xE9, 0x3C}),
       {"1", "a\xC3\xA9"},
       12},
      {"CLOB in WE8MSWIN1252",
       {kNumber, clob_178},
       bytes({0x08, 2, 2, 0xC1, 2, 1, 1, 2, 'a', 0xE9, 0x3C}),
       {"1", "a\xC3\xA9"},
       10},
  };
  for (const lob_case& c : cases) {
    SCOPED_TRACE(c.what);
    columns(c.columns);
    int64_t next = -1;
    EXPECT_EQ(row(c.data, 0, &next), c.cells);
    EXPECT_EQ(next, c.next);
  }
}

// CLOB text is UTF-16 where the database's set is Unicode: a zero
// character that other bytes follow, a lone surrogate and a noncharacter
// are no text, as a length damaged to take in other bytes leaves them. The
// value is noted, so that the table is told.
TEST_F(PumpRowBytes, lob_text_that_holds_no_text_is_noted) {
  struct text_case {
    const char* what;
    std::vector<int> text;  // the LOB's bytes
    std::string cell;
    bool cut;
  };
  const text_case cases[] = {
      {"a zero character, then more", {0, 'a', 0, 0, 0, 'b'}, "a", true},
      {"a lone surrogate",
       {0xD8, 0, 0, 'a'},
       "\xEF\xBF\xBD"
       "a",
       false},
      {"a noncharacter",
       {0xFF, 0xFF, 0, 'a'},
       "\xEF\xBF\xBD"
       "a",
       false},
  };
  columns({kNumber, {"C", ora_code::clob, VT_BSTR, 4000, 873}});
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = bytes({0x08, 2, 2, 0xC1, 2, 1, 1, static_cast<int>(c.text.size())});
    for (const int b : c.text) data += static_cast<char>(b);
    data += '\x3C';
    EXPECT_EQ(row(data), (std::vector<std::string>{"1", c.cell}));
    ASSERT_EQ(m_handler->row_notes().size(), 1u);
    EXPECT_EQ(m_handler->row_notes()[0].cut, c.cut);
    EXPECT_EQ(m_handler->row_notes()[0].at, 7);
  }
}

TEST_F(PumpRowBytes, xmltype_values) {
  const column_def xml_bytes{"X", ora_code::xmltype, VT_BLOB, 4000, 0};
  const column_def xml_text{"X", ora_code::xmltype, VT_BSTR, 4000, 178};
  columns({kNumber, xml_bytes});
  // Binary XMLTYPE: the bytes and no terminator.
  EXPECT_EQ(row(bytes({0x0C, 2, 2, 0xC1, 2, 3, 'a', 'b', 'c'})),
            (std::vector<std::string>{"1", "0x616263"}));
  columns({kNumber, xml_text});
  EXPECT_EQ(row(bytes({0x0C, 2, 2, 0xC1, 2, 0xFE, 0, 2, 'a', 'b', 3, 0, 0xFE, 0, 1, 'c', 0x0C})),
            (std::vector<std::string>{"1", "abc"}));
}

TEST_F(PumpRowBytes, xmltype_pass_hands_geometry_images_to_the_geometry) {
  // X (XMLTYPE), G (a polygon): the queue holds X and the two images of G;
  // the images reach the geometry, not a column.
  const column_def xml_text{"X", ora_code::xmltype, VT_BSTR, 4000, 178};
  columns({xml_text, kGeometry});
  const std::string elem_info = bytes({0, 1, 0, 0, 0, 3, 2, 0xC1, 2, 3, 0xC2, 0x0B, 4, 2, 0xC1, 2});
  const std::string ordinates = bytes({0, 1, 0,    0, 0,    8, 1,    0x80, 1, 0x80, 2, 0xC1,
                                       5, 1, 0x80, 1, 0x80, 2, 0xC1, 5,    1, 0x80, 1, 0x80});
  const std::string data = bytes({0x0C, 6, 1, 0, 3, 0xC2, 0x15, 4, 0xFF, 0xFF, 0xFF, 0xFF, 3}) +
                           "abc" + bytes({1, 1, static_cast<int>(elem_info.size())}) + elem_info +
                           bytes({1, 1, static_cast<int>(ordinates.size())}) + ordinates;
  sdo_geometry polygon;
  polygon.type = 2003;
  polygon.elem_info = {1, 1003, 1};
  polygon.coordinates = {0, 0, 4, 0, 0, 4, 0, 0};
  EXPECT_EQ(row(data), (std::vector<std::string>{"abc", polygon.to_wkt_str().value()}));
}

/* Errors. */

TEST_F(PumpRowBytes, a_new_table_at_the_old_columns_addresses_is_learned_anew) {
  // A table deleted and the next one opened: the new column may stand at
  // the address of the old one. Its rows must not be read as the old type
  // (here a BLOB, whose value would wait for the LOB section).
  columns({kBlob});
  ora_dump_pump_reader_th handler(reader, 4);
  int64_t next_pos = 0;
  dump_stream first(std::make_unique<dump_memory_source>(bytes({0x3C, 0, 0, 1})));
  handler.get_record(first, m_schema, 0, next_pos);
  *m_columns[0] =
      t_orcale_ftd(10, ora_code::varchar2, L"B", VT_BSTR, false, false, ole_variant(), 0);
  handler.forget_columns();
  dump_stream second(std::make_unique<dump_memory_source>(bytes({0x3C, 0, 0, 1, 3}) + "abc"));
  EXPECT_EQ(describe(*handler.get_record(second, m_schema, 0, next_pos)),
            (std::vector<std::string>{"abc"}));
}

TEST_F(PumpRowBytes, error_cases) {
  const column_def xml{"X", ora_code::xmltype, VT_BSTR, 4000, 178};
  struct error_case {
    const char* what;
    std::vector<column_def> columns;
    std::string data;
    int64_t end;
    std::string message;
    int kind;
  };
  const std::string cannot_read =
      "The program cannot read Oracle dump file. It may be corrupted or does not comply with "
      "Oracle dump file format.";
  const std::vector<error_case> cases = {
      {"a field within 2 bytes of the dump end",
       {kNumber, kNumber},
       bytes({0x3C, 0, 0, 2, 2, 0xC1, 2, 0xFF}),
       0,
       "Can't read record. EOF reached",
       0},
      {"an XMLTYPE row of marker 3C",
       {kNumber, xml},
       bytes({0x3C, 0, 0, 2, 2, 0xC1, 2, 0}),
       0,
       "Can't read record. Date error.",
       0},
      {"a value reaching the data end",
       {kText, kText},
       bytes({0x3C, 0, 0, 2, 5}) + "abcde" + "xx",
       8,
       cannot_read,
       1},
      {"a LOB size reaching the data end",
       {kNumber, kBlob},
       bytes({0x08, 2, 2, 0xC1, 2, 1, 1, 0xFE, 0xFF, 0xFF}) + std::string(64, 'x'),
       20,
       cannot_read,
       1},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.what);
    columns(c.columns);
    test_support::log_capture log(3);
    const failure f = failure_of([&] { row(c.data, c.end); });
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(f.kind, c.kind);
    if (c.message == "Can't read record. Date error.") {
      EXPECT_TRUE(log.has_line("Incorrect marker, pos: 7")) << log.text();
    }
  }
}

/* Tables over row blocks in generated dumps. */

const std::vector<dumpgen::pump_column> kEmpColumns = {{"EMPNO", 1},
                                                       {"ENAME", 2, 1, "<LENGTH>10</LENGTH>"}};

// Row "3C, length, 2 fields: EMPNO n, ENAME rN".
std::string emp_row(int n) {
  const std::string name = "r" + std::to_string(n);
  const int length = 8 + static_cast<int>(name.size());  // the header's 4 bytes included
  return bytes({0x3C, 0, length, 2, 2, 0xC1, n + 1, static_cast<int>(name.size())}) + name;
}

std::string emp_rows(int first, int last) {
  std::string out;
  for (int n = first; n <= last; ++n) out += emp_row(n);
  return out;
}

std::string strmtable_block(const std::string& table) {
  return dumpgen::pump_block(dumpgen::strmtable_document("SCOTT", table, kEmpColumns),
                             dumpgen::pump_form::eight_bit);
}

class PumpTables : public rows_test::rows_fixture {};

TEST_F(PumpTables, partitions_reset_counter_and_progress) {
  // EMP in two row blocks with DEPT's block between them, zero padding
  // before each block's rows.
  dumpgen::datapump_writer w;
  for (const auto& [table, first, last] : std::vector<std::tuple<std::string, int, int>>{
           {"EMP", 1, 3}, {"DEPT", 50, 51}, {"EMP", 4, 7}}) {
    w.align(4096, 2);
    w.add_block(strmtable_block(table));
    w.align(4096);
    w.add_bytes(emp_rows(first, last));
  }
  w.align(4096);
  auto emp = open_table(w.bytes(), L"EMP");
  std::string error;
  const auto rows = rows_test::read_rows(*emp, &error);
  EXPECT_EQ(error, "");
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.at(1));
  EXPECT_EQ(names, (std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6", "r7"}));

  // Counter and progress through both blocks; reset from the second block
  // returns to the first row.
  emp->reset();
  std::vector<uint64_t> counters;
  for (int i = 0; i < 5; ++i) {
    emp->get_item1();
    counters.push_back(emp->get_row_count());
    emp->next();
  }
  EXPECT_EQ(counters, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(describe(*emp->get_item1()).at(1), "r6");
  // The progress belongs to the second block: its first rows are early in it.
  EXPECT_LT(reader.get_local_progress(), 50);
  emp->reset();
  EXPECT_EQ(describe(*emp->get_item1()).at(1), "r1");
  EXPECT_EQ(emp->get_row_count(), 1u);

  // Past the last row of the last block.
  while (!emp->is_eof()) {
    emp->get_item1();
    emp->next();
  }
  EXPECT_EQ(failure_of([&] { emp->get_item1(); }).message, "Out of recordset range.");
  EXPECT_EQ(failure_of([&] { emp->next(); }).message, "Out of recordset range.");
}

TEST_F(PumpTables, rows_end_before_a_following_block_header) {
  // EMP's rows are followed at once by DEPT's chunked block, whose header
  // 01 FE and length would read as a skipped byte and a row marker (3C) or
  // the other marker the end test accepts (1C).
  for (const int marker : {0x3C, 0x1C}) {
    SCOPED_TRACE(marker);
    std::string document = dumpgen::strmtable_document("SCOTT", "DEPT", kEmpColumns);
    const size_t length = static_cast<size_t>(marker) << 8 | 0x10;
    ASSERT_LT(document.size(), length);
    document.insert(document.find("<ROW>") + 5, std::string(length - document.size(), ' '));
    const std::string block =
        dumpgen::pump_block(document, dumpgen::pump_form::eight_bit_chunks, 873, length);
    ASSERT_EQ(block.substr(0, 4), bytes({1, 0xFE, marker, 0x10}));
    dumpgen::datapump_writer w;
    w.align(4096, 2);
    w.add_block(strmtable_block("EMP"));
    w.align(4096);
    w.add_bytes(emp_rows(1, 2));
    w.add_block(block);
    w.align(4096);
    w.add_bytes(emp_rows(8, 8));
    w.align(4096);
    const std::vector<std::string> expected = {"r1", "r2"};
    auto emp = open_table(w.bytes(), L"EMP");
    std::string error;
    std::vector<std::string> names;
    for (const auto& r : rows_test::read_rows(*emp, &error)) names.push_back(r.at(1));
    EXPECT_EQ(error, "");
    EXPECT_EQ(names, expected);
    auto dept = m_file->get_table(L"DEPT", 0);
    EXPECT_EQ(rows_test::read_rows(*dept).size(), 1u);
  }
}

TEST_F(PumpTables, a_row_whose_values_end_short_of_its_length_is_told) {
  // EMP's second row was zeroed after its header: its 12 bytes read as a
  // row of no fields, 4 bytes long. Its values are lost, which is told;
  // the rows after it are read on.
  dumpgen::datapump_writer w;
  w.align(4096, 2);
  w.add_block(strmtable_block("EMP"));
  w.align(4096);
  const size_t second = w.bytes().size() + emp_row(1).size();
  std::string rows = emp_rows(1, 1) + bytes({0x3C, 0, 12, 0}) + emp_rows(3, 3);
  w.add_bytes(rows);
  w.align(4096);
  auto emp = open_table(w.bytes(), L"EMP");
  std::vector<std::string> names;
  std::vector<std::string> faults;
  for (emp->reset(); !emp->is_eof();) {
    names.push_back(describe(*emp->get_item1()).at(1));
    try {
      emp->next();
    } catch (const tk_exception& fault) {
      faults.push_back(fault.what());
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"r1", "NULL", "r3"}));
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "The row at byte " + std::to_string(second) +
                        " is damaged: its header gives it 12 bytes, and its values end after 4; "
                        "they may not be the ones the dump held, and the rows after it are read "
                        "on."}));
}

}  // namespace
