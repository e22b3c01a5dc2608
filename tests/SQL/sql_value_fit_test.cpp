// The DECIMAL column check on both sides of its limits, for mantissas that
// fit 64 bits and for wider ones.
#include "SQL/sql_value_fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

}  // namespace
