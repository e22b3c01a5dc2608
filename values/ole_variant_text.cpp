// The variant value read as a number and as text. Nothing here changes the
// value. Numbers print through std::to_chars and the OLE text conversions,
// never through the global locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"
#include "values/ole_number_text.h"
#include "values/ole_variant.h"
#include "values/ole_variant_internal.h"

using namespace ole_variant_detail;

namespace {

// printf "%.<precision>e" in the "C" locale; a NaN prints "nan" whatever
// its sign bit.
std::string scientific_text(double value, int precision) {
  if (std::isnan(value)) return "nan";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, precision);
  return std::string(buffer, result.ptr);
}

// "0x" and two upper-case digits for each of the first bytes of a
// one-dimensional array, up to the cap; empty for no bytes or another
// shape.
template <typename Char>
std::basic_string<Char> binary_text(const SAFEARRAY* array) {
  const std::span<const uint8_t> bytes = array_bytes(array);
  const size_t count = std::min<size_t>(bytes.size(), ole_variant::binary_text_cap);
  if (count == 0) return {};
  tk_log_message(tk_log_detail, "len=%d", trace_count(count));
  std::basic_string<Char> text(2 * count + 3, Char('0'));
  text[1] = Char('x');
  tk_bin_to_hex(count, bytes.data(), text.data() + 2);
  text.pop_back();  // the terminating zero tk_bin_to_hex wrote
  return text;
}

// Decimal digits with ',' turned into '.', as the text forms print amounts.
std::string with_points(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

// The trace of a currency or decimal conversion: the result as its width
// prints and the status.
void trace_conversion(const char* from, int32_t result, HRESULT status) {
  tk_log_message(tk_log_detail, "from %s: res=%d, hr=%08X", from, result, status);
}
void trace_conversion(const char* from, int64_t result, HRESULT status) {
  tk_log_message(tk_log_detail, "from %s: res=%lld, hr=%08X", from, static_cast<long long>(result),
                 status);
}
void trace_conversion(const char* from, float result, HRESULT status) {
  tk_log_message(tk_log_detail, "from %s: res=%f, hr=%08X", from, static_cast<double>(result),
                 status);
}
void trace_conversion(const char* from, double result, HRESULT status) {
  tk_log_message(tk_log_detail, "from %s: res=%lg, hr=%08X", from, result, status);
}

// A currency or decimal source through its OLE conversion, traced; a failed
// conversion gives what it left in the result (0 when it left nothing).
template <typename Number, typename Source>
Number traced_conversion(const char* from, HRESULT (*convert)(Source, Number*),
                         std::type_identity_t<Source> source) {
  Number result = 0;
  const HRESULT status = convert(source, &result);
  trace_conversion(from, result, status);
  return result;
}

// A double truncated toward zero, 0 when it does not fit.
int32_t truncated_i4(double value) {
  const double whole = std::trunc(value);
  return fits_integer<int32_t>(whole) ? static_cast<int32_t>(whole) : 0;
}

// A double rounded half away from zero, 0 when it does not fit.
int64_t rounded_i8(double value) {
  const double whole = std::round(value);
  return fits_integer<int64_t>(whole) ? static_cast<int64_t>(whole) : 0;
}

// The value of a tag held in at most 32 bits, a boolean as 1 or 0; false
// for every other tag.
bool small_integer(const VARIANT& value, int64_t& out) {
  switch (value.vt) {
    case VT_I2:
      out = value.iVal;
      return true;
    case VT_I4:
      out = value.lVal;
      return true;
    case VT_I1:
      out = value.cVal;
      return true;
    case VT_UI1:
      out = value.bVal;
      return true;
    case VT_UI2:
      out = value.uiVal;
      return true;
    case VT_UI4:
      out = value.ulVal;
      return true;
    case VT_BOOL:
      out = value.boolVal == VARIANT_TRUE ? 1 : 0;
      return true;
    default:
      return false;
  }
}

// The OLE conversions of a currency and a decimal into a float or double.
template <typename Real>
struct real_conversions;
template <>
struct real_conversions<float> {
  static constexpr auto from_currency = VarR4FromCy;
  static constexpr auto from_decimal = VarR4FromDec;
};
template <>
struct real_conversions<double> {
  static constexpr auto from_currency = VarR8FromCy;
  static constexpr auto from_decimal = VarR8FromDec;
};

// The value as a float or double: empty and null are 0, a double narrows
// to a float as narrowed_float does; a tag that is no number is an internal
// error reported with line.
template <typename Real>
Real real_value(const ole_variant& value, int line) {
  const VARIANT& src = value.src;
  int64_t integer = 0;
  switch (src.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return 0;
    case VT_R4:
      return src.fltVal;
    case VT_R8:
      if constexpr (std::is_same_v<Real, float>) {
        return narrowed_float(src.dblVal);
      } else {
        return src.dblVal;
      }
    case VT_CY:
      return traced_conversion("CURRECY", real_conversions<Real>::from_currency, src.cyVal);
    case VT_DECIMAL:
      return traced_conversion("DECIMAL", real_conversions<Real>::from_decimal, &src.decVal);
    case VT_I8:
      return static_cast<Real>(value.i8);
    case VT_UI8:
      return static_cast<Real>(value.ui8);
    default:
      TK_ASSERT(small_integer(src, integer), "ole_var", line);
      return static_cast<Real>(integer);
  }
}

}  // namespace

/* Numbers. */

bool ole_variant::to_bool() const {
  tk_log_message(tk_log_detail, "ole_variant::to_bool(vt=%08X)", src.vt);
  int64_t integer = 0;
  if (small_integer(src, integer)) return integer != 0;
  switch (src.vt) {
    case VT_R4:
      return src.fltVal != 0;  // a NaN is true
    case VT_R8:
      return src.dblVal != 0;
    case VT_CY:
    case VT_DECIMAL:
      return to_long() != 0;
    case VT_I8:
      return i8 != 0;
    case VT_UI8:
      return ui8 != 0;
    default:
      return false;
  }
}

int32_t ole_variant::to_long() const {
  tk_log_message(tk_log_detail, "ole_variant::to_long(vt=%08X)", src.vt);
  if (src.vt == VT_BOOL) tk_log_message(tk_log_detail, "src.boolVal=%d", src.boolVal);
  int64_t integer = 0;
  // VT_UI4 keeps its 32 bits, read as signed.
  if (small_integer(src, integer)) return static_cast<int32_t>(integer);
  switch (src.vt) {
    case VT_R4:
      return truncated_i4(src.fltVal);
    case VT_R8:
      return truncated_i4(src.dblVal);
    case VT_CY:
      return traced_conversion("CURRECY", VarI4FromCy, src.cyVal);
    case VT_DECIMAL:
      return traced_conversion("DECIMAL", VarI4FromDec, &src.decVal);
    case VT_I8:
      return static_cast<int32_t>(static_cast<uint32_t>(i8));
    case VT_UI8:
      return static_cast<int32_t>(static_cast<uint32_t>(ui8));
    default:
      return 0;
  }
}

int64_t ole_variant::to_i8() const {
  tk_log_message(tk_log_detail, "ole_variant::to_i8(%08X)", src.vt);
  int64_t integer = 0;
  if (small_integer(src, integer)) return integer;
  switch (src.vt) {
    case VT_R4:
      tk_log_message(tk_log_detail, "from FLOAT: src.fltVal=%f", static_cast<double>(src.fltVal));
      return rounded_i8(src.fltVal);
    case VT_R8:
      tk_log_message(tk_log_detail, "from DOUBLE: src.dblVal=%f", src.dblVal);
      return rounded_i8(src.dblVal);
    case VT_CY:
      return traced_conversion("CURRECY", VarI8FromCy, src.cyVal);
    case VT_DECIMAL:
      return traced_conversion("DECIMAL", VarI8FromDec, &src.decVal);
    case VT_I8:
      return i8;
    case VT_UI8:
      return static_cast<int64_t>(ui8);
    default:
      return 0;
  }
}

float ole_variant::to_float() const {
  tk_log_message(tk_log_detail, "ole_variant::to_float(%08X)", src.vt);
  return real_value<float>(*this, 800);
}

double ole_variant::to_double() const {
  tk_log_message(tk_log_detail, "ole_variant::to_double(%08X)", src.vt);
  return real_value<double>(*this, 940);
}

/* Text forms. */

std::string ole_variant::to_string() const {
  tk_log_message(tk_log_detail, "ole_variant::to_string (vt=%08X)", src.vt);
  switch (src.vt) {
    case VT_I1:
      return integer_text(int{src.cVal});
    case VT_I2:
      return integer_text(src.iVal);
    case VT_UI1:
      return integer_text(unsigned{src.bVal});
    case VT_UI2:
      return integer_text(src.uiVal);
    case VT_I4:
      return integer_text(src.lVal);
    case VT_UI4:
    case VT_UINT:
      return integer_text(src.ulVal);
    case VT_R4:
      return scientific_text(src.fltVal, 6);
    case VT_R8:
      return scientific_text(src.dblVal, 16);
    case VT_I8:
      return integer_text(i8);
    case VT_UI8:
      return integer_text(ui8);
    case VT_CY: {
      tk_log_message(tk_log_detail, "Converting VT_CY");
      VARIANT text;
      std::string out;
      if (FAILED(VariantChangeType(&text, &src, 0, VT_BSTR))) return {};
      if (!tk_unicode_to_ansi2(text.bstrVal.c_str(), out)) return {};
      return with_points(out);
    }
    case VT_DECIMAL: {
      tk_log_message(tk_log_detail, "Converting VT_DECIMAL");
      // Plain ASCII digits, the same in every ANSI code page.
      std::string out;
      ole_append_decimal_text(out, src.decVal);
      return out;
    }
    case VT_DATE:
      tk_log_message(tk_log_detail, "Converting VT_DATE");
      return date.to_string(6);
    case VT_BSTR: {
      tk_log_message(tk_log_detail, "Processing VT_BSTR");
      std::string out;
      return tk_unicode_to_ansi3(src.bstrVal.c_str(), out) ? out : std::string();
    }
    case VT_BOOL:
      tk_log_message(tk_log_detail, "to_string - bool: %d", src.boolVal);
      tk_log_message(tk_log_detail, "Mapping BOOL like ANSI!");
      return src.boolVal == VARIANT_TRUE ? "1" : "0";
    case VT_BLOB:
    case vt_byte_array:
      tk_log_message(tk_log_detail, "Converting VT_ARRAY/VT_BLOB");
      return binary_text<char>(src.parray);
    default:
      return {};
  }
}

std::wstring ole_variant::to_wstring() const {
  tk_log_message(tk_log_detail, "ole_variant::to_wstring (vt=%08X)", src.vt);
  if (src.vt == VT_BSTR) return std::wstring(src.bstrVal.until_zero());
  if (is_byte_array_tag(src.vt)) {
    tk_log_message(tk_log_detail, "Converting VT_ARRAY/VT_BLOB");
    return binary_text<wchar_t>(src.parray);
  }
  return tk_utf8_to_ucs2(to_string());
}
