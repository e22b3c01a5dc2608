// Inline Data Pump cells from the dump's bytes.
#include "oracle_dump/pump_cell_decode.h"

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_datetime.h"
#include "oracle_dump/ora_number.h"
#include "oracle_dump/t_orcale_ftd.h"

// Sorts columns into those whose inline cells are decoded here and those left to the generic way,
// then decodes the former. The internal type is checked beside the VARTYPE because several Oracle
// types share one: a BINARY_FLOAT, an interval or a non-DATE type stored as VT_DATE must come out
// as other.
pump_cell_kind pump_cell_kind_of(VARTYPE vartype, int32_t ora_type) {
  switch (vartype) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
      return pump_cell_kind::integer;
    case VT_R8:
    case VT_DECIMAL:
      return ora_type == ora_code::binary_float ? pump_cell_kind::other : pump_cell_kind::number;
    case VT_DATE:
      return ora_type == ora_code::date ? pump_cell_kind::date : pump_cell_kind::other;
    case VT_BSTR:
      return ora_type == ora_code::interval ? pump_cell_kind::other : pump_cell_kind::text;
    default:
      return pump_cell_kind::other;
  }
}

ole_variant pump_cell_value(pump_cell_kind kind, VARTYPE vartype, const uint8_t* bytes,
                            size_t length) {
  // Every kind but date is decoded as a NUMBER below, so text and other must not be passed in.
  if (kind == pump_cell_kind::date) return ora_datetime::date(bytes, length);
  ole_variant value = ora_number::decode(bytes, length);
  if (kind != pump_cell_kind::integer) return value;
  return ora_number::for_integer_column(value, vartype);
}
