// Oracle's own numbers of its data types, as both kinds of dump write them:
// the type words of a classic dump's row blocks and the TYPE_NUM of Data
// Pump metadata. The reader turns them into its internal codes (ora_code)
// with t_orcale_ftd::native2oratype.
#pragma once

#include <cstdint>

namespace ora_type_num {
inline constexpr int32_t varchar2 = 1;
inline constexpr int32_t number = 2;
inline constexpr int32_t integer = 3;
inline constexpr int32_t float_ = 4;
inline constexpr int32_t string = 5;  // zero-terminated text
inline constexpr int32_t long_ = 8;
inline constexpr int32_t varchar = 9;  // text after a two-byte length
inline constexpr int32_t rowid_v7 = 11;
inline constexpr int32_t date = 12;
inline constexpr int32_t raw = 23;
inline constexpr int32_t long_raw = 24;
inline constexpr int32_t opaque = 58;  // XMLTYPE
inline constexpr int32_t unsigned_int = 68;
inline constexpr int32_t rowid = 69;
inline constexpr int32_t char_ = 96;
inline constexpr int32_t charz = 97;  // zero-terminated fixed text
inline constexpr int32_t binary_float = 100;
inline constexpr int32_t binary_double = 101;
inline constexpr int32_t clob = 112;  // CLOB and NCLOB
inline constexpr int32_t blob = 113;
inline constexpr int32_t bfile = 114;
inline constexpr int32_t cfile = 115;       // a text file outside the database
inline constexpr int32_t named_type = 121;  // an object type, SDO_GEOMETRY among them
inline constexpr int32_t nested_table = 122;
inline constexpr int32_t varray = 123;
inline constexpr int32_t timestamp = 180;
inline constexpr int32_t timestamp_tz = 181;
inline constexpr int32_t interval_ym = 182;  // INTERVAL YEAR TO MONTH
inline constexpr int32_t interval_ds = 183;  // INTERVAL DAY TO SECOND
inline constexpr int32_t ansi_date = 184;
inline constexpr int32_t time = 185;
inline constexpr int32_t time_tz = 186;
inline constexpr int32_t timestamp_ext = 187;
inline constexpr int32_t timestamp_tz_ext = 188;
inline constexpr int32_t timestamp_ltz = 231;
inline constexpr int32_t timestamp_ltz_ext = 232;

// The date and time types apart from the intervals: their precision and
// scale are no NUMBER's.
constexpr bool is_date_time(int32_t type) {
  switch (type) {
    case date:
    case timestamp:
    case timestamp_tz:
    case ansi_date:
    case time:
    case time_tz:
    case timestamp_ext:
    case timestamp_tz_ext:
    case timestamp_ltz:
    case timestamp_ltz_ext:
      return true;
    default:
      return false;
  }
}

// The character types a column of VARCHAR2 reads and names.
constexpr bool is_varchar_kind(int32_t type) {
  return type == varchar2 || type == string || type == varchar || type == charz;
}
}  // namespace ora_type_num
