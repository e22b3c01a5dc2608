// The date-and-time value: parsing, validation and text forms.
#include "values/ole_date.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"
#include "platform/c_locale_numbers.h"
#include "platform/oleaut_date_text.h"
#include "platform/oleaut_dates.h"
#include "values/digit_pairs.h"

namespace {

int days_in_month(int year, int month) {
  static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && ole_date::is_leap_year(year) ? 29 : lengths[month - 1];
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether a seconds word scanned with "%255s%n" was cut: a further
// non-blank character follows what was read.
bool word_was_cut(const std::string& text, int consumed) {
  if (consumed < 0 || static_cast<size_t>(consumed) >= text.size()) return false;
  return !is_blank(text[static_cast<size_t>(consumed)]);
}

// Cuts the text before the first "AM", else "PM", "am" or "pm", and trims
// what is left.
void cut_meridiem(std::string& text) {
  for (const char* marker : {"AM", "PM", "am", "pm"}) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) {
      text = tk_trim(text.substr(0, at));
      return;
    }
  }
}

using values_detail::kDigitPairs;

// Writes value in decimal with at least width digits, as "%0*d" prints
// it, and returns the end.
char* put_padded_slowly(char* out, int value, int width) {
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  const int length = static_cast<int>(end.ptr - digits);
  const char* first = digits;
  if (value < 0) {
    *out++ = '-';
    ++first;
  }
  out = std::fill_n(out, std::max(0, width - length), '0');
  return std::copy(first, static_cast<const char*>(end.ptr), out);
}

// put_padded_slowly, two digits at a time for the values every field of a
// valid date has; inlined, so that each width unrolls.
template <int width>
inline char* put_padded(char* out, int value) {
  static_assert(width > 0 && width <= 6);
  static constexpr int kLimits[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  if (value < 0 || value >= kLimits[width]) return put_padded_slowly(out, value, width);
  char* p = out + width;
  for (int left = width; left >= 2; left -= 2, value /= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs.digits + 2 * (value % 100), 2);
  }
  if constexpr (width % 2 == 1) *out = static_cast<char>('0' + value);
  return out + width;
}

// The two digits of value, below 100, at out.
inline void put_pair(char* out, size_t value) {
  std::memcpy(out, kDigitPairs.digits + 2 * value, 2);
}

std::wstring widen_ascii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The date-and-time scans of attempt 4. Three calls with literal formats,
// so that the compiler checks each against its arguments.
int scan_date_time(int format, const char* text, short (&fields)[5], char (&seconds)[256],
                   int& consumed) {
  switch (format) {
    case 0:
      return std::sscanf(text, "%hd-%hd-%hd %hd:%hd:%255s%n", &fields[0], &fields[1], &fields[2],
                         &fields[3], &fields[4], seconds, &consumed);
    case 1:
      return std::sscanf(text, "%hd/%hd/%hd %hd:%hd:%255s%n", &fields[0], &fields[1], &fields[2],
                         &fields[3], &fields[4], seconds, &consumed);
    default:
      return std::sscanf(text, "%hd.%hd.%hd %hd:%hd:%255s%n", &fields[0], &fields[1], &fields[2],
                         &fields[3], &fields[4], seconds, &consumed);
  }
}

}  // namespace

ole_date::ole_date(const SYSTEMTIME& time)
    : type(date_and_time), midnight_as_date(true), microseconds(0), src(time) {
  tk_log_message(tk_log_detail, "ole_date::ole_date(SYSTEMTIME)");
  refine_type();
}

ole_date::ole_date(const std::string& text)
    : type(invalid), midnight_as_date(true), microseconds(0), src{} {
  initialize(text);
}

ole_date::ole_date(const std::wstring& text)
    : type(invalid), midnight_as_date(true), microseconds(0), src{} {
  std::string narrow;
  // A text the ANSI code page cannot hold parses as no date.
  if (!tk_unicode_to_ansi2(text.c_str(), narrow)) narrow.clear();
  initialize(narrow);
}

bool ole_date::is_leap_year(int year) {
  if (year <= 0) ++year;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void ole_date::clear_fields() { src = SYSTEMTIME{}; }

bool ole_date::has_date() const { return src.wYear != 0 || src.wMonth != 0 || src.wDay != 0; }

bool ole_date::is_midnight() const {
  return src.wHour == 0 && src.wMinute == 0 && src.wSecond == 0 && src.wMilliseconds == 0 &&
         microseconds == 0;
}

void ole_date::initialize(const std::string& text) {
  tk_log_message(tk_log_detail, "ole_date::ole_date('%s')", text.c_str());
  // A value parsed again must not keep the type or fraction of its old text.
  type = invalid;
  microseconds = 0;
  clear_fields();
  std::string buffer = tk_trim(text);
  tk_log_message(tk_log_detail, "After tk_trim: %s", buffer.c_str());
  cut_meridiem(buffer);
  tk_log_message(tk_log_detail, "Again buf1=%s", buffer.c_str());
  if (buffer.size() < 5) {
    tk_log_message(tk_log_trace, "Invalid date/time format: '%s'", buffer.c_str());
    return;
  }
  import_from_string(buffer);
  const bool pm = text.find("PM") != std::string::npos || text.find("pm") != std::string::npos;
  if (pm && src.wHour < 12) src.wHour += 12;
}

bool ole_date::is_valid() const {
  tk_log_message(tk_log_detail, "ole_date::is_valid");
  if (type == invalid) return false;
  if (!has_date()) {
    tk_log_message(tk_log_detail, "DATETIME is a pute time");
  } else if (src.wMonth < 1 || src.wMonth > 12) {
    tk_log_message(tk_log_detail, "Invalid month");
    return false;
  } else if (src.wDay > 31) {
    tk_log_message(tk_log_detail, "Invalid day (1)");
    return false;
  } else if (src.wDay > days_in_month(src.wYear, src.wMonth)) {
    tk_log_message(tk_log_detail, "Invalid day (2)");
    return false;
  } else if (src.wYear == 0 || src.wDay == 0) {
    tk_log_message(tk_log_detail, "Got zero day/month/year");
    return false;
  }
  if (src.wMinute > 60 || src.wSecond > 60) {
    tk_log_message(tk_log_trace, "Invalid time");
    return false;
  }
  return true;
}

bool ole_date::is_calendar_date() const {
  return src.wYear != 0 && src.wMonth - 1u < 12 && src.wDay != 0 &&
         src.wDay <= days_in_month(src.wYear, src.wMonth);
}

bool ole_date::reads_back_unchanged() const {
  const auto micro = static_cast<uint32_t>(microseconds);
  // The milliseconds are those of the microseconds when the difference of
  // the two, in microseconds, is 0 to 999.
  if (type < date_and_time || type > pure_time || src.wHour >= 24 || src.wMinute >= 60 ||
      src.wSecond >= 60 || micro >= 1000000 || micro - src.wMilliseconds * 1000u >= 1000)
    return false;
  // is_valid, without its traces where the log drops them.
  if (tk_log_may_pass(tk_log_detail)) return is_valid();
  return !has_date() || is_calendar_date();
}

void ole_date::swap_day_and_year() {
  if (src.wDay > 31 && src.wYear < 32) {
    tk_log_message(tk_log_trace, "Swap day and year: day=%d, year=%d", src.wDay, src.wYear);
    std::swap(src.wDay, src.wYear);
  }
}

void ole_date::import_from_string(const std::string& text) {
  tk_log_message(tk_log_detail, "ole_date::import_from_string(%s)", text.c_str());
  if (try_timestamps(text)) return;
  clear_fields();
  if (try_pure_time(text)) return;
  clear_fields();
  if (try_date_time(text) || try_date_parser(text)) return;
  type = invalid;
  tk_log_message(tk_log_trace, "Invalid date/time format: '%s'", text.c_str());
}

// Attempts 1 and 2: fourteen digits of date and time, eight of a date.
bool ole_date::try_timestamps(const std::string& text) {
  int values[6] = {};
  if (text.size() == 14) {
    tk_log_message(tk_log_detail, "Trying timestamp format (1)...");
    const int items = std::sscanf(text.c_str(), "%4d%02d%02d%02d%02d%02d", &values[0], &values[1],
                                  &values[2], &values[3], &values[4], &values[5]);
    uint16_t* targets[6] = {&src.wYear, &src.wMonth,  &src.wDay,
                            &src.wHour, &src.wMinute, &src.wSecond};
    for (int i = 0; i < items && i < 6; ++i) *targets[i] = static_cast<uint16_t>(values[i]);
    swap_day_and_year();
    if (items == 6) {
      type = date_and_time;
      if (is_valid()) return true;
    }
  }
  if (text.size() == 8) {
    tk_log_message(tk_log_detail, "Trying timestamp format (2)...");
    const int items = std::sscanf(text.c_str(), "%4d%02d%02d", &values[0], &values[1], &values[2]);
    uint16_t* targets[3] = {&src.wYear, &src.wMonth, &src.wDay};
    for (int i = 0; i < items && i < 3; ++i) *targets[i] = static_cast<uint16_t>(values[i]);
    if (items == 3) {
      type = pure_date;
      if (is_valid()) return true;
    }
  }
  return false;
}

// Attempt 3: "h:mm" or "h:mm:ss[.fraction]".
bool ole_date::try_pure_time(const std::string& text) {
  tk_log_message(tk_log_detail, "Trying pure time format...");
  short hour = 0, minute = 0;
  char seconds[256] = "";
  int consumed = -1;
  // The seconds word is bounded; a longer one fails the attempt below.
  const int items =
      std::sscanf(text.c_str(), "%hd:%hd:%255s%n", &hour, &minute, seconds, &consumed);
  if (items >= 1) src.wHour = static_cast<uint16_t>(hour);
  if (items >= 2) src.wMinute = static_cast<uint16_t>(minute);
  if (items == 3) {
    if (word_was_cut(text, consumed)) return false;
    type = pure_time;
    return is_valid() && process_milliseconds(seconds);
  }
  if (items == 2 && seconds[0] == '\0') {
    type = pure_time;
    src.wSecond = 0;
    return is_valid();
  }
  return false;
}

// Attempt 4: year-month-day with '-', '/' or '.', and an optional time.
// The fields are deliberately not cleared between the three formats.
bool ole_date::try_date_time(const std::string& text) {
  for (int format = 0; format < 3; ++format) {
    tk_log_message(tk_log_detail, "Trying datetime format #%d", format);
    short values[5] = {};
    char seconds[256] = "";
    int consumed = -1;
    const int items = scan_date_time(format, text.c_str(), values, seconds, consumed);
    uint16_t* targets[5] = {&src.wYear, &src.wMonth, &src.wDay, &src.wHour, &src.wMinute};
    for (int i = 0; i < items && i < 5; ++i) *targets[i] = static_cast<uint16_t>(values[i]);
    if (items != 3 && items != 6) continue;
    if (items == 6 && word_was_cut(text, consumed)) continue;
    swap_day_and_year();
    if (items == 3) {
      tk_log_message(tk_log_detail, "Format #%d succeeded (3 items)", format);
      type = pure_date;
      if (is_valid()) return true;
    } else {
      tk_log_message(tk_log_detail, "Format #%d succeeded (6 items)", format);
      type = date_and_time;
      if (is_valid() && process_milliseconds(seconds)) {
        refine_type();
        return true;
      }
    }
  }
  return false;
}

// Attempt 5: the en-US date parser.
bool ole_date::try_date_parser(const std::string& text) {
  std::wstring wide;
  if (!tk_ansi_to_unicode2(text.c_str(), wide)) return false;
  LCID locale = GetSystemDefaultLCID();
  if (locale == 0) locale = LOCALE_EN_US;
  DATE date = 0;
  SYSTEMTIME time{};
  if (FAILED(VarDateFromStr(wide.c_str(), locale, 0, &date))) return false;
  if (!VariantTimeToSystemTime(date, &time)) return false;
  src = time;
  tk_log_message(tk_log_detail, "Got datetime using Microsoft API");
  type = date_and_time;
  refine_type();
  return true;
}

bool ole_date::process_milliseconds(const char* seconds) {
  tk_log_message(tk_log_detail, "ole_date::process_milliseconds");
  TK_ASSERT(seconds != nullptr, "ole_date", 581);
  tk_log_message(tk_log_detail, "Got row sec: '%s'", seconds);
  const double number = platform::c_atof(seconds);
  // The whole part goes into a 16-bit field; anything else would not fit.
  if (!std::isfinite(number) || number <= -1.0 || number >= 65536.0) {
    tk_log_message(tk_log_trace, "Invalid seconds: '%s'", seconds);
    return false;
  }
  const double whole = std::trunc(number);
  src.wSecond = static_cast<uint16_t>(whole);
  tk_log_message(tk_log_detail, "Got sec: %d", src.wSecond);
  const double fraction = number - whole;
  long milliseconds = std::lround(fraction * 1000);
  tk_log_message(tk_log_detail, "Got msec: %ld", milliseconds);
  long micro = std::lround(fraction * 1000000);
  tk_log_message(tk_log_detail, "Got microseconds: %ld", micro);
  if (micro >= 1000000 || number < 0) {
    milliseconds = 0;
    micro = 0;
    carry_one_second();
  } else if (milliseconds > 999) {
    // The milliseconds rounded up to a whole second while the microseconds
    // did not (x.9996): keep them a three-digit fraction.
    milliseconds = 999;
  }
  src.wMilliseconds = static_cast<uint16_t>(milliseconds);
  microseconds = static_cast<int32_t>(micro);
  return true;
}

// Adds one second. A second or minute that reaches 60 becomes 0 and
// carries one, whatever it was (the parser lets 60 and above through). An
// hour beyond 23 that came from the text counts modulo 24 on the same day,
// as it prints; only a roll past midnight caused by the carry moves a value
// with a date to the next day.
void ole_date::carry_one_second() {
  int hour = src.wHour % 24;
  if (src.wSecond + 1 >= 60) {
    src.wSecond = 0;
    if (src.wMinute + 1 >= 60) {
      src.wMinute = 0;
      ++hour;
    } else {
      ++src.wMinute;
    }
  } else {
    ++src.wSecond;
  }
  src.wHour = static_cast<uint16_t>(hour % 24);
  if (hour == 24 && has_date()) add_one_day();
}

void ole_date::add_one_day() {
  if (src.wMonth < 1 || src.wMonth > 12) return;
  if (++src.wDay <= days_in_month(src.wYear, src.wMonth)) return;
  src.wDay = 1;
  if (++src.wMonth <= 12) return;
  src.wMonth = 1;
  ++src.wYear;
}

void ole_date::refine_type() {
  tk_log_message(tk_log_detail, "ole_date::refine_type(%d,%d,%d,%d,%d,%d)", src.wYear, src.wMonth,
                 src.wDay, src.wHour, src.wMinute, src.wSecond);
  if (!has_date()) {
    tk_log_message(tk_log_detail, "Switch to 'pure' time");
    type = pure_time;
  } else if (is_midnight() && src.wYear != 0 && src.wMonth != 0 && src.wDay != 0) {
    tk_log_message(tk_log_detail, "Switch to 'pure' date");
    type = pure_date;
  }
}

char* ole_date::put_format(char* out, int precision, bool wide) const {
  static constexpr const char* announcements[] = {"", "printing datetime...", "printing date...",
                                                  "printing time..."};
  if (type < date_and_time || type > pure_time) return out;
  if (!wide) tk_log_message(tk_log_detail, "%s", announcements[type]);
  // Every row's date passes here: the fields are written digit by digit
  // into the caller's buffer, which takes the widest of them (a 5-digit
  // year, an 11-character fraction).
  char* p = out;
  if (type == pure_time) {
    if (!wide) p = std::copy_n("0000-00-00 ", 11, p);
  } else {
    p = put_padded<4>(p, src.wYear);
    *p++ = '-';
    p = put_padded<2>(p, src.wMonth);
    *p++ = '-';
    p = put_padded<2>(p, src.wDay);
    if (type == pure_date || (type == date_and_time && is_midnight() && midnight_as_date)) return p;
    *p++ = ' ';
  }
  const bool traced = type == date_and_time;
  p = put_padded<2>(p, src.wHour % 24);
  *p++ = ':';
  p = put_padded<2>(p, src.wMinute);
  *p++ = ':';
  p = put_padded<2>(p, src.wSecond);
  if (precision == 0 || (microseconds == 0 && src.wMilliseconds == 0)) {
    if (traced && wide) tk_log_message(tk_log_detail, "Date has no fraction");
  } else if (precision == 6 && microseconds != 0) {
    if (traced) tk_log_message(tk_log_detail, "Date has microseconds");
    *p++ = '.';
    p = put_padded<6>(p, microseconds);
  } else {
    if (traced) {
      tk_log_message(tk_log_detail, wide ? "Date has wMilliseconds" : "Date has src.wMilliseconds");
    }
    *p++ = '.';
    p = put_padded<3>(p, src.wMilliseconds);
  }
  return p;
}

void ole_date::append_format(std::string& text, int precision, bool wide) const {
  char buffer[max_text_size];
  const char* end = put_format(buffer, precision, wide);
  text.append(buffer, static_cast<size_t>(end - buffer));
}

std::string ole_date::format(int precision, bool wide) const {
  std::string text;
  text.reserve(26);
  append_format(text, precision, wide);
  return text;
}

std::string ole_date::to_string(int precision) const {
  tk_log_message(tk_log_detail, "ole_date::to_string(%d)", precision);
  std::string text = format(precision, false);
  if (!text.empty()) tk_log_message(tk_log_detail, "buf=%s", text.c_str());
  return text;
}

void ole_date::append_to(std::string& out, int precision) const {
  append_format(out, precision, false);
}

// put_format for a value whose every field has its printed width, with no
// trace: the digits go to fixed places, without a check or call per field.
// Null, writing nothing, for a value with a wider field. The fields are read
// once, as the writes could otherwise touch them.
char* ole_date::put_direct(char* out, int precision) const {
  const SYSTEMTIME f = src;
  const auto micro = static_cast<uint32_t>(microseconds);
  // Each of these below 100 when all of them are: months, days, minutes
  // and seconds that read back stay below 64.
  const unsigned small_fields = f.wMonth | f.wDay | f.wMinute | f.wSecond;
  if (f.wYear >= 10000 || small_fields >= 100 || f.wHour >= 24 || f.wMilliseconds >= 1000 ||
      micro >= 1000000)
    return nullptr;
  if (type < date_and_time || type > pure_time) return out;
  char* p = out;
  if (type == pure_time) {
    p = std::copy_n("0000-00-00 ", 11, p);
  } else {
    const unsigned century = f.wYear / 100u;
    put_pair(p, century);
    put_pair(p + 2, f.wYear - century * 100);
    p[4] = '-';
    put_pair(p + 5, f.wMonth);
    p[7] = '-';
    put_pair(p + 8, f.wDay);
    p += 10;
    if (type == pure_date || (type == date_and_time && is_midnight() && midnight_as_date)) return p;
    *p++ = ' ';
  }
  put_pair(p, f.wHour);
  p[2] = ':';
  put_pair(p + 3, f.wMinute);
  p[5] = ':';
  put_pair(p + 6, f.wSecond);
  p += 8;
  if (precision == 0 || (micro == 0 && f.wMilliseconds == 0)) return p;
  *p = '.';
  if (precision == 6 && micro != 0) {
    put_pair(p + 1, micro / 10000);
    put_pair(p + 3, micro / 100 % 100);
    put_pair(p + 5, micro % 100);
    return p + 7;
  }
  const unsigned hundreds = f.wMilliseconds / 100u;
  p[1] = static_cast<char>('0' + hundreds);
  put_pair(p + 2, f.wMilliseconds - hundreds * 100);
  return p + 4;
}

char* ole_date::put_text(char* out, int precision) const {
  // Every row's date passes here; the traced way is kept for the values
  // of unusual fields and for a log that takes detail.
  if (!tk_log_may_pass(tk_log_detail)) {
    if (char* end = put_direct(out, precision)) return end;
  }
  return put_format(out, precision, false);
}

std::wstring ole_date::to_wstring(int precision) const {
  tk_log_message(tk_log_detail, "ole_date::to_wstring(%d)", precision);
  std::wstring text = widen_ascii(format(precision, true));
  tk_log_wmessage(tk_log_detail, L"buf=%s", text.c_str());
  return text;
}
