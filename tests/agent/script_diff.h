// What changed between two scripts of the same dump, the whole dump's and
// a damaged copy's, by kind: the definitions (a NOT NULL or a key lost,
// or another change) and the rows (lost, a value NULLed, a value changed
// within its column's range or beyond it).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace agent_test {

enum class script_change {
  none,
  rows_lost,      // a table has fewer rows
  rows_added,     // a table has more rows
  not_null_lost,  // a column lost its NOT NULL
  key_lost,       // a primary, unique or foreign key is gone
  definition,     // another change of a table's definition
  name_changed,   // a table's, a column's or a key's name changed, nothing else
  value_nulled,   // a value became NULL
  value_beyond,   // a value changed beyond its column's range
  value_changed,  // a value changed within its column's range
};

const char* change_name(script_change change);

// The most serious change between the whole dump's script and another
// (the order above, none first), comparing table by table. A DATE column
// made DATETIME by a value that gained a time of day changed with that
// value: the conversion types date columns by their values.
script_change classify_change(const std::string& whole, const std::string& other);

// What changed in the other script beyond values changed within their
// columns, one entry a table: a table gone or added, its definition, its
// rows (fewer, a value NULLed or beyond its column), its keys and indexes.
// Each entry holds the names that tell it: the table's, and those of the
// keys and indexes whose lines changed.
struct changed_table {
  std::string table;
  std::set<std::string> names;
};
std::vector<changed_table> changed_tables(const std::string& whole, const std::string& other);

// Whether the reports name the table (or the key or index) as the
// conversion names it: between quotes, after its owner or not, in any case.
bool names_object(const std::string& reports, const std::string& name);

}  // namespace agent_test
