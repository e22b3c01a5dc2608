// Before a table is created: its columns that reference a key of another
// table of the run (or of itself) take what the server needs them to share
// with the key's column.
//
// A text column of a primary or unique key is created BINARY, so that
// values the source kept apart ('abc', 'ABC') stay apart. A column that
// references it must compare alike or the server refuses the foreign key at
// the end of the run; creating the column so from the start needs no ALTER
// afterwards and changes no value.
//
// A number takes its key's type: the type mapping makes NUMBER a DOUBLE
// and NUMBER(10) a BIGINT, and the server refuses a key between the two,
// which the dump's database held (NUMBER references NUMBER). Only where
// the dump's key was enabled, which promised every child value equal to a
// parent value; a value the new type cannot hold exactly is reported row
// by row (key_number_values.h). The key column's type is the one its own
// table is created with, its own keys' types included.
//
// A column the user edited keeps the user's definition: its key is then
// refused and reported as before.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "SQL/sql_key_number.h"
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

// A numeric column that references a numeric key column of another type
// takes that column's type; true when it did. A type a custom conversion
// chooses cannot be given, and stays.
bool take_key_number(t_ftd& child, const t_ftd& parent) {
  const std::wstring child_type = sql_column_type_text(child);
  const std::wstring parent_type = sql_column_type_text(parent);
  if (!sql_is_numeric_type(child_type) || !sql_is_numeric_type(parent_type) ||
      sql_reference_type(child_type) == sql_reference_type(parent_type))
    return false;
  const t_ftd before = child;
  child.vartype = parent.vartype;
  child.size = parent.size;
  child.precision = parent.precision;
  child.scale = parent.scale;
  child.native_type = parent.native_type;
  if (sql_reference_type(sql_column_type_text(child)) == sql_reference_type(parent_type))
    return true;
  child = before;
  return false;
}

// What the columns of the run's tables take from the keys they reference;
// each referenced table is read once.
class key_types {
 public:
  using edits_of = std::function<const sql_table_mutator*(const std::wstring&)>;
  using created_by_run = std::function<bool(const std::wstring&)>;

  key_types(udb_database& source, edits_of edits, created_by_run created, bool with_keys)
      : m_source(source),
        m_edits(std::move(edits)),
        m_created(std::move(created)),
        m_with_keys(with_keys) {}

  // Gives the columns of the table (with its indexes) their comparisons
  // and key types; returns the columns retyped as numbers.
  std::vector<t_ftd*> give(const std::wstring& table, udb_schema& columns,
                           const udb_indexes& indexes);

 private:
  struct parent_entry {
    std::optional<referenced_table> table;  // none when it cannot be read
    bool given = false;                     // its own keys' types given
  };

  // The referenced table as the run creates it; null when it cannot be
  // read.
  referenced_table* parent(const std::wstring& name);
  // Whether the column of the table references a key itself, so that its
  // type may be that key's.
  bool references_a_key(const std::wstring& table, const std::wstring& column) const;
  // Gives a referenced table its own keys' types, once; a table met again
  // while they are given (a cycle of keys) stays as it is.
  void give_parent_types(const std::wstring& name);

  udb_database& m_source;
  edits_of m_edits;
  created_by_run m_created;
  bool m_with_keys;
  std::map<std::wstring, parent_entry> m_parents;
  std::set<std::wstring> m_giving;
};

referenced_table* key_types::parent(const std::wstring& name) {
  auto found = m_parents.find(name);
  if (found == m_parents.end())
    found = m_parents
                .emplace(name, parent_entry{referenced(m_source, name, m_edits(name), m_with_keys)})
                .first;
  return found->second.table ? &*found->second.table : nullptr;
}

bool key_types::references_a_key(const std::wstring& table, const std::wstring& column) const {
  for (const udb_relationship& key : m_source.get_relationships()) {
    if (key.fk_table != table || !key.enabled) continue;
    if (std::find(key.fk_fields.begin(), key.fk_fields.end(), column) != key.fk_fields.end())
      return true;
  }
  return false;
}

void key_types::give_parent_types(const std::wstring& name) {
  parent_entry& entry = m_parents.at(name);
  if (entry.given || !entry.table || !m_giving.insert(name).second) return;
  give(name, entry.table->columns.schema(), entry.table->indexes);
  entry.given = true;
  m_giving.erase(name);
}

std::vector<t_ftd*> key_types::give(const std::wstring& table, udb_schema& columns,
                                    const udb_indexes& indexes) {
  const sql_table_mutator* edits = m_edits(table);
  std::vector<t_ftd*> retyped;
  // Copies: opening a table may add to the dump's list of keys.
  std::vector<udb_relationship> keys;
  for (const udb_relationship& key : m_source.get_relationships())
    if (key.fk_table == table) keys.push_back(key);
  for (const udb_relationship& key : keys) {
    // Only a key the run will create: its parent is created by the run.
    if (!m_created(key.pk_table) && key.pk_table != table) continue;
    const referenced_table* parent_table = parent(key.pk_table);
    if (parent_table == nullptr) continue;
    const referenced_table& parent = *parent_table;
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
      // A key column that references a key in turn has that key's type.
      if (key.pk_table != table && references_a_key(key.pk_table, parent_columns[i]))
        give_parent_types(key.pk_table);
      const t_ftd* referenced_column = find_column(parent.columns.schema(), parent_columns[i]);
      if (child == nullptr || referenced_column == nullptr) continue;
      // A column takes one key's type; a second key of another type is
      // refused.
      const bool taken = std::find(retyped.begin(), retyped.end(), child) != retyped.end();
      if (key.enabled && !taken && take_key_number(*child, *referenced_column)) {
        tk_log_wmessage(tk_log_trace, L"Column '%s' of table '%s' takes the type of '%s'.'%s'",
                        name.c_str(), table.c_str(), key.pk_table.c_str(),
                        parent_columns[i].c_str());
        retyped.push_back(child);
        continue;
      }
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
  return retyped;
}

}  // namespace

std::vector<const t_ftd*> wrenfeld_convertor::give_key_comparisons(run_state& state,
                                                                   const std::wstring& table,
                                                                   udb_schema& columns,
                                                                   const udb_indexes& indexes) {
  key_types types(
      *state.source, [this](const std::wstring& name) { return get_table_mutator(name); },
      [&state](const std::wstring& name) {
        return state.created_tables.count(name) != 0 || state.pending_tables.count(name) != 0;
      },
      !skip_idx);
  const std::vector<t_ftd*> retyped = types.give(table, columns, indexes);
  return std::vector<const t_ftd*>(retyped.begin(), retyped.end());
}
