// Code page conversions: the page table, substitution, the process page.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "tests/support/scoped_ansi_code_page.h"

namespace {

using platform::decode_code_page;
using platform::encode_code_page;

using test_support::scoped_ansi_code_page;

std::wstring decoded(int code_page, const std::string& bytes) {
  std::wstring out;
  EXPECT_TRUE(decode_code_page(code_page, bytes, out)) << "code page " << code_page;
  return out;
}

std::string encoded(int code_page, const std::wstring& text) {
  std::string out;
  EXPECT_TRUE(encode_code_page(code_page, text, out)) << "code page " << code_page;
  return out;
}

// One character outside ASCII per page: proves the page reaches the right
// converter, both ways.
struct page_sample {
  int code_page;
  std::string bytes;
  std::wstring text;
};

const page_sample kPageSamples[] = {
    {437, "\x82", L"\u00E9"},
    {720, "\x98", L"\u0621"},
    {775, "\x80", L"\u0106"},
    {850, "\x9D", L"\u00D8"},
    {851, "\xA4", L"\u0391"},
    {852, "\xA5", L"\u0105"},
    {855, "\x80", L"\u0452"},
    {857, "\x98", L"\u0130"},
    {858, "\xD5", L"\u20AC"},
    {860, "\x84", L"\u00E3"},
    {861, "\x8B", L"\u00D0"},
    {862, "\x80", L"\u05D0"},
    {863, "\x84", L"\u00C2"},
    {865, "\x9B", L"\u00F8"},
    {866, "\x80", L"\u0410"},
    {869, "\xA4", L"\u0391"},
    {874, "\xA1", L"\u0E01"},
    {932, "\x82\xA0", L"\u3042"},
    {936, "\xCA\xFD\xBE\xDD", L"\u6570\u636E"},
    {949, "\xC7\xD1\xB1\xDB", L"\uD55C\uAE00"},
    {950, "\xA4\x40", L"\u4E00"},
    {1250, "\x8A", L"\u0160"},
    {1251, "\xC0", L"\u0410"},
    {1252, "\x80", L"\u20AC"},
    {1253, "\xC1", L"\u0391"},
    {1254, "\xD0", L"\u011E"},
    {1255, "\xE0", L"\u05D0"},
    {1256, "\xC7", L"\u0627"},
    {1257, "\xC0", L"\u0104"},
    {1258, "\xC3", L"\u0102"},
    {10000, "\x80", L"\u00C4"},
    {20127, "~", L"~"},
    {20277, "\xC1\x5B", L"A\u00C5"},
    {20866, "\xC1", L"\u0430"},
    {20932, "\xA4\xA2", L"\u3042"},
    {21866, "\xA4", L"\u0454"},
    {28591, "\xE9", L"\u00E9"},
    {28592, "\xA1", L"\u0104"},
    {28593, "\xA1", L"\u0126"},
    {28594, "\xA1", L"\u0104"},
    {28595, "\xB0", L"\u0410"},
    {28596, "\xC7", L"\u0627"},
    {28597, "\xC1", L"\u0391"},
    {28598, "\xE0", L"\u05D0"},
    {28599, "\xD0", L"\u011E"},
    {28603, "\xC0", L"\u0104"},
    {28605, "\xA4", L"\u20AC"},
    {38598, "\xE0", L"\u05D0"},
    {51949, "\xB0\xA1", L"\uAC00"},
    {54936, "\x81\x30\x81\x30", L"\u0080"},
    {65001, "\xF0\x9F\x98\x80", L"\U0001F600"},
};

TEST(CodePage, TableHoldsExactlyTheSupportedPages) {
  std::vector<int> expected;
  for (const auto& sample : kPageSamples) expected.push_back(sample.code_page);
  EXPECT_EQ(platform::known_code_pages(), expected);
}

TEST(CodePage, EachPageConvertsItsOwnCharacterBothWays) {
  for (const auto& sample : kPageSamples) {
    SCOPED_TRACE(sample.code_page);
    EXPECT_EQ(decoded(sample.code_page, sample.bytes), sample.text);
    EXPECT_EQ(encoded(sample.code_page, sample.text), sample.bytes);
  }
}

TEST(CodePage, EveryPageRoundTripsPrintableAscii) {
  std::wstring ascii;
  for (wchar_t c = 0x20; c <= 0x7E; ++c) ascii += c;
  for (int code_page : platform::known_code_pages()) {
    SCOPED_TRACE(code_page);
    const std::string bytes = encoded(code_page, ascii);
    EXPECT_EQ(decoded(code_page, bytes), ascii);
    // EBCDIC keeps the characters but not the bytes.
    if (code_page != 20277) {
      EXPECT_EQ(bytes, std::string(ascii.begin(), ascii.end()));
    }
  }
}

// Readers widen ASCII themselves only for the pages that claim it: a
// claim must hold for every byte below 80, control characters included.
TEST(CodePage, PagesThatKeepAsciiDecodeItUnchanged) {
  std::string bytes;
  std::wstring widened;
  for (int c = 1; c < 0x80; ++c) {
    bytes += static_cast<char>(c);
    widened += static_cast<wchar_t>(c);
  }
  for (int code_page : platform::known_code_pages()) {
    SCOPED_TRACE(code_page);
    EXPECT_EQ(platform::decodes_ascii_unchanged(code_page), decoded(code_page, bytes) == widened);
  }
  EXPECT_FALSE(platform::decodes_ascii_unchanged(12345));
  const scoped_ansi_code_page ebcdic(20277);
  EXPECT_FALSE(platform::decodes_ascii_unchanged(platform::cp_acp));
}

// ASCII runs are widened a block at a time: a byte of the page's own
// upper half anywhere in, or after, such a block still decodes as that page.
TEST(CodePage, ByteOutsideAsciiAtAnyPlaceOfALongText) {
  const std::string ascii = "ABCDEFGHIJKLMNOPQRSTU";
  for (size_t at = 0; at <= ascii.size(); ++at) {
    SCOPED_TRACE(at);
    std::string bytes = ascii;
    bytes.insert(at, 1, '\xE9');
    std::wstring expected(ascii.begin(), ascii.end());
    expected.insert(at, 1, L'\u00E9');
    EXPECT_EQ(decoded(1252, bytes), expected);
    EXPECT_EQ(decoded(28591, bytes), expected);
  }
  EXPECT_EQ(decoded(1252, ascii), std::wstring(ascii.begin(), ascii.end()));
}

struct decode_case {
  const char* name;
  int code_page;
  std::string bytes;
  std::wstring expected;
};

TEST(CodePage, DecodingSubstitutesAndNeverFails) {
  const decode_case cases[] = {
      {"1252 euro", 1252, "\x80", L"\u20AC"},
      {"1252 holes map to C1 controls", 1252, "\x81\x8D\x8F\x90\x9D",
       L"\u0081\u008D\u008F\u0090\u009D"},
      {"1252 hole between text", 1252, "a\x81\xE9", L"a\u0081\u00E9"},
      {"932 hiragana", 932, "\x82\xA0", L"\u3042"},
      {"latin-1", 28591, "\xE9", L"\u00E9"},
      {"720 hamza", 720, "\x98", L"\u0621"},
      {"720 e acute", 720, "\x82", L"\u00E9"},
      {"720 unassigned byte as Windows decodes it", 720, "\x80", L"\u0080"},
      {"720 last byte", 720, "\xFF", L"\u00A0"},
      {"UTF-8 truncated sequence", 65001, "\xC3(", L"\uFFFD("},
      {"ASCII page high byte", 20127, "a\x80", L"a\uFFFD"},
      {"undefined single byte", 1253,
       "a\xAA"
       "b",
       L"a\uFFFDb"},
      {"undefined byte after a letter held for combining", 1258,
       "a\x81"
       "b",
       L"a\uFFFDb"},
      {"undefined byte between double-byte characters", 932, "\x82\xA0\xFF\x82\xA0",
       L"\u3042\uFFFD\u3042"},
      {"incomplete double-byte at the end", 932, "A\x82", L"A\uFFFD"},
      {"incomplete four-byte at the end", 54936, "\x81\x30\x81", L"\uFFFD"},
      {"incomplete EUC-KR at the end", 51949, "\xB0\xA1\xB0", L"\uAC00\uFFFD"},
      {"empty", 932, "", L""},
      {"embedded null kept", 1252, std::string("a\0\x80", 3), std::wstring(L"a\0\u20AC", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(c.code_page, c.bytes), c.expected);
  }
}

struct encode_case {
  const char* name;
  int code_page;
  std::wstring text;
  std::string expected;
};

TEST(CodePage, EncodingWritesTheDefaultCharacterForWhatThePageLacks) {
  const encode_case cases[] = {
      {"1252 euro", 1252, L"\u20AC", "\x80"},
      {"latin-1 lacks the euro", 28591, L"\u20AC", "?"},
      {"1252 holes back to their bytes", 1252, L"\u0081\u008D\u008F\u0090\u009D",
       "\x81\x8D\x8F\x90\x9D"},
      {"1252 lacks other C1 controls", 1252, L"\u0080", "?"},
      {"one default per character, even above U+FFFF", 932, L"a\U0001F600b", "a?b"},
      {"lone surrogate", 1252,
       L"a\xD800"
       L"b",
       "a?b"},
      {"720 hamza", 720, L"\u0621", "\x98"},
      {"720 lacks the euro", 720, L"x\u20AC", "x?"},
      {"EBCDIC default character", 20277, L"A\u20AC", "\xC1\x6F"},
      {"UTF-8 lone surrogate", 65001, L"\xDC00", "\xEF\xBF\xBD"},
      {"empty", 932, L"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encoded(c.code_page, c.text), c.expected);
  }
}

TEST(CodePage, UnknownPagesFailWithEinval) {
  for (int code_page : {12345, 2, 42, 1200, 65000}) {
    SCOPED_TRACE(code_page);
    EXPECT_FALSE(platform::is_known_code_page(code_page));
    std::wstring wide;
    std::string narrow;
    platform::set_last_error(0);
    EXPECT_FALSE(decode_code_page(code_page, "abc", wide));
    EXPECT_EQ(platform::last_error(), EINVAL);
    platform::set_last_error(0);
    EXPECT_FALSE(encode_code_page(code_page, L"abc", narrow));
    EXPECT_EQ(platform::last_error(), EINVAL);
  }
}

TEST(CodePage, AnsiCodePageDefaultsToUtf8) {
  EXPECT_EQ(platform::ansi_code_page(), 65001);
  for (int alias : {0, -1, 1, 3}) {
    SCOPED_TRACE(alias);
    EXPECT_EQ(decoded(alias, "Zo\xC3\xAB"), L"Zo\u00EB");
    EXPECT_EQ(encoded(alias, L"Zo\u00EB"), "Zo\xC3\xAB");
  }
}

TEST(CodePage, AliasesFollowTheSwitchedAnsiCodePage) {
  {
    const scoped_ansi_code_page page(1252);
    for (int alias : {0, -1, 1, 3}) {
      SCOPED_TRACE(alias);
      EXPECT_EQ(platform::resolve_code_page(alias), 1252);
      EXPECT_EQ(decoded(alias, "\x80"), L"\u20AC");
      EXPECT_EQ(encoded(alias, L"\u00E9"), "\xE9");
    }
    EXPECT_EQ(platform::resolve_code_page(932), 932);
  }
  EXPECT_EQ(platform::ansi_code_page(), 65001);
  {
    const scoped_ansi_code_page page(1252);
    // An alias as the ANSI code page itself would be circular.
    platform::set_ansi_code_page(0);
    EXPECT_EQ(platform::ansi_code_page(), 65001);
  }
}

TEST(CodePage, LongTextsGrowTheOutput) {
  // GB18030 takes four bytes per character here, more than any first guess.
  const std::wstring wide(5000, L'\u0080');
  const std::string gb = encoded(54936, wide);
  EXPECT_EQ(gb.size(), 4 * wide.size());
  EXPECT_EQ(decoded(54936, gb), wide);

  std::string sjis;
  for (int i = 0; i < 5000; ++i) sjis += "\x82\xA0";
  EXPECT_EQ(decoded(932, sjis), std::wstring(5000, L'\u3042'));
}

TEST(CodePage, ConcurrentConversionsDoNotShareState) {
  // A descriptor used by two threads at once would mix their output.
  auto work = [](bool* ok) {
    for (int i = 0; i < 300; ++i) {
      std::wstring wide;
      std::string narrow;
      decode_code_page(932, "\x82", wide);
      decode_code_page(932,
                       "A\x82\xA0"
                       "B",
                       wide);
      encode_code_page(51949, L"\uAC00x", narrow);
      if (wide != L"A\u3042B" || narrow != "\xB0\xA1x") *ok = false;
    }
  };
  bool results[4] = {true, true, true, true};
  std::vector<std::thread> threads;
  for (bool& result : results) threads.emplace_back(work, &result);
  for (auto& thread : threads) thread.join();
  for (bool result : results) EXPECT_TRUE(result);
}

}  // namespace
