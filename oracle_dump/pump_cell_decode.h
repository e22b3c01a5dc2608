// The common inline cells of a Data Pump row, decoded straight from the
// bytes where they lie in the dump's buffer.
//
// Each function gives exactly what the generic value decoder gives for the
// same bytes; the row reader takes the generic way for every other cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "oracle_dump/ora_number.h"
#include "values/ole_variant.h"

enum class pump_cell_kind : uint8_t {
  other,    // decoded the generic way
  number,   // NUMBER into VT_DECIMAL or VT_R8
  integer,  // NUMBER into an integer type
  date,     // DATE
  text,     // character text (not an interval)
};

// The kind of the inline cells of a column of vartype and internal type.
pump_cell_kind pump_cell_kind_of(VARTYPE vartype, int32_t ora_type);

// The lengths of a DATE cell with and without its time of day.
inline constexpr size_t pump_date_length = 7;
inline constexpr size_t pump_pure_date_length = 4;

// Whether a number, integer or date cell of length bytes decodes here; the
// generic decoder takes the lengths it refuses.
inline bool pump_cell_fits(pump_cell_kind kind, size_t length) {
  switch (kind) {
    case pump_cell_kind::number:
    case pump_cell_kind::integer:
      return length <= ora_number::max_length;
    case pump_cell_kind::date:
      return length == pump_date_length || length == pump_pure_date_length;
    default:
      return false;
  }
}

// The value of such a cell. Damaged bytes throw as in the generic decoder.
ole_variant pump_cell_value(pump_cell_kind kind, VARTYPE vartype, const uint8_t* bytes,
                            size_t length);
