// The column definition of a dump table, and the reader's vocabulary of
// Oracle column types.
//
// Every column of a dump carries one internal type code (ora_code). The
// code decides how the value decoders read the column's values and, with
// size, precision and scale, which VARTYPE the values take. Classic dumps
// find the code in the type text of CREATE TABLE (ora_type_text), Data Pump
// dumps in the Oracle type number of their metadata (native2oratype).
#pragma once

#include <cstdint>
#include <string>

#include "UDB/t_ftd.h"
#include "oracle_dump/ora_type_num.h"

// Internal type codes; Oracle's own type numbers are in ora_type_num.
namespace ora_code {
inline constexpr int32_t unknown = 0;
inline constexpr int32_t number = 1;  // also FLOAT(p), which Oracle stores as a NUMBER
inline constexpr int32_t char_ = 2;
inline constexpr int32_t nchar = 3;
inline constexpr int32_t varchar2 = 4;
inline constexpr int32_t nvarchar2 = 5;
inline constexpr int32_t blob = 6;
inline constexpr int32_t bfile = 7;
inline constexpr int32_t clob = 8;  // CLOB and NCLOB
inline constexpr int32_t raw = 9;
inline constexpr int32_t long_raw = 10;
inline constexpr int32_t date = 11;
inline constexpr int32_t binary_float = 12;  // BINARY_FLOAT and BINARY_DOUBLE (IEEE 754)
inline constexpr int32_t long_ = 13;
inline constexpr int32_t rowid = 14;
inline constexpr int32_t interval = 15;
inline constexpr int32_t timestamp = 16;
inline constexpr int32_t key = 17;
inline constexpr int32_t xmltype = 18;
inline constexpr int32_t sdo_geometry = 19;
inline constexpr int32_t nested_table = 20;
inline constexpr int32_t varray = 21;
inline constexpr int32_t object = 22;  // any other object type
}  // namespace ora_code

// Oracle character-set ids the decoders treat specially.
inline constexpr uint16_t ora_charset_utf8 = 871;
inline constexpr uint16_t ora_charset_al32utf8 = 873;
inline constexpr uint16_t ora_charset_al16utf16 = 2000;

class t_orcale_ftd : public t_ftd {
 public:
  // t_ftd's definition with an empty native type; charset_id 0; the dump
  // name is the name.
  t_orcale_ftd(int32_t size, int32_t ora_type, const std::wstring& name, VARTYPE vartype,
               bool b_not_null, bool b_auto_number, const ole_variant& default_value,
               uint32_t dw_reserved);

  // CLOB, and character columns of exactly 4000 bytes (which Data Pump rows
  // store like a CLOB).
  bool is_clob() const;
  // The codes whose values may come as LOBs or chunk lists.
  bool is_lob() const;

  // The internal code of a Data Pump type number; 0 for an unknown one.
  // Character types become their national form for charset id 2000.
  static int32_t native2oratype(int32_t type_num, int32_t charset_id);
  // The VARTYPE of a Data Pump column: VT_NULL for a code outside 1-22.
  // fifth: XMLTYPE gives text when it is not 0 (the caller passes the
  // column's charset id), else binary. num2bigint: NUMBER without a
  // precision (or beyond DECIMAL's) becomes VT_I8, else VT_R8.
  static VARTYPE ora2oletype(int32_t ora_type, int32_t length, int32_t precision, int32_t scale,
                             int32_t fifth, bool num2bigint);
  // The Oracle type text of a Data Pump column; throws tk_exception "Unknown
  // field type" (kind 0) for a type number it cannot name.
  static std::wstring native2text(int32_t type_num, int32_t length, int32_t charset_id,
                                  int32_t precision, int32_t scale);

  int32_t ora_type = ora_code::unknown;
  // Oracle character-set id of the column's data; 0 when not known.
  uint16_t charset_id = 0;
  // The name as the dump writes it. It differs from name when the table
  // had to give the column another name (two names that differ only in
  // case); INSERT column lists use this one.
  std::wstring dump_name;
  // A character column whose size counts characters (VARCHAR2(30 CHAR)),
  // not bytes.
  bool size_in_characters = false;
};
