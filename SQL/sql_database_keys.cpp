// The live database's foreign keys and views.
//
// Foreign keys are added to tables that already hold their rows, so the
// checks are off while the constraints go in and on again afterwards, on
// every way out. Each constraint and each view stands alone: one that
// fails is reported with its cause and the next one follows, unless the
// user stops the run from the report, or the connection is lost: then no
// later one can be made either, and the failure goes to the caller.
#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_database.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_fk_rule.h"
#include "SQL/sql_view_text.h"
#include "TK/tk_assert.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_validator.h"

namespace {

// 3.23.44: the first server that keeps foreign keys.
constexpr uint32_t kForeignKeysVersion = 0x3172C;
// The mode of an append run, in which no foreign key is created.
constexpr int32_t kAppendMode = 8;
// Opens a table with its indexes read from the server.
constexpr int kIndexedTable = 0x61;

// Switches foreign-key checks on again when create_relationships leaves,
// whether it ends, or the user stops the run. A failing statement is only
// traced.
class fk_checks_on {
 public:
  explicit fk_checks_on(sql_database& database) : m_database(database) {}
  ~fk_checks_on() {
    try {
      m_database.query(L"SET FOREIGN_KEY_CHECKS = 1");
    } catch (const tk_exception& e) {
      tk_log_message(tk_log_trace, "Cannot turn ON foreign key check: %s", e.what());
    }
  }
  fk_checks_on(const fk_checks_on&) = delete;
  fk_checks_on& operator=(const fk_checks_on&) = delete;

 private:
  sql_database& m_database;
};

}  // namespace

// Foreign keys.

void sql_database::create_relationships(const std::vector<udb_relationship>& relationships) {
  tk_log_message(tk_log_trace, "sql_database::create_relationships");
  const sql_engine& engine = *sql_engine::ptr();
  if (engine.server_version < kForeignKeysVersion) {
    tk_log_message(tk_log_user, "This version of MySQL doesn't support Foreign Keys");
    return;
  }
  if (m_mode == kAppendMode) {
    tk_log_message(tk_log_user, "Foreign keys are not converted in append mode");
    return;
  }
  // Opening a table adds the foreign keys it already has to the database's
  // own list, which may be the list given here.
  const std::vector<udb_relationship> records = relationships;

  try {
    query(L"SET FOREIGN_KEY_CHECKS = 0");
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_trace, "Cannot turn OFF foreign key check: %s", e.what());
  }
  const fk_checks_on checks_on(*this);
  const std::unique_ptr<udb_validator> names = engine.create_in_validator(udb_indexes());
  m_items_finished = 0;
  for (const udb_relationship& relationship : records) {
    create_relationship(relationship, *names);
    ++m_items_finished;
  }
}

void sql_database::create_relationship(const udb_relationship& relationship, udb_validator& names) {
  tk_log_wmessage(tk_log_user, L"Processing '%s'", relationship.fk_name.c_str());
  try {
    const std::wstring child = m_names_map.get_tn_mapped_name(relationship.fk_table, false);
    tk_log_wmessage(tk_log_trace, L"fk_table_name=%s", child.c_str());
    if (!is_table_exist(child))
      throw tk_exception("Table '" + tk_ucs2_to_utf8(child) + "' not exists", tk_continuable);
    const std::wstring parent = m_names_map.get_tn_mapped_name(relationship.pk_table, false);
    tk_log_wmessage(tk_log_trace, L"pk_table_name=%s", parent.c_str());
    if (!is_table_exist(parent))
      throw tk_exception("Table '" + tk_ucs2_to_utf8(parent) + "' not exists", tk_continuable);
    // The rule goes into DDL as text: a rule MySQL does not know stops the
    // record before anything is sent for it.
    const std::wstring rule = sql_checked_fk_rule(relationship.properties);
    // What a script refuses before the server is refused here alike.
    const std::wstring refusal = m_keys.refusal(child, parent, relationship, rule, m_names_map);
    if (!refusal.empty()) throw tk_exception(tk_ucs2_to_utf8(refusal), tk_continuable);

    // Indexes added for a key the server then refuses are dropped again:
    // they were only there for it.
    struct added_index {
      std::wstring table;
      std::wstring name;
    };
    std::vector<added_index> added;
    for (const auto& [table, columns] :
         {std::pair{child, relationship.fk_fields}, std::pair{parent, relationship.pk_fields}}) {
      const std::wstring name = create_fk_index_if(table, columns);
      if (!name.empty()) added.push_back({table, name});
    }
    const auto drop_added = [&]() {
      for (const added_index& index : added) {
        try {
          query(L"ALTER TABLE " + sql_engine::quote_name(index.table) + L" DROP INDEX " +
                sql_engine::quote_name(index.name));
        } catch (const tk_exception& e) {
          tk_log_message(tk_log_trace, "Cannot drop the index for FK: %s", e.what());
        }
      }
    };

    // Every name used in this call is taken from then on, so a repeated
    // name (in any case) gets a generated one. Taken, not restricted: the
    // validator numbers a name only while its first numbered form is
    // acceptable, which a restricted generated name would forbid.
    // A key without a name is named by the server.
    std::wstring constraint;
    if (!relationship.fk_name.empty()) {
      std::wstring name = relationship.fk_name;
      if (!names.is_acceptable(name) || names.is_duplicated(name)) {
        name = names.get_safe_name(name);
        tk_log_wmessage(tk_log_trace, L"Store generated index name '%s'", name.c_str());
      }
      names.add_existing_name(name);
      constraint = L" CONSTRAINT " + sql_engine::quote_name(name);
    }

    std::wstring statement =
        L"ALTER TABLE " + sql_engine::quote_name(child) + L" ADD" + constraint + L" FOREIGN KEY(" +
        column_list(child, relationship.fk_fields) + L") REFERENCES " +
        sql_engine::quote_name(parent) + L"(" + column_list(parent, relationship.pk_fields) + L")";
    if (!rule.empty()) statement += L" " + rule;
    tk_log_wmessage(tk_log_user, L"Foreign key query: '%s'", statement.c_str());
    try {
      query(statement);
    } catch (const tk_exception&) {
      drop_added();
      throw;
    }
  } catch (const tk_exception& e) {
    if (sql_is_connection_lost(e)) throw;
    tk_log_message(tk_log_user, "Error while creating FK:\n%s\n", e.what());
    // Only the server's refusal leaves the cause unnamed.
    const bool server = dynamic_cast<const sql_exception*>(&e) != nullptr;
    report_item_failure(sql_fk_context(relationship),
                        server ? sql_fk_server_refusal(e.what()) : sql_fk_refusal(e.what()));
  }
}

std::wstring sql_database::column_list(const std::wstring& table,
                                       const std::vector<std::wstring>& columns) const {
  std::wstring list;
  for (const std::wstring& column : columns) {
    if (!list.empty()) list += L", ";
    list += sql_engine::quote_name(m_names_map.get_fn_mapped_name(table, column, true));
  }
  return list;
}

std::wstring sql_database::create_fk_index_if(const std::wstring& table,
                                              const std::vector<std::wstring>& columns) {
  tk_log_wmessage(tk_log_trace, L"sql_database::create_fk_index_if(%s)", table.c_str());
  const auto index_names = [&]() {
    const std::unique_ptr<udb_recordset> opened = get_table(table, kIndexedTable);
    TK_ASSERT(opened != nullptr, "sql_db", 366);
    return opened->get_indexes();
  };
  try {
    std::vector<std::wstring> server_columns;
    for (const std::wstring& column : columns)
      server_columns.push_back(m_names_map.get_fn_mapped_name(table, column, true));
    const udb_indexes before = index_names();
    tk_log_message(tk_log_trace, "udb_indexes::has_index_on_fields");
    for (const udb_index& index : before) {
      if (index.starts_with_fields(server_columns)) {
        tk_log_wmessage(tk_log_trace, L"Index for table '%s' exists", table.c_str());
        return {};
      }
    }
    tk_log_wmessage(tk_log_trace, L"Index for table '%s' does NOT exist", table.c_str());
    query(L"ALTER TABLE " + sql_engine::quote_name(table) + L" ADD INDEX (" +
          column_list(table, columns) + L")");
    m_keys.add_index(table, server_columns);
    // The server named the index; the one name that is new is its.
    for (const udb_index& index : index_names())
      if (before.find2(index.name) < 0) return index.name;
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_trace, "Error while creating index for FK:\n%s\n", e.what());
  }
  return {};
}

// Views.

void sql_database::create_views(const query_list& views) {
  tk_log_message(tk_log_trace, "sql_database::create_views");
  std::vector<std::wstring> view_names;
  for (const auto& view : views) view_names.push_back(view.first);
  const std::unique_ptr<udb_validator> names =
      sql_engine::ptr()->create_tn_validator(view_names, {});

  for (const auto& [view, text] : views) {
    tk_log_wmessage(tk_log_trace, L"Processing '%s'", view.c_str());
    tk_log_wmessage(tk_log_trace, L"\t'%s'", text.c_str());
    try {
      if (!sql_view_converter::is_select_query(text)) {
        tk_log_message(tk_log_trace, "Skip non-select query");
        continue;
      }
      std::wstring name = view;
      if (!names->is_acceptable(name)) {
        name = names->get_safe_name(view);
        m_names_map.add_tn_mapping(view, name);
        tk_log_wmessage(tk_log_trace, L"Store generated view name '%s'", name.c_str());
        names->add_existing_name(name);
      }
      query(L"CREATE OR REPLACE VIEW " + sql_engine::quote_name(name) + L" AS " +
            refine_view_in(text));
    } catch (const tk_exception& e) {
      if (sql_is_connection_lost(e)) throw;
      tk_log_message(tk_log_trace, "Error while creating view:\n%s\n", e.what());
      report_item_failure("View '" + sql_report_name(view) + "'", e);
    }
  }
}

std::wstring sql_database::refine_view_in(const std::wstring& text) const {
  tk_log_wmessage(tk_log_trace, L"sql_database::refine_view_in(%s)", text.c_str());
  return sql_view_converter::refine_view_in(text, m_names_map);
}
