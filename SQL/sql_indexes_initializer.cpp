// Key clauses of CREATE TABLE.
#include "SQL/sql_indexes_initializer.h"

#include <cstdint>

#include "SQL/sql_engine.h"
#include "SQL/sql_table_options.h"
#include "TK/tk_log.h"
#include "UDB/udb_validator.h"
#include "platform/text_compare.h"

namespace {

// Servers before 4.1 take keys of at most 256 characters.
constexpr uint32_t kOldKeyCharacters = 256;
constexpr unsigned kNewMaxKeys = 63;
constexpr unsigned kOldMaxKeys = 15;

// The final name of a key column: its own rename; the name itself when a
// column has exactly that final name (a column that kept its name while
// another, equal but for case, was renamed); else the first rename whose
// source name equals it without regard to case; else the name itself.
std::wstring mapped_name(const t_names_map& map, const udb_schema& schema,
                         const std::wstring& name) {
  for (const auto& [source, target] : map) {
    if (source == name) {
      tk_log_wmessage(tk_log_detail, L"Got mapped name: %s", target.c_str());
      return target;
    }
  }
  for (const t_ftd* column : schema)
    if (column != nullptr && column->name == name) return name;
  for (const auto& [source, target] : map) {
    if (platform::equal_no_case_locale(source, name)) {
      tk_log_wmessage(tk_log_detail, L"Got mapped name: %s", target.c_str());
      return target;
    }
  }
  return name;
}

std::wstring quote(const std::wstring& name) { return sql_engine::quote_name(name); }

}  // namespace

sql_indexes_initializer::sql_indexes_initializer(const udb_schema& schema,
                                                 const udb_indexes& indexes,
                                                 const std::wstring& auto_name,
                                                 const t_names_map& names_map,
                                                 const sql_key_rule& keys)
    : m_auto_name(auto_name), m_schema(schema), m_keys(keys) {
  const std::unique_ptr<udb_validator> validator = sql_engine::ptr()->create_in_validator(indexes);
  for (const udb_index& source : indexes) {
    tk_log_wmessage(tk_log_trace, L"Processing '%s'", source.name.c_str());
    const bool accepted = source.name.empty() || validator->is_acceptable(source.name);
    const std::wstring final_name = accepted ? source.name : validator->get_safe_name(source.name);
    tk_log_wmessage(tk_log_trace, L"new_name=%s", final_name.c_str());
    std::vector<std::wstring> fields;
    fields.reserve(source.fields.size());
    for (const std::wstring& field : source.fields)
      fields.push_back(mapped_name(names_map, schema, field));
    tk_log_wmessage(tk_log_detail, L"udb_index::ctor('%s',%d,%d)", final_name.c_str(),
                    static_cast<int>(source.unique), static_cast<int>(source.primary));
    m_indexes.push_back(udb_index(final_name, source.unique, source.primary, false, fields));
    if (!accepted) {
      tk_log_wmessage(tk_log_trace, L"Store generated index name '%s'", final_name.c_str());
      validator->add_existing_name(final_name);
    }
    validator->add_restricted_name(final_name);
  }
}

void sql_indexes_initializer::get_init_chunks(std::vector<std::wstring>& chunks) {
  const unsigned max_keys = sql_engine::ptr()->is_old_version() ? kOldMaxKeys : kNewMaxKeys;
  unsigned considered = 0;
  bool auto_needs_index = true;
  for (const udb_index& index : m_indexes) {
    if (considered >= max_keys) break;
    tk_log_wmessage(tk_log_trace, L"Process index '%s'", index.name.c_str());
    if (index.fields.empty()) {
      tk_log_wmessage(tk_log_user, L"Skip index '%s' as it is built on empty fields list",
                      index.name.c_str());
      continue;
    }
    if (index.fields.size() > sql_key_max_columns) {
      tk_log_message(tk_log_trace, "Max number of indexes has been reached");
      m_left_out.push_back(index);
      continue;
    }
    std::wstring clause = key_clause(index, auto_needs_index);
    tk_log_wmessage(tk_log_trace, L"sql_query=%s", clause.c_str());
    if (clause.empty()) {
      m_left_out.push_back(index);
    } else {
      chunks.push_back(std::move(clause));
      m_written.push_back(index);
    }
    ++considered;
  }
  if (!m_auto_name.empty() && auto_needs_index) chunks.push_back(auto_index_clause());
}

bool sql_indexes_initializer::server_takes(const udb_index& index) const {
  const sql_key_check check = m_keys.check(index.fields);
  switch (check.verdict) {
    case sql_key_verdict::fits:
      break;
    case sql_key_verdict::too_many_columns:
    case sql_key_verdict::missing_column:
      tk_log_wmessage(tk_log_trace, L"Index '%s': %s", index.name.c_str(), check.reason.c_str());
      return false;
    case sql_key_verdict::needs_prefix:
      tk_log_wmessage(tk_log_user, L"Index '%s' built on LOB column(s) is not allowed",
                      index.name.c_str());
      return false;
    case sql_key_verdict::too_long:
      tk_log_wmessage(tk_log_user, L"Index '%s' is too big, skip it", index.name.c_str());
      return false;
  }
  if (!sql_engine::ptr()->is_old_version()) return true;
  uint64_t characters = 0;
  for (const std::wstring& field : index.fields) {
    const int position = m_schema.get_field_idx(field);
    const int32_t size = position < 0 ? 0 : m_schema[static_cast<size_t>(position)]->size;
    characters += static_cast<uint32_t>(size > 0 ? size : 0);
  }
  if (characters <= kOldKeyCharacters) return true;
  tk_log_wmessage(tk_log_user, L"Index '%s' is too big, skip it", index.name.c_str());
  return false;
}

std::wstring sql_indexes_initializer::key_clause(const udb_index& index,
                                                 bool& auto_needs_index) const {
  if (!server_takes(index)) return {};
  // An index without a name gets the server's.
  const std::wstring name = index.name.empty() ? std::wstring() : quote(index.name) + L" ";
  std::wstring clause = index.primary  ? L"PRIMARY KEY ("
                        : index.unique ? L"UNIQUE " + name + L"("
                                       : L"INDEX " + name + L"(";
  for (size_t i = 0; i < index.fields.size(); ++i) {
    const std::wstring& field = index.fields[i];
    if (i > 0) clause += L", ";
    clause += quote(field);
    if (!m_auto_name.empty() && platform::equal_no_case_locale(m_auto_name, field)) {
      tk_log_message(tk_log_trace, "Got index for auto_increment field");
      auto_needs_index = false;
    }
  }
  return clause + L")";
}

std::wstring sql_indexes_initializer::auto_index_clause() const {
  tk_log_message(tk_log_trace, "Creating index for auto-field");
  const std::unique_ptr<udb_validator> validator =
      sql_engine::ptr()->create_in_validator(m_indexes);
  const bool free = validator->is_acceptable(m_auto_name) && !validator->is_duplicated(m_auto_name);
  const std::wstring name = free ? m_auto_name : validator->get_safe_name(m_auto_name);
  return L"INDEX " + quote(name) + L" (" + quote(m_auto_name) + L")";
}
