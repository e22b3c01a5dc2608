// A row's values as LOAD DATA reads them: fields ended by a tab, rows by a
// line feed, escapes by a backslash, no enclosing quotes.
//
// A field is written only where the server stores from it exactly what it
// stores from the value's literal in an INSERT: a quoted text goes through
// the same conversion of the column in both, NULL is \N, and a bare number
// only into a numeric column that converts its text as it converts the
// number (a number bare in an INSERT is not a text to a text, date or BIT
// column: 007 becomes 7 there).
#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>
#include <string_view>

// What a column takes from a bare literal written as text.
enum class sql_load_number : uint8_t {
  none,           // not a number column: a bare number has no field
  plain,          // integers and DECIMAL: numbers without an exponent
  with_exponent,  // FLOAT, DOUBLE: every plain decimal number
  bytes,          // BINARY, VARBINARY, the BLOBs: a hexadecimal literal's bytes
};

// The kind of a column by its type and character set number in a result.
sql_load_number sql_load_number_of(enum_field_types type, unsigned charset);

// Appends the field that stands for the literal (as the literal writers
// write it) in a column of the kind; false, with out unchanged, when
// there is none (a hexadecimal or other bare literal, an expression, an
// escape the two read differently).
bool sql_append_load_field(std::string& out, std::string_view literal, sql_load_number numbers);
