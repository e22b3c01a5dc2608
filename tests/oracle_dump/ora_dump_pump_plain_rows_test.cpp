// The plain fields of ordinary Data Pump rows are read straight from the
// dump's window until the first field that needs more; the general field
// walk, which a trace log selects for every field, gives the reference.
// Rows that turn unusual at their first, a middle or their last column must
// read alike both ways: the same fields, the same end of each row, the same
// error.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/udb_field.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_pump_rows.h"
#include "tests/support/dumpgen_values.h"
#include "tests/support/log_capture.h"

namespace {

// Text, number, text, date, 4000-byte text: a text column first, in the
// middle and last, where a chunked value may stand.
constexpr size_t kColumns = 5;
constexpr size_t kFirst = 0;
constexpr size_t kNumber = 1;
constexpr size_t kMiddle = 2;
constexpr size_t kDate = 3;
constexpr size_t kLast = kColumns - 1;

std::vector<std::string> plain_fields(int n) {
  const std::string tag = std::to_string(n);
  return {dumpgen::pump_field("a" + tag), dumpgen::pump_field(dumpgen::oracle_number(tag)),
          dumpgen::pump_field("b" + tag),
          dumpgen::pump_field(dumpgen::oracle_date(2020, 1 + n % 12, 2, 3, 4, 5)),
          dumpgen::pump_field("long " + tag)};
}

std::string plain_row(int n) { return dumpgen::pump_row(plain_fields(n)); }

// Row 2 with fields[at] replaced.
std::string row_with(size_t at, const std::string& field) {
  std::vector<std::string> fields = plain_fields(2);
  fields[at] = field;
  return dumpgen::pump_row(fields);
}

// Row 2 that ends after `at` fields, the row's count saying all of them.
std::string row_ending_at(size_t at) {
  std::vector<std::string> fields = plain_fields(2);
  fields.resize(at);
  fields.push_back(std::string(1, '\0'));
  return dumpgen::pump_row(fields, static_cast<int>(kColumns));
}

// Row 2 that stores only its first `count` fields.
std::string row_of(size_t count) {
  std::vector<std::string> fields = plain_fields(2);
  fields.resize(count);
  return dumpgen::pump_row(fields);
}

// Row 2 whose field `at` claims `size` bytes.
std::string row_claiming(size_t at, uint8_t size) {
  std::vector<std::string> fields = plain_fields(2);
  fields[at][0] = static_cast<char>(size);
  return dumpgen::pump_row(fields);
}

// Row 2 whose header gives another record length.
std::string row_of_length(size_t length) {
  std::string row = plain_row(2);
  row[1] = static_cast<char>(length >> 8);
  row[2] = static_cast<char>(length & 0xFF);
  return row;
}

// Row 2 with one more field than the table has columns.
std::string row_with_extra_field() {
  std::vector<std::string> fields = plain_fields(2);
  fields.push_back(dumpgen::pump_field("x"));
  return dumpgen::pump_row(fields);
}

// Row 1 before the row under test, rows 3 to 5 and zero padding after it.
std::string between_plain_rows(const std::string& row) {
  return plain_row(1) + row + plain_row(3) + plain_row(4) + plain_row(5) + std::string(8, '\0');
}

class PumpPlainRows : public reader_test::reader_fixture {
 protected:
  PumpPlainRows() {
    const struct {
      const wchar_t* name;
      int32_t ora_type;
      VARTYPE vartype;
      int32_t size;
    } defs[kColumns] = {{L"A", ora_code::varchar2, VT_BSTR, 10},
                        {L"N", ora_code::number, VT_DECIMAL, 22},
                        {L"B", ora_code::varchar2, VT_BSTR, 10},
                        {L"D", ora_code::date, VT_DATE, 7},
                        {L"L", ora_code::varchar2, VT_BSTR, 4000}};
    for (const auto& def : defs) {
      m_columns.push_back(std::make_unique<t_orcale_ftd>(
          def.size, def.ora_type, def.name, def.vartype, false, false, ole_variant(), 0));
      m_schema.push_back(m_columns.back().get());
    }
  }

  // Every row of data from its start until the end test says no row
  // follows or a row fails: each field with its name, size and flags, where
  // each row ended, the failure, the handler's chunk header count.
  std::vector<std::string> read_rows(const std::string& data, bool traced) {
    std::unique_ptr<test_support::log_capture> log;
    if (traced) log = std::make_unique<test_support::log_capture>();
    ora_dump_pump_reader_th handler(reader, 4);
    dump_stream stream(std::make_unique<dump_memory_source>(data));
    std::vector<std::string> out;
    for (int row = 1; row <= 8; ++row) {
      const std::string label = "row " + std::to_string(row);
      int64_t next = -1;
      try {
        const std::unique_ptr<udb_record> record = handler.get_record(stream, m_schema, 0, next);
        for (size_t c = 0; c < record->size(); ++c)
          out.push_back(label + " " + describe(*(*record)[c]));
      } catch (const tk_exception& e) {
        out.push_back(label + " failed (" + std::to_string(e.get_kind()) + "): " + e.what());
        break;
      }
      out.push_back(label + " ends at " + std::to_string(next));
      if (handler.check_for_eof(stream)) break;
    }
    out.push_back("chunk headers " + std::to_string(handler.short_length_continuations()));
    return out;
  }

  static std::string describe(const udb_field& field) {
    const std::wstring& name = field.get_name();
    return std::string(name.begin(), name.end()) + " vt " + std::to_string(field.get_type()) +
           " = " + rows_test::describe(field) + " size " + std::to_string(field.size) + " flags " +
           std::to_string(field.b_flag1) + std::to_string(field.b_flag2);
  }

  std::vector<std::unique_ptr<t_orcale_ftd>> m_columns;
  udb_schema m_schema;
};

TEST_F(PumpPlainRows, unusual_fields_read_as_the_general_way_reads_them) {
  struct plain_case {
    std::string what;
    std::string data;
  };
  const std::string chunked = dumpgen::clob_chunks({std::string(300, 'x'), "yz"});
  const size_t length = plain_row(2).size();
  std::vector<plain_case> cases = {
      {"plain rows only", between_plain_rows(plain_row(2))},
      {"more stored fields than columns", between_plain_rows(row_with_extra_field())},
      {"a record length short of the fields", between_plain_rows(row_of_length(length - 3))},
      {"a record length beyond the fields", between_plain_rows(row_of_length(length + 40))},
      {"a record length of 0", between_plain_rows(row_of_length(0))},
      {"a NULL as the dump's last byte", plain_row(1) + row_with(kLast, dumpgen::pump_null())},
      {"a 4000-byte text before a chunk header look-alike",
       plain_row(1) + row_with(kLast, dumpgen::pump_field("z")) + "\x02\x01" + "\x01z"},
      {"a 4000-byte text at the dump's end", row_with(kLast, dumpgen::pump_field("z"))},
      {"a number too long for the quick decoder",
       between_plain_rows(row_with(kNumber, dumpgen::pump_field(std::string(23, '\xC1'))))},
      {"a date of 5 bytes",
       between_plain_rows(row_with(kDate, dumpgen::pump_field("\x78\x78\x01\x01\x01")))},
      {"a value reaching past the dump's end", plain_row(1) + row_claiming(kLast, 200)},
      {"a value one byte past the dump's end",
       plain_row(1) + row_claiming(kLast, static_cast<uint8_t>(plain_fields(2)[kLast].size()))},
      {"a count short of the fields stored",
       between_plain_rows(dumpgen::pump_row(plain_fields(2), static_cast<int>(kMiddle)))},
  };
  const struct {
    const char* name;
    size_t column;
  } places[] = {{"first", kFirst}, {"middle", kMiddle}, {"last", kLast}};
  for (const auto& place : places) {
    const std::string at = std::string(" at the ") + place.name + " column";
    cases.push_back(
        {"NULL" + at, between_plain_rows(row_with(place.column, dumpgen::pump_null()))});
    cases.push_back({"chunked text" + at, between_plain_rows(row_with(place.column, chunked))});
    cases.push_back({"end of row" + at, between_plain_rows(row_ending_at(place.column))});
    cases.push_back({"fields stored up to" + at, between_plain_rows(row_of(place.column))});
    // Past the row into the next one, whose bytes then read as fields.
    cases.push_back(
        {"a size past the row's end" + at, between_plain_rows(row_claiming(place.column, 40))});
  }
  for (const plain_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> quiet = read_rows(c.data, false);
    const std::vector<std::string> traced = read_rows(c.data, true);
    ASSERT_EQ(quiet.size(), traced.size());
    for (size_t i = 0; i < quiet.size(); ++i) EXPECT_EQ(quiet[i], traced[i]);
  }
}

}  // namespace
