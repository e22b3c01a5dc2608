// DATE <-> SYSTEMTIME in the proleptic Gregorian calendar.
#include "platform/oleaut_dates.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int min_year = 100;
constexpr int max_year = 9999;
constexpr int64_t seconds_per_day = 86400;

constexpr int month_lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int days_in_month(int year, int month) {
  return month == 2 && is_leap_year(year) ? 29 : month_lengths[month - 1];
}

// Days of a common year before the first of each month.
constexpr int days_before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Days from 0001-01-01 to the given date (year >= 1, month 1 to 12).
constexpr int64_t day_number(int year, int month, int day) {
  const int64_t before = year - 1;
  int64_t days = before * 365 + before / 4 - before / 100 + before / 400;
  days += days_before_month[month - 1];
  if (month > 2 && is_leap_year(year)) ++days;
  return days + day - 1;
}

static_assert(day_number(2000, 3, 1) - day_number(2000, 2, 28) == 2);
static_assert(day_number(1900, 3, 1) - day_number(1900, 2, 28) == 1);
static_assert(day_number(2001, 1, 1) - day_number(2000, 1, 1) == 366);

constexpr int64_t day_zero = day_number(1899, 12, 30);

// The date of a day number (>= 0).
void civil_from_day_number(int64_t number, int& year, int& month, int& day) {
  // 366 days a year under-estimates the year; the loop closes the gap of
  // at most a few dozen years.
  year = static_cast<int>(number / 366) + 1;
  while (day_number(year + 1, 1, 1) <= number) ++year;
  int64_t rest = number - day_number(year, 1, 1);
  month = 1;
  while (rest >= days_in_month(year, month)) rest -= days_in_month(year, month++);
  day = static_cast<int>(rest) + 1;
}

}  // namespace

bool SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* out) {
  if (time == nullptr || out == nullptr) return false;
  const int year = time->wYear, month = time->wMonth, day = time->wDay;
  if (year < min_year || year > max_year || month < 1 || month > 12) return false;
  if (day < 1 || day > days_in_month(year, month)) return false;
  if (time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59) return false;
  const int64_t days = day_number(year, month, day) - day_zero;
  const double fraction =
      static_cast<double>(time->wHour * 3600 + time->wMinute * 60 + time->wSecond) /
      seconds_per_day;
  // Before day 0 the time still counts forward, away from zero.
  *out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

bool VariantTimeToSystemTime(DATE date, SYSTEMTIME* out) {
  if (out == nullptr || !std::isfinite(date)) return false;
  // Keeps the day count well inside 64 bits; the exact range check follows.
  if (std::fabs(date) > 1e7) return false;
  const double whole = std::trunc(date);
  int64_t day = day_zero + static_cast<int64_t>(whole);
  int64_t seconds = std::llround(std::fabs(date - whole) * seconds_per_day);
  if (seconds == seconds_per_day) {
    seconds = 0;
    ++day;
  }
  if (day < day_number(min_year, 1, 1) || day >= day_number(max_year + 1, 1, 1)) return false;
  int year = 0, month = 0, day_of_month = 0;
  civil_from_day_number(day, year, month, day_of_month);
  SYSTEMTIME time{};
  time.wYear = static_cast<uint16_t>(year);
  time.wMonth = static_cast<uint16_t>(month);
  time.wDay = static_cast<uint16_t>(day_of_month);
  // 0001-01-01 was a Monday; Sunday is 0.
  time.wDayOfWeek = static_cast<uint16_t>((day + 1) % 7);
  time.wHour = static_cast<uint16_t>(seconds / 3600);
  time.wMinute = static_cast<uint16_t>(seconds / 60 % 60);
  time.wSecond = static_cast<uint16_t>(seconds % 60);
  *out = time;
  return true;
}

LCID GetSystemDefaultLCID() { return LOCALE_EN_US; }

LCID GetUserDefaultLCID() { return LOCALE_EN_US; }
