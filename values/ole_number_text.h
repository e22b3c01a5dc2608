// Numbers of cell values printed straight into a text buffer, in exactly
// the forms ole_variant::to_string gives them, without a string per value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/oleaut_types.h"

// Appends the plain text of a DECIMAL: '-' for a negative non-zero value,
// "0." before a fraction below 1, '.' as the point, trailing fractional
// zeros and then a bare point dropped (mantissa 150, scale 2: "1.5").
// False, appending nothing, for a malformed value (scale above 28 or a
// stray sign bit), which has no text.
bool ole_append_decimal_text(std::string& out, const DECIMAL& value);
// Room that ole_put_decimal_text may need: more than the longest text.
constexpr size_t ole_decimal_text_room = 64;
// Writes ole_append_decimal_text's text at out, which has
// ole_decimal_text_room bytes of room, and returns its end; null, writing
// nothing, for a malformed value.
char* ole_put_decimal_text(char* out, const DECIMAL& value);

// 10^n for every n a 64-bit value reaches.
inline constexpr auto ole_powers_of_ten = [] {
  std::array<uint64_t, 20> powers{};
  uint64_t power = 1;
  for (uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();
