// One column definition of a table: name, value type, size, numeric
// precision, flags, default value, native type text and comment.
//
// Readers fill them from the source, the type mapping edits them, and the
// destinations copy them and choose their column types from them. A copy is
// deep (the default value included). Schemas only point at definitions;
// whoever creates a definition deletes it.
#pragma once

#include <cstdint>
#include <string>

#include "values/ole_variant.h"

// Bits of t_ftd::dw_reserved.
constexpr uint32_t t_ftd_trusted_date = 0x01;  // every date column of a dump
constexpr uint32_t t_ftd_sdo_geometry = 0x02;  // values become WKT text
constexpr uint32_t t_ftd_fixed_char = 0x04;    // fixed-width CHAR
constexpr uint32_t t_ftd_current_date = 0x08;  // default is the current date or time
constexpr uint32_t t_ftd_time_zone = 0x10;     // TIMESTAMP WITH TIME ZONE

// The low two bits of a date column: what its values hold (1 date and time).
constexpr uint32_t t_ftd_date_kind = 0x03;
constexpr uint32_t t_ftd_pure_date = 0x02;
constexpr uint32_t t_ftd_pure_time = 0x03;
// Whole values of a date column whose default is the current moment, date or
// time.
constexpr uint32_t t_ftd_now_default = t_ftd_current_date | t_ftd_trusted_date;
constexpr uint32_t t_ftd_current_date_default = t_ftd_current_date | t_ftd_pure_date;
constexpr uint32_t t_ftd_current_time_default = t_ftd_current_date | t_ftd_pure_time;

// A text column is written as geometry when its flags are exactly
// t_ftd_sdo_geometry or exactly 0x08; no combination with other bits counts.
constexpr bool t_ftd_is_spatial(uint32_t dw_reserved) {
  return dw_reserved == t_ftd_sdo_geometry || dw_reserved == 0x08;
}

class t_ftd {
 public:
  // The empty definition: numbers 0, VT_EMPTY, empty texts and default.
  t_ftd();
  // Precision and scale start at 0 and the comment empty.
  t_ftd(int32_t size, const std::wstring& name, VARTYPE vartype, bool b_not_null,
        bool b_auto_number, const ole_variant& default_value, uint32_t dw_reserved,
        const std::wstring& native_type);
  t_ftd(const t_ftd&) = default;
  t_ftd& operator=(const t_ftd&) = default;
  // Readers derive their own column records and may hand them to owners
  // that delete through this type.
  virtual ~t_ftd() = default;

  int32_t size = 0;       // declared size
  int32_t precision = 0;  // 0 when not given
  int32_t scale = 0;      // 0 when not given
  std::wstring name;
  VARTYPE vartype = VT_EMPTY;  // the type the column's values take
  std::wstring native_type;    // source type text, or the mapped destination type
  bool b_auto_number = false;
  bool b_not_null = false;
  ole_variant default_value;  // VT_EMPTY when there is none
  uint32_t dw_reserved = 0;   // t_ftd_* bits
  std::wstring comment;
  // A column that references a key: the comparison its text takes from the
  // key's column (" BINARY" or " COLLATE <name>"), written after its type.
  // Empty for none.
  std::wstring key_comparison;
};
