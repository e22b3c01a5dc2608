// The date value: parsing texts in every format, validation, the text
// forms, and the faults fixed in the seconds handling.
#include "values/ole_date.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "tests/platform/oleaut_test_locale.h"
#include "tests/support/log_capture.h"

namespace {

struct parse_case {
  std::string text;
  int type;
  const char* text6;  // to_string(6)
  const char* text0;  // to_string(0)
  const wchar_t* wide6;
};

void check(const parse_case& c) {
  SCOPED_TRACE(c.text);
  const ole_date date(c.text);
  EXPECT_EQ(date.type, c.type);
  if (c.type == ole_date::invalid) {
    EXPECT_FALSE(date.is_valid());
  }
  EXPECT_EQ(date.to_string(6), c.text6);
  EXPECT_EQ(date.to_string(0), c.text0);
  EXPECT_EQ(date.to_wstring(6), c.wide6);
}

constexpr int invalid = ole_date::invalid;
constexpr int date_and_time = ole_date::date_and_time;
constexpr int pure_date = ole_date::pure_date;
constexpr int pure_time = ole_date::pure_time;

TEST(OleDate, TimestampsAndDatesWithSeparators) {
  const parse_case cases[] = {
      {"20200131", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
      {"20200131123045", date_and_time, "2020-01-31 12:30:45", "2020-01-31 12:30:45",
       L"2020-01-31 12:30:45"},
      {"20201331", invalid, "", "", L""},
      {"31.01.2020", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
      {"31/01/2020", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
      {"  2020-01-31  ", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
      {"2000-02-29", pure_date, "2000-02-29", "2000-02-29", L"2000-02-29"},
      {"2019-02-29", invalid, "", "", L""},
      {"1900-02-29", invalid, "", "", L""},
      {"2020-01-31 00:00:00", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
  };
  for (const auto& c : cases) check(c);
}

TEST(OleDate, DatesWithTimesAndFractions) {
  const parse_case cases[] = {
      {"2020-01-31 12:30:45.5", date_and_time, "2020-01-31 12:30:45.500000", "2020-01-31 12:30:45",
       L"2020-01-31 12:30:45.500000"},
      {"2020/01/31 12:30:45", date_and_time, "2020-01-31 12:30:45", "2020-01-31 12:30:45",
       L"2020-01-31 12:30:45"},
      // Minute 60 and second 75 pass the time check; the hour is never
      // checked and prints modulo 24.
      {"2020-01-31 12:60:00", date_and_time, "2020-01-31 12:60:00", "2020-01-31 12:60:00",
       L"2020-01-31 12:60:00"},
      {"2020-01-31 12:30:75", date_and_time, "2020-01-31 12:30:75", "2020-01-31 12:30:75",
       L"2020-01-31 12:30:75"},
      {"2020-01-31 25:00:00", date_and_time, "2020-01-31 01:00:00", "2020-01-31 01:00:00",
       L"2020-01-31 01:00:00"},
      {"2020-01-31 12:61:00", invalid, "", "", L""},
  };
  for (const auto& c : cases) check(c);
  // The parse checks the time before it reads the seconds; a later check
  // of the parsed value sees second 75.
  EXPECT_TRUE(ole_date(std::string("2020-01-31 12:60:00")).is_valid());
  EXPECT_FALSE(ole_date(std::string("2020-01-31 12:30:75")).is_valid());
}

TEST(OleDate, PureTimes) {
  const parse_case cases[] = {
      {"12:30", pure_time, "0000-00-00 12:30:00", "0000-00-00 12:30:00", L"12:30:00"},
      {"12:30:45", pure_time, "0000-00-00 12:30:45", "0000-00-00 12:30:45", L"12:30:45"},
      {"10:15:00 PM", pure_time, "0000-00-00 22:15:00", "0000-00-00 22:15:00", L"22:15:00"},
      {"10:15 pm", pure_time, "0000-00-00 22:15:00", "0000-00-00 22:15:00", L"22:15:00"},
      {"12:15 AM", pure_time, "0000-00-00 12:15:00", "0000-00-00 12:15:00", L"12:15:00"},
      {"12:05 PM", pure_time, "0000-00-00 12:05:00", "0000-00-00 12:05:00", L"12:05:00"},
      {"08:00:01.25", pure_time, "0000-00-00 08:00:01.250000", "0000-00-00 08:00:01",
       L"08:00:01.250000"},
      // The fraction rounds to a whole second and carries through the
      // minute and hour; a pure time wraps at 24.
      {"23:59:59.9999999", pure_time, "0000-00-00 00:00:00", "0000-00-00 00:00:00", L"00:00:00"},
      {"1230", invalid, "", "", L""},
  };
  for (const auto& c : cases) check(c);
}

TEST(OleDate, EnUsTextIsTheLastResort) {
  const parse_case cases[] = {
      {"01/31/2020", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
      {"Jan 31, 2020", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
      {"31-JAN-2020", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
      {"january 31 2020", pure_date, "2020-01-31", "2020-01-31", L"2020-01-31"},
      {"January 31 2020 10:15", date_and_time, "2020-01-31 10:15:00", "2020-01-31 10:15:00",
       L"2020-01-31 10:15:00"},
      {"January 31 2020 10:15 PM", date_and_time, "2020-01-31 22:15:00", "2020-01-31 22:15:00",
       L"2020-01-31 22:15:00"},
      {"1/2/29", pure_date, "2029-01-02", "2029-01-02", L"2029-01-02"},
      {"1/2/30", pure_date, "1930-01-02", "1930-01-02", L"1930-01-02"},
      {"2020-01-31 12:30", date_and_time, "2020-01-31 12:30:00", "2020-01-31 12:30:00",
       L"2020-01-31 12:30:00"},
      {"02/30/2020", invalid, "", "", L""},
      {"Foo 31, 2020", invalid, "", "", L""},
      {"hello world", invalid, "", "", L""},
  };
  for (const auto& c : cases) check(c);
}

TEST(OleDate, FractionsThatRoundUpCarryIntoTheDate) {
  const parse_case cases[] = {
      {"2020-01-31 23:59:59.9999999", pure_date, "2020-02-01", "2020-02-01", L"2020-02-01"},
      {"2020-12-31 23:59:59.9999999", pure_date, "2021-01-01", "2021-01-01", L"2021-01-01"},
      {"2020-02-28 23:59:59.9999999", pure_date, "2020-02-29", "2020-02-29", L"2020-02-29"},
      {"2019-02-28 23:59:59.9999999", pure_date, "2019-03-01", "2019-03-01", L"2019-03-01"},
      {"2020-01-31 12:59:59.9999999", date_and_time, "2020-01-31 13:00:00", "2020-01-31 13:00:00",
       L"2020-01-31 13:00:00"},
      // An unchecked hour beyond 23 prints modulo 24 on its own day, so a
      // carry from it stays on that day too.
      {"2020-01-31 25:59:59.9999999", date_and_time, "2020-01-31 02:00:00", "2020-01-31 02:00:00",
       L"2020-01-31 02:00:00"},
      // A second or minute that reaches 60 in the carry becomes 0, also
      // when the text already held 60 or more.
      {"2020-01-31 12:30:75.9999999", date_and_time, "2020-01-31 12:31:00", "2020-01-31 12:31:00",
       L"2020-01-31 12:31:00"},
      {"2020-01-31 12:60:59.9999999", date_and_time, "2020-01-31 13:00:00", "2020-01-31 13:00:00",
       L"2020-01-31 13:00:00"},
  };
  for (const auto& c : cases) check(c);
}

TEST(OleDate, MicrosecondsAfterMidnightAreNoBareDate) {
  const ole_date date(std::string("2020-01-31 00:00:00.0004"));
  EXPECT_EQ(date.type, date_and_time);
  EXPECT_EQ(date.microseconds, 400);
  EXPECT_EQ(date.to_string(6), "2020-01-31 00:00:00.000400");
  EXPECT_EQ(date.to_string(3), "2020-01-31 00:00:00.000");
  EXPECT_EQ(date.to_string(0), "2020-01-31 00:00:00");
}

TEST(OleDate, MillisecondsNeverPrintFourDigits) {
  // 0.9996 rounds to 1000 milliseconds but only 999,600 microseconds.
  const ole_date date(std::string("12:30:45.9996"));
  EXPECT_EQ(date.to_string(3), "0000-00-00 12:30:45.999");
  EXPECT_EQ(date.to_string(6), "0000-00-00 12:30:45.999600");
}

TEST(OleDate, SecondsWordsThatDoNotFitAreRejected) {
  const std::string prefix = "12:30:";
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {prefix + std::string(255, '0'), true},
      {prefix + std::string(256, '0'), false},
      {prefix + std::string(300, '1'), false},
      {"2020-01-31 " + prefix + std::string(300, '1'), false},
      {"12:30:1e300", false},
      {"12:30:inf", false},
      {"12:30:nan", false},
      {"12:30:-1", false},
      {"12:30:65536", false},
      {"2020-01-31 12:30:99999999999", false},
      {"2020-01-31 12:30:1e300", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(ole_date(c.text).is_valid(), c.valid);
  }
  // A negative fraction carries a whole second.
  EXPECT_EQ(ole_date(std::string("12:30:-0.5")).to_string(6), "0000-00-00 12:30:01");
}

TEST(OleDate, ParsingLeavesItsTraces) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"31.01.2020", "Swap day and year: day=2020, year=31"},
      {"2019-02-29", "Invalid day (2)"},
      {"2020-01-31 12:61:00", "Invalid time"},
      {"20201331", "Invalid month"},
      {"01/31/2020", "Got datetime using Microsoft API"},
      {"hello world", "Invalid date/time format: 'hello world'"},
      {"1230", "Invalid date/time format: '1230'"},
  };
  for (const auto& c : cases) {
    test_support::log_capture log;
    const ole_date date{std::string(c.text)};
    EXPECT_TRUE(log.has_line(c.line)) << c.text << "\n" << log.text();
  }
  test_support::log_capture log;
  const ole_date short_text{std::string("1230")};
  EXPECT_EQ(log.text().find("import_from_string"), std::string::npos) << "no attempt is made";
}

TEST(OleDate, FromCalendarFields) {
  const struct {
    SYSTEMTIME time;
    int type;
    const char* text;
  } cases[] = {
      {{2020, 1, 5, 31, 0, 0, 0, 0}, pure_date, "2020-01-31"},
      {{2020, 1, 5, 31, 12, 30, 45, 0}, date_and_time, "2020-01-31 12:30:45"},
      {{2020, 1, 5, 31, 12, 30, 45, 7}, date_and_time, "2020-01-31 12:30:45.007"},
      {{0, 0, 0, 0, 12, 30, 0, 0}, pure_time, "0000-00-00 12:30:00"},
  };
  for (const auto& c : cases) {
    const ole_date date(c.time);
    EXPECT_EQ(date.type, c.type) << c.text;
    EXPECT_EQ(date.to_string(6), c.text);
  }
}

// Each field prints with its width, as wide as its value needs.
TEST(OleDate, FieldsPrintWithTheirWidths) {
  const struct {
    SYSTEMTIME time;
    int microseconds;
    int precision;
    const char* text;
  } cases[] = {
      {{7, 1, 0, 2, 0, 0, 0, 0}, 0, 6, "0007-01-02"},
      {{12345, 1, 0, 2, 3, 4, 5, 0}, 0, 6, "12345-01-02 03:04:05"},
      {{2020, 1, 0, 2, 3, 4, 5, 0}, 5, 6, "2020-01-02 03:04:05.000005"},
      {{2020, 1, 0, 2, 3, 4, 5, 7}, 7005, 3, "2020-01-02 03:04:05.007"},
      {{2020, 1, 0, 2, 3, 4, 5, 7}, 7005, 0, "2020-01-02 03:04:05"},
      {{2020, 1, 0, 2, 27, 4, 5, 0}, 0, 6, "2020-01-02 03:04:05"},
      {{65535, 12, 0, 31, 65535, 65535, 65535, 999},
       INT32_MIN,
       6,
       "65535-12-31 15:65535:65535.-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ole_date date(c.time);
    date.microseconds = c.microseconds;
    date.refine_type();
    EXPECT_EQ(date.to_string(c.precision), c.text);
    std::string appended = "x";
    date.append_to(appended, c.precision);
    EXPECT_EQ(appended, std::string("x") + c.text);
    // Exactly the room promised, so that a sanitizer sees a longer text.
    const auto room = std::make_unique<char[]>(ole_date::max_text_size);
    const char* end = date.put_text(room.get(), c.precision);
    EXPECT_EQ(std::string(room.get(), static_cast<size_t>(end - room.get())), c.text);
  }
  const ole_date time(SYSTEMTIME{0, 0, 0, 0, 9, 8, 7, 0});
  EXPECT_EQ(time.to_string(6), "0000-00-00 09:08:07");
  EXPECT_EQ(time.to_wstring(6), L"09:08:07");
}

// put_text writes the common values straight and leaves the others to the
// general writer: around each border between the two, for each kind of
// value and precision, its text is to_string's.
TEST(OleDate, PutTextMatchesToStringAroundFieldWidths) {
  enum field { year, month, day, hour, minute, second, milliseconds, microseconds };
  const struct {
    field which;
    std::vector<int> values;
  } sweeps[] = {
      {year, {0, 1, 99, 100, 999, 1000, 1899, 1900, 9999, 10000, 65535}},
      {month, {0, 1, 2, 12, 13, 63, 99, 100, 65535}},
      {day, {0, 1, 28, 29, 31, 32, 99, 100, 65535}},
      {hour, {0, 9, 23, 24, 47, 99, 100, 65535}},
      {minute, {0, 59, 60, 99, 100, 65535}},
      {second, {0, 59, 60, 99, 100, 65535}},
      {milliseconds, {0, 1, 99, 100, 999, 1000, 65535}},
      {microseconds, {0, 1, 999, 1000, 999999, 1000000, -1, INT32_MIN}},
  };
  for (const auto& sweep : sweeps)
    for (const int value : sweep.values)
      for (const bool midnight : {false, true})
        for (const int type : {ole_date::invalid, ole_date::date_and_time, ole_date::pure_date,
                               ole_date::pure_time, 4})
          for (const int precision : {0, 3, 6}) {
            int fields[] = {2024, 2, 29, 13, 45, 7, 123, 123456};
            if (midnight) fields[hour] = fields[minute] = fields[second] = 0;
            if (midnight) fields[milliseconds] = fields[microseconds] = 0;
            fields[sweep.which] = value;
            ole_date date;
            date.type = type;
            date.src = SYSTEMTIME{static_cast<uint16_t>(fields[year]),
                                  static_cast<uint16_t>(fields[month]),
                                  0,
                                  static_cast<uint16_t>(fields[day]),
                                  static_cast<uint16_t>(fields[hour]),
                                  static_cast<uint16_t>(fields[minute]),
                                  static_cast<uint16_t>(fields[second]),
                                  static_cast<uint16_t>(fields[milliseconds])};
            date.microseconds = fields[microseconds];
            const std::string expected = date.to_string(precision);
            char room[ole_date::max_text_size];
            const char* end = date.put_text(room, precision);
            ASSERT_EQ(std::string(room, static_cast<size_t>(end - room)), expected)
                << "field " << sweep.which << " = " << value << ", type " << type << ", precision "
                << precision << (midnight ? ", at midnight" : "");
          }
}

// Values with every field in range print a text that parses back to the
// same value and kind, so printing them needs no second parse; the others
// are not claimed.
TEST(OleDate, ValuesInRangeReadBackUnchanged) {
  int checked = 0;
  for (const int year : {1, 99, 100, 1899, 1900, 2000, 2024, 9999})
    for (int month = 1; month <= 12; ++month)
      for (const int day : {1, 28, 29, 30, 31})
        for (const int hour : {0, 12, 23})
          for (const int minute : {0, 59})
            for (const int second : {0, 59})
              for (const int microseconds : {0, 1, 999, 1000, 500000, 999999})
                for (const bool with_date : {true, false}) {
                  SYSTEMTIME time{};
                  if (with_date) {
                    time.wYear = static_cast<uint16_t>(year);
                    time.wMonth = static_cast<uint16_t>(month);
                    time.wDay = static_cast<uint16_t>(day);
                  }
                  time.wHour = static_cast<uint16_t>(hour);
                  time.wMinute = static_cast<uint16_t>(minute);
                  time.wSecond = static_cast<uint16_t>(second);
                  time.wMilliseconds = static_cast<uint16_t>(microseconds / 1000);
                  ole_date date(time);
                  date.microseconds = microseconds;
                  date.refine_type();
                  if (!date.is_valid()) {
                    EXPECT_FALSE(date.reads_back_unchanged());
                    continue;
                  }
                  ASSERT_TRUE(date.reads_back_unchanged());
                  const std::string text = date.to_string(6);
                  const ole_date again(text);
                  ASSERT_EQ(again.to_string(6), text);
                  ASSERT_EQ(again.type, date.type) << text;
                  ++checked;
                }
  EXPECT_GT(checked, 10000);  // the grid is not filtered away

  const struct {
    const char* what;
    SYSTEMTIME time;
    int microseconds;
  } out_of_range[] = {
      {"hour 24 prints as midnight", {2020, 1, 0, 2, 24, 0, 0, 0}, 0},
      {"minute 60", {2020, 1, 0, 2, 3, 60, 0, 0}, 0},
      {"second 60", {2020, 1, 0, 2, 3, 4, 60, 0}, 0},
      {"milliseconds without their microseconds", {2020, 1, 0, 2, 3, 4, 5, 7}, 0},
      {"microseconds past a second", {2020, 1, 0, 2, 3, 4, 5, 0}, 1000000},
      {"no such day", {2021, 2, 0, 29, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : out_of_range) {
    ole_date date(c.time);
    date.microseconds = c.microseconds;
    EXPECT_FALSE(date.reads_back_unchanged()) << c.what;
  }
}

TEST(OleDate, DefaultValueAndCopies) {
  const ole_date empty;
  EXPECT_EQ(empty.type, invalid);
  EXPECT_TRUE(empty.midnight_as_date);
  EXPECT_FALSE(empty.is_valid());
  EXPECT_EQ(empty.to_string(6), "");

  const ole_date original(std::string("2020-01-31 12:30:45.5"));
  const ole_date copy = original;
  EXPECT_EQ(copy.to_string(6), original.to_string(6));
  EXPECT_EQ(ole_date(std::wstring(L"2020-01-31 12:30:45.5")).to_string(6),
            "2020-01-31 12:30:45.500000");
}

TEST(OleDate, ParsingAgainForgetsTheOldValue) {
  ole_date date(std::string("2020-01-31 12:30:45.5"));
  date.initialize("1230");
  EXPECT_EQ(date.type, invalid);
  EXPECT_EQ(date.to_string(6), "");
  date.initialize("12:30");
  EXPECT_EQ(date.to_string(6), "0000-00-00 12:30:00");
}

TEST(OleDate, LeapYears) {
  const struct {
    int year;
    bool leap;
  } cases[] = {{2000, true}, {1900, false}, {2004, true}, {2019, false}, {0, false}, {-1, true}};
  for (const auto& c : cases) EXPECT_EQ(ole_date::is_leap_year(c.year), c.leap) << c.year;
}

TEST(OleDate, ANullSecondsWordIsAnInternalError) {
  ole_date date;
  EXPECT_THROW(date.process_milliseconds(nullptr), tk_mail_assertion);
}

class OleDateLocale : public oleaut_test::process_locale {};
OLEAUT_IN_BOTH_LOCALES(OleDateLocale);

TEST_P(OleDateLocale, FractionsIgnoreTheProcessLocale) {
  check({"2020-01-31 12:30:45.5", date_and_time, "2020-01-31 12:30:45.500000",
         "2020-01-31 12:30:45", L"2020-01-31 12:30:45.500000"});
  EXPECT_EQ(ole_date(std::string("2020-01-31 12:30:45.5")).to_string(3), "2020-01-31 12:30:45.500");
}

}  // namespace
