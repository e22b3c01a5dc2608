// The type lists of "Edit Table": which MySQL types the dialog offers for
// a field of a type ("sql.map") and which of length, precision and scale a
// type takes ("sql.typ").
//
// Both lists are process-wide and read once: each file is loaded while its
// list is empty, so a file that was missing is looked for again next time,
// and a file changed meanwhile is not read again. A file is looked up by
// its bare name in the current directory, then beside the program, then
// in ../share/wrenfeld from the program's folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The file the lookup finds for a bare name, or an empty path.
std::filesystem::path sql_type_file_find(const std::string& name);

// Loads "sql.map" (with the mutators' type filter) while its list is
// empty. False when the file cannot be found or opened; a file that is not
// UTF-8 text throws tk_exception.
bool sql_type_map_load();
// The types offered for a field of the type, in file order; empty for a
// type without a key.
const std::vector<std::wstring>& sql_offered_types(const std::wstring& type);

// What a type takes according to "sql.typ".
struct sql_type_attributes {
  bool length = false;
  bool precision = false;
  bool scale = false;
};
// Loads "sql.typ" while its list is empty; as sql_type_map_load.
bool sql_type_attributes_load();
// The attribute words of the type, compared without regard to case; none
// for a type without a key.
sql_type_attributes sql_type_attributes_of(const std::wstring& type);

// Test seams: empties both lists; replaces the program path that the
// install places are taken from (nullopt: the running program).
void sql_type_lists_clear();
void sql_type_lists_set_program(std::optional<std::filesystem::path> program);
