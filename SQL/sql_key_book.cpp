// The foreign-key checks both destinations make before the server.
#include "SQL/sql_key_book.h"

#include "SQL/sql_engine.h"
#include "SQL/sql_schema_initializer.h"
#include "UDB/udb_names_map.h"

namespace {

std::vector<std::wstring> final_names(const udb_names_map& names, const std::wstring& table,
                                      const std::vector<std::wstring>& columns) {
  std::vector<std::wstring> mapped;
  mapped.reserve(columns.size());
  for (const std::wstring& column : columns)
    mapped.push_back(names.get_fn_mapped_name(table, column, true));
  return mapped;
}

}  // namespace

void sql_key_book::add_table(const std::wstring& table, const sql_schema_initializer& columns,
                             const udb_indexes& written) {
  table_facts& facts = m_tables[table];
  facts.indexes = written;
  facts.rule = columns.get_key_rule();
  const sql_schema& final_columns = columns.get_schema();
  const std::vector<std::wstring>& references = columns.get_reference_types();
  for (size_t i = 0; i < final_columns.size() && i < references.size(); ++i) {
    if (final_columns[i] == nullptr) continue;
    facts.reference_types[final_columns[i]->name] = references[i];
    if (columns.get_not_null()[i]) facts.not_null.insert(final_columns[i]->name);
  }
}

void sql_key_book::add_index(const std::wstring& table,
                             const std::vector<std::wstring>& final_columns) {
  const auto stored = m_tables.find(table);
  if (stored == m_tables.end()) return;
  // The server names it; no lookup here goes by name.
  udb_index added;
  added.fields = final_columns;
  stored->second.indexes.emplace_back(std::move(added));
}

bool sql_key_book::has_index(const std::wstring& table, const std::vector<std::wstring>& columns,
                             const udb_names_map& names) const {
  const auto stored = m_tables.find(table);
  if (stored == m_tables.end()) return false;
  return stored->second.indexes.has_index_on_fields(final_names(names, table, columns), false);
}

std::wstring sql_key_book::refusal(const std::wstring& child, const std::wstring& parent,
                                   const udb_relationship& relationship, const std::wstring& rule,
                                   const udb_names_map& names) const {
  // An index the key needs and the server cannot make refuses the key, as
  // the server would; a script replayed would stop there.
  std::wstring reason = unindexable(child, relationship.fk_fields, names);
  if (reason.empty()) reason = unindexable(parent, relationship.pk_fields, names);
  if (reason.empty()) reason = reference_mismatch(child, parent, relationship, names);
  if (reason.empty()) reason = rule_mismatch(child, relationship, rule, names);
  return reason;
}

std::wstring sql_key_book::unindexable(const std::wstring& table,
                                       const std::vector<std::wstring>& columns,
                                       const udb_names_map& names) const {
  const auto stored = m_tables.find(table);
  if (stored == m_tables.end() || has_index(table, columns, names)) return {};
  const sql_key_check check = stored->second.rule.check(final_names(names, table, columns));
  if (check.verdict == sql_key_verdict::fits) return {};
  return L"The server cannot index the columns of table " + sql_engine::quote_name(table) +
         L" it names: " + check.reason;
}

std::wstring sql_key_book::reference_mismatch(const std::wstring& child, const std::wstring& parent,
                                              const udb_relationship& relationship,
                                              const udb_names_map& names) const {
  if (relationship.fk_fields.size() != relationship.pk_fields.size())
    return L"It has " + std::to_wstring(relationship.fk_fields.size()) +
           L" columns and references " + std::to_wstring(relationship.pk_fields.size()) + L".";
  const auto child_facts = m_tables.find(child);
  const auto parent_facts = m_tables.find(parent);
  if (child_facts == m_tables.end() || parent_facts == m_tables.end()) return {};
  const std::map<std::wstring, std::wstring>& child_types = child_facts->second.reference_types;
  const std::map<std::wstring, std::wstring>& parent_types = parent_facts->second.reference_types;
  for (size_t i = 0; i < relationship.fk_fields.size(); ++i) {
    const std::wstring from = names.get_fn_mapped_name(child, relationship.fk_fields[i], true);
    const std::wstring to = names.get_fn_mapped_name(parent, relationship.pk_fields[i], true);
    const auto from_type = child_types.find(from);
    const auto to_type = parent_types.find(to);
    if (from_type == child_types.end() || to_type == parent_types.end()) continue;
    if (from_type->second != to_type->second)
      return L"Column " + sql_engine::quote_name(child) + L"." + sql_engine::quote_name(from) +
             L" (" + from_type->second + L") cannot reference " + sql_engine::quote_name(parent) +
             L"." + sql_engine::quote_name(to) + L" (" + to_type->second + L").";
  }
  return {};
}

std::wstring sql_key_book::rule_mismatch(const std::wstring& child,
                                         const udb_relationship& relationship,
                                         const std::wstring& rule,
                                         const udb_names_map& names) const {
  if (rule.find(L"SET NULL") == std::wstring::npos) return {};
  const auto stored = m_tables.find(child);
  if (stored == m_tables.end()) return {};
  for (const std::wstring& column : relationship.fk_fields) {
    const std::wstring name = names.get_fn_mapped_name(child, column, true);
    if (stored->second.not_null.count(name) != 0)
      return L"Its rule " + rule + L" needs column " + sql_engine::quote_name(child) + L"." +
             sql_engine::quote_name(name) + L" to take NULL, which it does not.";
  }
  return {};
}
