// The DECIMAL column check on both sides of its limits, for mantissas that
// fit 64 bits and for wider ones; the byte limits of binary columns, and
// what the writers of both routes do with a value beyond them.
#include "SQL/sql_value_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "values/ole_variant.h"

namespace {

struct decimal_case {
  const char* value;
  VARTYPE type;  // of the value
  int32_t precision;
  int32_t scale;
  bool fits;
};

t_ftd decimal_column(int32_t precision, int32_t scale) {
  t_ftd column(0, L"V", VT_DECIMAL, false, false, ole_variant(), 0, L"DECIMAL");
  column.precision = precision;
  column.scale = scale;
  return column;
}

TEST(SqlValueFits, DecimalColumnLimits) {
  const decimal_case cases[] = {
      {"99999.99", VT_DECIMAL, 7, 2, true},
      {"100000.00", VT_DECIMAL, 7, 2, false},
      {"-99999.99", VT_DECIMAL, 7, 2, true},
      {"0.001", VT_DECIMAL, 7, 2, false},
      {"0.010", VT_DECIMAL, 7, 2, true},
      // Fewer places after the point than the column keeps.
      {"99999.9", VT_DECIMAL, 7, 2, true},
      {"100000.0", VT_DECIMAL, 7, 2, false},
      {"0.5", VT_DECIMAL, 2, 2, true},
      {"1.5", VT_DECIMAL, 2, 2, false},
      {"0", VT_DECIMAL, 1, 0, true},
      {"1200", VT_DECIMAL, 4, 0, true},
      {"12000", VT_DECIMAL, 4, 0, false},
      // 2^64 - 1 and 2^64: the last mantissa of 64 bits and the first wider one.
      {"18446744073709551615", VT_DECIMAL, 20, 0, true},
      {"18446744073709551615", VT_DECIMAL, 19, 0, false},
      {"18446744073709551616", VT_DECIMAL, 20, 0, true},
      {"18446744073709551616", VT_DECIMAL, 19, 0, false},
      {"1844674407370955161.6", VT_DECIMAL, 20, 1, true},
      {"1844674407370955161.6", VT_DECIMAL, 20, 0, false},
      {"100000000000000000000000000", VT_DECIMAL, 27, 0, true},
      {"100000000000000000000000000", VT_DECIMAL, 26, 0, false},
      {"-9223372036854775808", VT_I8, 19, 0, true},
      {"-9223372036854775808", VT_I8, 18, 0, false},
      {"18446744073709551615", VT_UI8, 20, 0, true},
      {"18446744073709551615", VT_UI8, 19, 0, false},
      {"100", VT_I4, 3, 0, true},
      {"1000", VT_I4, 3, 0, false},
  };
  for (const decimal_case& c : cases) {
    const udb_field field(L"V", 0, ole_variant::from_string(c.value, c.type));
    const t_ftd column = decimal_column(c.precision, c.scale);
    EXPECT_EQ(sql_value_fits(field, field.get_type(), column), c.fits)
        << c.value << " in DECIMAL(" << c.precision << "," << c.scale << ")";
  }
}

struct binary_case {
  int32_t size;   // the column's
  size_t length;  // the value's
  bool fits;
};

TEST(SqlValueFits, BinaryColumnLimits) {
  // VARBINARY(n) up to 255, BLOB up to 65535, MEDIUMBLOB up to 16 MiB - 1,
  // LONGBLOB beyond or without a size.
  const binary_case cases[] = {
      {4, 4, true},       {4, 5, false},       {255, 255, true},     {255, 256, false},
      {256, 65535, true}, {256, 65536, false}, {65536, 65536, true}, {0, 70000, true},
  };
  for (const VARTYPE column_type : {VARTYPE(VT_BLOB), VARTYPE(VT_ARRAY | VT_UI1)}) {
    for (const binary_case& c : cases) {
      const udb_field field(L"V", 0, ole_variant(std::vector<uint8_t>(c.length, 0xAB)));
      const t_ftd column(c.size, L"V", column_type, false, false, ole_variant(), 0, L"");
      EXPECT_EQ(sql_value_fits(field, field.get_type(), column), c.fits)
          << c.length << " bytes in a column of " << c.size << ", type " << column_type;
    }
  }
}

// What the script and the live table do with a binary value beyond its
// column: NULL and a report in a nullable column, the row refused in a
// NOT NULL one. The report shows the value's first bytes and its length.
TEST(SqlUnheldValues, ABinaryValueBeyondItsColumn) {
  const t_ftd column(4, L"RAW", VT_BLOB, false, false, ole_variant(), 0, L"");
  sql_unheld_values unheld;
  unheld.start_row();
  udb_field short_value(L"RAW", 0, ole_variant(std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(unheld.hold(short_value, short_value.get_type(), column, true), VT_ARRAY | VT_UI1);
  std::vector<uint8_t> bytes(20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  udb_field long_value(L"RAW", 0, ole_variant(bytes));
  EXPECT_EQ(unheld.hold(long_value, long_value.get_type(), column, true), VT_EMPTY);
  EXPECT_EQ(long_value.get_type(), VT_EMPTY);
  ASSERT_EQ(unheld.size(), 1u);
  EXPECT_STREQ(unheld[0].what(),
               "Column 'RAW' cannot hold the value 0x000102030405060708090A0B0C0D0E0F... (20 "
               "bytes): NULL is written in its place.");
  udb_field refused(L"RAW", 0, ole_variant(std::vector<uint8_t>{1, 2, 3, 4, 5}));
  try {
    unheld.hold(refused, refused.get_type(), column, false);
    ADD_FAILURE() << "a NOT NULL column took a value beyond it";
  } catch (const tk_exception& failure) {
    EXPECT_STREQ(failure.what(),
                 "Column 'RAW' cannot hold the value 0x0102030405 (5 bytes): the row is not "
                 "written.");
  }
}

}  // namespace
