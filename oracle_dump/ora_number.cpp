// Oracle NUMBER bytes to an exact DECIMAL or the exact decimal text.
//
// The value of a NUMBER is 0.d1 d2 ... dn x 100^(e+1) with base-100 digits
// d. Its decimal digits, two per base-100 digit, form a whole number M with
// value = M x 10^-scale; M and scale become a DECIMAL when they fit one,
// and otherwise the text of M and scale, so that a NUMBER(38) reaches a
// DECIMAL(38) column with every digit it had.
#include "oracle_dump/ora_number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "platform/c_locale_numbers.h"
#include "platform/utf.h"

namespace {

constexpr uint8_t kZeroExponent = 0x80;
constexpr uint8_t kNegativeTerminator = 0x66;
constexpr int kPositiveBias = 193;  // 0xC1: the exponent byte of 1 to 99
constexpr int kNegativeBias = 62;   // 0x3E: its complement for negatives
constexpr size_t kMaxDecimalDigits = 29;

[[noreturn]] void number_error() {
  throw tk_exception(std::string("Can't read record. Number error."), tk_continuable);
}

// The digits Oracle writes: the base-100 digits between the exponent and
// the end, or the negative terminator.
constexpr size_t kMostDigits = 20;
constexpr int kPositiveZeroDigit = 1;    // the byte of digit 0 in a positive number
constexpr int kNegativeZeroDigit = 101;  // and in a negative one

// Whether the bytes have the shape of a NUMBER other than zero and the
// infinities: an exponent that is not zero's, digits that neither start
// nor end with 0 (Oracle drops those), and the terminator a negative
// number of fewer than 20 digits ends with. The range of each digit
// the decoders check as they go.
bool has_number_shape(const uint8_t* bytes, size_t length) {
  if (bytes[0] == kZeroExponent) return false;
  const bool negative = bytes[0] < kZeroExponent;
  size_t end = length;
  if (negative) {
    if (bytes[end - 1] == kNegativeTerminator)
      --end;
    else if (length - 1 < kMostDigits)
      return false;
  }
  if (end < 2 || end - 1 > kMostDigits) return false;
  const int zero_digit = negative ? kNegativeZeroDigit : kPositiveZeroDigit;
  return bytes[1] != zero_digit && bytes[end - 1] != zero_digit;
}

bool rest_is_zero(const uint8_t* bytes, size_t length) {
  for (size_t i = 1; i < length; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Whether the decimal digits (no leading zeros) fit the 96-bit mantissa.
bool fits_mantissa(const std::string& digits, unsigned __int128& mantissa) {
  if (digits.size() > kMaxDecimalDigits) return false;
  mantissa = 0;
  for (char c : digits) mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
  return mantissa >> 96 == 0;
}

DECIMAL decimal_fields(unsigned __int128 mantissa, int scale, bool negative) {
  DECIMAL value{};
  value.scale = static_cast<uint8_t>(scale);
  value.sign = negative && mantissa != 0 ? DECIMAL_NEG : 0;
  value.Hi32 = static_cast<uint32_t>(mantissa >> 64);
  value.Lo64 = static_cast<uint64_t>(mantissa);
  return value;
}

ole_variant decimal_of(unsigned __int128 mantissa, int scale, bool negative) {
  return ole_variant(decimal_fields(mantissa, scale, negative));
}

// 10^count for count 0 to 28.
unsigned __int128 power_of_ten(int count) {
  static constexpr auto kPowers = [] {
    std::array<unsigned __int128, 29> powers{};
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  return kPowers[static_cast<size_t>(count)];
}

// The DECIMAL mantissa and scale of a number of at most 14 base-100 digits
// whose integer part has at most 28 decimal digits, computed without
// building its digit text; false when it needs the general path. A zero
// gives mantissa 0. Gives the general path's result.
bool small_decimal(const uint8_t* bytes, size_t end, int exponent, bool negative,
                   unsigned __int128& mantissa, int& scale) {
  constexpr int kMaxDigits = 28;  // 10^28 < 2^96: any such mantissa fits
  const auto digit_count = static_cast<int>(2 * (end - 1));
  if (digit_count > kMaxDigits || 2 * exponent + 2 > kMaxDigits) return false;
  // At most 28 digits: gathered in 64 bits up to 18 of them, two base-100
  // digits a step where there are two.
  uint64_t high = 0;
  size_t i = 1;
  for (; i + 1 < end && i + 1 <= 9; i += 2) {
    const int first = negative ? 101 - bytes[i] : bytes[i] - 1;
    const int second = negative ? 101 - bytes[i + 1] : bytes[i + 1] - 1;
    if (first < 0 || first > 99 || second < 0 || second > 99) number_error();
    high = high * 10000 + static_cast<unsigned>(first * 100 + second);
  }
  for (; i < end && i <= 9; ++i) {
    const int digit = negative ? 101 - bytes[i] : bytes[i] - 1;
    if (digit < 0 || digit > 99) number_error();
    high = high * 100 + static_cast<unsigned>(digit);
  }
  mantissa = high;
  for (; i < end; ++i) {
    const int digit = negative ? 101 - bytes[i] : bytes[i] - 1;
    if (digit < 0 || digit > 99) number_error();
    mantissa = mantissa * 100 + static_cast<unsigned>(digit);
  }
  scale = digit_count - 2 * exponent - 2;
  if (scale < 0) {
    // The product stays below 10^28.
    mantissa *= power_of_ten(-scale);
    scale = 0;
  }
  if (mantissa == 0) return true;
  while (scale > DECIMAL_MAX_SCALE && mantissa % 10 == 0) {
    mantissa /= 10;
    --scale;
  }
  return scale <= DECIMAL_MAX_SCALE;
}

// The positional text of digits x 10^-scale (digits without leading zeros,
// scale >= 0), or digits with an exponent when the positional form would
// pass the widest DECIMAL a server has: a bare number that long would be
// read as a double anyway, and its text would only grow.
std::string exact_text(std::string digits, int scale, bool negative) {
  constexpr size_t kWidestDecimal = 65;
  while (scale > 0 && digits.back() == '0') {
    digits.pop_back();
    --scale;
  }
  const auto fraction = static_cast<size_t>(scale);
  std::string text = negative ? "-" : "";
  if (std::max(digits.size(), fraction + 1) > kWidestDecimal) {
    int exponent = -scale;
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++exponent;
    }
    text += digits + "e" + std::to_string(exponent);
  } else if (digits.size() > fraction) {
    text += digits.substr(0, digits.size() - fraction);
    if (fraction > 0) text += "." + digits.substr(digits.size() - fraction);
  } else {
    text += "0." + std::string(fraction - digits.size(), '0') + digits;
  }
  tk_log_message(tk_log_detail, "Number beyond DECIMAL kept as text: %s", text.c_str());
  return text;
}

// The double nearest to a number decode gave as text.
double nearest_double(const ole_variant& text) {
  return platform::c_strtod(platform::wide_to_utf8(text.src.bstrVal.str()).c_str(), nullptr);
}

}  // namespace

ole_variant ora_number::decode(const uint8_t* bytes, size_t length) {
  if (length == 0) return ole_variant();
  if (length > max_length) number_error();
  if (bytes[0] == kZeroExponent && rest_is_zero(bytes, length)) {
    tk_log_message(tk_log_detail, length == 1 ? ">>> Got zero(1)" : ">>> Got zero(2)");
    return ole_variant(int{0});
  }
  // Oracle's infinities: one byte 00, and FF 65.
  if (length == 1 && bytes[0] == 0) return ole_variant(-std::numeric_limits<double>::infinity());
  if (length == 2 && bytes[0] == 0xFF && bytes[1] == 0x65)
    return ole_variant(std::numeric_limits<double>::infinity());
  if (!has_number_shape(bytes, length)) number_error();

  const bool negative = bytes[0] < kZeroExponent;
  tk_log_message(tk_log_detail, negative ? "Negative number" : "Positive number");
  size_t end = length;
  if (negative && bytes[end - 1] == kNegativeTerminator) --end;
  if (end < 2) number_error();
  const int exponent = negative ? kNegativeBias - bytes[0] : bytes[0] - kPositiveBias;
  tk_log_message(tk_log_detail, "exponet=%d", exponent);
  // The digit text is built only when it is traced or needed.
  unsigned __int128 small = 0;
  int small_scale = 0;
  if (!tk_log_wants(tk_log_trace) &&
      small_decimal(bytes, end, exponent, negative, small, small_scale)) {
    if (small == 0) return ole_variant(int{0});
    return decimal_of(small, small_scale, negative);
  }

  std::string digits;
  for (size_t i = 1; i < end; ++i) {
    const int digit = negative ? 101 - bytes[i] : bytes[i] - 1;
    if (digit < 0 || digit > 99) number_error();
    digits += static_cast<char>('0' + digit / 10);
    digits += static_cast<char>('0' + digit % 10);
  }
  tk_log_message(tk_log_trace, "s_value='%s'", digits.c_str());
  int scale = static_cast<int>(digits.size()) - 2 * exponent - 2;
  if (scale < 0) {
    digits.append(static_cast<size_t>(-scale), '0');
    scale = 0;
  }
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return ole_variant(int{0});
  digits.erase(0, first);

  unsigned __int128 mantissa = 0;
  // Trailing zeros after the point carry no value; dropping them lets a
  // number with a long fraction still fit.
  while (!(scale <= DECIMAL_MAX_SCALE && fits_mantissa(digits, mantissa)) && scale > 0 &&
         digits.back() == '0') {
    digits.pop_back();
    --scale;
  }
  if (scale <= DECIMAL_MAX_SCALE && fits_mantissa(digits, mantissa)) {
    tk_log_message(tk_log_detail, "dec.scale=%d", scale);
    return decimal_of(mantissa, scale, negative);
  }
  return ole_variant(exact_text(std::move(digits), scale, negative));
}

bool ora_number::decode_small(const uint8_t* bytes, size_t length, DECIMAL& value, bool& zero) {
  if (length == 0 || length > max_length || tk_log_may_pass(tk_log_detail)) return false;
  zero = bytes[0] == kZeroExponent && rest_is_zero(bytes, length);
  if (zero) return true;
  // The infinities take decode's way; any other shape is damage.
  if ((length == 1 && bytes[0] == 0) || (length == 2 && bytes[0] == 0xFF && bytes[1] == 0x65))
    return false;
  if (!has_number_shape(bytes, length)) number_error();
  const bool negative = bytes[0] < kZeroExponent;
  size_t end = length;
  if (negative && bytes[end - 1] == kNegativeTerminator) --end;
  // One byte, and the infinities FF 65 and 00, take decode's way.
  if (end < 2 || bytes[0] == 0xFF || bytes[0] == 0) return false;
  const int exponent = negative ? kNegativeBias - bytes[0] : bytes[0] - kPositiveBias;
  unsigned __int128 mantissa = 0;
  int scale = 0;
  if (!small_decimal(bytes, end, exponent, negative, mantissa, scale)) return false;
  zero = mantissa == 0;
  if (zero) return true;
  // Written as two 64-bit words: the callers load scale and sign together,
  // which separate byte stores would make them wait for.
  static_assert(std::endian::native == std::endian::little);
  static_assert(offsetof(DECIMAL, scale) == 2 && offsetof(DECIMAL, sign) == 3 &&
                offsetof(DECIMAL, Hi32) == 4 && offsetof(DECIMAL, Lo64) == 8);
  const uint64_t sign = negative ? DECIMAL_NEG : 0;
  const uint64_t words[2] = {
      static_cast<uint64_t>(scale) << 16 | sign << 24 | static_cast<uint64_t>(mantissa >> 64) << 32,
      static_cast<uint64_t>(mantissa)};
  std::memcpy(&value, words, sizeof value);
  return true;
}

double ora_number::decode_double(const uint8_t* bytes, size_t length) {
  const ole_variant value = decode(bytes, length);
  return value.get_type() == VT_BSTR ? nearest_double(value) : value.to_double();
}

void ora_number::to_integer(ole_variant& value, VARTYPE integer_type) {
  const VARTYPE type = value.get_type();
  if (type == VT_EMPTY || type == integer_type) return;
  // A number beyond DECIMAL has over 29 digits: as an integer it is out of
  // every range or a fraction that rounds, which its nearest double does
  // alike.
  if (type == VT_BSTR) value = ole_variant(nearest_double(value));
  // Doubles and the integer zero go through the range-checked 64-bit slot.
  if (value.get_type() == VT_R8 || type == VT_I4) value.change_type(VT_I8);
  if (value.get_type() != integer_type) value.change_type(integer_type);
  if (value.get_type() != integer_type) throw ole_cast_exception();
}

ole_variant ora_number::for_integer_column(const ole_variant& value, VARTYPE integer_type) {
  ole_variant narrowed = value;
  try {
    to_integer(narrowed, integer_type);
  } catch (const ole_cast_exception&) {
    tk_log_message(tk_log_trace, "A number beyond its integer column is kept as read");
    return value;
  }
  return narrowed;
}
