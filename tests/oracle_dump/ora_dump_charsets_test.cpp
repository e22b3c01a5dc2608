// Character sets: ids to decoding kinds and code pages, and dump text.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TK/tk_unicode.h"
#include "oracle_dump/ora_dump_text.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/dumpgen.h"

namespace {

using reader_test::reader_fixture;

using Charsets = reader_fixture;

TEST_F(Charsets, KindsOfIdsAndTheCodePageTheyLeave) {
  struct kind_case {
    uint8_t high, low;
    int kind;
    int code_page_after;  // -1: left as it was
  };
  const kind_case cases[] = {
      {0x07, 0xD0, cp_utf16, -1},                             // AL16UTF16
      {0x03, 0x69, cp_utf8, -1},                              // AL32UTF8
      {0x03, 0x67, cp_utf8, -1},                              // UTF8
      {0x00, 0xB2, cp_ansi, 1252}, {0x00, 0x03, cp_ansi, 0},  // a name without code page
      {0x03, 0x54, cp_ansi, 936},  {0xFF, 0xFF, cp_ansi, 0},  // unknown id
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << (c.high << 8 | c.low));
    reader.set_ansi_cp(0x00, 0xAB);  // 1251: a value to overwrite
    EXPECT_EQ(reader.get_cp(c.high, c.low), c.kind);
    EXPECT_EQ(reader.get_ansi_cp(), c.code_page_after < 0 ? 1251 : c.code_page_after);
  }
}

TEST_F(Charsets, CodePagesOfMappedIds) {
  const std::vector<std::pair<int, int>> mapped = {
      {1, 20127},   {31, 28591},  {32, 28592},  {33, 28593}, {34, 28594},  {35, 28595},
      {36, 28596},  {37, 28597},  {38, 38598},  {39, 28599}, {41, 874},    {45, 1258},
      {46, 28605},  {47, 28603},  {51, 21866},  {152, 866},  {170, 1250},  {171, 1251},
      {174, 1253},  {175, 1255},  {177, 1254},  {178, 1252}, {179, 1257},  {182, 20277},
      {196, 20866}, {351, 10000}, {352, 10000}, {558, 720},  {560, 1256},  {829, 20932},
      {830, 20932}, {831, 20932}, {832, 932},   {834, 932},  {837, 20932}, {838, 932},
      {840, 51949}, {854, 54936}, {865, 950},   {867, 950},  {871, 65001}, {873, 65001},
  };
  for (const auto& [id, code_page] : mapped) EXPECT_EQ(reader.get_code_page(id), code_page) << id;
}

TEST_F(Charsets, IdsNamedWithoutACodePageThatStillHaveOne) {
  const std::vector<std::pair<int, int>> direct = {
      {850, 936}, {852, 936}, {846, 949}, {4, 437},   {10, 850},  {28, 858},
      {150, 852}, {154, 862}, {155, 855}, {156, 857}, {160, 860}, {161, 861},
      {190, 865}, {197, 775}, {385, 869}, {386, 851}, {390, 863},
  };
  for (const auto& [id, code_page] : direct) {
    EXPECT_EQ(reader.get_code_page(id), code_page) << id;
    // Every code page the reader names must decode.
    EXPECT_NO_THROW(tk_ansi_to_ucs2("\x80\xA0", code_page)) << code_page;
  }
}

TEST_F(Charsets, IdsWithoutCodePage) {
  for (int id : {5, 868, 992, 2000, 3, 99999, 0, 2, 261})
    EXPECT_EQ(reader.get_code_page(id), 0) << id;
}

TEST_F(Charsets, EveryCodePageOfAnIdDecodes) {
  std::set<int> code_pages;
  for (int id = 0; id <= 0xFFFF; ++id) code_pages.insert(reader.get_code_page(id));
  for (int code_page : code_pages)
    EXPECT_NO_THROW(tk_ansi_to_ucs2("A\xE9\x80\xA0", code_page)) << code_page;
}

TEST_F(Charsets, SetAnsiCpKeepsTheValueForAnIdWithoutCodePage) {
  reader.set_ansi_cp(0x00, 0xB2);
  EXPECT_EQ(reader.get_ansi_cp(), 1252);
  reader.set_ansi_cp(0x00, 0x03);
  EXPECT_EQ(reader.get_ansi_cp(), 1252);
  reader.set_ansi_cp(0x03, 0x4E);
  EXPECT_EQ(reader.get_ansi_cp(), 949);
}

TEST_F(Charsets, CodePagesOfTheSupersededIdsDecodeTheirText) {
  struct sample {
    int code_page;
    std::string bytes;
    std::wstring text;
  };
  const sample samples[] = {
      {936, "\xCA\xFD\xBE\xDD", L"\u6570\u636E"},  // 数据 in GBK
      {949, "\xC7\xD1\xB1\xDB", L"\uD55C\uAE00"},  // 한글 in UHC
      {949, "\x81\x41", L"\uAC02"},                // a syllable EUC-KR lacks
      {437, "\x82", L"\u00E9"},
  };
  for (const auto& s : samples) EXPECT_EQ(tk_ansi_to_ucs2(s.bytes, s.code_page), s.text);
}

// get_wstring after a header that names the CHAR and NCHAR sets.
class DumpText : public reader_fixture {
 protected:
  std::wstring text(const std::string& bytes, int char_id, bool national = false,
                    int nchar_id = 2000) {
    dumpgen::classic_header header;
    header.char_charset = static_cast<uint16_t>(char_id);
    header.nchar_charset = static_cast<uint16_t>(nchar_id);
    read_bytes(dumpgen::classic_header_bytes(header));
    // An exact-size copy, so that a read past the value is caught.
    auto copy = std::make_unique<char[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return reader.get_wstring(copy.get(), bytes.size(), national);
  }
};

TEST_F(DumpText, Decodes) {
  struct text_case {
    const char* name;
    std::string bytes;
    int char_id;
    bool national;
    std::wstring expected;
  };
  const text_case cases[] = {
      {"UTF-16 by its zero byte, any kind", std::string("\0A\0B", 4), 178, false, L"AB"},
      {"... under UTF-8", std::string("\0A\0B", 4), 873, false, L"AB"},
      {"... as NCHAR", std::string("\0A\0B", 4), 178, true, L"AB"},
      {"... up to a zero unit", std::string("\0A\0\0\0B", 6), 178, false, L"A"},
      {"empty", "", 873, false, L""},
      {"UTF-8 up to a zero byte", std::string("A\0B", 3), 873, false, L"A"},
      {"UTF-8", "\xD0\x94\xD0\xB0", 873, false, L"\u0414\u0430"},
      {"UTF-8, ASCII only", "\x01 a~\x7F", 873, false, L"\x01 a~\x7F"},
      {"UTF-8, ASCII then one byte above", "abc\xC3\xA9", 873, false, L"abc\u00E9"},
      {"invalid UTF-8 keeps its valid part",
       "ab\xFF"
       "c",
       873, false,
       L"ab\uFFFD"
       "c"},
      {"1252", "\xE9", 178, false, L"\u00E9"},
      {"GBK under id 852", "\xCA\xFD\xBE\xDD", 852, false, L"\u6570\u636E"},
      {"UHC under id 846", "\xC7\xD1\xB1\xDB", 846, false, L"\uD55C\uAE00"},
      {"Cyrillic UTF-16 stays", "\x04\x14\x04\x30", 2000, false, L"\u0414\u0430"},
      {"UTF-8 stored as UTF-16 is repaired", std::string("\x22\x48\x00\xA0", 4), 2000, false,
       L"\u0160"},
      {"bytes that are no UTF-8: plain", std::string("\x00\xE9\x00", 3), 2000, false, L"\u00E9"},
      {"a unit outside the table: plain", std::string("\x01\x41\x00\xC5\x00\x41", 6), 2000, false,
       L"\u0141\u00C5\u0041"},
      {"NCHAR text is UTF-16", "\x04\x14\x04\x30", 178, true, L"\u0414\u0430"},
      // Once repaired to U+0041 U+0148; a unit above U+00FF outside the
      // table shows genuine UTF-16.
      {"superseded: U+0141 U+00C5 U+02C6 stays plain", std::string("\x01\x41\x00\xC5\x02\xC6", 6),
       2000, false, L"\u0141\u00C5\u02C6"},
      {"surrogate pair", std::string("\xD8\x3D\xDE\x00", 4), 2000, false, L"\U0001F600"},
      {"odd length: the stray byte is dropped", std::string("\x04\x14\x04", 3), 2000, false,
       L"\u0414"},
      {"odd length, zero first", std::string("\0A\0", 3), 2000, false, L"A"},
      {"one byte", "\x41", 2000, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(c.bytes, c.char_id, c.national), c.expected);
  }
}

TEST_F(DumpText, RepairsTheNCaronPair) {
  // Odd length sends it down the UTF-16 path: C5 88 is UTF-8 for U+0148.
  EXPECT_EQ(text(std::string("\x00\xC5\x02\xC6\x00", 5), 2000), L"\u0148");
}

TEST(Utf16be, SkipsBlockMarkersOnlyWhereTheyFit) {
  std::string bytes(8132, '\0');
  for (size_t i = 0; i < bytes.size(); i += 2) bytes[i + 1] = 'a';
  const std::string marker("\x06\x01\xFE\x00\x10", 5);
  const std::string with_marker = bytes + marker + std::string("\0b", 2);
  const std::wstring decoded = utf16be_to_wstring(with_marker.data(), with_marker.size(), true);
  EXPECT_EQ(decoded, std::wstring(4066, L'a') + L"b");
  EXPECT_EQ(utf16be_to_wstring(with_marker.data(), with_marker.size(), false).size(), 4069u);

  // A marker in the last three bytes is read as text, never past the value.
  for (size_t tail : {3u, 4u}) {
    const std::string cut = bytes + marker.substr(0, tail);
    auto exact = std::make_unique<char[]>(cut.size());
    std::copy(cut.begin(), cut.end(), exact.get());
    EXPECT_EQ(utf16be_to_wstring(exact.get(), cut.size(), true).size(), 4066u + tail / 2) << tail;
  }
}

TEST(Utf16be, AMarkerAtTheStartOfTheValue) {
  const std::string bytes("\x06\x01\xFE\x00\x02\x00X", 7);
  EXPECT_EQ(utf16be_to_wstring(bytes.data(), bytes.size(), true), L"X");
}

}  // namespace
