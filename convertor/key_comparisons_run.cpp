// Before a table is created: its columns that reference a key of another
// table of the run (or of itself) take the comparison of the key's column.
//
// A text column of a primary or unique key is created BINARY, so that
// values the source kept apart ('abc', 'ABC') stay apart. A column that
// references it must compare alike or the server refuses the foreign key at
// the end of the run; creating the column so from the start needs no ALTER
// afterwards and changes no value. A column the user edited keeps the
// user's definition: its key is then refused and reported as before.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "SQL/sql_text_comparison.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "convertor/run_state.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/text_compare.h"

namespace {

// Whether a primary or unique index names the column.
bool in_unique_key(const udb_indexes& indexes, const std::wstring& column) {
  for (const udb_index& index : indexes) {
    if (!index.unique && !index.primary) continue;
    for (const std::wstring& field : index.fields)
      if (platform::equal_no_case_locale(field, column)) return true;
  }
  return false;
}

t_ftd* find_column(const udb_schema& columns, const std::wstring& name) {
  for (t_ftd* column : columns)
    if (column != nullptr && column->name == name) return column;
  return nullptr;
}

// The referenced table as the run will create it: its columns after the
// user's edits, and its keys unless the run leaves keys out.
struct referenced_table {
  udb_owned_schema columns;
  udb_indexes indexes;
};

std::optional<referenced_table> referenced(udb_database& source, const std::wstring& name,
                                           const sql_table_mutator* edits, bool with_keys) {
  try {
    const std::unique_ptr<udb_recordset> opened = source.get_table(name, 1);
    if (opened == nullptr) return std::nullopt;
    referenced_table parent{udb_owned_schema(opened->get_schema()), udb_indexes()};
    if (with_keys) parent.indexes = opened->get_indexes();
    // The columns keep their source names, as the keys name them.
    if (edits != nullptr) {
      for (t_ftd* column : parent.columns.schema()) {
        if (column == nullptr) continue;
        const auto* field = edits->get_field_mutator(column->name);
        if (field == nullptr) continue;
        if (field->status == udb_mutator_deleted) {
          column->name.clear();  // left out: a key over it is not created
          continue;
        }
        const std::wstring source_name = column->name;
        field->modify1(*column);
        column->name = source_name;
      }
    }
    return parent;
  } catch (const tk_exception& failure) {
    // The table's own visit reports what keeps it from being read.
    tk_log_message(tk_log_trace, "Referenced table not read: %s", failure.what());
    return std::nullopt;
  }
}

}  // namespace

void wrenfeld_convertor::give_key_comparisons(run_state& state, const std::wstring& table,
                                              udb_schema& columns, const udb_indexes& indexes) {
  const sql_table_mutator* edits = get_table_mutator(table);
  std::map<std::wstring, std::optional<referenced_table>> parents;
  // Copies: opening a table may add to the dump's list of keys.
  std::vector<udb_relationship> keys;
  for (const udb_relationship& key : state.source->get_relationships())
    if (key.fk_table == table) keys.push_back(key);
  for (const udb_relationship& key : keys) {
    // Only a key the run will create: its parent is created by the run.
    if (state.created_tables.count(key.pk_table) == 0 &&
        state.pending_tables.count(key.pk_table) == 0 && key.pk_table != table)
      continue;
    auto found = parents.find(key.pk_table);
    if (found == parents.end())
      found = parents
                  .emplace(key.pk_table, referenced(*state.source, key.pk_table,
                                                    get_table_mutator(key.pk_table), !skip_idx))
                  .first;
    if (!found->second) continue;
    const referenced_table& parent = *found->second;
    std::vector<std::wstring> parent_columns = key.pk_fields;
    if (parent_columns.empty()) {
      // "REFERENCES DEPT" without columns names the parent's primary key.
      for (const udb_index& index : parent.indexes)
        if (index.primary) parent_columns = index.fields;
    }
    if (parent_columns.size() != key.fk_fields.size()) continue;
    for (size_t i = 0; i < key.fk_fields.size(); ++i) {
      const std::wstring& name = key.fk_fields[i];
      if (edits != nullptr && edits->get_field_mutator(name) != nullptr) continue;  // the user's
      t_ftd* child = find_column(columns, name);
      const t_ftd* referenced_column = find_column(parent.columns.schema(), parent_columns[i]);
      if (child == nullptr || referenced_column == nullptr) continue;
      const std::wstring comparison =
          sql_reference_comparison(sql_column_type_text(*child), in_unique_key(indexes, name),
                                   sql_column_type_text(*referenced_column),
                                   in_unique_key(parent.indexes, parent_columns[i]));
      if (comparison.empty()) continue;
      tk_log_wmessage(tk_log_trace, L"Column '%s' of table '%s' takes%s from '%s'", name.c_str(),
                      table.c_str(), comparison.c_str(), key.pk_table.c_str());
      child->key_comparison = comparison;
    }
  }
}
