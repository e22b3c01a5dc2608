// The type lists of "Edit Table".
#include "convertor/sql_type_lists.h"

#include <cwchar>
#include <cwctype>
#include <set>

#include "TK/tk_list_file.h"
#include "TK/tk_log.h"
#include "convertor/sql_mutators.h"
#include "platform/file_system.h"

namespace {

struct type_lists {
  tk_yaml_config map;
  tk_yaml_config typ;
  std::optional<std::filesystem::path> program;
};

type_lists& lists() {
  static type_lists held;
  return held;
}

std::filesystem::path program_path() {
  if (lists().program) return *lists().program;
  std::string path;
  if (!platform::executable_path(path)) return {};
  return path;
}

bool load_while_empty(tk_yaml_config& list, const char* name,
                      const std::set<std::wstring>* filter) {
  if (!list.lists().empty()) return true;
  const std::filesystem::path file = sql_type_file_find(name);
  if (file.empty()) return false;
  return list.load(file.c_str(), filter);
}

bool word_is(const std::wstring& word, const wchar_t* upper) {
  if (word.size() != std::wcslen(upper)) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::towupper(static_cast<wint_t>(word[i])) != static_cast<wint_t>(upper[i])) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path sql_type_file_find(const std::string& name) {
  std::error_code failed;
  const std::filesystem::path here = name;
  if (std::filesystem::is_regular_file(here, failed)) return here;
  const std::filesystem::path program = program_path();
  if (program.empty()) return {};
  const std::filesystem::path folder = program.parent_path();
  const std::filesystem::path beside = folder / name;
  if (std::filesystem::is_regular_file(beside, failed)) return beside;
  const std::filesystem::path shared = folder / ".." / "share" / "wrenfeld" / name;
  if (std::filesystem::is_regular_file(shared, failed)) return shared.lexically_normal();
  return {};
}

bool sql_type_map_load() {
  tk_log_message(tk_log_detail, "Gonna load typesmap.cfg");
  return load_while_empty(lists().map, sql_db_mutator::get_map_file_name(),
                          &sql_db_mutator::get_type_filter());
}

const std::vector<std::wstring>& sql_offered_types(const std::wstring& type) {
  tk_log_wmessage(tk_log_detail, L"udb_db_mutator<F>::get_mapped_types(%s)", type.c_str());
  return lists().map[type];
}

bool sql_type_attributes_load() {
  return load_while_empty(lists().typ, sql_db_mutator::get_typ_file_name(), nullptr);
}

sql_type_attributes sql_type_attributes_of(const std::wstring& type) {
  sql_type_attributes result;
  // Looked up without adding the name: an empty list still says that
  // "sql.typ" has not been read.
  const auto& all = lists().typ.lists();
  const auto listed = all.find(type);
  if (listed == all.end()) return result;
  for (const std::wstring& word : listed->second) {
    if (word_is(word, L"LENGTH")) result.length = true;
    if (word_is(word, L"PRECISION")) result.precision = true;
    if (word_is(word, L"SCALE")) result.scale = true;
  }
  return result;
}

void sql_type_lists_clear() {
  lists().map = tk_yaml_config();
  lists().typ = tk_yaml_config();
}

void sql_type_lists_set_program(std::optional<std::filesystem::path> program) {
  lists().program = std::move(program);
}
