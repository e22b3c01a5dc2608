// DECIMAL text without a round trip through BSTR.
#include "values/ole_number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "values/digit_pairs.h"

namespace {

constexpr uint64_t kTen19 = 10000000000000000000ull;

using values_detail::kDigitPairs;

// Writes the digits of the 96-bit mantissa at the end of buffer and returns
// where they start.
char* mantissa_digits(const DECIMAL& value, char* end) {
  char* p = end;
  uint64_t low = value.Lo64;
  if (value.Hi32 != 0) {
    // hi:lo split at 10^19: the high part stays below 2^96 / 10^19 < 2^33.
    __extension__ using uint128 = unsigned __int128;
    const uint128 mantissa = (uint128{value.Hi32} << 64) | value.Lo64;
    uint64_t high = static_cast<uint64_t>(mantissa / kTen19);
    low = static_cast<uint64_t>(mantissa % kTen19);
    for (int i = 0; i < 19; ++i, low /= 10) *--p = static_cast<char>('0' + low % 10);
    do {
      *--p = static_cast<char>('0' + high % 10);
      high /= 10;
    } while (high != 0);
    return p;
  }
  while (low >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs.digits + 2 * (low % 100), 2);
    low /= 100;
  }
  if (low >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs.digits + 2 * low, 2);
  } else {
    *--p = static_cast<char>('0' + low);
  }
  return p;
}

// The number of decimal digits of value; 1 for 0. From the number of its
// bits: 1233 / 4096 is just above log10(2), so the guess is the count or
// one more.
int digit_count(uint64_t value) {
  // As many digits as the next odd number: 0 counts as 1.
  const uint64_t odd = value | 1;
  const int guess = (std::bit_width(odd) * 1233) >> 12;
  return guess + 1 - static_cast<int>(odd < ole_powers_of_ten[static_cast<size_t>(guess)]);
}

// Writes the last width digits of value (zero-padded) ending at end and
// returns what is left of value before them.
uint64_t put_last_digits(char* end, uint64_t value, int width) {
  char* p = end;
  for (; width >= 2; width -= 2, value /= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs.digits + 2 * (value % 100), 2);
  }
  if (width == 1) {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return value;
}

// Writes the text of a DECIMAL whose mantissa takes more than 64 bits,
// without its sign, at out and returns the end.
char* put_wide_decimal(char* out, const DECIMAL& value) {
  // 29 digits at most and the point, put together at the end of buffer.
  char buffer[ole_decimal_text_room];
  char* const end = buffer + sizeof buffer;
  char* first = mantissa_digits(value, end);
  const int places = value.scale;
  char* last = end;
  if (places > 0) {
    while (end - first <= places) *--first = '0';
    // The fraction without its trailing zeros; none left drops the point.
    char* const point = end - places;
    while (last > point && last[-1] == '0') --last;
    if (last > point) {
      // The whole part moves one place left to make room for the point.
      std::memmove(first - 1, first, static_cast<size_t>(point - first));
      --first;
      point[-1] = '.';
    } else {
      last = point;
    }
  }
  const auto length = static_cast<size_t>(last - first);
  std::memcpy(out, first, length);
  return out + length;
}

}  // namespace

char* ole_put_decimal_text(char* out, const DECIMAL& value) {
  if (value.scale > DECIMAL_MAX_SCALE || (value.sign & ~DECIMAL_NEG) != 0) return nullptr;
  const bool zero = value.Hi32 == 0 && value.Lo64 == 0;
  char* p = out;
  if ((value.sign & DECIMAL_NEG) != 0 && !zero) *p++ = '-';
  if (value.Hi32 != 0) return put_wide_decimal(p, value);
  // The common mantissa of 64 bits: its trailing fractional zeros go
  // first, then every digit is written straight into its place.
  uint64_t mantissa = value.Lo64;
  int places = value.scale;
  while (places > 0 && mantissa % 10 == 0) {
    mantissa /= 10;
    --places;
  }
  const int digits = digit_count(mantissa);
  if (places == 0) {
    put_last_digits(p + digits, mantissa, digits);
    return p + digits;
  }
  if (digits <= places) {
    // A fraction below 1: "0.", the zeros after the point, the digits.
    *p++ = '0';
    *p++ = '.';
    p = std::fill_n(p, places - digits, '0');
    put_last_digits(p + digits, mantissa, digits);
    return p + digits;
  }
  // The fraction, the point before it, the whole part before that.
  char* const end = p + digits + 1;
  const uint64_t whole = put_last_digits(end, mantissa, places);
  end[-places - 1] = '.';
  put_last_digits(end - places - 1, whole, digits - places);
  return end;
}

bool ole_append_decimal_text(std::string& out, const DECIMAL& value) {
  char text[ole_decimal_text_room];
  const char* end = ole_put_decimal_text(text, value);
  if (end == nullptr) return false;
  out.append(text, static_cast<size_t>(end - text));
  return true;
}
