// Retyping of date columns after a table's rows: the statements that the
// date statistics call for, stored for one table and run once, right after
// that table's rows.
#include <exception>

#include "SQL/sql_column_retyping.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_database.h"
#include "convertor/dates_map.h"
#include "convertor/mysql_converter_impl.h"

namespace {

// The statement for one entry, or empty when the column keeps its type.
std::wstring retyping_statement(const std::wstring& table, const udb_schema& columns,
                                const udb_indexes& indexes, dates_map::entry& item) {
  // A column without any value keeps its type.
  if (!item.seen && item.kind == date_kind_char19) item.kind = date_kind_datetime;
  if (item.date_flag == item.kind) return {};
  // Rows inserted later take the default's time of day, which a narrower
  // type would cut: such a column stays as it was created.
  if (item.index < columns.size() && columns[item.index] != nullptr &&
      (columns[item.index]->dw_reserved & t_ftd_current_date) != 0)
    return {};
  return sql_retyping_statement(table, columns, indexes, item.index, date_kind_text(item.kind));
}

void log_exception(const std::exception& failure) {
  tk_log_message(tk_log_user, "Got exception: %s", failure.what());
}

}  // namespace

void mysql_converter_impl::date_post_process(const std::wstring& table, const udb_schema& columns,
                                             const udb_indexes& indexes, dates_map& map) {
  tk_log_message(tk_log_trace, "mysql_converter_impl::date_post_process(map size=%d)",
                 static_cast<int>(map.entries().size()));
  for (dates_map::entry& item : map.entries()) {
    try {
      const std::wstring statement = retyping_statement(table, columns, indexes, item);
      if (statement.empty()) continue;
      tk_log_message(tk_log_user, "Store SQL query: %s", tk_ucs2_to_utf8(statement).c_str());
      queries.push_back(statement);
    } catch (const tk_final_exception&) {
      throw;
    } catch (const std::exception& failure) {
      log_exception(failure);
    }
  }
}

void mysql_converter_impl::mysql_refine_types(udb_database& destination) {
  tk_log_message(tk_log_trace, "mysql_converter_impl::mysql_refine_types");
  // A script keeps its last table locked until the next table's section,
  // and a client refuses to alter any other table under that lock: the
  // lock ends before the statements.
  if (!queries.empty() && engine.tables_locked) {
    engine.tables_locked = false;
    try {
      destination.query(L"UNLOCK TABLES");
    } catch (const tk_final_exception&) {
      throw;
    } catch (const std::exception& failure) {
      log_exception(failure);
    }
  }
  // Taken out first: an earlier table's statements must never run again,
  // whichever way this call ends.
  const std::vector<std::wstring> statements = std::move(queries);
  queries.clear();
  for (const std::wstring& statement : statements) {
    try {
      destination.query(statement);
    } catch (const tk_final_exception&) {
      throw;
    } catch (const std::exception& failure) {
      log_exception(failure);
    }
  }
}
