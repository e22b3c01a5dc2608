// A live table's definition as the server reports it, and the rows it
// updates and deletes by key.
#include "SQL/sql_database.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_field_finder.h"
#include "SQL/sql_fk_parser.h"
#include "SQL/sql_literal.h"
#include "SQL/sql_show_columns.h"
#include "SQL/sql_sync.h"
#include "SQL/sql_table.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

namespace {

// 3.23.44: the first server whose SHOW CREATE TABLE carries foreign keys.
constexpr uint32_t kForeignKeysVersion = 0x3172C;
// Modes whose bits ask for no keys.
constexpr int32_t kNoIndexBits = 0x20 | 0x40;

// Sets the engine's blob_to_text for a scope and puts the old value back.
class blob_to_text_guard {
 public:
  // The old value is saved in the initializer list, before the body overwrites it with true;
  // taking it afterwards would always save true.
  blob_to_text_guard() : m_saved(sql_engine::ptr()->is_blob_to_text()) {
    tk_log_message(tk_log_trace, "sql_engine::set_blob_to_text(%d)", 1);
    sql_engine::ptr()->set_blob_to_text(true);
  }
  // Runs on every way out of the scope, an exception from a query included, so the engine's
  // setting can't stay changed. Nested guards unwind to the outermost saved value.
  ~blob_to_text_guard() {
    tk_log_message(tk_log_trace, "sql_engine::set_blob_to_text(%d)", static_cast<int>(m_saved));
    sql_engine::ptr()->set_blob_to_text(m_saved);
  }
  // A copy would put the old value back a second time, at whatever later moment it was destroyed.
  blob_to_text_guard(const blob_to_text_guard&) = delete;
  blob_to_text_guard& operator=(const blob_to_text_guard&) = delete;

 private:
  bool m_saved;
};

// True for a text or binary field of size 0. Both update methods leave such a field out of SET, so
// the column keeps what it has in the table; the same type with size 5 is assigned as usual.
bool is_unassignable_lob(const udb_field& field) {
  const VARTYPE type = field.get_type();
  return field.size == 0 && (type == VT_BLOB || type == (VT_ARRAY | VT_UI1) || type == VT_BSTR);
}

// The literal of a field as a condition or assignment value.
std::string field_literal(const udb_field& field) { return to_mysql_str(&field); }

}  // namespace

// Reading the definition.

void sql_table::initialize(int32_t mode) {
  tk_log_message(tk_log_trace, "sql_table::initialize(%d)", static_cast<int>(mode));
  // Columns are read in every mode; the tests below only decide about keys.
  read_columns();
  // With the two no-key bits masked off, nothing else may be set: 0x20, 0x40, 0x60 and also 0 stop
  // here, while 0x21 leaves 0x01 and goes on to the keys.
  if ((mode & ~kNoIndexBits) == 0) {
    tk_log_message(tk_log_trace, "Mode=no_indexes, nothing to do");
    return;
  }
  // A table this run has just created has no foreign keys yet, and its
  // keys are the ones the run wrote.
  if (mode == mode_created) return;
  read_indexes_once();
  if (sql_engine::ptr()->server_version >= kForeignKeysVersion) read_foreign_keys();
}

// Both initialize and update1 come here, and whichever is first does the read. read_indexes
// appends to m_indexes, so a second pass would add every column to its index again. The flag is
// set before the query, so a read that throws is not repeated either.
void sql_table::read_indexes_once() {
  if (m_indexes_read) return;
  m_indexes_read = true;
  read_indexes();
}

void sql_table::read_columns() {
  // Refining takes NOT NULL from some date columns; the values' check needs
  // what the server refuses.
  m_refuses_null.clear();
  // One entry per column, in the order of m_schema, taken before either way of refining below
  // changes the columns.
  for (const t_ftd* column : m_schema) m_refuses_null.push_back(column->b_not_null);
  // For a new table without written defaults the wire types can stand in for SHOW COLUMNS and save
  // the query. When refine_as_described returns false it has changed no column, so the query below
  // starts from the same schema.
  if (m_table_mode == mode_created && !m_defaults_written && refine_as_described()) return;
  // Lives until the method returns, so it covers the query and also the reading of the cells in
  // the loop.
  const blob_to_text_guard blob_to_text;
  const std::wstring table =
      sql_engine::ptr()->is_old_version() ? m_name : sql_engine::quote_name(m_name);
  const std::unique_ptr<udb_recordset> rows = live_database().query(L"SHOW COLUMNS FROM " + table);
  if (!rows) return;
  for (rows->reset(); !rows->is_eof(); rows->next()) {
    const udb_record* row = rows->get_item1();
    // The loop uses cells 0, 1 and size() - 2; a shorter row could make that last index wrap
    // around.
    if (row == nullptr || row->size() < 3) continue;
    const std::wstring name = (*row)[0]->to_wstring();
    const std::wstring type = (*row)[1]->to_wstring();
    tk_log_wmessage(tk_log_trace, L"Field '%s' has type: %s", name.c_str(), type.c_str());
    const int position = m_schema.get_field_idx(name);
    // A column the server has but the schema lacks is passed over; a schema column the server
    // doesn't list stays unrefined.
    if (position < 0) continue;
    t_ftd& column = *m_schema[static_cast<size_t>(position)];
    // The default is the last cell but one: of Field, Type, Null, Key, Default, Extra, six cells
    // give index 4.
    sql_refine_column(column, type, *(*row)[row->size() - 2]);
  }
}

// All or nothing: the type texts of all columns are built first, and columns are refined only once
// none can fail. A false return therefore leaves m_schema untouched for the caller's fallback.
bool sql_table::refine_as_described() {
  if (sql_engine::ptr()->is_old_version()) return false;
  const std::vector<wire_type>& types = get_wire_types();
  // Types and columns are paired by position alone, so differing counts make the pairing
  // meaningless.
  if (types.size() != m_schema.size()) return false;
  std::vector<std::wstring> texts;
  texts.reserve(types.size());
  for (const wire_type& type : types) {
    std::optional<std::wstring> text =
        sql_described_type_text(type.type, type.charset, type.length, type.decimals);
    if (!text) return false;
    texts.push_back(std::move(*text));
  }
  // All columns share this empty default, which fits because read_columns calls here only while
  // m_defaults_written is false.
  const udb_field no_default(std::wstring(), 0, ole_variant());
  for (size_t i = 0; i < texts.size(); ++i) sql_refine_column(*m_schema[i], texts[i], no_default);
  return true;
}

// SHOW INDEX gives one row per indexed column, not per index, so rows are gathered by index name.
// A primary key over a and b comes as two PRIMARY rows: the first adds the index with a, the
// second finds it and appends b.
void sql_table::read_indexes() {
  const std::unique_ptr<udb_recordset> rows =
      live_database().query(L"SHOW INDEX FROM " + sql_engine::quote_name(m_name));
  if (!rows) return;
  for (rows->reset(); !rows->is_eof(); rows->next()) {
    const udb_record* row = rows->get_item1();
    if (row == nullptr || row->size() < 5) continue;
    const std::wstring name = (*row)[2]->to_wstring();
    const std::wstring column = (*row)[4]->to_wstring();
    const bool primary = name == L"PRIMARY";
    // Cell 1 is Non_unique, so the sense is reversed: 0 means a unique index.
    const bool unique = (*row)[1]->to_wstring() == L"0";
    tk_log_wmessage(tk_log_trace, L"Got index '%s' (primary=%d, unique=%d)", name.c_str(),
                    static_cast<int>(primary), static_cast<int>(unique));
    const long existing = m_indexes.find2(name);
    if (existing < 0) {
      add_index(udb_index(name, unique, primary, false, {column}));
    } else {
      // Columns are kept in the order the server lists them, which is their order within the
      // index.
      m_indexes[static_cast<size_t>(existing)].fields.push_back(column);
    }
  }
}

void sql_table::read_foreign_keys() {
  tk_log_message(tk_log_trace, "Extracting foreign keys");
  std::vector<udb_relationship>* relationships = get_relationships();
  if (relationships == nullptr) return;
  const std::unique_ptr<udb_recordset> rows =
      live_database().query(L"SHOW CREATE TABLE " + sql_engine::quote_name(m_name));
  if (!rows) return;
  for (rows->reset(); !rows->is_eof(); rows->next()) {
    const udb_record* row = rows->get_item1();
    if (row == nullptr || row->empty()) continue;
    std::vector<udb_relationship> found;
    // The CREATE TABLE text is the last cell of the row, after the table's name.
    sql_fk_parser(m_name, tk_ucs2_to_utf8(row->back()->to_wstring())).do_parse(found);
    // The same table opened again (a key condition opens it) adds nothing.
    for (udb_relationship& relationship : found) {
      bool known = false;
      for (const udb_relationship& have : *relationships)
        known = known ||
                (have.fk_table == relationship.fk_table && have.fk_name == relationship.fk_name);
      // Each accepted key joins the list at once, so a repeat within the same definition is caught
      // too.
      if (!known) relationships->push_back(std::move(relationship));
    }
  }
}

// Rows by key.

std::vector<std::wstring> sql_table::final_names(const udb_record& row) const {
  // The names run parallel to the row's fields: callers use one index for both.
  return sql_final_names(row, &m_database->get_names_map(), m_name);
}

// Splits the row by the chosen key: key fields become the WHERE, the others the SET. With key id,
// a row of id 7 and qty 3 gives SET qty=3 WHERE id=7. Unlike update2 and delete_key, it lets a
// server error through to the caller.
void sql_table::update1(udb_record& row) {
  tk_log_message(tk_log_detail, "sql_table::update");
  // The table may have been opened in a mode that skipped the keys.
  read_indexes_once();
  // A negative index means no key was chosen; the upper bound guards the access to m_indexes
  // below.
  if (m_key_index < 0 || static_cast<size_t>(m_key_index) >= m_indexes.size()) {
    tk_log_message(tk_log_detail, "There's no primary/unique key");
    return;
  }
  const udb_index& key = m_indexes[static_cast<size_t>(m_key_index)];
  const std::vector<std::wstring> names = final_names(row);
  std::string assignments;
  std::string conditions;
  for (size_t i = 0; i < row.size(); ++i) {
    const udb_field& field = *row[i];
    const std::wstring& name = names[i];
    tk_log_wmessage(tk_log_detail, L"Got mappend fn: %s", name.c_str());
    if (!m_schema.find_field(name)) {
      tk_log_wmessage(tk_log_detail, L"Field '%s' is not found in schema", name.c_str());
      continue;
    }
    const std::string quoted = tk_ucs2_to_utf8(sql_engine::quote_name(name));
    bool is_key = false;
    for (const std::wstring& key_field : key.fields) is_key = is_key || key_field == name;
    // This comes before the LOB test, so a key field of size 0 still becomes a condition.
    if (is_key) {
      tk_log_wmessage(tk_log_detail, L"Field %s is a part of UKey", name.c_str());
      if (!conditions.empty()) conditions += " AND ";
      conditions += quoted + "=" + field_literal(field);
      continue;
    }
    tk_log_wmessage(tk_log_detail, L"Field %s is NOT a part of UKey", name.c_str());
    if (is_unassignable_lob(field)) {
      tk_log_wmessage(tk_log_trace, L"Field %s is LOB, skip it", name.c_str());
      continue;
    }
    if (!assignments.empty()) assignments += ", ";
    assignments += quoted + "=" + field_literal(field);
  }
  if (conditions.empty()) {
    tk_log_message(tk_log_detail, "Missing primary/unique key");
    return;
  }
  // Happens when the row has only key fields, or when its others are unknown to the schema or
  // empty LOBs.
  if (assignments.empty()) {
    tk_log_message(tk_log_detail, "Nothing to update");
    return;
  }
  const std::string statement = "UPDATE " + tk_ucs2_to_utf8(sql_engine::quote_name(m_name)) +
                                " SET " + assignments + " WHERE " + conditions;
  tk_log_message(tk_log_trace, "UPDATE QUERY: %s", statement.c_str());
  live_database().query_append(statement);
}

// Here the caller's key text picks the rows, through the filter sql_sync builds from it, so no
// index is needed and key columns are assigned like the rest. A failure is logged and goes no
// further: the caller can't tell it from success.
void sql_table::update2(udb_record& row, const std::wstring& key) {
  tk_log_wmessage(tk_log_detail, L"sql_table::update(key=%s)", key.c_str());
  if (key.empty()) {
    tk_log_message(tk_log_detail, "Missing key for update");
    return;
  }
  try {
    const std::vector<std::wstring> names = final_names(row);
    std::string assignments;
    for (size_t i = 0; i < row.size(); ++i) {
      if (!m_schema.find_field(names[i])) {
        tk_log_wmessage(tk_log_detail, L"Field '%s' is not found in schema", names[i].c_str());
        continue;
      }
      if (is_unassignable_lob(*row[i])) {
        tk_log_wmessage(tk_log_trace, L"Field %s is LOB, skip it", names[i].c_str());
        continue;
      }
      if (!assignments.empty()) assignments += ", ";
      assignments +=
          tk_ucs2_to_utf8(sql_engine::quote_name(names[i])) + "=" + field_literal(*row[i]);
    }
    if (assignments.empty()) {
      tk_log_message(tk_log_detail, "Nothing to update");
      return;
    }
    const std::string statement =
        "UPDATE " + tk_ucs2_to_utf8(sql_engine::quote_name(m_name)) + " SET " + assignments +
        " WHERE " + tk_ucs2_to_utf8(sql_sync(live_database()).get_filter_subquery(m_name, key));
    tk_log_message(tk_log_trace, "UPDATE QUERY: %s", statement.c_str());
    live_database().query_append(statement);
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_user, "ERROR on UPDATE: %s", e.what());
  }
}

// Deletes what the filter built from the key text selects. An empty key sends nothing, and a
// failure is only logged, at trace level.
void sql_table::delete_key(const std::wstring& key) {
  tk_log_wmessage(tk_log_trace, L"sql_table::delete_key(%s)", key.c_str());
  if (key.empty()) {
    tk_log_message(tk_log_detail, "Missing key for delete");
    return;
  }
  try {
    const std::string statement =
        "delete from " + tk_ucs2_to_utf8(sql_engine::quote_name(m_name)) + " where " +
        tk_ucs2_to_utf8(sql_sync(live_database()).get_filter_subquery(m_name, key));
    live_database().query_append(statement);
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_trace, "ERROR on DELETE: %s", e.what());
  }
}

// Matches on every field the schema knows, not on a key: a row with a 1 and b NULL gives a=1 AND b
// IS NULL. There is no LIMIT, so identical rows all go. Errors are logged and not passed on.
void sql_table::delete_key(const udb_record& row) {
  tk_log_message(tk_log_detail, "sql_table::delete_key");
  try {
    const std::vector<std::wstring> names = final_names(row);
    std::string conditions;
    for (size_t i = 0; i < row.size(); ++i) {
      if (!m_schema.find_field(names[i])) {
        tk_log_wmessage(tk_log_detail, L"Field '%s' is not found in schema", names[i].c_str());
        continue;
      }
      if (!conditions.empty()) conditions += " AND ";
      conditions += tk_ucs2_to_utf8(sql_engine::quote_name(names[i]));
      // A NULL equals nothing: the row holds NULL there.
      if (sql_is_null_cell(*row[i])) {
        conditions += " IS NULL";
      } else {
        conditions += '=';
        conditions += field_literal(*row[i]);
      }
    }
    // When no field is in the schema there is nothing to match on, and no statement is sent.
    if (conditions.empty()) {
      tk_log_message(tk_log_detail, "Missing condition for delete");
      return;
    }
    live_database().query_append("DELETE FROM " + tk_ucs2_to_utf8(sql_engine::quote_name(m_name)) +
                                 " WHERE " + conditions);
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_trace, "ERROR on DELETE: %s", e.what());
  }
}
