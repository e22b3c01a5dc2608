// Live tables.
#include "SQL/sql_table.h"

#include "SQL/sql_field_finder.h"
#include "SQL/sql_load_field.h"
#include "SQL/sql_local_load.h"
#include "TK/tk_log.h"

sql_table::sql_table(sql_database* database, const std::wstring& name,
                     std::vector<udb_relationship>* relationships, int32_t mode,
                     bool defaults_written)
    : sql_recordset(database, name, relationships, mode == mode_created),
      m_table_mode(mode),
      m_defaults_written(defaults_written),
      m_matcher(std::make_unique<sql_row_matcher>()) {
  tk_log_wmessage(tk_log_trace, L"sql_table::ctor(%s, mode=%d)", name.c_str(), mode);
  initialize(mode);
}

sql_table::~sql_table() {
  tk_log_message(tk_log_trace, "sql_table::dtor");
  // Batches still on here: a writer that stopped on its way without
  // ending them; the rows appended so far still go.
  try {
    flush_batches(nullptr);
  } catch (const std::exception& e) {
    tk_log_message(tk_log_user, "%s", e.what());
  }
  restore_autocommit();
}
