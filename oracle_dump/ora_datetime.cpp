// DATE, TIMESTAMP and INTERVAL bytes to dates and interval texts.
#include "oracle_dump/ora_datetime.h"

#include <cstdlib>
#include <string>

#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"

namespace {

// The public calls choose a layout by byte length alone, subtract these biases to get the fields,
// and then range-check them. Damaged fields end in an exception, while a date whose year is out of
// range becomes text.
constexpr int kByteBias = 100;      // century and year of century
constexpr int kIntervalBias = 60;   // hours, minutes, seconds, months
// Widened before the shift, because 1 << 31 does not fit a signed 32-bit int.
constexpr int64_t kBias32 = int64_t{1} << 31;
constexpr int kMaxYear = 9999;
constexpr size_t kDateLength = 7;
constexpr size_t kPureDateLength = 4;
// Seven date bytes plus a four-byte fraction.
constexpr size_t kFractionEnd = 11;
constexpr int64_t kNanosPerSecond = 1000000000;
constexpr size_t kDayToSecondLength = 11;
constexpr size_t kYearToMonthLength = 5;

// Being noreturn lets callers use a failed check as the end of a branch, with no value to return
// after it.
[[noreturn]] void date_error() {
  throw tk_exception(std::string("Can't read record. Date error."), tk_continuable);
}

[[noreturn]] void interval_error() {
  throw tk_exception(std::string("Can't read record. Interval error."), tk_continuable);
}

int64_t big_endian_32(const uint8_t* bytes) {
  // Each high byte is widened before its shift, so a top byte of 0x80 or more stays positive; the
  // result runs from 0 to 2^32 - 1.
  return int64_t{bytes[0]} << 24 | int64_t{bytes[1]} << 16 | int64_t{bytes[2]} << 8 | bytes[3];
}

// A time field stored plus one; 0 for the bytes that hold no field.
bool time_field(uint8_t stored, int limit, uint16_t& field) {
  // With limit 23, stored 1 to 24 gives hours 0 to 23 and 25 is refused.
  if (stored > limit + 1) return false;
  // Without the zero case, 0 - 1 would wrap to 65535 in the unsigned field.
  field = stored == 0 ? 0 : static_cast<uint16_t>(stored - 1);
  return true;
}

// The calendar fields of the first 4 or 7 bytes. False for a year beyond
// 9999 (the empty value); damaged fields are an error.
bool calendar_fields(const uint8_t* bytes, bool with_time, SYSTEMTIME& time) {
  // Bytes 120 and 124 give 20 and 24, so 2024. The mask turns a byte below 100 into 156 or more: a
  // century byte of 99 becomes 255, which puts the year far beyond kMaxYear.
  const int century = (bytes[0] - kByteBias) & 0xFF;
  const int of_century = (bytes[1] - kByteBias) & 0xFF;
  const int year = century * 100 + of_century;
  // Years before Christ count down from 100 in both bytes.
  const bool before_christ = bytes[0] == kByteBias && bytes[1] < kByteBias;
  // This must precede the field checks, or the wrapped year of century of a date before Christ
  // would raise an error instead of leading to text. Month, day and time are therefore unchecked
  // on this path, and time is left unset.
  if (year > kMaxYear || before_christ) return false;
  // Day 31 passes for every month here; the complete date is tested by is_valid in date_of.
  if (of_century > 99 || bytes[2] < 1 || bytes[2] > 12 || bytes[3] < 1 || bytes[3] > 31)
    date_error();
  time = SYSTEMTIME{};
  time.wYear = static_cast<uint16_t>(year);
  time.wMonth = bytes[2];
  time.wDay = bytes[3];
  if (with_time && !(time_field(bytes[4], 23, time.wHour) && time_field(bytes[5], 59, time.wMinute) &&
                     time_field(bytes[6], 59, time.wSecond))) {
    date_error();
  }
  return true;
}

ole_date date_of(const SYSTEMTIME& time, int32_t microseconds) {
  ole_date date;
  date.type = ole_date::date_and_time;
  date.midnight_as_date = true;
  date.src = time;
  // The fraction is held twice: 123456 microseconds gives 123 milliseconds here and the full
  // 123456 in the next field.
  date.src.wMilliseconds = static_cast<uint16_t>(microseconds / 1000);
  date.microseconds = microseconds;
  date.refine_type();
  if (!date.is_valid()) date_error();
  return date;
}

// The fields as they stand, for a date no value of the system can hold: a
// year before Christ (century and year of century below 100) or beyond
// 9999. The sign goes before the year.
std::wstring unheld_text(const uint8_t* bytes, bool with_time) {
  // No mask here, so the year keeps its sign: bytes 53 and 88 give -47 * 100 - 12 = -4712.
  const int year = (bytes[0] - kByteBias) * 100 + (bytes[1] - kByteBias);
  // The sign is printed apart because %04d counts a minus in its width: -44 would come out as
  // -044, not -0044.
  std::string text = tk_format("%s%04d-%02d-%02d", year < 0 ? "-" : "", std::abs(year),
                               int{bytes[2]}, int{bytes[3]});
  if (with_time) text += tk_format(" %02d:%02d:%02d", bytes[4] - 1, bytes[5] - 1, bytes[6] - 1);
  return std::wstring(text.begin(), text.end());
}

ole_variant date_value(const SYSTEMTIME& time, int32_t microseconds) {
  return ole_variant(date_of(time, microseconds));
}

std::wstring ascii_wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Whether the fields share one sign (zeros go with either).
bool one_sign(std::initializer_list<int64_t> fields, bool& negative) {
  bool any_negative = false;
  bool any_positive = false;
  for (int64_t field : fields) {
    any_negative = any_negative || field < 0;
    any_positive = any_positive || field > 0;
  }
  negative = any_negative;
  // When all fields are zero, negative is false and the result true, so an empty interval prints
  // without a sign.
  return !(any_negative && any_positive);
}

ole_variant day_to_second(const uint8_t* bytes) {
  // Bytes 80 00 00 05 give 5 days and 7F FF FF FF gives -1.
  const int64_t days = big_endian_32(bytes) - kBias32;
  const int hours = bytes[4] - kIntervalBias;
  const int minutes = bytes[5] - kIntervalBias;
  const int seconds = bytes[6] - kIntervalBias;
  const int64_t nanos = big_endian_32(bytes + 7) - kBias32;
  // Logged before the checks, so the fields of a refused interval still reach the log.
  tk_log_message(tk_log_detail, "days=%d, msec=%d", static_cast<int>(days),
                 static_cast<int>(nanos / 1000));
  bool negative = false;
  if (!one_sign({days, hours, minutes, seconds, nanos}, negative) || std::abs(hours) > 23 ||
      std::abs(minutes) > 59 || std::abs(seconds) > 59 || std::llabs(nanos) >= kNanosPerSecond) {
    interval_error();
  }
  // One sign stands for all fields, since days may be zero: minus 30 minutes prints as "-0
  // 00:30:00.000000". Nanoseconds are cut to microseconds, not rounded.
  return ole_variant(ascii_wide(tk_format("%s%lld %02d:%02d:%02d.%06d", negative ? "-" : "",
                                          std::llabs(days), std::abs(hours), std::abs(minutes),
                                          std::abs(seconds),
                                          static_cast<int>(std::llabs(nanos) / 1000))));
}

ole_variant year_to_month(const uint8_t* bytes) {
  const int64_t years = big_endian_32(bytes) - kBias32;
  const int months = bytes[4] - kIntervalBias;
  bool negative = false;
  // Bytes 7F FF FF FE and 57 give -2 years and -3 months, printed as "-2-03"; a month count of 12
  // or more is refused.
  if (!one_sign({years, months}, negative) || std::abs(months) > 11) interval_error();
  return ole_variant(ascii_wide(
      tk_format("%s%lld-%02d", negative ? "-" : "", std::llabs(years), std::abs(months))));
}

}  // namespace

ole_variant ora_datetime::date(const uint8_t* bytes, size_t length) {
  SYSTEMTIME time;
  if (length == kDateLength) {
    tk_log_message(tk_log_trace, "Process as datetime");
    if (!calendar_fields(bytes, true, time)) return ole_variant(unheld_text(bytes, true));
  } else if (length == kPureDateLength) {
    tk_log_message(tk_log_detail, "Process as pure date");
    if (!calendar_fields(bytes, false, time)) return ole_variant(unheld_text(bytes, false));
  } else {
    // This never returns, so time is filled whenever the last line is reached.
    date_error();
  }
  return date_value(time, 0);
}

bool ora_datetime::date(const uint8_t* bytes, size_t length, ole_date& value) {
  // The length is settled first because calendar_fields reads four or seven bytes without knowing
  // how many there are.
  if (length != kDateLength && length != kPureDateLength) date_error();
  SYSTEMTIME time;
  if (!calendar_fields(bytes, length == kDateLength, time)) return false;
  // Assigned only once date_of has returned, so an exception also leaves value as it was.
  value = date_of(time, 0);
  return true;
}

std::wstring ora_datetime::unheld_date_text(const uint8_t* bytes, size_t length) {
  // The length is not checked: any value but 7 reads four bytes, which the caller must have.
  return unheld_text(bytes, length == kDateLength);
}

ole_variant ora_datetime::timestamp(const uint8_t* bytes, size_t length) {
  if (!is_timestamp_length(length)) date_error();
  SYSTEMTIME time;
  // The text carries whole seconds only; the fraction is not read for such a year.
  if (!calendar_fields(bytes, true, time)) return ole_variant(unheld_text(bytes, true));
  int32_t microseconds = 0;
  // Lengths 8 to 10 hold no complete fraction, so they give zero microseconds rather than an
  // error.
  if (length >= kFractionEnd) {
    const int64_t nanos = big_endian_32(bytes + kDateLength);
    // Four bytes can hold over four billion; this bound keeps microseconds at 999999 or less.
    if (nanos >= kNanosPerSecond) date_error();
    microseconds = static_cast<int32_t>(nanos / 1000);
    tk_log_message(tk_log_detail, "Microseconds: %d", microseconds);
  }
  return date_value(time, microseconds);
}

ole_variant ora_datetime::interval(const uint8_t* bytes, size_t length) {
  if (length == kDayToSecondLength) {
    tk_log_message(tk_log_detail, "Process DAY TO SECOND inteval");
    return day_to_second(bytes);
  }
  if (length == kYearToMonthLength) {
    tk_log_message(tk_log_detail, "Process YEAR TO MONTH inteval");
    return year_to_month(bytes);
  }
  interval_error();
}
