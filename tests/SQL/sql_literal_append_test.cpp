// The one-pass quoting and the in-place GUID search give what the literal
// writer's separate steps give, over texts built from the characters each
// step treats specially.
#include "SQL/sql_literal_append.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "SQL/sql_literal.h"
#include "SQL/sql_literal_buffer.h"
#include "platform/utf.h"

namespace {

// Hexadecimal digits, GUID punctuation, the "guid" words, blanks, escaped
// characters, and wide values of every UTF-8 length and none.
constexpr wchar_t kAlphabet[] = {
    L'0',    L'9',    L'a',   L'f',    L'A',     L'F',     L'-',
    L'{',    L'}',    L' ',   L'g',    L'u',     L'i',     L'd',
    L'G',    L'U',    L'I',   L'D',    L'\'',    L'\\',    L'\0',
    L'\x1A', L'\r',   L'\t',  L'\x7F', L'\x80',  0x7FF,    0x800,
    0xFFFF,  0x10000, 0xD800, 0xDFFF,  0x10FFFF, 0x110000, static_cast<wchar_t>(-1)};

std::wstring random_text(std::mt19937& random, size_t length) {
  std::wstring text;
  for (size_t i = 0; i < length; ++i) {
    text += kAlphabet[random() % (sizeof kAlphabet / sizeof kAlphabet[0])];
  }
  return text;
}

TEST(SqlLiteralAppend, QuotingInOnePassGivesTheEscapedUtf8Text) {
  std::mt19937 random(20261213);
  for (int i = 0; i < 20000; ++i) {
    const std::wstring text = random_text(random, random() % 12);
    std::string out = "x";
    sql_append_quoted_utf8(out, text);
    ASSERT_EQ(out, "x" + platform::wide_to_utf8(sql_quote_text(text))) << i;
  }
}

// Plain ASCII goes several characters at a time: runs of every length up to
// and past that, ended by each kind of character that stops one.
TEST(SqlLiteralAppend, PlainRunsAndWhatEndsThem) {
  const struct {
    std::wstring text;
    std::string literal;
  } cases[] = {
      {L"abc", "'abc'"},
      {L"abcd", "'abcd'"},
      {L"abcdefgh", "'abcdefgh'"},
      {L"abcdefghi", "'abcdefghi'"},
      {L"abcd'", "'abcd\\''"},
      {L"abc\\defg", "'abc\\\\defg'"},
      {std::wstring(L"abcde\0fg", 8), "'abcde\\0fg'"},
      {L"abcdefg\x1A", "'abcdefg\\Z'"},
      {L"abcd\refgh\r", "'abcd\refgh\r'"},
      {L"abcd\u00E9fghi\U0001F600",
       "'abcd\xC3\xA9"
       "fghi\xF0\x9F\x98\x80'"},
      {L"\x7F\x7F\x7F\x7F\x80", "'\x7F\x7F\x7F\x7F\xC2\x80'"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    sql_append_quoted_utf8(out, c.text);
    EXPECT_EQ(out, "x" + c.literal) << c.literal;
  }
}

// Each character at every place of a text long enough for the widest run
// of plain characters and the shorter ones after it: those that stop a
// run, among them wide values whose low bits or narrowed forms look plain,
// and the plain ones at the edges of the plain range.
TEST(SqlLiteralAppend, EachCharacterAtEveryPlaceOfARun) {
  const wchar_t characters[] = {L'\'',
                                L'\\',
                                L'\0',
                                L'\x1A',
                                L'\r',
                                L'\x01',
                                L' ',
                                L'\x7F',
                                L'\x80',
                                0x8041,
                                0xFFFF,
                                0x10041,
                                0x110000,
                                static_cast<wchar_t>(0xFFFF0041),
                                static_cast<wchar_t>(-1)};
  for (const wchar_t character : characters) {
    for (size_t place = 0; place < 13; ++place) {
      std::wstring text = L"abcdefghijklm";
      text[place] = character;
      std::string out = "x";
      sql_append_quoted_utf8(out, text);
      ASSERT_EQ(out, "x" + platform::wide_to_utf8(sql_quote_text(text)))
          << static_cast<uint32_t>(character) << " at " << place;
    }
  }
}

// Short texts and long ones take different room: lengths around the
// change, each filled with the characters that grow most.
TEST(SqlLiteralAppend, TextsOfEveryLengthAroundTheStackRoom) {
  std::mt19937 random(20261214);
  // The longest text whose worst case fits the buffer of literals.
  constexpr size_t change = (sql_literal_buffer::capacity - 2) / 4;
  for (const wchar_t widest : {L'\'', static_cast<wchar_t>(0x10000)}) {
    for (size_t length = change - 6; length <= change + 6; ++length) {
      SCOPED_TRACE(length);
      std::wstring text(length, widest);
      const std::wstring mixed = random_text(random, length);
      for (const std::wstring& value : {text, mixed}) {
        std::string out = "x";
        sql_append_quoted_utf8(out, value);
        ASSERT_EQ(out, "x" + platform::wide_to_utf8(sql_quote_text(value)));
      }
    }
  }
}

}  // namespace
