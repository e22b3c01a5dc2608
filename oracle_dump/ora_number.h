// Oracle NUMBER values: an exponent byte and up to 20 base-100 digits.
//
// The value is always exact: a DECIMAL (96-bit mantissa, scale 0-28) built
// from the digits when they fit one, else the number's decimal text (a
// NUMBER has up to 40 digits, more than a DECIMAL holds). The bytes are
// untrusted: a damaged number is an error, never a guess.
#pragma once

#include <cstddef>
#include <cstdint>

#include "values/ole_variant.h"

class ora_number {
 public:
  // Longest NUMBER Oracle writes: exponent, 20 digits, terminator.
  static constexpr size_t max_length = 22;

  // The value of length bytes: the empty value for none, the 32-bit
  // integer 0 for zero, a DECIMAL when the digits fit one, the infinities
  // (doubles) for Oracle's two infinity forms, otherwise the exact text as
  // a VT_BSTR: "-123.45" positionally, or "12345e-130" where that form
  // would pass 65 digits. Throws tk_exception (kind 0) "Can't read record.
  // Number error." for a malformed number.
  static ole_variant decode(const uint8_t* bytes, size_t length);
  // decode's common case without building a value: true when decode gives
  // the integer 0 (zero set) or a DECIMAL (in value); false when only
  // decode can tell, or it is to trace its steps. Throws as decode for
  // digits out of range.
  static bool decode_small(const uint8_t* bytes, size_t length, DECIMAL& value, bool& zero);

  // The double nearest to the number decode reads (0 for none), for the
  // readers that want coordinates rather than exact values. The same
  // errors as decode.
  static double decode_double(const uint8_t* bytes, size_t length);

  // Converts a decoded value in place to an integer column's type (VT_I1,
  // VT_I2, VT_I4 or VT_I8), rounding fractions as the OLE conversions do
  // (a number beyond DECIMAL through its nearest double).
  // Throws ole_cast_exception when the value is outside the type's range.
  static void to_integer(ole_variant& value, VARTYPE integer_type);
  // The value as an integer column's value: to_integer's result, or the
  // value as read when the column's type cannot hold it (the writer then
  // refuses its row, where failing here would end the whole table).
  static ole_variant for_integer_column(const ole_variant& value, VARTYPE integer_type);
};
