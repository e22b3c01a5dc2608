// The MySQL type policy: which MySQL column type a source column gets, the
// type text of a column whose type the user edited, and the value type
// that a MySQL type name stands for.
//
// Every text chosen here is one the target accepts as a column of its own:
// text sizes are weighed in bytes of the engine's character set against the
// server's row and value limits, decimal precision and scale are kept
// within the server's bounds, and fractional and current-moment date types
// are used only where the server (or the script's target) has them. The
// policy reads the engine's character set, case-sensitivity flag, version
// and target; without an engine it writes for an old server with utf8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut.h"

class t_ftd;

// The MySQL type of one column as the user's table edits set it.
struct sql_native_type {
  std::wstring type_name;      // bare name: "VARCHAR", "VARCHAR BINARY", "DECIMAL", "TEXT" ...
  std::wstring default_value;  // text of the DEFAULT clause, empty for none
  std::wstring charset;
  int64_t length = -1;  // -1 when none
  int32_t scale = 0;
  int32_t precision = 0;
};

// DECIMAL bounds that both MySQL and MariaDB accept.
constexpr int32_t sql_decimal_max_precision = 65;
constexpr int32_t sql_decimal_max_scale = 30;

// The MySQL type of a source column: the full text for a column clause
// ("VARCHAR(40) BINARY", "DECIMAL(10,2)", "DATETIME(6)"), or with bare set
// the name without length, precision or scale ("VARCHAR BINARY",
// "DECIMAL", "DATETIME") that the type-mapping dialog shows. A value type
// without a MySQL type is an internal error.
std::wstring get_sql_native_type2(const t_ftd& column, bool bare);

// The type text of an edited column: VARCHAR, CHAR and (VAR)BINARY names get the length
// before a trailing " BINARY" ("VARCHAR(50) BINARY"), DECIMAL names get
// precision and scale; any other name stays as it is.
std::wstring get_sql_native_type1(const sql_native_type& type);

// The value type of a MySQL type name, exact and case-sensitive (VT_BSTR
// for a name it does not know). Where the name fixes a size, size is set:
// the byte width of integer, float and date types, and the length of a
// "VARCHAR(n)" or "CHAR(n)" name; otherwise size is left as it is.
VARTYPE get_mysql_type_id(const std::wstring& name, int32_t& size);

// What the type policy chose for a column, with the facts the default
// rules need so that a DEFAULT clause never costs the table.
struct sql_column_choice {
  std::wstring full;              // the full type text
  std::wstring bare;              // the bare name
  int64_t text_limit = -1;        // characters of a VARCHAR or CHAR column; -1 otherwise
  bool takes_default = true;      // false for TEXT, BLOB and geometry columns
  bool bmp_only = false;          // a text column that refuses characters above U+FFFF
  std::wstring now_default;       // the current-moment default the type takes; empty: none
  int32_t decimal_precision = 0;  // of a DECIMAL column, as written
  int32_t decimal_scale = 0;
};

// The most bytes the binary type chosen for a VT_BLOB or byte-array column
// holds: its length for a VARBINARY, the BLOB and MEDIUMBLOB limits beyond;
// -1 for a LONGBLOB, whose limit no value here reaches.
int64_t sql_binary_limit(const t_ftd& column);

// The choice behind get_sql_native_type2, with the same rules and traces.
sql_column_choice sql_choose_column_type(const t_ftd& column);

// The precision and scale of the DECIMAL a VT_DECIMAL column is written
// as; precision 0 for a column without one (written as DOUBLE).
struct sql_decimal_shape {
  int32_t precision = 0;
  int32_t scale = 0;
};
sql_decimal_shape sql_decimal_shape_of(const t_ftd& column);
