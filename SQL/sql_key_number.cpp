// Whether a numeric column holds a value as the same number.
#include "SQL/sql_key_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "SQL/sql_native_type.h"
#include "SQL/sql_value_fit.h"
#include "UDB/udb_field.h"
#include "platform/c_locale_numbers.h"
#include "platform/text_compare.h"

namespace {

// A number as 0.<digits> times ten to the power <point>: digits without
// leading or trailing zeros (none for zero), so that two texts of one
// number give one form.
struct decimal_form {
  bool negative = false;
  std::string digits;
  long point = 0;

  bool operator==(const decimal_form&) const = default;
};

// The form of a decimal text ("-12.50", "125e-3", "1.5E+20"); false for a
// text that is no such number.
bool decimal_form_of(std::string_view text, decimal_form& form) {
  constexpr long kLongestExponent = 100000;
  size_t at = 0;
  form = decimal_form();
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) form.negative = text[at++] == '-';
  long whole_digits = 0;
  bool seen_point = false;
  bool seen_digit = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (c >= '0' && c <= '9') {
      seen_digit = true;
      if (c == '0' && form.digits.empty()) {
        if (seen_point) --whole_digits;  // a zero after the point moves it
        continue;
      }
      form.digits += c;
      if (!seen_point) ++whole_digits;
    } else {
      break;
    }
  }
  if (!seen_digit) return false;
  long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    if (at == text.size()) return false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      exponent = std::min(exponent * 10 + (text[at] - '0'), kLongestExponent);
    if (negative) exponent = -exponent;
  }
  if (at != text.size()) return false;
  while (!form.digits.empty() && form.digits.back() == '0') form.digits.pop_back();
  if (form.digits.empty()) {
    form = decimal_form();  // zero, of either sign
    return true;
  }
  form.point = whole_digits + exponent;
  return true;
}

bool is_integral(const decimal_form& form) {
  return form.digits.size() <= static_cast<size_t>(std::max(form.point, 0L));
}

// The shortest text that reads back as the float or double.
template <typename Real>
std::string shortest_text(Real value) {
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ptr);
}

// Whether the number of the text reads back as itself from the nearest
// float or double.
bool reads_back(const std::string& text, const decimal_form& form, bool as_float) {
  const double nearest = platform::c_strtod(text.c_str(), nullptr);
  if (!std::isfinite(nearest)) return false;
  decimal_form back;
  const std::string written =
      as_float ? shortest_text(static_cast<float>(nearest)) : shortest_text(nearest);
  return decimal_form_of(written, back) && back == form;
}

// What the column stores its numbers as: an integer type, VT_R8 or VT_R4
// for the binary floats (a DECIMAL without a precision is a DOUBLE), or
// VT_DECIMAL for the exact decimals.
VARTYPE stored_as(const t_ftd& column) {
  if (column.vartype == VT_DECIMAL && sql_decimal_shape_of(column).precision <= 0) return VT_R8;
  if (column.vartype == VT_BOOL) return VT_I1;
  return column.vartype;
}

std::string upper_first_word(const std::wstring& type_text) {
  std::string word;
  for (const wchar_t c : type_text) {
    if (c == L'(' || c == L' ') {
      if (word.empty()) continue;
      break;
    }
    if (c > 0x7F) return {};
    word += static_cast<char>(platform::upper_ascii(static_cast<char>(c)));
  }
  return word;
}

}  // namespace

bool sql_is_numeric_type(const std::wstring& type_text) {
  static const std::string_view kNumeric[] = {
      "TINYINT", "SMALLINT", "MEDIUMINT", "INT",   "INTEGER", "BIGINT", "DECIMAL",
      "DEC",     "NUMERIC",  "FIXED",     "FLOAT", "DOUBLE",  "REAL"};
  const std::string word = upper_first_word(type_text);
  for (const std::string_view name : kNumeric)
    if (word == name) return true;
  return false;
}

bool sql_holds_exactly(const udb_field& field, VARTYPE type, const t_ftd& column) {
  if (type == VT_EMPTY || type == VT_NULL) return true;
  if (!sql_value_fits(field, type, column)) return false;
  const VARTYPE stored = stored_as(column);
  const bool to_integer = sql_is_integer_type(stored);
  if (!to_integer && stored != VT_R8 && stored != VT_R4) return true;  // every digit weighed
  if (type == VT_R8 || type == VT_R4) {
    const double value = type == VT_R8 ? field.src.dblVal : double{field.src.fltVal};
    if (to_integer) return std::isfinite(value) && std::trunc(value) == value;
    return stored == VT_R8 || !std::isfinite(value) ||
           static_cast<double>(static_cast<float>(value)) == value;
  }
  if (!ole_vartype_is_numeric(type) && type != VT_BSTR) return true;
  const std::string text = field.to_string();
  decimal_form form;
  if (!decimal_form_of(text, form)) return true;  // no number: the literal writer's to quote
  if (to_integer) return is_integral(form);
  return reads_back(text, form, stored == VT_R4);
}
