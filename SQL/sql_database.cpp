// The live database: table and view lists, table creation and removal.
#include "SQL/sql_database.h"

#include "SQL/sql_engine.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_indexes_initializer.h"
#include "SQL/sql_list_tables_rs.h"
#include "SQL/sql_literal.h"
#include "SQL/sql_recordset.h"
#include "SQL/sql_schema_initializer.h"
#include "SQL/sql_table.h"
#include "SQL/sql_table_options.h"
#include "SQL/sql_tmp_recordset.h"
#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "platform/text_compare.h"

namespace {

// 5.0.1: the first server whose SHOW FULL TABLES tells views from tables.
constexpr uint32_t kFullTablesVersion = 0x50001;
// The Table_type filter keeps views out of m_table_names; init_views reads those into m_queries.
// The statement gives two columns, the name first, and init_tables uses just the first.
const char kListTables[] = "show full tables where Table_type='BASE TABLE'";
const char kNameCase[] = "SELECT @@lower_case_table_names";

// Puts the engine's blob_to_text flag back when the scope ends.
class blob_to_text_scope {
 public:
  // The flag belongs to the one shared engine, so it affects whatever is read while the scope
  // lives. Saving the old value lets a scope open inside another without switching the outer one
  // off.
  blob_to_text_scope() : m_saved(sql_engine::ptr()->is_blob_to_text()) {
    sql_engine::ptr()->set_blob_to_text(true);
  }
  // Runs during unwinding too: when init_views throws, the flag is back before the constructor's
  // handler logs the failure.
  ~blob_to_text_scope() { sql_engine::ptr()->set_blob_to_text(m_saved); }
  blob_to_text_scope(const blob_to_text_scope&) = delete;
  blob_to_text_scope& operator=(const blob_to_text_scope&) = delete;

 private:
  bool m_saved;
};

// Position of needle in text from start, comparing without regard to case;
// npos when absent.
size_t find_no_case(const std::wstring& text, const std::wstring& needle, size_t start) {
  // An empty needle counts as absent. Were it found at every position, a loop that erases each
  // match would never end.
  if (needle.empty() || text.size() < needle.size()) return std::wstring::npos;
  for (size_t at = start; at + needle.size() <= text.size(); ++at) {
    size_t i = 0;
    // Characters are compared one to one, so a match is exactly as long as the needle and the
    // caller can erase needle.size() characters at the position returned.
    while (i < needle.size() &&
           platform::upper_locale(text[at + i]) == platform::upper_locale(needle[i]))
      ++i;
    if (i == needle.size()) return at;
  }
  return std::wstring::npos;
}

}  // namespace

// The base class holds the lists that the three readers below fill. A failure in init_tables
// leaves the constructor, so no database exists without its table list, while views are optional:
// a sql_exception from them ends in the handler.
sql_database::sql_database(sql_engine& engine, const std::wstring& name, MYSQL* connection,
                           int32_t mode)
    : udb_database(name, mode, false), m_engine(engine), m_connection(connection) {
  tk_log_wmessage(tk_log_trace, L"sql_database::sql_database(%s, mode=%d)", name.c_str(), mode);
  read_name_case();
  init_tables();
  if ((mode & mode_skip_views) != 0) return;
  try {
    init_views();
  } catch (const sql_exception& e) {
    // Views read before the failure are dropped, so the list holds either the complete result or
    // nothing.
    m_queries.clear();
    tk_log_message(tk_log_user, "Failed to initialize views:\n%s", e.what());
  }
}

sql_database::~sql_database() = default;

// A server with lower_case_table_names 0 keeps two tables whose names
// differ only in case; 1 and 2 compare them without regard to case.
void sql_database::read_name_case() {
  try {
    const std::unique_ptr<udb_recordset> rows = query(tk_utf8_to_ucs2(kNameCase));
    // Each early return, like the handler below, leaves m_case_sensitive at the value it already
    // had.
    if (!rows) return;
    rows->reset();
    if (rows->is_eof() || rows->get_item1()->empty()) return;
    const std::wstring value = (*rows->get_item1())[0]->to_wstring();
    tk_log_wmessage(tk_log_trace, L"lower_case_table_names=%s", value.c_str());
    // Just the exact text "0" turns exact comparison on; "1" and "2" both give false.
    m_case_sensitive = value == L"0";
  } catch (const sql_exception& e) {
    tk_log_message(tk_log_trace, "Cannot read lower_case_table_names: %s", e.what());
  }
}

// Either branch yields a recordset whose first column is the table name, so one loop serves both.
// Names are kept in the server's spelling, which later statements quote.
void sql_database::init_tables() {
  tk_log_message(tk_log_trace, "sql_database::init_tables");
  std::unique_ptr<sql_tmp_recordset> rows;
  if (sql_engine::ptr()->server_version < kFullTablesVersion) {
    tk_log_message(tk_log_trace, "Extracting tables in old way");
    // A null pattern lists every table of the selected database. Here a null result means failure,
    // unlike after a statement that may simply have no rows.
    MYSQL_RES* result = mysql_list_tables(m_connection, nullptr);
    if (result == nullptr) throw sql_exception(m_connection);
    rows = std::make_unique<sql_tmp_recordset>(result, m_connection);
  } else {
    tk_log_message(tk_log_trace, "Extracting tables in new way");
    rows = std::make_unique<sql_list_tables_rs>(m_connection, kListTables);
  }
  for (rows->reset(); !rows->is_eof(); rows->next()) {
    const udb_record& row = *rows->get_item1();
    if (row.empty()) continue;
    const std::wstring table = row[0]->to_wstring();
    tk_log_wmessage(tk_log_trace, L"Got table name: '%s'", table.c_str());
    m_table_names.push_back(table);
  }
}

void sql_database::init_views() {
  tk_log_message(tk_log_trace, "sql_database::init_views");
  // Must live as long as the loop below, not just the query call, because rows are fetched and
  // converted to text while looping.
  const blob_to_text_scope blob_to_text;
  const std::unique_ptr<udb_recordset> rows = query(
      L"SELECT table_name, view_definition FROM information_schema.views WHERE table_schema=" +
      sql_quote_text(m_name));
  if (!rows) return;
  for (rows->reset(); !rows->is_eof(); rows->next()) {
    const udb_record& row = *rows->get_item1();
    if (row.size() < 2) continue;
    const std::wstring view = row[0]->to_wstring();
    tk_log_wmessage(tk_log_trace, L"Got query name: '%s'", view.c_str());
    const std::wstring text = row[1]->to_wstring();
    tk_log_wmessage(tk_log_trace, L"Got query SQL: '%s'", text.c_str());
    m_queries.emplace_back(view, refine_view_out(text));
  }
}

std::wstring sql_database::refine_view_out(const std::wstring& text) const {
  tk_log_wmessage(tk_log_trace, L"sql_database::refine_view_out(%s)", text.c_str());
  std::wstring result = text;
  const size_t comment = result.find(L"/*");
  const size_t end = result.find(L"*/");
  if (comment != std::wstring::npos && end != std::wstring::npos) {
    if (end + 2 <= comment) {
      result.erase(comment);
    } else {
      result.erase(comment, end + 2 - comment);
    }
  }
  // The backquotes and the dot are part of the search text, so a table or column that merely
  // shares the database's name, with no dot after it, is kept.
  const std::wstring qualifier = L"`" + m_name + L"`.";
  // Erasing shifts the text, so each search starts again from 0. The loop ends because every pass
  // makes the text shorter.
  for (size_t at = find_no_case(result, qualifier, 0); at != std::wstring::npos;
       at = find_no_case(result, qualifier, 0)) {
    tk_log_message(tk_log_detail, "Remove template found at pos=%d", static_cast<int>(at));
    result.erase(at, qualifier.size());
  }
  return result;
}

// The column builder writes its clauses first and the key builder adds its own to the same list.
// After the server accepts the statement, the new table is entered in the name list, the names map
// and the key book, which create_relationship consults later.
std::unique_ptr<udb_recordset> sql_database::create_table(const std::wstring& name,
                                                          const udb_schema& columns,
                                                          const udb_indexes& indexes) {
  tk_log_wmessage(tk_log_trace, L"sql_database::create_table(%s)", name.c_str());
  TK_ASSERT((m_mode & mode_read_only) == 0, "sql_db", 410);
  if (find_table(name, false) >= 0) return get_table(name, 8);

  // The table has no properties of its own until the type mapping gives
  // them: its storage engine and character set are the engine's.
  const std::wstring storage_engine = sql_table_storage_engine(std::wstring());
  // Starts empty and is handed to the column builder. If it comes back filled, the key builder
  // runs even for a table without indexes.
  std::wstring auto_name;
  sql_schema_initializer column_builder(name, columns, indexes, auto_name, storage_engine);
  std::vector<std::wstring> chunks;
  column_builder.get_init_chunks(chunks);
  udb_indexes written_indexes;
  if (!indexes.empty() || !auto_name.empty()) {
    // Takes the schema and name pairs from the column builder, not from the caller, so that the
    // keys refer to columns as this statement declares them.
    sql_indexes_initializer key_builder(column_builder.get_schema(), indexes, auto_name,
                                        column_builder.get_mapped_pairs(),
                                        column_builder.get_key_rule());
    key_builder.get_init_chunks(chunks);
    written_indexes = key_builder.get_written();
  }
  // Chunks "`a` INT" and "PRIMARY KEY (`a`)" for table t give "CREATE TABLE `t` (`a` INT, PRIMARY
  // KEY (`a`))", followed by the table options.
  std::wstring statement = L"CREATE TABLE " + sql_engine::quote_name(name) + L" (";
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0) statement += L", ";
    statement += chunks[i];
  }
  statement += L")" + sql_table_options_clause(std::wstring(), storage_engine);

  tk_log_wmessage(tk_log_trace, L"Run SQL-query: %s\n", statement.c_str());
  // Throws before anything is registered, so a refused table never appears in the list or the
  // maps.
  if (send(tk_ucs2_to_utf8(statement)) != 0) throw sql_exception(m_connection);
  // Must be read before another statement goes out, since that replaces the count. MySQL can
  // create a table with a different storage engine and only warn, so with any warning the
  // requested engine is not recorded on the table.
  const bool engine_taken = mysql_warning_count(m_connection) == 0;
  m_table_names.push_back(name);
  tk_log_message(tk_log_trace, "Step #1");
  tk_log_wmessage(tk_log_trace, L"udb_names_map::add_fn_map(%s)", name.c_str());
  m_names_map.add_fn_map(name, column_builder.get_mapped_pairs());
  m_keys.add_table(name, column_builder, written_indexes);
  tk_log_message(tk_log_trace, "Step #2");
  // The recordset keeps pointers to this database and its relationships, so it must not outlive
  // the database.
  auto table = std::make_unique<sql_table>(this, name, &m_relationships, sql_table::mode_created,
                                           column_builder.writes_defaults());
  if (engine_taken) table->set_created_engine(tk_ucs2_to_utf8(storage_engine));
  return table;
}

bool sql_database::delete_tab(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"sql_database::delete_tab (%s)", name.c_str());
  TK_ASSERT((m_mode & mode_read_only) == 0, "sql_db", 520);
  const long position = find_table(name, false);
  TK_ASSERT(position >= 0, "sql_db", 521);
  // The listed spelling goes into the statement, as the caller's may differ in case. The reference
  // points into m_table_names, so it is used up before the base class is called.
  const std::wstring& listed = m_table_names[static_cast<size_t>(position)];
  const std::string statement =
      tk_ucs2_to_utf8(L"DROP TABLE IF EXISTS " + sql_engine::quote_name(listed) + L" CASCADE");
  // A refusal throws here, so the base class's own delete_tab runs just for a drop the server
  // accepted. IF EXISTS lets a table already gone from the server pass as dropped.
  if (send(statement) != 0) throw sql_exception(m_connection);
  return udb_database::delete_tab(name);
}

void sql_database::empty_table(const std::wstring& name) {
  // The base class receives the name already quoted, so callers pass the plain name; a quoted one
  // would be quoted twice.
  udb_database::empty_table(sql_engine::quote_name(name));
}

std::unique_ptr<udb_recordset> sql_database::get_query(const std::wstring& name,
                                                       const std::wstring& text) {
  return std::make_unique<sql_recordset>(this, name, text, &m_relationships);
}

std::unique_ptr<udb_recordset> sql_database::get_table(const std::wstring& name, int option) {
  const long position = find_table(name, false);
  if (position < 0) {
    tk_log_wmessage(tk_log_trace, L"Table '%s' does not exists", name.c_str());
    throw tk_mail_assertion("sql_db", 156);
  }
  // The position indexes m_table_names, so the recordset gets the server's spelling even when the
  // request differs in case.
  return std::make_unique<sql_table>(this, m_table_names[static_cast<size_t>(position)],
                                     &m_relationships, option);
}
