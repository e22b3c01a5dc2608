// A NUMBER value checked against its column's precision and scale.
#include "oracle_dump/ora_number_digits.h"

#include "oracle_dump/ora_type_num.h"
#include "oracle_dump/ora_type_text.h"
#include "oracle_dump/t_orcale_ftd.h"

namespace {

constexpr uint8_t kZero = 0x80;
constexpr uint8_t kSignBit = 0x80;
constexpr int kExponentBias = 65;
constexpr uint8_t kNegativeTerminator = 0x66;
constexpr int kMaxDigit = 99;

}  // namespace

ora_digit_bounds ora_digit_bounds_of(const t_ftd& column) {
  const auto* oracle = dynamic_cast<const t_orcale_ftd*>(&column);
  if (oracle == nullptr || oracle->ora_type != ora_code::number || column.precision <= 0 ||
      column.precision == ora_type_text::star_digits || column.scale < 0 ||
      column.scale > column.precision)
    return {};
  return {column.precision - column.scale, column.scale};
}

bool ora_number_within(const uint8_t* bytes, size_t length, const ora_digit_bounds& bounds) {
  if (!bounds.bounded() || length < 2 || bytes[0] == kZero) return true;
  const bool positive = (bytes[0] & kSignBit) != 0;
  const int exponent =
      (positive ? bytes[0] & 0x7F : static_cast<uint8_t>(~bytes[0]) & 0x7F) - kExponentBias;
  size_t count = length - 1;
  if (!positive && bytes[length - 1] == kNegativeTerminator) --count;
  // The base-100 digits; the last one that is not zero ends the number.
  int first = -1;
  int last = -1;
  size_t last_at = 0;
  for (size_t i = 0; i < count; ++i) {
    const int digit = positive ? bytes[1 + i] - 1 : 101 - bytes[1 + i];
    if (digit < 0 || digit > kMaxDigit) return true;
    if (i == 0) first = digit;
    if (digit != 0) {
      last = digit;
      last_at = i;
    }
  }
  if (first <= 0) return true;
  const int integer = exponent < 0 ? 0 : 2 * exponent + (first >= 10 ? 2 : 1);
  const int lowest = exponent - static_cast<int>(last_at);
  const int fraction = lowest >= 0 ? 0 : -2 * lowest - (last % 10 == 0 ? 1 : 0);
  return integer <= bounds.integer && fraction <= bounds.fraction;
}
