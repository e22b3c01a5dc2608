// Dates and ASCII text straight into a record field.
#include "oracle_dump/cell_fill.h"

#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kDateLength = 7;
constexpr size_t kPureDateLength = 4;
constexpr int kByteBias = 100;
// The OLE day numbers start at 100-01-01.
constexpr int kMinYear = 100;
constexpr double kSecondsPerDay = 86400;

constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

constexpr bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 0001-01-01 (year >= 1, month 1 to 12).
constexpr int64_t day_number(int year, int month, int day) {
  const int64_t before = year - 1;
  int64_t days = before * 365 + before / 4 - before / 100 + before / 400;
  days += kDaysBeforeMonth[month - 1];
  if (month > 2 && is_leap_year(year)) ++days;
  return days + day - 1;
}

// The OLE day 0.
constexpr int64_t kDayZero = day_number(1899, 12, 30);

// A time field stored plus one, 0 standing for 0; false beyond limit.
bool time_field(uint8_t stored, int limit, uint16_t& field) {
  if (stored > limit + 1) return false;
  field = stored == 0 ? 0 : static_cast<uint16_t>(stored - 1);
  return true;
}

}  // namespace

namespace {

// What ora_quick_date decides, kept in registers.
struct quick_date {
  SYSTEMTIME time{};
  DATE day = 0;
};

inline bool quick_date_of(const uint8_t* bytes, size_t length, quick_date& out) {
  if (length != kDateLength && length != kPureDateLength) return false;
  if (bytes[0] <= kByteBias || bytes[1] < kByteBias) return false;
  const int of_century = bytes[1] - kByteBias;
  const int year = (bytes[0] - kByteBias) * 100 + of_century;
  if (of_century > 99 || year < kMinYear || year > 9999) return false;
  const int month = bytes[2];
  const int day_of_month = bytes[3];
  if (month < 1 || month > 12 || day_of_month < 1) return false;
  const int month_length =
      month == 2 && is_leap_year(year) ? 29 : kMonthLengths[static_cast<size_t>(month - 1)];
  if (day_of_month > month_length) return false;
  SYSTEMTIME& time = out.time;
  if (length == kDateLength &&
      !(time_field(bytes[4], 23, time.wHour) && time_field(bytes[5], 59, time.wMinute) &&
        time_field(bytes[6], 59, time.wSecond))) {
    return false;
  }
  time.wYear = static_cast<uint16_t>(year);
  time.wMonth = static_cast<uint16_t>(month);
  time.wDay = static_cast<uint16_t>(day_of_month);
  const int64_t days = day_number(year, month, day_of_month) - kDayZero;
  const double fraction =
      static_cast<double>(time.wHour * 3600 + time.wMinute * 60 + time.wSecond) / kSecondsPerDay;
  // Before day 0 the time still counts away from zero, as the OLE day
  // numbers do.
  out.day = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

// The members of date that the quick date sets.
void put_date(const quick_date& quick, ole_date& date) {
  const SYSTEMTIME& time = quick.time;
  const bool midnight = time.wHour == 0 && time.wMinute == 0 && time.wSecond == 0;
  date.type = midnight ? ole_date::pure_date : ole_date::date_and_time;
  date.midnight_as_date = true;
  date.microseconds = 0;
  date.src = time;
}

}  // namespace

bool ora_quick_date(const uint8_t* bytes, size_t length, ole_date& date, DATE& day) {
  quick_date quick;
  if (!quick_date_of(bytes, length, quick)) return false;
  put_date(quick, date);
  day = quick.day;
  return true;
}

void ora_store_date(udb_field& field, const ole_date& date, DATE day) {
  field.i8 = 0;
  field.ui8 = 0;
  VariantClear(&field.src);
  field.src.vt = VT_DATE;
  field.date = date;
  field.src.date = day;
}

bool ora_fill_date(udb_field& field, const uint8_t* bytes, size_t length) {
  quick_date quick;
  if (!field.src.bstrVal.empty() || !quick_date_of(bytes, length, quick)) return false;
  field.i8 = 0;
  field.ui8 = 0;
  VariantClear(&field.src);
  field.src.vt = VT_DATE;
  // Member by member, as ora_quick_date and ora_store_date would leave it.
  put_date(quick, field.date);
  field.src.date = quick.day;
  return true;
}

namespace {

constexpr uint64_t kLowBits = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

uint64_t eight_at(const char* bytes) {
  uint64_t eight = 0;
  std::memcpy(&eight, bytes, sizeof eight);
  return eight;
}

// Whether eight bytes hold a zero byte or one above 7F.
bool stops_widening(uint64_t eight) {
  return ((((eight - kLowBits) & ~eight) | eight) & kHighBits) != 0;
}

void widen_eight(const char* bytes, wchar_t* to) {
#if defined(__SSE2__)
  if constexpr (sizeof(wchar_t) == 4) {
    // Zero-extended twice: bytes to 16-bit words, words to 32-bit units.
    const __m128i zero = _mm_setzero_si128();
    const __m128i words =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(words, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi16(words, zero));
    return;
  }
#endif
  for (size_t k = 0; k < 8; ++k) to[k] = static_cast<unsigned char>(bytes[k]);
}

}  // namespace

bool ora_widen_ascii(const char* bytes, size_t length, std::wstring& out) {
  if (length >= 8) {
    // Whole texts of ASCII without a zero, eight bytes at a time; the last
    // eight overlap the ones before.
    size_t i = 0;
    bool plain = true;
    for (; plain && i + 8 <= length; i += 8) plain = !stops_widening(eight_at(bytes + i));
    if (plain && i < length) plain = !stops_widening(eight_at(bytes + length - 8));
    if (plain) {
      out.resize(length);
      wchar_t* to = out.data();
      for (i = 0; i + 8 <= length; i += 8) widen_eight(bytes + i, to + i);
      if (i < length) widen_eight(bytes + length - 8, to + length - 8);
      return true;
    }
  }
  size_t count = 0;
  unsigned char any = 0;
  for (; count < length && bytes[count] != '\0'; ++count)
    any |= static_cast<unsigned char>(bytes[count]);
  if (count == 0 || any >= 0x80) return false;
  // Text after the zero byte is left to the general decoder, which tells it.
  if (std::string_view(bytes + count, length - count).find_first_not_of('\0') !=
      std::string_view::npos)
    return false;
  out.resize(count);
  wchar_t* to = out.data();
  for (size_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(bytes[i]);
  return true;
}

namespace {

// assign_empty, but for the text, and the text tag.
void clear_all_but_text(udb_field& field) {
  static const ole_date no_date;
  field.i8 = 0;
  field.ui8 = 0;
  field.date = no_date;
  field.src.decVal = DECIMAL{};
  field.src.parray.reset();
  field.src.vt = VT_BSTR;
}

}  // namespace

bool ora_refill_ascii_text(udb_field& field, const char* bytes, size_t length, size_t spare_limit) {
  BSTR& text = field.src.bstrVal;
  if (field.src.vt != VT_BSTR || text.str().capacity() > spare_limit) return false;
  if (!text.rewrite_without_zero(
          [&](std::wstring& memory) { return ora_widen_ascii(bytes, length, memory); })) {
    return false;
  }
  clear_all_but_text(field);
  return true;
}

void ora_store_plain_text(udb_field& field, std::wstring&& text) {
  // assign_empty, then the text, without passing through an empty text.
  clear_all_but_text(field);
  field.src.bstrVal = BSTR(std::move(text), BSTR::without_zero());
}
