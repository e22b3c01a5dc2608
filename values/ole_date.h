// The date-and-time value of the system: a calendar date, a time of day or
// both, with milliseconds and microseconds.
//
// Dump decoders build it from calendar fields; defaults, user edits and
// text values become dates by parsing text in a fixed list of formats, with
// an en-US date parser as the last resort. Parsing never throws: a text that
// is no date gives an invalid value, which callers test with is_valid. The
// MySQL side prints it as year-month-day hour:minute:second with an optional
// fraction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "TK/tk_log.h"
#include "platform/oleaut_types.h"

class ole_date {
 public:
  // Values of type.
  static constexpr int32_t invalid = 0;
  static constexpr int32_t date_and_time = 1;
  static constexpr int32_t pure_date = 2;
  static constexpr int32_t pure_time = 3;

  int32_t type;
  // A date-and-time value at exactly midnight prints as a date only; every
  // constructor sets it and nothing changes it.
  bool midnight_as_date;
  // The fraction of the second, 0 to 999,999, kept beside src.wMilliseconds.
  int32_t microseconds;
  // A pure time has year, month and day 0.
  SYSTEMTIME src;

  // An invalid value with every field 0. Inline: every cell value holds
  // one.
  ole_date() : type(invalid), midnight_as_date(true), microseconds(0), src{} {
    tk_log_message(tk_log_detail, "ole_date::ole_date()");
  }
  // A date and time from calendar fields, settled to a pure date or time
  // by refine_type.
  explicit ole_date(const SYSTEMTIME& time);
  // The value a text denotes (initialize); invalid when it denotes none.
  explicit ole_date(const std::string& text);
  // As the narrow constructor, after conversion to the ANSI code page.
  explicit ole_date(const std::wstring& text);

  // Replaces the value with the one a text denotes: trims the text, cuts an
  // AM/PM marker, tries the formats and applies PM to hours below 12.
  void initialize(const std::string& text);
  // Tries the formats in order on a trimmed text; the first that scans and
  // validates wins, otherwise the value is invalid.
  void import_from_string(const std::string& text);
  // Whether the value is a usable date, time or date and time: a real
  // calendar date (or all three date fields 0) and minutes and seconds at
  // most 60. Hours are not checked.
  bool is_valid() const;
  // Whether to_string(6) reads back as this very value: valid, with every
  // time field below its carry and the milliseconds those of the
  // microseconds. Such a value needs no round trip through its text.
  bool reads_back_unchanged() const;
  // Proleptic Gregorian leap years; a year of 0 or below counts as the
  // next one.
  static bool is_leap_year(int year);
  // Sets seconds, milliseconds and microseconds from a seconds word such as
  // "45.5", carrying a fraction that rounds to a whole second into the
  // minute, hour and (for a value with a date) the day, month and year. False,
  // leaving the fields as they were, for a number that is not finite or
  // whose whole part is outside 0-65535. A null word is an internal error.
  bool process_milliseconds(const char* seconds);
  // Makes a value with year, month and day 0 a pure time, and one at
  // exactly midnight (to the microsecond) with a full date a pure date.
  void refine_type();
  // "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" with an optional fraction, or
  // "0000-00-00 hh:mm:ss" for a pure time; the empty text when invalid.
  // Precision 0 prints no fraction, 6 microseconds when there are any,
  // anything else milliseconds. The hour prints modulo 24.
  std::string to_string(int precision) const;
  // Appends to_string(precision) to out.
  void append_to(std::string& out, int precision) const;
  // Room that put_text may need.
  static constexpr size_t max_text_size = 64;
  // Writes to_string(precision) at out, which has max_text_size bytes of
  // room, and returns its end: for callers that print more around it.
  char* put_text(char* out, int precision) const;
  // As to_string, but a pure time prints without the date part.
  std::wstring to_wstring(int precision) const;

 private:
  void clear_fields();
  void swap_day_and_year();
  bool has_date() const;
  // Whether year, month and day make a real calendar date.
  bool is_calendar_date() const;
  bool is_midnight() const;
  void carry_one_second();
  void add_one_day();
  bool try_timestamps(const std::string& text);
  bool try_pure_time(const std::string& text);
  bool try_date_time(const std::string& text);
  bool try_date_parser(const std::string& text);
  std::string format(int precision, bool wide) const;
  char* put_format(char* out, int precision, bool wide) const;
  char* put_direct(char* out, int precision) const;
  void append_format(std::string& text, int precision, bool wide) const;
};
