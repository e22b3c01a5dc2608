// The OLE VARIANT: a type tag and a value.
//
// The 16-byte head has the Windows layout: the tag, three reserved words and
// an 8-byte union of plain values, with a DECIMAL overlaying the whole head
// (its wReserved is the tag). Text and arrays are owned outside the head, in
// bstrVal and parray, so ownership follows what the value holds rather than
// its tag: changing the tag (as the value layer does when it relabels a byte
// array as VT_BLOB or VT_DISPATCH) never leaks or frees the wrong thing, and
// copying, moving and destroying a VARIANT need no manual release.
//
// The tag can be set without touching the content. VariantClear releases
// the content and sets VT_EMPTY.
#pragma once

#include <utility>

#include "platform/oleaut_bstr.h"
#include "platform/oleaut_safearray.h"
#include "platform/oleaut_types.h"

struct VARIANT {
  union {
    struct {
      VARTYPE vt;
      uint16_t wReserved1;
      uint16_t wReserved2;
      uint16_t wReserved3;
      union {
        int64_t llVal;
        uint64_t ullVal;
        int32_t lVal;
        uint32_t ulVal;
        int32_t intVal;
        uint32_t uintVal;
        int16_t iVal;
        uint16_t uiVal;
        int8_t cVal;
        uint8_t bVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        CY cyVal;
        DATE date;
      };
    };
    DECIMAL decVal;
  };
  BSTR bstrVal;           // the text of a VT_BSTR value
  safe_array_ptr parray;  // the array of a VT_ARRAY|VT_UI1 or VT_BLOB value

  // VT_EMPTY with a zero head.
  VARIANT() : decVal{} {}
  VARIANT(const VARIANT&) = default;
  VARIANT& operator=(const VARIANT&) = default;
  // A moved-from VARIANT is VT_EMPTY.
  VARIANT(VARIANT&& other) noexcept;
  VARIANT& operator=(VARIANT&& other) noexcept;
  ~VARIANT() = default;
};

// Releases the content and sets the tag to VT_EMPTY. Inline, as the
// moves below: every cell value of a row passes through them.
inline HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  value->decVal = DECIMAL{};
  value->bstrVal = BSTR();
  value->parray.reset();
  return S_OK;
}
// Makes the value VT_EMPTY (releasing any content).
inline void VariantInit(VARIANT* value) {
  if (value != nullptr) VariantClear(value);
}

inline VARIANT::VARIANT(VARIANT&& other) noexcept
    : decVal(other.decVal), bstrVal(std::move(other.bstrVal)), parray(std::move(other.parray)) {
  VariantClear(&other);
}

inline VARIANT& VARIANT::operator=(VARIANT&& other) noexcept {
  if (this != &other) {
    decVal = other.decVal;
    bstrVal = std::move(other.bstrVal);
    parray = std::move(other.parray);
    VariantClear(&other);
  }
  return *this;
}

// Replaces the destination with a deep copy of the source.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
