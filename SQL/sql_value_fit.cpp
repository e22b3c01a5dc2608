// The column checks of values before they are written.
#include "SQL/sql_value_fit.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "SQL/sql_literal.h"
#include "SQL/sql_native_type.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "UDB/udb_recordset.h"
#include "platform/c_locale_numbers.h"
#include "values/ole_date.h"
#include "values/ole_number_text.h"

namespace {

using uint128 = unsigned __int128;

constexpr int kMaxYear = 9999;
// DECIMAL(19,4), the column of a currency value.
constexpr int32_t kCurrencyWhole = 15;
constexpr int32_t kCurrencyScale = 4;

// The places of a number's significant digits: the digit of 10^high is its
// first that is not 0, the digit of 10^low its last.
struct digit_places {
  bool zero = true;
  int64_t high = 0;
  int64_t low = 0;
};

// Whether a number with these digits fits a DECIMAL that keeps whole
// digits before the point and scale after it.
bool places_fit(const digit_places& places, int32_t whole, int32_t scale) {
  if (places.zero) return true;
  return places.high < whole && -places.low <= scale;
}

template <typename Unsigned>
digit_places places_of_magnitude(Unsigned magnitude) {
  digit_places places;
  if (magnitude == 0) return places;
  places.zero = false;
  int count = 0;
  for (Unsigned rest = magnitude; rest != 0; rest /= 10) ++count;
  places.high = count - 1;
  while (magnitude % 10 == 0) {
    magnitude /= 10;
    ++places.low;
  }
  return places;
}

digit_places places_of_integer(uint128 magnitude) {
  // Nearly every value fits 64 bits, whose division is many times cheaper.
  if (magnitude >> 64 == 0) return places_of_magnitude(static_cast<uint64_t>(magnitude));
  return places_of_magnitude(magnitude);
}

digit_places places_of_decimal(const DECIMAL& value) {
  const uint128 mantissa = uint128{value.Hi32} << 64 | value.Lo64;
  digit_places places = places_of_integer(mantissa);
  places.high -= value.scale;
  places.low -= value.scale;
  return places;
}

// The places of a plain number's text ([+-] digits [. digits] [e [+-]
// digits]); false for any other text.
bool places_of_text(std::wstring_view text, digit_places& places) {
  size_t i = 0;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) ++i;
  int64_t digits = 0;  // mantissa digits read
  int64_t whole = -1;  // mantissa digits before the point; -1: no point yet
  int64_t first = -1;  // index of the first digit that is not 0
  int64_t last = -1;   // index of the last one
  for (; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      if (c != L'0') {
        if (first < 0) first = digits;
        last = digits;
      }
      ++digits;
    } else if (c == L'.' && whole < 0) {
      whole = digits;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (whole < 0) whole = digits;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    if (i == text.size()) return false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - L'0');
    if (negative) exponent = -exponent;
  }
  if (i != text.size()) return false;
  places = digit_places();
  if (first < 0) return true;
  places.zero = false;
  places.high = whole - 1 - first + exponent;
  places.low = whole - 1 - last + exponent;
  return true;
}

// Whether a double, rounded to scale places as the server rounds it, has
// no more than whole digits before the point.
bool real_fits(double value, int32_t whole, int32_t scale) {
  if (!std::isfinite(value)) return false;
  const double limit = std::pow(10.0, whole) - 0.5 * std::pow(10.0, -scale);
  return std::fabs(value) < limit;
}

// Whether a magnitude of 64 bits with no more places after the point than
// the column keeps has at most whole digits before it: the test of nearly
// every value, without counting its digits.
bool magnitude_fits(uint64_t magnitude, int32_t places_after_point, int32_t whole) {
  const int64_t digits = int64_t{whole} + places_after_point;
  if (digits >= static_cast<int64_t>(ole_powers_of_ten.size())) return true;
  return magnitude < ole_powers_of_ten[static_cast<size_t>(digits)];
}

bool decimal_fits(const udb_field& field, VARTYPE type, int32_t whole, int32_t scale) {
  const VARIANT& src = field.src;
  switch (type) {
    case VT_DECIMAL:
      if (src.decVal.scale > DECIMAL_MAX_SCALE) return true;  // the writer refuses it
      if (src.decVal.Hi32 == 0 && src.decVal.scale <= scale)
        return magnitude_fits(src.decVal.Lo64, src.decVal.scale, whole);
      return places_fit(places_of_decimal(src.decVal), whole, scale);
    // An integer has no places after the point.
    case VT_I1:
      return magnitude_fits(static_cast<uint64_t>(std::abs(int{src.cVal})), 0, whole);
    case VT_I2:
      return magnitude_fits(static_cast<uint64_t>(std::abs(int{src.iVal})), 0, whole);
    case VT_I4:
    case VT_INT:
      return magnitude_fits(static_cast<uint64_t>(std::llabs(src.lVal)), 0, whole);
    case VT_UI1:
      return magnitude_fits(src.bVal, 0, whole);
    case VT_UI2:
      return magnitude_fits(src.uiVal, 0, whole);
    case VT_UI4:
    case VT_UINT:
      return magnitude_fits(src.ulVal, 0, whole);
    case VT_I8: {
      const int64_t value = field.i8;
      return magnitude_fits(
          value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value), 0,
          whole);
    }
    case VT_UI8:
      return magnitude_fits(field.ui8, 0, whole);
    case VT_R4:
      return real_fits(src.fltVal, whole, scale);
    case VT_R8:
      return real_fits(src.dblVal, whole, scale);
    case VT_BSTR: {
      digit_places places;
      // Text that is no number is the literal writer's to quote.
      if (!places_of_text(field.src.bstrVal.str(), places)) return true;
      return places_fit(places, whole, scale);
    }
    default:
      return true;
  }
}

bool float_fits(const udb_field& field, VARTYPE type) {
  if (!ole_vartype_is_numeric(type) || type == VT_R4) return true;
  const double value = field.to_double();
  return !std::isfinite(value) || std::fabs(value) <= FLT_MAX;
}

// A date of the years 1 to 9999 (or a time of day). A text the readers
// made of a date before Christ starts with its sign, one beyond 9999 with
// five digits; the date parser is not asked about either.
bool date_text_fits(const std::wstring& text) {
  if (!text.empty() && text[0] == L'-') return false;
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9') ++digits;
  if (digits > 4) return false;
  const ole_date date(text);
  if (!date.is_valid()) return false;
  return date.type == ole_date::pure_time || (date.src.wYear >= 1 && date.src.wYear <= kMaxYear);
}

// The longest text of a VARCHAR or CHAR column, in characters; -1 for the
// text columns without a length (TEXT types, geometry). Every character
// set makes a column of up to the row limit's share of the widest one a
// VARCHAR of the column's length.
constexpr int32_t kLongestFixedChar = 255;
constexpr int32_t kLongestSureVarchar = (65535 - 3) / 4;

int64_t text_length_limit(const t_ftd& column) {
  if (t_ftd_is_spatial(column.dw_reserved) || column.size <= 0) return -1;
  if (column.dw_reserved == t_ftd_fixed_char && column.size <= kLongestFixedChar)
    return column.size;
  return column.size <= kLongestSureVarchar ? column.size : -1;
}

bool text_fits(const udb_field& field, const t_ftd& column) {
  const int64_t limit = text_length_limit(column);
  return limit < 0 || static_cast<int64_t>(field.src.bstrVal.str().size()) <= limit;
}

}  // namespace

bool sql_is_integer_type(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
      return true;
    default:
      return false;
  }
}

bool sql_fits_integer_column(const udb_field& field, VARTYPE type, const t_ftd& column) {
  ole_variant copy;
  if (type == VT_BSTR) {
    // A text number beyond the widest DECIMAL is weighed through its
    // nearest double, which tells as much for a range.
    const std::string text = tk_ucs2_to_utf8(field.src.bstrVal.str());
    if (!sql_is_plain_number(text)) return true;
    copy = ole_variant(platform::c_strtod(text.c_str(), nullptr));
  } else if (ole_vartype_is_numeric(type)) {
    copy = field;
  } else {
    return true;
  }
  try {
    copy.change_type(column.vartype);
  } catch (const ole_cast_exception&) {
    return false;
  }
  return true;
}

bool sql_value_fits(const udb_field& field, VARTYPE type, const t_ftd& column) {
  if (type == VT_EMPTY || type == VT_NULL) return true;
  switch (column.vartype) {
    case VT_DECIMAL: {
      const sql_decimal_shape shape = sql_decimal_shape_of(column);
      // Without a precision the column is a DOUBLE.
      if (shape.precision <= 0) return true;
      return decimal_fits(field, type, shape.precision - shape.scale, shape.scale);
    }
    case VT_CY:
      return decimal_fits(field, type, kCurrencyWhole, kCurrencyScale);
    case VT_R4:
      return float_fits(field, type);
    case VT_DATE:
      return type != VT_BSTR || date_text_fits(field.src.bstrVal.str());
    case VT_BSTR:
      return type != VT_BSTR || text_fits(field, column);
    default:
      if (!sql_is_integer_type(column.vartype) || type == column.vartype) return true;
      return sql_fits_integer_column(field, type, column);
  }
}

tk_exception sql_value_nulled(const udb_field& field, const t_ftd& column) {
  return tk_exception("Column '" + tk_ucs2_to_utf8(column.name) + "' cannot hold the value " +
                          field.to_string() + ": NULL is written in its place.",
                      tk_continuable);
}

tk_exception sql_null_refused(const t_ftd& column) {
  return tk_exception(
      "Column '" + tk_ucs2_to_utf8(column.name) + "' cannot hold NULL: the row is not written.",
      tk_continuable);
}

VARTYPE sql_unheld_values::hold_checked(udb_field& field, VARTYPE type, const t_ftd& column,
                                        bool nullable) {
  // Only a damaged dump has NULL where its column takes none; the server
  // would refuse the row, or put another value in its place.
  if ((type == VT_EMPTY || type == VT_NULL) && !nullable) throw sql_null_refused(column);
  if (sql_value_fits(field, type, column)) return type;
  if (!nullable) throw udb_value_out_of_range(field, column);
  tk_exception report = sql_value_nulled(field, column);
  if (m_count < m_reports.size())
    m_reports[m_count] = std::move(report);
  else
    m_reports.push_back(std::move(report));
  ++m_count;
  field.assign_empty();
  return VT_EMPTY;
}

void sql_unheld_values::tell(const std::function<void(const tk_exception&)>& listener) const {
  for (size_t i = 0; i < m_count; ++i) {
    if (listener)
      listener(m_reports[i]);
    else
      tk_log_message(tk_log_user, "%s", m_reports[i].what());
  }
}
