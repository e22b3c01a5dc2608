// Numbers in a column that references a numeric key of another type.
//
// The server takes a foreign key between numeric columns only when both
// have the same type (an INT cannot reference a BIGINT, a BIGINT no
// DOUBLE), so a referencing column is created with its key column's type.
// Where the dump's key was enforced every child value equals a parent
// value and fits that type; a value that the type cannot hold exactly (a
// fraction in an integer column, more digits than a DOUBLE keeps) is not
// held, never rounded.
#pragma once

#include <string>

#include "UDB/t_ftd.h"
#include "platform/oleaut_types.h"

class udb_field;

// Whether the type text names a numeric type (an integer, DECIMAL, FLOAT
// or DOUBLE, with or without its length and attributes).
bool sql_is_numeric_type(const std::wstring& type_text);

// Whether the column holds the field's value, whose type is given, as the
// same number: the value check's range and digits, no fraction in an
// integer column, and in a FLOAT or DOUBLE column a number that reads back
// as written. NULL is held by every column.
bool sql_holds_exactly(const udb_field& field, VARTYPE type, const t_ftd& column);
