// Oracle DATE, TIMESTAMP and INTERVAL values.
//
// DATE: century + 100, year of century + 100, month, day, hour + 1,
// minute + 1, second + 1 (4 bytes: the date alone). TIMESTAMP: a DATE and
// a big-endian count of nanoseconds; bytes after those (the zone of
// TIMESTAMP WITH TIME ZONE) are not read. INTERVAL DAY TO SECOND: days and
// nanoseconds as big-endian 32-bit values offset by 2^31, hours, minutes
// and seconds offset by 60. INTERVAL YEAR TO MONTH: years as a big-endian
// 32-bit value offset by 2^31, months offset by 60.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "values/ole_variant.h"

class ora_datetime {
 public:
  // The date of 7 (or 4) bytes. A date before Christ or beyond 9999,
  // which no date value holds, comes as the text of unheld_date_text, so
  // that the destination reports it instead of taking it for a NULL.
  // Throws tk_exception (kind 0) "Can't read record. Date error." for
  // other lengths and for fields no date has.
  static ole_variant date(const uint8_t* bytes, size_t length);
  // The same date into value, without the log lines; false (value
  // unchanged) where date gives a text.
  static bool date(const uint8_t* bytes, size_t length, ole_date& value);
  // "[-]YYYY-MM-DD" (and " hh:mm:ss" for 7 bytes): the fields of a date
  // before Christ or beyond 9999 as the bytes hold them.
  static std::wstring unheld_date_text(const uint8_t* bytes, size_t length);
  // The date and time of a TIMESTAMP of 7 to 254 bytes, to the
  // microsecond (a text as date gives for a year no date holds); the same
  // error otherwise.
  static ole_variant timestamp(const uint8_t* bytes, size_t length);
  // Whether a TIMESTAMP may have this many bytes.
  static bool is_timestamp_length(size_t length) { return length >= 7 && length <= 254; }
  // "D HH:MM:SS.FFFFFF" for 11 bytes (DAY TO SECOND), "Y-MM" for 5 bytes
  // (YEAR TO MONTH); a negative interval shows one leading "-". Throws
  // tk_exception (kind 0) "Can't read record. Interval error." for other
  // lengths and for fields no interval has.
  static ole_variant interval(const uint8_t* bytes, size_t length);
};
