// What a live table's column definition learns from its SHOW COLUMNS row.
#pragma once

#include <mysql.h>

#include <optional>
#include <string>

class t_ftd;
class udb_field;

// Refines the column from the row's type text and default cell:
//  - "varchar(N)": text of N characters; "float(P,S)" with 0 < S < P:
//    decimal P,S; a type ending in "text" or "TEXT": text;
//  - defaults, unless the column is nullable without one: a date column
//    whose default is none or a zero date loses its NOT NULL, one
//    defaulting to the current timestamp gets reserved code 9; a boolean
//    takes b'0' and b'1'; text keeps the text; other types convert it (a
//    text that does not convert is dropped with a trace). A NOT NULL
//    column without a default keeps none.
void sql_refine_column(t_ftd& column, const std::wstring& type, const udb_field& default_cell);

// The type text of a column's SHOW COLUMNS row as far as sql_refine_column
// reads it, told by the column's description in a result ("varchar(N)",
// "text" or empty): for a table the run created without DEFAULT clauses,
// whose rows show no default either. None where the description does not
// tell: a TIMESTAMP, which the server may give a default of its own; a
// FLOAT with digits; a character set the client does not know.
std::optional<std::wstring> sql_described_type_text(enum_field_types type, unsigned charset,
                                                    unsigned long length, unsigned decimals);

// CURRENT_TIMESTAMP, current_timestamp() or current_timestamp(n), in any
// letter case.
bool sql_is_current_timestamp(const std::wstring& text);

// Whether a result cell is SQL NULL (or empty).
bool sql_is_null_cell(const udb_field& field);
