// Rows of a MySQL result as records: which cells become text, bytes,
// numbers, dates and NULL.
#include "SQL/sql_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SQL/sql_engine.h"
#include "SQL/sql_variant.h"
#include "TK/tk_exception.h"
#include "platform/utf.h"
#include "tests/support/expect_failure.h"

namespace {

MYSQL_FIELD column(const char* name, enum_field_types type, unsigned flags) {
  MYSQL_FIELD field;
  std::memset(&field, 0, sizeof field);
  field.name = const_cast<char*>(name);
  field.type = type;
  field.flags = flags;
  return field;
}

// One cell: its column, its bytes (or NULL) and the value it must give.
struct cell_case {
  const char* what;
  MYSQL_FIELD field;
  std::optional<std::string> bytes;
  bool blob_to_text;
  ole_variant expected;
};

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(SqlRecord, CellsBecomeValuesByColumnTypeAndFlags) {
  const cell_case cases[] = {
      {"UTF-8 text", column("t", MYSQL_TYPE_VAR_STRING, 0), "caf\xc3\xa9", false,
       ole_variant(std::wstring(L"caf\u00e9"))},
      {"binary string keeps every byte", column("b", MYSQL_TYPE_VAR_STRING, BINARY_FLAG),
       std::string("\x00\xff", 2), false, ole_variant(bytes_of(std::string("\x00\xff", 2)))},
      {"NULL", column("n", MYSQL_TYPE_LONG, 0), std::nullopt, false, ole_variant()},
      {"NULL text", column("n", MYSQL_TYPE_VAR_STRING, 0), std::nullopt, false, ole_variant()},
      {"int", column("i", MYSQL_TYPE_LONG, 0), "-42", false, ole_variant(-42)},
      {"unsigned bigint", column("u", MYSQL_TYPE_LONGLONG, UNSIGNED_FLAG), "18446744073709551615",
       false, ole_variant(18446744073709551615ULL)},
      {"TEXT column", column("c", MYSQL_TYPE_BLOB, 0), "long text", false,
       ole_variant(std::wstring(L"long text"))},
      {"BLOB column", column("c", MYSQL_TYPE_BLOB, BINARY_FLAG), std::string("\x01\x00\x02", 3),
       false, ole_variant(bytes_of(std::string("\x01\x00\x02", 3)))},
      {"BLOB read as text", column("c", MYSQL_TYPE_BLOB, BINARY_FLAG), "abc", true,
       ole_variant(std::wstring(L"abc"))},
      {"BIT 1", column("f", MYSQL_TYPE_BIT, UNSIGNED_FLAG), std::string("\x01", 1), false,
       ole_variant(true)},
      {"BIT 0", column("f", MYSQL_TYPE_BIT, UNSIGNED_FLAG), std::string("\x00", 1), false,
       ole_variant(false)},
      {"double", column("d", MYSQL_TYPE_DOUBLE, 0), "1.5", false, ole_variant(1.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sql_engine engine;
    engine.set_blob_to_text(c.blob_to_text);
    std::string data = c.bytes.value_or("");
    char* cells[] = {c.bytes ? data.data() : nullptr};
    const unsigned long lengths[] = {data.size()};
    const sql_record record(1, &c.field, lengths, cells);
    ASSERT_EQ(record.size(), 1u);
    const udb_field& field = *record[0];
    EXPECT_EQ(field.get_name(), platform::utf8_to_wide(c.field.name));
    EXPECT_EQ(field.get_type(), c.expected.get_type());
    EXPECT_EQ(field.to_string(), c.expected.to_string());
    EXPECT_EQ(field.size, data.size());
  }
}

TEST(SqlRecord, ColumnsKeepTheirOrderAndUtf8Names) {
  const MYSQL_FIELD fields[] = {column("n\xc3\xa4me", MYSQL_TYPE_VAR_STRING, 0),
                                column("id", MYSQL_TYPE_LONG, 0)};
  std::string text = "x", number = "7";
  char* cells[] = {text.data(), number.data()};
  const unsigned long lengths[] = {1, 1};
  const sql_record record(2, fields, lengths, cells);
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0]->get_name(), L"n\u00e4me");
  EXPECT_EQ(record[1]->get_name(), L"id");
  EXPECT_EQ(record[1]->to_long(), 7);
}

TEST(SqlRecord, MissingColumnDescriptionsAreAnInternalError) {
  char* cells[] = {nullptr};
  const unsigned long lengths[] = {0};
  const auto e = test_support::thrown_by<tk_mail_assertion>(
      [&] { sql_record record(1, nullptr, lengths, cells); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_STREQ(e->what(), make_err_meggase("sql_rec", 20).c_str());
}

TEST(SqlVariant, WideBinaryCellNeverReadsPastItsText) {
  // The server's byte length can exceed the characters of the decoded text.
  const ole_variant value = get_variant(MYSQL_TYPE_VAR_STRING, 10, BINARY_FLAG, L"ab");
  EXPECT_EQ(value.to_string(), "0x6162");
}

}  // namespace
