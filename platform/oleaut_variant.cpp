// VARIANT copies; the rest of the life cycle is inline in the header.
#include "platform/oleaut_variant.h"

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  *destination = *source;
  return S_OK;
}
