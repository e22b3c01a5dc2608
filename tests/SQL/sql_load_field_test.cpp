// Literals as LOAD DATA fields: a field only where the server reads it as
// it reads the literal, and the field separators escaped.
#include "SQL/sql_load_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using number = sql_load_number;

struct field_case {
  const char* literal;
  number column;
  std::optional<std::string> field;  // none: the literal has no field
};

const field_case kCases[] = {
    {"NULL", number::none, "\\N"},
    {"''", number::none, ""},
    {"'a\tb\nc\rd'", number::none, "a\\tb\\nc\rd"},
    {"'it\\'s \\\\ \\0 \\Z \\\"'", number::none, "it\\'s \\\\ \\0 \\Z \\\""},
    {"'it''s'", number::none, "it's"},
    {"'\\N'", number::none, std::nullopt},    // NULL as a whole field
    {"'50\\%'", number::none, std::nullopt},  // the literal keeps the backslash
    {"'a' 'b'", number::none, std::nullopt},  // two literals
    {"'open", number::none, std::nullopt},
    {"'ends in \\'", number::none, std::nullopt},
    {"12.5", number::none, std::nullopt},  // a text or date column: 12.5 is a number
    {"12.5", number::plain, "12.5"},
    {"-007", number::plain, "-007"},
    {"1.5e3", number::plain, std::nullopt},  // a DOUBLE, rounded otherwise into an integer
    {"1.5e3", number::with_exponent, "1.5e3"},
    {"0x1F", number::plain, std::nullopt},
    {"ST_GeomFromText('POINT(1 2)')", number::none, std::nullopt},
};

TEST(SqlLoadField, GivesAFieldOnlyWhereTheServerReadsItAsTheLiteral) {
  for (const field_case& c : kCases) {
    SCOPED_TRACE(c.literal);
    std::string out = "kept\t";
    const bool given = sql_append_load_field(out, c.literal, c.column);
    EXPECT_EQ(given, c.field.has_value());
    EXPECT_EQ(out, "kept\t" + c.field.value_or(""));
  }
}

TEST(SqlLoadField, NumbersBareOnlyInNumberColumns) {
  EXPECT_EQ(sql_load_number_of("int"), number::plain);
  EXPECT_EQ(sql_load_number_of("bigint"), number::plain);
  EXPECT_EQ(sql_load_number_of("decimal"), number::plain);
  EXPECT_EQ(sql_load_number_of("double"), number::with_exponent);
  EXPECT_EQ(sql_load_number_of("float"), number::with_exponent);
  for (const char* type : {"varchar", "datetime", "bit", "year", "enum", "blob"})
    EXPECT_EQ(sql_load_number_of(type), number::none) << type;
}

}  // namespace
