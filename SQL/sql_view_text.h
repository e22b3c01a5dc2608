// View text in the MySQL dialect, shared by both destinations.
//
// A view written for another SQL dialect is rewritten without changing
// what it means: renamed tables and columns get their final names,
// square-bracketed names become backquoted ones, and a few functions of
// other dialects become their MySQL equivalents. Quoted literals are never
// touched, and function names are matched only as whole words followed by
// an opening parenthesis.
#pragma once

#include <string>

#include "UDB/udb_names_map.h"

namespace sql_view_converter {

// The rewritten text, ending with ";". Throws tk_exception of kind 0
// ("View text cannot be converted: DATEDIFF(<unit>, …)") for a call whose
// meaning MySQL cannot express.
std::wstring refine_view_in(const std::wstring& text, const udb_names_map& names);

// Whether the text is a select query: its first six characters, as they
// stand (nothing trimmed), are "select" in any case.
bool is_select_query(const std::wstring& text);

}  // namespace sql_view_converter
