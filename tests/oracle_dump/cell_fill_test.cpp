// Dates and ASCII text written straight into a record field must leave it
// exactly as the general decoders' values do.
#include "oracle_dump/cell_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "oracle_dump/ora_datetime.h"

namespace {

std::vector<uint8_t> date_bytes(int year, int month, int day, int hour, int minute, int second) {
  return {static_cast<uint8_t>(100 + year / 100),
          static_cast<uint8_t>(100 + year % 100),
          static_cast<uint8_t>(month),
          static_cast<uint8_t>(day),
          static_cast<uint8_t>(hour + 1),
          static_cast<uint8_t>(minute + 1),
          static_cast<uint8_t>(second + 1)};
}

void expect_same_field(const udb_field& quick, const udb_field& general) {
  EXPECT_EQ(quick.src.vt, general.src.vt);
  EXPECT_EQ(std::memcmp(&quick.src.date, &general.src.date, sizeof(DATE)), 0)
      << quick.src.date << " against " << general.src.date;
  EXPECT_EQ(quick.date.type, general.date.type);
  EXPECT_EQ(quick.date.midnight_as_date, general.date.midnight_as_date);
  EXPECT_EQ(quick.date.microseconds, general.date.microseconds);
  EXPECT_EQ(std::memcmp(&quick.date.src, &general.date.src, sizeof(SYSTEMTIME)), 0);
  EXPECT_EQ(quick.i8, general.i8);
  EXPECT_EQ(quick.ui8, general.ui8);
  EXPECT_EQ(quick.src.bstrVal, general.src.bstrVal);
}

// A date the quick way and the general way, into fields that held text.
void expect_quick_date_as_general(const std::vector<uint8_t>& bytes) {
  ole_date date;
  DATE day = 0;
  ASSERT_TRUE(ora_quick_date(bytes.data(), bytes.size(), date, day));
  udb_field quick;
  quick.assign_text(L"earlier text");
  ora_store_date(quick, date, day);
  udb_field general;
  general.assign_text(L"earlier text");
  general.assign_date(ora_datetime::date(bytes.data(), bytes.size()).date);
  expect_same_field(quick, general);
  // In one step: into a field that held a number, never into one that
  // holds text, whose memory the caller keeps first.
  udb_field filled;
  filled.assign_int(7);
  ASSERT_TRUE(ora_fill_date(filled, bytes.data(), bytes.size()));
  expect_same_field(filled, general);
  udb_field text;
  text.assign_text(L"earlier text");
  EXPECT_FALSE(ora_fill_date(text, bytes.data(), bytes.size()));
  EXPECT_EQ(text.src.vt, VT_BSTR);
  EXPECT_EQ(text.src.bstrVal.str(), L"earlier text");
}

// Every day of years around the calendar's edges and the OLE day 0, at
// midnight, with a time before day 0 counting away from it, and at the
// last second; both byte lengths.
TEST(CellFill, DatesEqualTheGeneralDecoder) {
  constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year : {100, 1600, 1899, 1900, 1970, 2000, 2023, 2024, 2100, 9999}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= kMonthDays[month - 1]; ++day) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (month == 2 && day == 29 && !leap) continue;
        SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + "-" +
                     std::to_string(day));
        expect_quick_date_as_general(date_bytes(year, month, day, 0, 0, 0));
        expect_quick_date_as_general(date_bytes(year, month, day, 6, 30, 1));
        expect_quick_date_as_general(date_bytes(year, month, day, 23, 59, 59));
        std::vector<uint8_t> pure = date_bytes(year, month, day, 0, 0, 0);
        pure.resize(4);
        expect_quick_date_as_general(pure);
      }
    }
  }
  // Time bytes of 0 hold no field.
  expect_quick_date_as_general({120, 124, 5, 17, 0, 0, 0});
  expect_quick_date_as_general({120, 124, 5, 17, 0, 31, 0});
}

// What the general way must decide: empty values, errors, other lengths.
TEST(CellFill, DatesLeftToTheGeneralDecoder) {
  const std::vector<std::vector<uint8_t>> refused = {
      date_bytes(99, 12, 31, 0, 0, 0),       // before the OLE days
      {100, 100, 1, 1, 1, 1, 1},             // year 0
      {100, 99, 1, 1, 1, 1, 1},              // before Christ
      {200, 100, 1, 1, 1, 1, 1},             // year 10000
      {120, 200, 1, 1, 1, 1, 1},             // damaged year of century
      date_bytes(2023, 2, 29, 0, 0, 0),      // no such day
      date_bytes(2024, 4, 31, 0, 0, 0),      // no such day
      date_bytes(2024, 13, 1, 0, 0, 0),      // no such month
      date_bytes(2024, 0, 1, 0, 0, 0),       // no such month
      date_bytes(2024, 1, 0, 0, 0, 0),       // no such day
      date_bytes(2024, 1, 1, 24, 0, 0),      // hour past 23
      date_bytes(2024, 1, 1, 0, 60, 0),      // minute past 59
      date_bytes(2024, 1, 1, 0, 0, 60),      // second past 59
      {120, 124, 1, 1, 1, 1},                // no DATE length
      {120, 124, 1, 1, 1, 1, 1, 0, 0, 0, 0}  // a TIMESTAMP's length
  };
  for (const auto& bytes : refused) {
    SCOPED_TRACE(std::to_string(bytes[0]) + " " + std::to_string(bytes[1]) + " " +
                 std::to_string(bytes[2]) + " " + std::to_string(bytes[3]));
    ole_date date;
    DATE day = 0;
    EXPECT_FALSE(ora_quick_date(bytes.data(), bytes.size(), date, day));
    udb_field field;
    field.assign_int(7);
    EXPECT_FALSE(ora_fill_date(field, bytes.data(), bytes.size()));
    EXPECT_EQ(field.src.vt, VT_I4);
    EXPECT_EQ(field.src.lVal, 7);
  }
}

TEST(CellFill, AsciiTextWidenedUpToItsFirstZero) {
  struct text_case {
    std::string bytes;
    bool widened;
    std::wstring text;
  };
  const std::vector<text_case> cases = {
      {"A", true, L"A"},
      {"ABCDEFG", true, L"ABCDEFG"},
      {"ABCDEFGH", true, L"ABCDEFGH"},
      {"ABCDEFGHIJKLMNOPQ", true, L"ABCDEFGHIJKLMNOPQ"},
      {"0123456789abcdefghijklmnopqrstuvwxyz", true, L"0123456789abcdefghijklmnopqrstuvwxyz"},
      {"\x7F\x01\x02\x03\x7E\x7D\x7C\x7B\x10", true, L"\x7F\x01\x02\x03\x7E\x7D\x7C\x7B\x10"},
      {std::string("AB\0\0", 4), true, L"AB"},
      {std::string("ABCDEFGHIJ\0\0", 12), true, L"ABCDEFGHIJ"},
      // Text after a zero byte is the general decoder's to tell.
      {std::string("AB\0CD", 5), false, L""},
      {std::string("ABCDEFGHIJ\0\xFF", 12), false, L""},
      {std::string("ABCDEFG\0\x80XYZ", 12), false, L""},
      {"\x01\x1F\x7F", true, L"\x01\x1F\x7F"},
      {"", false, L""},
      {std::string("\0AB", 3), false, L""},
      {"AB\xC3\xA9", false, L""},
      {"ABCDEFGH\x80", false, L""},
      {"ABCDEFGHIJKLMNO\xFF", false, L""},
      {"\x80", false, L""},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::wstring out = L"before";
    EXPECT_EQ(ora_widen_ascii(c.bytes.data(), c.bytes.size(), out), c.widened);
    EXPECT_EQ(out, c.widened ? c.text : L"before");
  }
}

TEST(CellFill, PlainTextStoredAsAssigned) {
  for (const std::wstring text : {L"", L"x", L"a longer text that needs its own memory"}) {
    udb_field quick;
    quick.assign_date(ora_datetime::date(date_bytes(2024, 5, 17, 1, 2, 3).data(), 7).date);
    ora_store_plain_text(quick, std::wstring(text));
    udb_field general;
    general.assign_date(ora_datetime::date(date_bytes(2024, 5, 17, 1, 2, 3).data(), 7).date);
    general.assign_text(std::wstring(text));
    expect_same_field(quick, general);
    EXPECT_EQ(quick.src.bstrVal.until_zero(), general.src.bstrVal.until_zero());
  }
}

// A text field rewritten in its own memory ends as a newly assigned one;
// anything else is left to the general way untouched.
TEST(CellFill, TextRefilledInPlaceOrLeftAlone) {
  const std::string bytes = "ABCDEFGHIJK";
  for (const std::wstring before : {L"", L"xy", L"an earlier and longer text value"}) {
    udb_field quick;
    quick.assign_text(std::wstring(before));
    ASSERT_TRUE(ora_refill_ascii_text(quick, bytes.data(), bytes.size(), 4000));
    udb_field general;
    general.assign_text(L"ABCDEFGHIJK");
    expect_same_field(quick, general);
    EXPECT_EQ(quick.src.bstrVal.until_zero(), L"ABCDEFGHIJK");
  }
  struct refusal {
    const char* what;
    std::wstring before;
    bool holds_text;
    std::string bytes;
    size_t limit;
  };
  const std::vector<refusal> refusals = {
      {"no text held", L"", false, bytes, 4000},
      {"memory above the limit", std::wstring(50, L'x'), true, bytes, 10},
      {"not ASCII", L"xy", true, "AB\xC3\xA9", 4000},
      {"zero first", L"xy", true, std::string("\0AB", 3), 4000},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    udb_field field;
    if (r.holds_text) field.assign_text(std::wstring(r.before));
    udb_field copy = field;
    EXPECT_FALSE(ora_refill_ascii_text(field, r.bytes.data(), r.bytes.size(), r.limit));
    expect_same_field(field, copy);
  }
}

}  // namespace
