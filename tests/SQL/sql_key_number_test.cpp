// Whether a column retyped for its numeric key holds a value as the same
// number, for each kind of MySQL number and each kind of value the readers
// give; and which type texts are numbers.
#include "SQL/sql_key_number.h"

#include <gtest/gtest.h>

#include <string>

#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "values/ole_variant.h"

namespace {

t_ftd column_of(VARTYPE vartype, int32_t precision = 0, int32_t scale = 0) {
  t_ftd column(8, L"PID", vartype, false, false, ole_variant(), 0, L"");
  column.precision = precision;
  column.scale = scale;
  return column;
}

TEST(SqlKeyNumber, ExactValuesOnly) {
  struct exact_case {
    const char* label;
    ole_variant value;
    t_ftd column;
    bool held;
  };
  const t_ftd bigint = column_of(VT_I8);
  const t_ftd integer = column_of(VT_I4);
  const t_ftd doubles = column_of(VT_DECIMAL);  // without a precision: DOUBLE
  const t_ftd floats = column_of(VT_R4);
  const t_ftd decimal = column_of(VT_DECIMAL, 10, 2);
  const auto number = [](const char* text, VARTYPE type) {
    return ole_variant::from_string(text, type);
  };
  const exact_case cases[] = {
      {"a whole DECIMAL in a BIGINT", number("42", VT_DECIMAL), bigint, true},
      {"trailing zeros are no fraction", number("42.000", VT_DECIMAL), bigint, true},
      {"a fraction in a BIGINT", number("2.5", VT_DECIMAL), bigint, false},
      {"a tiny fraction", number("-7.0000000001", VT_DECIMAL), bigint, false},
      {"beyond an INT", number("3000000000", VT_DECIMAL), integer, false},
      {"a double with a fraction", ole_variant(1.25), bigint, false},
      {"a whole double", ole_variant(-3.0), bigint, true},
      {"30 digits of text in a DOUBLE", ole_variant(L"123456789012345678901234567890e-20"), doubles,
       false},
      {"text beyond DECIMAL, in an integer", ole_variant(L"15e-1"), bigint, false},
      {"2^53 in a DOUBLE", ole_variant(int64_t{9007199254740992}), doubles, true},
      {"2^53 + 1 in a DOUBLE", ole_variant(int64_t{9007199254740993}), doubles, false},
      {"a BIGINT of 10 digits in a DOUBLE", ole_variant(int64_t{1234567890}), doubles, true},
      {"15 digits of DECIMAL in a DOUBLE", number("1234567.89012345", VT_DECIMAL), doubles, true},
      {"18 digits of DECIMAL in a DOUBLE", number("1234567.89012345678", VT_DECIMAL), doubles,
       false},
      {"0.1 reads back as 0.1", number("0.1", VT_DECIMAL), doubles, true},
      {"a FLOAT keeps fewer digits", number("16777217", VT_DECIMAL), floats, false},
      {"a FLOAT keeps 0.5", number("0.5", VT_DECIMAL), floats, true},
      {"a DECIMAL weighs its digits", number("12.345", VT_DECIMAL), decimal, false},
      {"a DECIMAL holds its scale", number("12.34", VT_DECIMAL), decimal, true},
      {"NULL in any column", ole_variant(), bigint, true},
  };
  for (const exact_case& c : cases) {
    const udb_field field(L"PID", 0, c.value);
    EXPECT_EQ(sql_holds_exactly(field, field.get_type(), c.column), c.held) << c.label;
  }
}

TEST(SqlKeyNumber, NumericTypeTexts) {
  for (const wchar_t* text : {L"BIGINT", L"int(11)", L"DECIMAL(10,2)", L"DOUBLE", L"FLOAT",
                              L"TINYINT(1)", L"INT UNSIGNED", L"numeric(5)"})
    EXPECT_TRUE(sql_is_numeric_type(text)) << text;
  for (const wchar_t* text :
       {L"VARCHAR(10)", L"INTERVAL", L"DATETIME", L"BIT(1)", L"POINT", L"", L"BLOB"})
    EXPECT_FALSE(sql_is_numeric_type(text)) << text;
}

}  // namespace
