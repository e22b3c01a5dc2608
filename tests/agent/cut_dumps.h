// The three-table dump of agent_dumps.h cut short or changed in one place,
// with what a run over it, named cut.dmp, must report and write: the
// reports after "Error:" in order, its exit code, and the rows its script
// holds per table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/agent/agent_dumps.h"

namespace agent_test {

struct cut_dump_case {
  std::string label;
  std::string bytes;
  std::vector<std::string> reports;
  int exit_code = 1;
  std::map<std::string, uint64_t> rows;  // empty when no script is written
  std::string absent{};                  // a text the script must not hold
};

// The cases for the dump as the version writes it.
std::vector<cut_dump_case> cut_dump_cases(const classic_version& version);

// keyed_dump of the version with one byte changed in a clause the reader
// must not pass over: the INSERT after a column default, a column type, a
// NOT NULL clause, a primary, a unique and a foreign key, the table name
// of a key; and with blocks zeroed over whole statements, or over the
// last end line alone, which costs nothing; column_statistics_dump with
// bytes shifted or repeated inside a statistics text, which costs nothing;
// and quiet_statements_dump with blocks zeroed among its grants,
// statistics and comments, which cost nothing unless they reach a
// statement that is converted.
std::vector<cut_dump_case> damaged_clause_cases(const classic_version& version);

// keyed_dump of the version with a second foreign key, zeroed from lines
// that convert nothing (a table's statistics, the lines that close stored
// procedures, a trigger's) into another line of their part or the title
// of the foreign keys' part, which costs nothing, or on over a foreign
// key's section or an index's head, which loses them.
std::vector<cut_dump_case> zeros_past_quiet_lines_cases(const classic_version& version);

// keyed_dump_in AL32UTF8 of the version with one byte of a name changed:
// to a byte the character set cannot read, in an index, a key, a column of
// the CREATE TABLE statement and of the INSERT statement (which costs
// nothing); and to other letters in a column's two names. In a two-byte
// set, a byte of a key's index name changed into the lead byte of a
// character.
std::vector<cut_dump_case> damaged_name_cases(const classic_version& version);

// A dump's first bytes, as many as each of lengths gives: a file that ends
// inside its header.
std::vector<cut_dump_case> cut_header_cases(const std::string& whole, const std::string& label,
                                            const std::vector<size_t>& lengths);

// The INSERT statements of a script, counted per table.
std::map<std::string, uint64_t> script_rows(const std::string& script);

}  // namespace agent_test
