// The tables a run never reached, in words for the report that ends it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// "2 tables were not started: 'A', 'B'." for the entries of names from
// first on; at most 20 names, then "and N more". Empty when first is past
// the last entry.
std::string not_started_tables_text(const std::vector<std::wstring>& names, size_t first);
// "'A', 'B'" for the entries of names from first on, under the same limit.
std::string quoted_names_text(const std::vector<std::wstring>& names, size_t first);
