// DECIMAL text without a round trip through BSTR.
#include "values/ole_number_text.h"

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

}  // namespace

bool ole_append_decimal_text(std::string& out, const DECIMAL& value) {
  if (value.scale > DECIMAL_MAX_SCALE || (value.sign & ~DECIMAL_NEG) != 0) return false;
  // 29 digits at most, zeros before a fraction below 1 up to 28 more, then
  // the point and the sign: the whole text is put together here and
  // appended once.
  char buffer[64];
  char* const end = buffer + sizeof buffer;
  char* first = mantissa_digits(value, end);
  const bool zero = value.Hi32 == 0 && value.Lo64 == 0;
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
  if ((value.sign & DECIMAL_NEG) != 0 && !zero) *--first = '-';
  out.append(first, static_cast<size_t>(last - first));
  return true;
}
