// The one-pass quoting and the in-place GUID search give what the literal
// writer's separate steps give, over texts built from the characters each
// step treats specially.
#include "SQL/sql_literal_append.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "SQL/sql_literal.h"
#include "platform/utf.h"
#include "values/ole_guid_extractor.h"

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

// Texts around the lengths where the GUID search changes its mind.
std::wstring random_guid_text(std::mt19937& random) {
  static const std::wstring kGuid = L"0123abcd-4567-89ef-ABCD-0123456789ab";
  static const wchar_t* kFrames[][2] = {
      {L"", L""},        {L"{", L"}"},         {L"  ", L"   "},     {L"guid{", L"}"},
      {L"GUID {", L"}"}, {L"x guid {", L"} "}, {L"guidguid{", L"}"}};
  const auto& frame = kFrames[random() % 7];
  std::wstring guid = kGuid;
  if (random() % 3 == 0) guid[random() % guid.size()] = kAlphabet[random() % 20];
  return frame[0] + guid + frame[1] + std::wstring(random() % 3, L' ');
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

TEST(SqlLiteralAppend, GuidsAreFoundAsTheExtractorFindsThem) {
  std::mt19937 random(20261214);
  for (int i = 0; i < 20000; ++i) {
    const std::wstring text =
        i % 2 == 0 ? random_guid_text(random) : random_text(random, 30 + random() % 64);
    ASSERT_EQ(std::wstring(sql_guid_in_text(text)), ole_guid_extractor(text).get_wguid())
        << platform::wide_to_utf8(text);
  }
}

}  // namespace
