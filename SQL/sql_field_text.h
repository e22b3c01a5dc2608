// The text that stands for one field of a row in an INSERT, REPLACE or
// UPDATE statement.
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut_types.h"

class sql_literal_buffer;
class t_ftd;
class udb_field;

// Fields above this many bytes (characters for text) may travel as
// prepared-statement parameters instead of literals.
constexpr uint32_t sql_placeholder_threshold = 0x100000;

// Whether the field is a value (not NULL) above sql_placeholder_threshold,
// one that travels as a parameter where placeholders are allowed. A NULL
// is never one, whatever size its column declares: it stays the literal
// NULL.
bool sql_is_bound_value(const udb_field& field);

// The UTF-8 text for a field written into the destination column:
//  - "?" when placeholders are allowed and sql_is_bound_value holds (the
//    caller binds the value);
//  - a custom conversion's text, when a rule takes the field;
//  - text columns: the literal of the field's own type (a NULL field gives
//    NULL); spatial columns ST_GeomFromText with the quoted WKT, or NULL
//    for an empty or NULL geometry;
//  - other columns: the field's literal, text for a numeric column written
//    by the column's type (bare only when a plain number); a NULL or empty
//    value gives NULL in a nullable column, the column's default (or 0 for
//    a numeric value) in a NOT NULL one, and stays as it is for a binary
//    column.
// A number that an integer column cannot hold throws the row error of
// udb_value_out_of_range. A null field or column is an internal error.
std::string get_fld_append_str(const udb_field* field, const t_ftd* column,
                               bool placeholder_allowed);
// Appends get_fld_append_str's text to out, building no string of its own
// for the common values (numbers, dates, texts and NULL). On an error out
// is left as it was.
void append_fld_str(std::string& out, const udb_field* field, const t_ftd* column,
                    bool placeholder_allowed);
// The same without placeholders, for a field whose type (field.get_type())
// the caller has read already.
void append_fld_str(std::string& out, const udb_field& field, VARTYPE type, const t_ftd& column);
// The same into a buffer of literals, which notes whether the literal may
// hold a carriage return. On an error the buffer holds no part of it.
void put_fld_str(sql_literal_buffer& out, const udb_field& field, VARTYPE type,
                 const t_ftd& column);
