// Numbers of cell values printed straight into a text buffer, in exactly
// the forms ole_variant::to_string gives them, without a string per value.
#pragma once

#include <charconv>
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

// Appends the decimal digits of an integer.
template <typename Integer>
void ole_append_integer_text(std::string& out, Integer value) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}
