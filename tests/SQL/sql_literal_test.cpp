// Values as MySQL literals without a server: quoting and escapes, the
// bare-number rule, binary, GUID and WKT values, numbers in any process
// locale, and the text each field gets in a row statement.
#include "SQL/sql_literal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "SQL/sql_field_text.h"
#include "TK/tk_exception.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "platform/utf.h"

namespace {

constexpr VARTYPE kBytes = VT_ARRAY | VT_UI1;

// A text given with a value type, and its literal.
struct text_case {
  std::string text;  // UTF-8
  VARTYPE type;
  std::string expected;
};

TEST(SqlLiteral, TextsBecomeLiteralsThatCannotEndTheStatement) {
  const text_case cases[] = {
      {"O'Brien", VT_BSTR, "'O\\'Brien'"},
      {"a\\b", VT_BSTR, "'a\\\\b'"},
      {"\\'", VT_BSTR, "'\\\\\\''"},
      {std::string("a\0b", 3), VT_BSTR, "'a\\0b'"},
      {"a\x1A"
       "b",
       VT_BSTR, "'a\\Zb'"},
      {"a\r\n\t\"b", VT_BSTR, "'a\r\n\t\"b'"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", VT_BSTR, "'caf\xC3\xA9 \xF0\x9F\x98\x80'"},
      {"", VT_BSTR, "''"},
      {"anything", VT_NULL, "NULL"},
      {"", VT_EMPTY, "NULL"},
      // Numbers stand bare only when they are plain decimal numbers.
      {"42", VT_I4, "42"},
      {"-42", VT_I4, "-42"},
      {"4'2", VT_I4, "'4\\'2'"},
      {"1), (2", VT_I4, "'1), (2'"},
      {"12.5", VT_DECIMAL, "12.5"},
      {".5", VT_R8, ".5"},
      {"5.", VT_R8, "5."},
      {"+1.5E-3", VT_R8, "+1.5E-3"},
      {"1e", VT_R8, "'1e'"},
      {".", VT_R8, "'.'"},
      {"0x1f", VT_I4, "'0x1f'"},
      {"nan", VT_R8, "'nan'"},
      {"-inf", VT_R8, "'-inf'"},
      {"1", VT_BOOL, "1"},
      // Binary values given as text.
      {"0x1f", VT_BLOB, "0x1f"},
      {"12345", VT_BLOB, "12345"},
      {"1x23", VT_BLOB, "'1x23'"},
      {"it's", VT_BLOB, "'it\\'s'"},
      {"0X1F", kBytes, "'0X1F'"},
      {"0x", kBytes, "'0x'"},
      {"0x1g", VT_BLOB_OBJECT, "'0x1g'"},
      {"7", VT_BLOB, "'7'"},
      // GUIDs.
      {"{A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6}", VT_BSTR, "'A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6'"},
      {"guid{see ticket 4711, closed by the ops team}", VT_BSTR,
       "'guid{see ticket 4711, closed by the ops team}'"},
      // Dates in their canonical text.
      {"2001-02-03 04:05:06.123456", VT_DATE, "'2001-02-03 04:05:06.123456'"},
      {"2001-02-03", VT_DATE, "'2001-02-03'"},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << testing::PrintToString(c.text));
    EXPECT_EQ(to_mysql_str(c.text, c.type), c.expected);
    EXPECT_EQ(platform::wide_to_utf8(to_mysql_wstr(platform::utf8_to_wide(c.text), c.type)),
              c.expected);
  }
}

ole_variant null_value() {
  ole_variant value;
  value.src.vt = VT_NULL;
  return value;
}

std::string field_literal(const ole_variant& value) {
  const udb_field field(L"f", 0, value);
  return to_mysql_str(&field);
}

TEST(SqlLiteral, ValuesOfEveryTypeBecomeLiterals) {
  const struct {
    const char* what;
    ole_variant value;
    std::string expected;
  } cases[] = {
      {"int", ole_variant(42), "42"},
      {"negative bigint", ole_variant(-9223372036854775807LL - 1), "-9223372036854775808"},
      {"true", ole_variant(true), "1"},
      {"false", ole_variant(false), "0"},
      {"double", ole_variant(0.1), "1.0000000000000001e-01"},
      {"float reads back the same", ole_variant(16777218.0f), "1.67772180e+07"},
      {"float 0.1", ole_variant(0.1f), "1.00000001e-01"},
      {"NaN is text a strict server refuses", ole_variant(std::nan("")), "'nan'"},
      {"infinity", ole_variant(-HUGE_VAL), "'-inf'"},
      {"decimal", ole_variant::from_string("-12345678901234567890.125", VT_DECIMAL),
       "-12345678901234567890.125"},
      {"currency", ole_variant::from_string("922337203685477.5807", VT_CY), "922337203685477.5807"},
      {"text", ole_variant(std::wstring(L"O'Brien")), "'O\\'Brien'"},
      {"text with NUL", ole_variant(std::wstring(L"a\0b", 3)), "'a\\0b'"},
      {"empty text", ole_variant(std::wstring()), "''"},
      {"NULL", null_value(), "NULL"},
      {"empty", ole_variant(), "NULL"},
      {"bytes", ole_variant(std::vector<uint8_t>{0x0A, 0xFF}), "0x0AFF"},
      {"no bytes", ole_variant(std::vector<uint8_t>{}), "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(field_literal(c.value), c.expected);
  }
  EXPECT_THROW(to_mysql_str(static_cast<const udb_field*>(nullptr)), tk_mail_assertion);
}

// A date value gets the literal of its text, whether or not its text has
// to be parsed again on the way.
TEST(SqlLiteral, DatesBecomeTheLiteralsOfTheirText) {
  const struct {
    SYSTEMTIME time;
    int microseconds;
    const char* expected;
  } cases[] = {
      {{2020, 1, 0, 31, 0, 0, 0, 0}, 0, "'2020-01-31'"},
      {{2020, 1, 0, 31, 12, 30, 45, 0}, 0, "'2020-01-31 12:30:45'"},
      {{2020, 1, 0, 31, 12, 30, 45, 123}, 123456, "'2020-01-31 12:30:45.123456'"},
      {{0, 0, 0, 0, 12, 30, 0, 0}, 0, "'0000-00-00 12:30:00'"},
      // Out of range: the text is parsed again, as a date given as text.
      {{2020, 1, 0, 31, 24, 0, 0, 0}, 0, "'2020-01-31'"},
      {{2020, 1, 0, 31, 12, 30, 45, 7}, 0, "'2020-01-31 12:30:45.007000'"},
  };
  for (const auto& c : cases) {
    ole_date date(c.time);
    date.microseconds = c.microseconds;
    date.refine_type();
    const ole_variant value(date);
    EXPECT_EQ(field_literal(value), c.expected);
    EXPECT_EQ(to_mysql_str(date.to_string(6), VT_DATE), c.expected);
  }
}

// The process locale may write "0,1"; statements never do.
TEST(SqlLiteral, NumbersIgnoreTheProcessLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (apt-get install locales; "
                    "locale-gen de_DE.UTF-8)";
  const std::string point = std::localeconv()->decimal_point;
  const std::string tenth = field_literal(ole_variant(0.1));
  const std::string huge = field_literal(ole_variant(1e300));
  const std::string single = field_literal(ole_variant(1.5f));
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(point, ",");
  EXPECT_EQ(tenth, "1.0000000000000001e-01");
  EXPECT_EQ(huge, "1.0000000000000001e+300");
  EXPECT_EQ(single, "1.50000000e+00");
}

t_ftd column_of(VARTYPE type, bool not_null, const ole_variant& def = ole_variant(),
                uint32_t reserved = 0) {
  return t_ftd(100, L"c", type, not_null, false, def, reserved, L"");
}

std::string append_text(const ole_variant& value, const t_ftd& column, bool placeholder = false) {
  const udb_field field(L"c", 0, value);
  return get_fld_append_str(&field, &column, placeholder);
}

TEST(SqlFieldText, FieldsInRowStatements) {
  const struct {
    const char* what;
    ole_variant value;
    t_ftd column;
    std::string expected;
  } cases[] = {
      {"text", ole_variant(std::wstring(L"it's \u20ac")), column_of(VT_BSTR, false),
       "'it\\'s \xE2\x82\xAC'"},
      {"NULL text", null_value(), column_of(VT_BSTR, true), "NULL"},
      {"number into a text column stays bare", ole_variant(42), column_of(VT_BSTR, false), "42"},
      {"NULL, NOT NULL with default 5", null_value(), column_of(VT_I4, true, ole_variant("5")),
       "5"},
      {"NULL, NOT NULL without default", null_value(), column_of(VT_I4, true), "NULL"},
      {"NULL, nullable", null_value(), column_of(VT_I4, false, ole_variant("5")), "NULL"},
      {"empty text, nullable date", ole_variant(std::wstring()), column_of(VT_DATE, false), "NULL"},
      {"empty text, NOT NULL int", ole_variant(std::wstring()), column_of(VT_I4, true), "''"},
      {"empty text, NOT NULL int with default", ole_variant(std::wstring()),
       column_of(VT_I4, true, ole_variant("7")), "7"},
      {"text in an int column", ole_variant(std::wstring(L"4'2")), column_of(VT_I4, false),
       "'4\\'2'"},
      {"injection in an int column", ole_variant(std::wstring(L"1), (2")), column_of(VT_I4, false),
       "'1), (2'"},
      {"number text in an int column", ole_variant(std::wstring(L"17")), column_of(VT_I4, false),
       "17"},
      {"number text in a decimal column", ole_variant(std::wstring(L"12.5")),
       column_of(VT_DECIMAL, false), "12.5"},
      {"bool", ole_variant(true), column_of(VT_BOOL, false), "1"},
      {"int", ole_variant(42), column_of(VT_I4, false), "42"},
      {"date text", ole_variant(std::wstring(L"2001-02-03 04:05:06.123456")),
       column_of(VT_DATE, false), "'2001-02-03 04:05:06.123456'"},
      {"bytes", ole_variant(std::vector<uint8_t>{0x00, 0x27, 0x5C}), column_of(kBytes, false),
       "0x00275C"},
      {"no bytes, nullable binary", ole_variant(std::vector<uint8_t>{}), column_of(kBytes, false),
       "NULL"},
      {"empty text, NOT NULL binary", ole_variant(std::wstring()), column_of(VT_BLOB, true), "''"},
      {"WKT", ole_variant(std::wstring(L"POINT (1 2)")), column_of(VT_BSTR, false, {}, 2),
       "ST_GeomFromText('POINT (1 2)')"},
      {"WKT with an apostrophe", ole_variant(std::wstring(L"POINT (1 2)') , ('x")),
       column_of(VT_BSTR, false, {}, 8), "ST_GeomFromText('POINT (1 2)\\') , (\\'x')"},
      {"empty geometry", ole_variant(std::wstring()), column_of(VT_BSTR, false, {}, 2), "NULL"},
      {"NULL geometry", null_value(), column_of(VT_BSTR, false, {}, 2), "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(append_text(c.value, c.column), c.expected);
  }
}

// A number, date, text or NULL written into a column of its own type, or
// into a plain text column, is the literal of the value itself, whatever
// way the field text takes to it; appended, it leaves what came before.
TEST(SqlFieldText, ValuesInTheirOwnOrATextColumnAreTheirOwnLiterals) {
  ole_date time(SYSTEMTIME{0, 0, 0, 0, 9, 8, 7, 0});
  ole_date fraction(SYSTEMTIME{2024, 2, 0, 29, 23, 59, 58, 999});
  fraction.microseconds = 999001;
  const struct {
    const char* what;
    ole_variant value;
  } cases[] = {
      {"tiny", ole_variant(static_cast<signed char>(-128))},
      {"byte", ole_variant(static_cast<unsigned char>(255))},
      {"short", ole_variant(static_cast<short>(-32768))},
      {"unsigned short", ole_variant(static_cast<unsigned short>(65535))},
      {"int", ole_variant(-2147483647 - 1)},
      {"unsigned int", ole_variant(4294967295u)},
      {"bigint", ole_variant(-9223372036854775807LL - 1)},
      {"unsigned bigint", ole_variant(18446744073709551615ULL)},
      {"bool", ole_variant(true)},
      {"double", ole_variant(-2.5e-300)},
      {"float", ole_variant(3.25f)},
      {"NaN", ole_variant(std::nan(""))},
      {"infinity", ole_variant(HUGE_VAL)},
      {"decimal", ole_variant::from_string("-0.0500", VT_DECIMAL)},
      {"decimal of 29 digits",
       ole_variant::from_string("79228162514264337593543950335", VT_DECIMAL)},
      {"date", ole_variant(ole_date(SYSTEMTIME{2001, 2, 0, 3, 0, 0, 0, 0}))},
      {"time", ole_variant(time)},
      {"microseconds", ole_variant(fraction)},
      {"NULL", null_value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string literal = field_literal(c.value);
    for (const VARTYPE column : {c.value.get_type(), VT_BSTR}) {
      // A time of day alone is written without its date into text.
      if (c.value.get_type() == VT_DATE && column == VT_BSTR) continue;
      std::string out = "(1, ";
      const udb_field field(L"c", 0, c.value);
      const t_ftd nullable = column_of(column, false);
      append_fld_str(out, &field, &nullable, false);
      EXPECT_EQ(out, "(1, " + literal) << "column type " << column;
    }
  }
}

// Texts go quoted and escaped, a GUID in any of its shapes as the GUID.
TEST(SqlFieldText, TextsInATextColumn) {
  const std::wstring guid = L"0123abcd-4567-89ef-ABCD-0123456789ab";
  const std::string quoted_guid = "'0123abcd-4567-89ef-ABCD-0123456789ab'";
  const struct {
    std::wstring text;
    std::string expected;
  } cases[] = {
      {L"", "''"},
      {std::wstring(L"a\\'\0\x1A\r\n\u00e9\U0001F600", 9),
       "'a\\\\\\'\\0\\Z\r\n\xC3\xA9\xF0\x9F\x98\x80'"},
      {std::wstring(1, static_cast<wchar_t>(0xD800)) + static_cast<wchar_t>(0x110000),
       "'\xEF\xBF\xBD\xEF\xBF\xBD'"},
      {guid, quoted_guid},
      {L"  {" + guid + L"}  ", quoted_guid},
      {L"guid{" + guid + L"}", quoted_guid},
      {L"GUID: {" + guid + L"}", quoted_guid},
      {L"the guid {" + guid + L"}", "'the guid {" + quoted_guid.substr(1, 36) + "}'"},
      {L"x" + guid.substr(1), "'x" + quoted_guid.substr(2)},
  };
  const t_ftd column = column_of(VT_BSTR, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::wide_to_utf8(c.text));
    EXPECT_EQ(append_text(ole_variant(c.text), column), c.expected);
  }
}

// A number that an integer column cannot hold refuses its row, and
// nothing of it is appended.
TEST(SqlFieldText, IntegerColumnsRefuseNumbersTheyCannotHold) {
  const t_ftd column = column_of(VT_I2, false);
  const struct {
    ole_variant value;
    const char* expected;  // null: refused
  } cases[] = {
      {ole_variant(32767), "32767"},
      {ole_variant::from_string("-32768.4", VT_DECIMAL), "-32768.4"},
      {ole_variant::from_string("-32769", VT_DECIMAL), nullptr},
      {ole_variant(1e10), nullptr},
  };
  for (const auto& c : cases) {
    const udb_field field(L"c", 0, c.value);
    std::string out = "x";
    if (c.expected == nullptr) {
      EXPECT_THROW(append_fld_str(out, &field, &column, false), tk_exception);
      EXPECT_EQ(out, "x");
    } else {
      append_fld_str(out, &field, &column, false);
      EXPECT_EQ(out, std::string("x") + c.expected);
    }
  }
}

TEST(SqlFieldText, LargeFieldsBecomePlaceholdersOnlyWhenAllowed) {
  const t_ftd column = column_of(kBytes, false);
  const struct {
    size_t bytes;
    bool allowed;
    bool placeholder;
  } cases[] = {
      {1048577, true, true},
      {1048577, false, false},
      {1048576, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << (c.allowed ? " allowed" : " not allowed"));
    const std::string text =
        append_text(ole_variant(std::vector<uint8_t>(c.bytes, 0xAB)), column, c.allowed);
    if (c.placeholder) {
      EXPECT_EQ(text, "?");
    } else {
      ASSERT_EQ(text.size(), 2 + 2 * c.bytes);
      EXPECT_EQ(text.substr(0, 6), "0xABAB");
    }
  }
  // Text counts its characters.
  const std::wstring long_text(1048577, L'x');
  EXPECT_EQ(append_text(ole_variant(long_text), column_of(VT_BSTR, false), true), "?");
}

TEST(SqlFieldText, MissingArgumentsAreInternalErrors) {
  const t_ftd column = column_of(VT_I4, false);
  const udb_field field(L"c", 0, ole_variant(1));
  EXPECT_THROW(get_fld_append_str(nullptr, &column, false), tk_mail_assertion);
  EXPECT_THROW(get_fld_append_str(&field, nullptr, false), tk_mail_assertion);
}

}  // namespace
