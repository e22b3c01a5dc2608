// Retyping of date columns: a column of calendar dates only is created as
// DATE; the other changes the date statistics call for are statements,
// stored for one table and run once, right after that table's rows.
#include <exception>

#include "SQL/dmp_database.h"
#include "SQL/sql_column_retyping.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_custom_conversion.h"
#include "UDB/udb_database.h"
#include "convertor/dates_map.h"
#include "convertor/mysql_converter_impl.h"

namespace {

// Whether the entry's column takes another type than it was made with.
bool needs_retyping(const udb_schema& columns, dates_map::entry& item) {
  // A column without any value keeps its type.
  if (!item.seen && item.kind == date_kind_char19) item.kind = date_kind_datetime;
  const int32_t created = item.created_as_date ? date_kind_date : item.date_flag;
  if (created == item.kind) return false;
  // Rows inserted later take the default's time of day, which a narrower
  // type would cut: such a column stays as it was created.
  return !(item.index < columns.size() && columns[item.index] != nullptr &&
           (columns[item.index]->dw_reserved & t_ftd_current_date) != 0);
}

// The statement for one entry, or empty when the column keeps its type.
std::wstring retyping_statement(const std::wstring& table, const udb_schema& columns,
                                const udb_indexes& indexes, dates_map::entry& item) {
  if (!needs_retyping(columns, item)) return {};
  // Back from DATE to a date and time: the type the column was declared with.
  const std::wstring type = item.created_as_date && item.kind == date_kind_datetime
                                ? item.declared_type
                                : std::wstring(date_kind_text(item.kind));
  return sql_retyping_statement(table, columns, indexes, item.index, type);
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

void mysql_converter_impl::settle_date_types(udb_schema& columns, dates_map& planned,
                                             dates_map& dates) {
  for (dates_map::entry& item : planned.entries()) {
    if (!needs_retyping(columns, item) || item.kind != date_kind_date ||
        item.index >= columns.size() || columns[item.index] == nullptr ||
        udb_custom_conversion::is_acceptable1(columns[item.index]))
      continue;
    for (dates_map::entry& stored : dates.entries()) {
      if (stored.name != item.name) continue;
      stored.created_as_date = true;
      stored.declared_type = columns[item.index]->native_type;
    }
    // The very definition a MODIFY after the rows would have given it.
    columns[item.index]->native_type = date_kind_text(date_kind_date);
    tk_log_wmessage(tk_log_user, L"Column %s is created as DATE", item.name.c_str());
  }
}

void mysql_converter_impl::mysql_refine_types(udb_database& destination) {
  tk_log_message(tk_log_trace, "mysql_converter_impl::mysql_refine_types");
  // A script keeps its last table locked until the next table's section,
  // and a client refuses to alter any other table under that lock: the
  // section (its rows' transaction and its lock) ends before the statements.
  auto* script = dynamic_cast<dmp_database*>(&destination);
  if (!queries.empty() && (engine.tables_locked || script != nullptr)) {
    try {
      if (script != nullptr) {
        script->end_table();
      } else {
        engine.tables_locked = false;
        destination.query(L"UNLOCK TABLES");
      }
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
