// Rules that both MySQL name-validator families share.
#pragma once

#include <cstdint>
#include <string>

#include "UDB/udb_name_set.h"

class udb_validator;

// Whether MySQL allows the character in an identifier: U+0001 to U+FFFF.
bool sql_is_identifier_character(wchar_t character);

// Whether the name equals one of the names (traced as the base validator
// does, with the given line for a match).
bool sql_is_among(const std::wstring& name, const udb_name_set& names, const char* match_trace);

// The counter that numbers a refused name can only help when the numbered
// candidates are acceptable; when even the first is not, every candidate
// would be refused, so this gives up at once with the internal error the
// counter would end in. safe is the name as get_safe_name prepared it.
void sql_require_numbering_can_help(udb_validator& validator, std::wstring safe);
