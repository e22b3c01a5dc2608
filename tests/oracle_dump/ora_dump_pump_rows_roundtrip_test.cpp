// Rows of a generated Data Pump dump read back through the recordset: every
// scalar type with NULLs, long text, LOB rows, split rows, SDO_GEOMETRY and
// a table in two partitions, each cell as written and in order.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/dumpgen_pump_fixtures.h"

namespace {

using rows_test::read_rows;
using rows = std::vector<std::vector<std::string>>;

class PumpRoundTrip : public rows_test::rows_fixture {
 protected:
  void SetUp() override {
    m_tables = dumpgen::pump_fixture_tables();
    m_dump = dumpgen::pump_fixture_dump();
  }

  const rows& expected_of(const std::string& name) const {
    for (const dumpgen::pump_fixture_table& t : m_tables)
      if (t.table.name == name) return t.expected;
    throw std::out_of_range(name);
  }

  std::vector<dumpgen::pump_fixture_table> m_tables;
  dumpgen::pump_dump m_dump;
};

TEST_F(PumpRoundTrip, EveryCellAsWritten) {
  m_file = open_bytes(m_dump.bytes);
  ASSERT_TRUE(errors.reports.empty()) << errors.reports.at(0).message;
  for (const dumpgen::pump_fixture_table& t : m_tables) {
    SCOPED_TRACE(t.table.name);
    auto table = m_file->get_table(std::wstring(t.table.name.begin(), t.table.name.end()), 0);
    ASSERT_NE(table, nullptr);
    std::string error;
    const rows read = read_rows(*table, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(read.size(), t.expected.size()) << ::testing::PrintToString(read);
    for (size_t r = 0; r < read.size(); ++r) EXPECT_EQ(read[r], t.expected[r]) << "row " << r + 1;
  }
}

// reset returns to row 1 of the first partition from anywhere, the second
// partition and the end included.
TEST_F(PumpRoundTrip, ResetReturnsToTheFirstRow) {
  auto table = open_table(m_dump.bytes, L"PARTED");
  const rows& expected = expected_of("PARTED");
  for (const size_t before : {size_t{1}, size_t{6}, size_t{7}, size_t{10}, size_t{14}}) {
    SCOPED_TRACE("after " + std::to_string(before) + " rows");
    table->reset();
    for (size_t i = 0; i < before; ++i) {
      ASSERT_FALSE(table->is_eof());
      EXPECT_EQ(rows_test::describe(*table->get_item1()), expected[i]);
      table->next();
    }
    EXPECT_EQ(table->is_eof(), before == expected.size());
    table->reset();
    ASSERT_FALSE(table->is_eof());
    EXPECT_EQ(rows_test::describe(*table->get_item1()), expected[0]);
    EXPECT_EQ(read_rows(*table), expected);
  }
}

// A VARCHAR2(4000) value with a length byte is one value: the next field
// stays the next column's even where its length (2, 3 or 6) and first byte
// (01, 02, 14 or 1C) read as a chunk header that would continue the text.
// The handler counts each such value.
TEST_F(PumpRoundTrip, LongTextEndsAtItsLengthByte) {
  const std::string text = "<LENGTH>4000</LENGTH><CHARSETID>873</CHARSETID>";
  dumpgen::pump_table table{"SCOTT",
                            "NOTES",
                            {{"ID", 1, 2},
                             {"NOTE", 2, 1, text},
                             {"CODE", 3, 1, "<LENGTH>10</LENGTH><CHARSETID>873</CHARSETID>"}},
                            {""}};
  rows expected;
  for (const size_t length : {2, 3, 6}) {
    for (const char first : {'\x01', '\x02', '\x14', '\x1C'}) {
      const std::string id = std::to_string(expected.size() + 1);
      const std::string code = first + std::string(length - 1, 'k');
      table.partitions[0] +=
          dumpgen::pump_row({dumpgen::pump_field(dumpgen::oracle_number(id)),
                             dumpgen::pump_text("note " + id), dumpgen::pump_field(code)});
      expected.push_back({id, "note " + id, code});
    }
  }
  auto notes = open_table(dumpgen::make_pump_dump({table}).bytes, L"NOTES");
  std::string error;
  EXPECT_EQ(read_rows(*notes, &error), expected);
  EXPECT_EQ(error, "");
  EXPECT_EQ(dynamic_cast<ora_dump_pump_reader_th&>(*m_file->get_token_handler())
                .short_length_continuations(),
            expected.size());
}

}  // namespace
