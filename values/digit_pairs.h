// The two decimal digits of every number below 100, for printing numbers
// two digits at a time.
#pragma once

namespace values_detail {

struct digit_pairs {
  char digits[200];
  constexpr digit_pairs() : digits() {
    for (int i = 0; i < 100; ++i) {
      digits[2 * i] = static_cast<char>('0' + i / 10);
      digits[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};

// kDigitPairs.digits + 2 * n holds the two digits of n (n < 100).
inline constexpr digit_pairs kDigitPairs;

}  // namespace values_detail
