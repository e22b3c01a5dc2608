// A NUMBER value checked against its column's precision and scale: a
// NUMBER(2, 0) holds no 6 x 10^52, so such bytes are damage, not a value.
#pragma once

#include <cstddef>
#include <cstdint>

class t_ftd;

// The decimal digits a column holds before and after the point; unbounded
// for NUMBER without a precision, FLOAT and NUMBER(*, ...), whose bounds
// the column does not keep.
struct ora_digit_bounds {
  int32_t integer = -1;
  int32_t fraction = -1;
  bool bounded() const { return integer >= 0; }
};
ora_digit_bounds ora_digit_bounds_of(const t_ftd& column);

// Whether the NUMBER of length bytes lies within the bounds. Bytes that are
// no sound finite number are within: their decoding reports them.
bool ora_number_within(const uint8_t* bytes, size_t length, const ora_digit_bounds& bounds);
