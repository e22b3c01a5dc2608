// How a column's definition compares its text, and what a column that
// references a key takes from the key's column.
//
// A text column of a primary or unique key gets the BINARY attribute (see
// sql_schema_initializer.h). The server takes a foreign key only between
// text columns that compare alike, so a referencing column is created with
// the comparison of the column it references: its values stay as they
// are, and they compare as the dump's own database compared them.
#pragma once

#include <string>

class t_ftd;

// The type text a column's definition writes: a custom conversion's, the
// column's native type text, or the type the settings choose.
std::wstring sql_column_type_text(const t_ftd& column);

// Whether the type text is a character type (it names CHAR or TEXT).
bool sql_is_character_type(const std::wstring& type_text);

// Whether the type text names its own comparison (BINARY or COLLATE).
bool sql_names_comparison(const std::wstring& type_text);

// " BINARY" for a character type of a primary or unique key whose type
// text names no comparison of its own; else empty.
std::wstring sql_key_text_clause(const std::wstring& type_text, bool in_unique_key);

// The type as a foreign key compares it: upper case, and a character or
// byte string's length left out ("VARCHAR(10)" and "VARCHAR(20)" match).
std::wstring sql_reference_type(const std::wstring& type_text);

// The comparison a referencing column takes from the column it references
// (" BINARY" or " COLLATE <name>"): that column's comparison, when both are
// character columns of one type that differ only in it and the referencing
// column has none of its own. Empty otherwise: the columns already compare
// alike, or differ in more than their comparison. The type texts are
// sql_column_type_text's.
std::wstring sql_reference_comparison(const std::wstring& child_type, bool child_in_unique_key,
                                      const std::wstring& parent_type, bool parent_in_unique_key);
