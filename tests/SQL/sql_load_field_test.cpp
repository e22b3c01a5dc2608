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
    {"0x1F", number::bytes, "\x1F"},
    {"0x5c090A00ff", number::bytes, std::string("\\\\\\t\\n\0\xFF", 8)},
    {"0x", number::bytes, std::nullopt},
    {"0xABC", number::bytes, std::nullopt},  // odd digits
    {"0xZZ", number::bytes, std::nullopt},
    {"'text'", number::bytes, "text"},
    {"1234", number::bytes, std::nullopt},  // a number stays a number's text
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

TEST(SqlLoadField, NumbersBareOnlyInNumberColumnsAndBytesOnlyInBinaryOnes) {
  constexpr unsigned kBinary = 63;
  constexpr unsigned kUtf8 = 33;
  const struct {
    enum_field_types type;
    unsigned charset;
    number kind;
  } kinds[] = {
      {MYSQL_TYPE_LONG, kBinary, number::plain},
      {MYSQL_TYPE_LONGLONG, kBinary, number::plain},
      {MYSQL_TYPE_NEWDECIMAL, kBinary, number::plain},
      {MYSQL_TYPE_DOUBLE, kBinary, number::with_exponent},
      {MYSQL_TYPE_FLOAT, kBinary, number::with_exponent},
      {MYSQL_TYPE_VAR_STRING, kUtf8, number::none},
      {MYSQL_TYPE_DATETIME, kBinary, number::none},
      {MYSQL_TYPE_BIT, kBinary, number::none},
      {MYSQL_TYPE_YEAR, kBinary, number::none},
      {MYSQL_TYPE_STRING, kUtf8, number::none},  // also ENUM
      {MYSQL_TYPE_BLOB, kUtf8, number::none},    // a TEXT
      {MYSQL_TYPE_GEOMETRY, kBinary, number::none},
      {MYSQL_TYPE_BLOB, kBinary, number::bytes},
      {MYSQL_TYPE_VAR_STRING, kBinary, number::bytes},
  };
  for (const auto& k : kinds)
    EXPECT_EQ(sql_load_number_of(k.type, k.charset), k.kind) << k.type << " " << k.charset;
}

}  // namespace
