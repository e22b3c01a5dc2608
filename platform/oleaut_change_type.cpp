// VariantChangeType: one row of conversions per target type, one entry a
// kind of source, dispatched from the source's tag in one place.
#include "platform/oleaut_change_type.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/oleaut_number_core.h"
#include "platform/oleaut_number_text.h"
#include "platform/oleaut_numbers.h"

using namespace platform::oleaut;

namespace {

constexpr LCID en_us = LOCALE_EN_US;

// Every type that converts, as source and as target.
constexpr VARTYPE convertible_types[] = {VT_I1,  VT_UI1,     VT_I2,   VT_UI2, VT_I4, VT_UI4,
                                         VT_INT, VT_UINT,    VT_I8,   VT_UI8, VT_R4, VT_R8,
                                         VT_CY,  VT_DECIMAL, VT_BOOL, VT_BSTR};

bool is_supported(VARTYPE vt) {
  return std::find(std::begin(convertible_types), std::end(convertible_types), vt) !=
         std::end(convertible_types);
}

// The value of an integer source (VT_EMPTY is 0, a boolean its 16 bits);
// false for other sources.
bool integer_value(const VARIANT& source, int128& out) {
  switch (source.vt) {
    case VT_EMPTY:
      out = 0;
      return true;
    case VT_I1:
      out = source.cVal;
      return true;
    case VT_UI1:
      out = source.bVal;
      return true;
    case VT_I2:
      out = source.iVal;
      return true;
    case VT_UI2:
      out = source.uiVal;
      return true;
    case VT_I4:
      out = source.lVal;
      return true;
    case VT_UI4:
      out = source.ulVal;
      return true;
    case VT_INT:
      out = source.intVal;
      return true;
    case VT_UINT:
      out = source.uintVal;
      return true;
    case VT_I8:
      out = source.llVal;
      return true;
    case VT_UI8:
      out = source.ullVal;
      return true;
    case VT_BOOL:
      out = source.boolVal;
      return true;
    default:
      return false;
  }
}

uint128 magnitude(int128 value) {
  return value < 0 ? uint128{0} - static_cast<uint128>(value) : static_cast<uint128>(value);
}

template <typename Target>
HRESULT stored(Target* out, Target value) {
  *out = std::move(value);
  return S_OK;
}

HRESULT stored_boolean(VARIANT_BOOL* out, bool value) {
  return stored(out, value ? VARIANT_TRUE : VARIANT_FALSE);
}

// The rows of the matrix. Each converts into its target from an integer
// (every integer tag, VT_EMPTY and VT_BOOL), a float, a double, a currency,
// a decimal and a text. A source of the target's own tag is copied before
// it would get here.

template <typename Integer>
struct as_integer {
  static HRESULT from_integer(int128 in, Integer* out) {
    return store_integer(in < 0, magnitude(in), out);
  }
  static HRESULT from(float in, Integer* out) { return integer_from_double(in, out); }
  static HRESULT from(double in, Integer* out) { return integer_from_double(in, out); }
  static HRESULT from(CY in, Integer* out) { return integer_from_currency(in, out); }
  static HRESULT from(const DECIMAL& in, Integer* out) { return integer_from_decimal(&in, out); }
  static HRESULT from(const BSTR& in, Integer* out) { return integer_from_text(in.c_str(), out); }
};

struct as_float {
  static HRESULT from_integer(int128 in, float* out) { return stored(out, static_cast<float>(in)); }
  static HRESULT from(float in, float* out) { return stored(out, in); }
  static HRESULT from(double in, float* out) { return VarR4FromR8(in, out); }
  static HRESULT from(CY in, float* out) { return VarR4FromCy(in, out); }
  static HRESULT from(const DECIMAL& in, float* out) { return VarR4FromDec(&in, out); }
  static HRESULT from(const BSTR& in, float* out) {
    return VarR4FromStr(in.c_str(), en_us, 0, out);
  }
};

struct as_double {
  static HRESULT from_integer(int128 in, double* out) {
    return stored(out, static_cast<double>(in));
  }
  static HRESULT from(float in, double* out) { return stored(out, double{in}); }
  static HRESULT from(double in, double* out) { return stored(out, in); }
  static HRESULT from(CY in, double* out) { return VarR8FromCy(in, out); }
  static HRESULT from(const DECIMAL& in, double* out) { return VarR8FromDec(&in, out); }
  static HRESULT from(const BSTR& in, double* out) {
    return VarR8FromStr(in.c_str(), en_us, 0, out);
  }
};

struct as_currency {
  static HRESULT from_integer(int128 in, CY* out) {
    return store_integer(in < 0, magnitude(in) * CY_SCALE, &out->int64);
  }
  static HRESULT from(float in, CY* out) { return VarCyFromR4(in, out); }
  static HRESULT from(double in, CY* out) { return VarCyFromR8(in, out); }
  static HRESULT from(CY in, CY* out) { return stored(out, in); }
  static HRESULT from(const DECIMAL& in, CY* out) { return VarCyFromDec(&in, out); }
  static HRESULT from(const BSTR& in, CY* out) { return VarCyFromStr(in.c_str(), en_us, 0, out); }
};

struct as_decimal {
  static HRESULT from_integer(int128 in, DECIMAL* out) {
    return stored(out, make_decimal(magnitude(in), 0, in < 0));
  }
  static HRESULT from(float in, DECIMAL* out) { return VarDecFromR4(in, out); }
  static HRESULT from(double in, DECIMAL* out) { return VarDecFromR8(in, out); }
  static HRESULT from(CY in, DECIMAL* out) { return VarDecFromCy(in, out); }
  static HRESULT from(const DECIMAL& in, DECIMAL* out) { return stored(out, in); }
  static HRESULT from(const BSTR& in, DECIMAL* out) {
    return VarDecFromStr(in.c_str(), en_us, 0, out);
  }
};

struct as_boolean {
  static HRESULT from_integer(int128 in, VARIANT_BOOL* out) { return stored_boolean(out, in != 0); }
  // A NaN is true.
  static HRESULT from(float in, VARIANT_BOOL* out) { return stored_boolean(out, in != 0); }
  static HRESULT from(double in, VARIANT_BOOL* out) { return stored_boolean(out, in != 0); }
  static HRESULT from(CY in, VARIANT_BOOL* out) { return stored_boolean(out, in.int64 != 0); }
  static HRESULT from(const DECIMAL& in, VARIANT_BOOL* out) {
    if (!is_well_formed(in)) return E_INVALIDARG;
    return stored_boolean(out, mantissa_of(in) != 0);
  }
  static HRESULT from(const BSTR& in, VARIANT_BOOL* out) {
    return VarBoolFromStr(in.c_str(), en_us, 0, out);
  }
};

struct as_text {
  // With flags 0 a boolean prints as the 16-bit integer it is ("-1", "0"),
  // not as words; words would need VARIANT_ALPHABOOL, which the value layer
  // never passes. Its own text form ("1" / "0") is a separate rule.
  static HRESULT from_integer(int128 in, BSTR* out) {
    const std::string text = (in < 0 ? "-" : "") + uint128_to_text(magnitude(in));
    return stored(out, BSTR(std::wstring(text.begin(), text.end())));
  }
  static HRESULT from(float in, BSTR* out) { return VarBstrFromR4(in, en_us, 0, out); }
  static HRESULT from(double in, BSTR* out) { return VarBstrFromR8(in, en_us, 0, out); }
  static HRESULT from(CY in, BSTR* out) { return VarBstrFromCy(in, en_us, 0, out); }
  static HRESULT from(const DECIMAL& in, BSTR* out) { return VarBstrFromDec(&in, en_us, 0, out); }
  static HRESULT from(const BSTR& in, BSTR* out) { return stored(out, in); }
};

// The entry of row for the source's kind.
template <typename Row, typename Target>
HRESULT change_to(const VARIANT& source, Target* out) {
  int128 integer = 0;
  if (integer_value(source, integer)) return Row::from_integer(integer, out);
  switch (source.vt) {
    case VT_R4:
      return Row::from(source.fltVal, out);
    case VT_R8:
      return Row::from(source.dblVal, out);
    case VT_CY:
      return Row::from(source.cyVal, out);
    case VT_DECIMAL:
      return Row::from(source.decVal, out);
    case VT_BSTR:
      return Row::from(source.bstrVal, out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

template <typename Integer>
HRESULT change_to_integer(const VARIANT& source, Integer* out) {
  return change_to<as_integer<Integer>>(source, out);
}

// Fills result's content for target vt; the tag is set by the caller.
HRESULT convert(const VARIANT& source, VARTYPE vt, VARIANT& result) {
  switch (vt) {
    case VT_I1:
      return change_to_integer(source, &result.cVal);
    case VT_UI1:
      return change_to_integer(source, &result.bVal);
    case VT_I2:
      return change_to_integer(source, &result.iVal);
    case VT_UI2:
      return change_to_integer(source, &result.uiVal);
    case VT_I4:
      return change_to_integer(source, &result.lVal);
    case VT_UI4:
      return change_to_integer(source, &result.ulVal);
    case VT_INT:
      return change_to_integer(source, &result.intVal);
    case VT_UINT:
      return change_to_integer(source, &result.uintVal);
    case VT_I8:
      return change_to_integer(source, &result.llVal);
    case VT_UI8:
      return change_to_integer(source, &result.ullVal);
    case VT_R4:
      return change_to<as_float>(source, &result.fltVal);
    case VT_R8:
      return change_to<as_double>(source, &result.dblVal);
    case VT_CY:
      return change_to<as_currency>(source, &result.cyVal);
    case VT_BOOL:
      return change_to<as_boolean>(source, &result.boolVal);
    case VT_BSTR:
      // Empty is empty text, not the integer 0.
      if (source.vt == VT_EMPTY) return stored(&result.bstrVal, BSTR());
      return change_to<as_text>(source, &result.bstrVal);
    case VT_DECIMAL: {
      DECIMAL value{};
      const HRESULT status = change_to<as_decimal>(source, &value);
      if (SUCCEEDED(status)) result.decVal = value;  // overwrites the tag too
      return status;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, uint16_t, VARTYPE vt) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  VARIANT result;
  if (vt != VT_EMPTY && vt != VT_NULL) {
    if (!is_supported(vt) || !(is_supported(source->vt) || source->vt == VT_EMPTY)) {
      return DISP_E_TYPEMISMATCH;
    }
    if (source->vt == vt) {
      result = *source;
    } else {
      const HRESULT status = convert(*source, vt, result);
      if (FAILED(status)) return status;
    }
  }
  result.vt = vt;
  *destination = std::move(result);
  return S_OK;
}
