// The conversion run: every entry of the opened dump, edited by the user's
// table edits, created in the destination with date columns of the type
// their values need, and filled row by row.
//
// Errors are handled at three levels. A row error is reported with the
// table and record number and the next row follows; an entry error with
// the table name, and the next entry follows; anything else ends the run.
// Abort in the error dialog, or a stop request checked between rows and
// between tables, ends the run at once through tk_final_exception. On every
// way out the destination and the validator are released, the end line is
// logged and finished is set; only a normal end closes a script with a
// checked write.
#include <exception>
#include <unordered_set>
#include <utility>

#include "SQL/dmp_output.h"
#include "SQL/sql_database.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_table.h"
#include "TK/error_handler.h"
#include "TK/front_end_services.h"
#include "TK/tk_assert.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_logger.h"
#include "TK/tk_unicode.h"
#include "TK/wizard_shell.h"
#include "UDB/udb_engine.h"
#include "UDB/udb_validator.h"
#include "convertor/dates_map.h"
#include "convertor/not_started_tables.h"
#include "convertor/run_report.h"
#include "convertor/run_state.h"
#include "convertor/system_databases.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/text_compare.h"

namespace {

// How an existing live destination is opened: never with its views, and
// REPLACE for synchronising. The bits 0x04, 0x08 and 0x20 are carried for the
// trace; the live database reads none of them.
constexpr int32_t kOpenToOverwrite = sql_database::mode_skip_views | 0x24;  // 0xA4
constexpr int32_t kOpenToSynchronise =
    sql_database::mode_replace | sql_database::mode_skip_views | 0x20;  // 0x1A0
constexpr int32_t kOpenToAdd = sql_database::mode_skip_views | 0x28;    // 0xA8

std::tm local_now() {
  if (wrenfeld_convertor::local_clock != nullptr) return wrenfeld_convertor::local_clock();
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts;
}

void log_moment(const char* what) {
  const std::tm t = local_now();
  tk_log_message(tk_log_user, "%s on %04d-%02d-%02d at %02d:%02d:%02d", what, t.tm_year + 1900,
                 t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// A line for the user: the log and the wizard's log window.
void user_line(const std::wstring& text) {
  tk_log_message(tk_log_user, "%s", tk_ucs2_to_utf8(text).c_str());
  tk_write_wizard_log(text + L"\r\n");
}

// Start and end of a run: the two log lines, the progress timer, and
// finished set on every way out.
class init_conversion {
 public:
  explicit init_conversion(std::atomic<bool>& finished) : m_finished(finished) {
    log_moment("Conversion started");
    if (front_end_services* services = tk_front_end()) services->set_timer(200);
  }
  ~init_conversion() {
    log_moment("Conversion ended");
    m_finished = true;
  }
  init_conversion(const init_conversion&) = delete;
  init_conversion& operator=(const init_conversion&) = delete;

 private:
  std::atomic<bool>& m_finished;
};

// A read that failed and was shown already.
struct failed_read {};

}  // namespace

std::wstring wrenfeld_convertor::get_title() { return L"Tessolan to MySQL 8.5"; }

conversion_links& wrenfeld_convertor::active_links() {
  return links != nullptr ? *links : m_engine_links;
}

void wrenfeld_convertor::check_stop() {
  wait_while_held();
  if (stop_requested()) throw tk_final_exception();
}

void wrenfeld_convertor::report(const tk_exception& failure, bool no_stop) {
  // No error dialog opens over the question whether to stop.
  wait_while_held();
  m_reported = true;
  if (error_handler* handler = tk_singleton<error_handler>::get_if())
    handler->handle(failure, no_stop);
  else
    tk_log_message(tk_log_user, "%s", failure.what());
}

/* ---- The destination ---- */

std::unique_ptr<udb_database> wrenfeld_convertor::get_dest_base() {
  if (direct) {
    refuse_system_database(dest);
    const int flags = mode == overwrite_database   ? kOpenToOverwrite
                      : mode == synchronise_tables ? kOpenToSynchronise
                                                   : kOpenToAdd;
    tk_log_message(tk_log_trace, "mode=%08X", static_cast<unsigned>(flags));
    udb_engine& live = active_links().live_engine();
    if (live.is_db_exist(dest)) return live.open_db(dest, flags, std::wstring());
    return live.create_db(dest);
  }
  // Creating the script truncates it: never over the dump, the log or the
  // position cache.
  refuse_clashing_files();
  options.created_by = tk_ucs2_to_utf8(get_title());
  return active_links().create_script(dest, options);
}

/* ---- The source ---- */

// The opened dump becomes the run's. With the agent's switch the run reads
// it first, and clears the destination only after a successful read. Null
// when that read failed (already shown to the user); a run that finds no
// dump at all has nothing to read.
udb_database* wrenfeld_convertor::take_source() {
  front_end_services* services = tk_front_end();
  if (services != nullptr && services->run_opens_dump()) {
    opener();
    if (!opener.dump) return nullptr;
    check_dest();
  }
  if (opener.dump) run_source = std::move(opener.dump);
  if (!run_source) throw tk_exception("The source dump is not open.", tk_error);
  return run_source.get();
}

udb_database* wrenfeld_convertor::opened_dump() const {
  return opener.dump ? opener.dump.get() : run_source.get();
}

void wrenfeld_convertor::get_all_tables(std::vector<std::wstring>& names) {
  tk_log_message(tk_log_trace, "wrenfeld_convertor::get_all_tables");
  const udb_database* dump = opened_dump();
  TK_ASSERT(dump != nullptr, "qzu_conv", 276);
  names = dump->get_table_names();
}

udb_owned_schema wrenfeld_convertor::get_schema(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"wrenfeld_convertor::get_schema(%s)", name.c_str());
  udb_database* dump = opened_dump();
  TK_ASSERT(dump != nullptr && dump->is_table_exist(name), "qzu_conv", 291);
  const std::unique_ptr<udb_recordset> table = dump->get_table(name, 1);
  TK_ASSERT(table != nullptr, "qzu_conv", 293);
  return udb_owned_schema(table->get_schema());
}

namespace {

// The dump's own spelling of a chosen table name: the name itself where
// the dump has it, else the first of the dump's names equal to it but for
// case, else the name as it was chosen (a table the dump lacks).
std::wstring dump_spelling(const std::vector<std::wstring>& dump_names, const std::wstring& name) {
  for (const std::wstring& table : dump_names)
    if (table == name) return table;
  for (const std::wstring& table : dump_names)
    if (platform::equal_no_case_locale(table, name)) return table;
  return name;
}

}  // namespace

// A chosen name selects the dump's table by name ignoring case, and the
// table keeps the dump's name.
std::vector<std::wstring> wrenfeld_convertor::tables_to_visit(const udb_database& source) const {
  front_end_services* services = tk_front_end();
  const std::vector<std::wstring>& dump_names = source.get_table_names();
  std::vector<std::wstring> chosen;
  for (const std::wstring& name : selected_tables)
    chosen.push_back(dump_spelling(dump_names, name));
  if (chosen.empty() && profile_tables.empty() && services != nullptr &&
      services->empty_selection_means_all())
    chosen = dump_names;
  std::vector<std::wstring> names;
  std::unordered_set<std::wstring> seen;
  for (const entry& item : profile_tables)
    if (seen.insert(item.first).second) names.push_back(item.first);
  for (const std::wstring& name : chosen)
    if (seen.insert(name).second) names.push_back(name);
  return names;
}

std::vector<std::wstring> wrenfeld_convertor::entries_to_visit(udb_database& source) {
  const std::vector<std::wstring> names = tables_to_visit(source);
  std::unordered_set<std::wstring> held;
  for (const entry& item : profile_tables) held.insert(item.first);
  for (const std::wstring& name : names)
    if (held.insert(name).second) profile_tables.emplace_back(name, std::wstring());
  return names;
}

/* ---- The run ---- */

void wrenfeld_convertor::operator()() {
  m_outcome = run_outcome::none;
  m_reported = false;
  m_totals = run_totals();
  m_stop = run_stop_point();
  // What an aborted run left stored belongs to that run's tables.
  queries.clear();
  init_conversion guard(finished);
  run_state state;
  std::vector<std::wstring> names;
  try {
    try {
      reset_progress();
      engine.fast_insert = false;
      engine.case_sensitive = case_sensitive;
      if (!direct) engine.server_version = options.b_new_ver ? 0x40100 : 0x31401;
      opener.reader.set_num2bigint(num2bigint);
      state.source = take_source();
      if (state.source == nullptr) throw failed_read{};
      for (const std::string& fault : state.source->get_read_faults())
        report(tk_exception(fault, tk_continuable), true);
      state.destination = get_dest_base();

      names = entries_to_visit(*state.source);
      tables_total = static_cast<uint32_t>(names.size());
      state.pending_tables.insert(names.begin(), names.end());
      user_line(L"Converting file '" + src + L"' (" + std::to_wstring(names.size()) + L" tables)");
      if (front_end_services* services = tk_front_end()) services->notice_table_count(tables_total);
      state.validator =
          engine.create_tn_validator(selected_tables, state.destination->get_table_names());

      for (const std::wstring& name : names) {
        check_stop();
        convert_entry(state, name);
        if (!state.filling.empty()) state.last_table = std::move(state.filling);
        state.filling.clear();
        ++table_index;
      }
      state.in_foreign_keys = !state.source->get_relationships().empty();
      check_stop();
      convert_foreign_keys(state);
      state.in_foreign_keys = false;
      // A stop that comes before the script is in place stops the run.
      check_stop();

      // Normal end.
      if (error_handler* handler = tk_singleton<error_handler>::get_if()) handler->context.clear();
      table_index = 0;
      tables_total = 0;
      state.validator.reset();
      if (!direct) active_links().close_script(*state.destination);
      state.destination.reset();
      m_outcome = m_reported ? run_outcome::completed_with_errors : run_outcome::completed;
    } catch (const failed_read&) {
      m_outcome = run_outcome::failed;
    } catch (const lost_connection& lost) {
      std::string missing = not_started_tables_text(names, table_index + 1);
      if (state.source != nullptr && !state.source->get_relationships().empty())
        missing += std::string(missing.empty() ? "" : " ") + "The foreign keys were not created.";
      // A table is being filled once it is created.
      report_lost_connection(lost.table, state.filling == lost.table ? lost.record : 0, missing);
      m_outcome = run_outcome::failed;
    } catch (const run_keys_lost& lost) {
      report_lost_keys(lost.not_created, lost.total);
      m_outcome = run_outcome::failed;
    } catch (const tk_final_exception&) {
      m_outcome = run_outcome::aborted;
      end_stopped_run(state, names);
    } catch (const tk_exception& failure) {
      m_outcome = run_outcome::failed;
      report(failure, true);
    } catch (const std::exception& failure) {
      m_outcome = run_outcome::failed;
      tk_log_message(tk_log_user, "%s", failure.what());
      if (front_end_services* services = tk_front_end()) services->error(failure.what());
    }
  } catch (...) {
    // Whatever the handlers let through (a request to end the process)
    // still releases the destination on its way out.
    if (m_outcome == run_outcome::none) m_outcome = run_outcome::failed;
    throw;
  }
  state.validator.reset();
  state.destination.reset();
  if (tk_logger* logger = tk_singleton<tk_logger>::get_if()) logger->m_minimum_level = 3;
}

/* ---- One entry ---- */

namespace {

// The index among the edited columns of a source column; -1 for one the
// edits deleted. Statistics are kept by source column; a type must reach
// the column as the edits left it, and a deleted column gets none.
std::function<long(const std::wstring&)> column_after_edits(const sql_table_mutator* edits,
                                                            const udb_schema& columns) {
  return [edits, &columns](const std::wstring& column) -> long {
    std::wstring edited = column;
    if (edits != nullptr) {
      if (const auto* field = edits->get_field_mutator(column)) {
        if (field->status == udb_mutator_deleted) return -1;
        edited = field->new_name;
      }
    }
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i] != nullptr && columns[i]->name == edited) return static_cast<long>(i);
    return -1;
  };
}

}  // namespace

void wrenfeld_convertor::convert_entry(run_state& state, const std::wstring& name) {
  state.pending_tables.erase(name);
  set_table_name(name);
  table_records = 0;
  records_done = 0;
  front_end_services* services = tk_front_end();
  if (services != nullptr && services->skip_missing_entries() &&
      !state.source->is_table_exist(name)) {
    // A table asked for and not converted: the run is not complete.
    services->notice_table_missing(name);
    m_reported = true;
    return;
  }
  try {
    std::unique_ptr<udb_recordset> source = state.source->get_table(name, 1);
    if (!source || source->get_schema().empty()) return;
    if (convert_table(state, name, *source)) ++m_totals.tables;
  } catch (const dmp_write_failure&) {
    // The script takes nothing more: the run ends.
    throw;
  } catch (const tk_exception& failure) {
    throw_if_connection_lost(failure, name, records_done + 1);
    state.failed_tables.insert(name);
    report_entry(name, failure);
  } catch (const tk_final_exception&) {
    throw;
  } catch (const std::exception& failure) {
    state.failed_tables.insert(name);
    report_entry(name, tk_exception(failure.what(), tk_continuable));
  }
  mysql_refine_types(*state.destination);
}

bool wrenfeld_convertor::convert_table(run_state& state, const std::wstring& name,
                                       udb_recordset& source) {
  udb_database& destination = *state.destination;
  udb_owned_schema copies(source.get_schema());
  udb_schema& columns = copies.schema();
  sql_table_mutator* edits = get_table_mutator(name);
  const std::wstring new_name = destination_name(state, name, source, edits, columns);
  // A script takes a new table's rows in multi-row statements, except
  // where rows join existing ones: there each row keeps its own statement,
  // so that a row the server refuses on replay costs only itself.
  engine.fast_insert = !keeps_existing_rows();
  tk_log_message(tk_log_user, "Restore fast_insert=%d", engine.fast_insert ? 1 : 0);
  const bool existed = destination.is_table_exist(new_name);
  if (existed) {
    if (mode == skip_tables) return false;
    if (mode == overwrite_tables) destination.delete_tab(new_name);
    if (keeps_existing_rows()) {
      tk_log_message(tk_log_user, "Setting fast_insert=false");
      engine.fast_insert = false;
    }
  }
  const bool creates = !existed || mode == overwrite_tables;
  const std::function<long(const std::wstring&)> edited_column = column_after_edits(edits, columns);
  dates_map dates(name, source.get_schema(), true);
  // A table the run creates gets the date types its values need from the
  // start, so that it is not rebuilt after its rows; a table that exists
  // already is taken as it is.
  if (!tab_def && !keeps_existing_rows() && creates) {
    if (const std::unique_ptr<dates_map> planned = read_date_statistics(name, source)) {
      planned->follow_columns(edited_column);
      settle_date_types(columns, *planned, dates);
    }
  }
  report_definition_faults(source);
  const udb_indexes indexes = skip_idx ? udb_indexes() : source.get_indexes();
  const std::vector<const t_ftd*> retyped = give_key_comparisons(state, name, columns, indexes);
  std::unique_ptr<udb_recordset> target = destination.create_table(new_name, columns, indexes);
  start_table(state, name, new_name, existed, source);
  if (tab_def) return true;

  // The values of a column retyped for its key, in a table the run made.
  const key_number_values key_numbers =
      creates ? key_number_values(retyped, indexes) : key_number_values();
  copy_rows(name, source, *target, dates, key_numbers);
  user_line(L"Table '" + name + L"' (" + std::to_wstring(records_done.load()) +
            L" records) is converted");
  if (front_end_services* services = tk_front_end())
    services->notice_table_done(name, records_done);
  if (!keeps_existing_rows()) {
    // The rows stored decide, as they always did: only where refused rows
    // changed the verdict does a statement follow.
    dates.follow_columns(edited_column);
    date_post_process(new_name, columns, indexes, dates);
  }
  return true;
}

void wrenfeld_convertor::report_definition_faults(const udb_recordset& source) {
  const std::vector<std::string> faults = source.definition_faults();
  if (faults.empty()) return;
  if (error_handler* handler = tk_singleton<error_handler>::get_if()) handler->context.clear();
  for (const std::string& fault : faults) report(tk_exception(fault, tk_continuable), false);
}

std::wstring wrenfeld_convertor::destination_name(run_state& state, const std::wstring& name,
                                                  udb_recordset& source, sql_table_mutator* edits,
                                                  udb_schema& columns) {
  std::wstring new_name = name;
  if (edits != nullptr) {
    edits->modify3(source.get_indexes());
    new_name = edits->modify1(columns);
  }
  if (!state.validator->is_acceptable(new_name))
    new_name = state.validator->get_safe_name(new_name);
  return new_name;
}

void wrenfeld_convertor::start_table(run_state& state, const std::wstring& name,
                                     const std::wstring& new_name, bool existed,
                                     udb_recordset& source) {
  if (!state.validator->is_acceptable(name)) state.validator->add_existing_name(new_name);
  // Every table gets its entry, renamed or not, so that the foreign keys
  // find each table by its exact source name.
  state.destination->get_names_map().add_tn_mapping(name, new_name);
  if (!existed || mode == overwrite_tables) state.created_tables.emplace(name, new_name);
  state.validator->add_restricted_name(new_name);
  table_records = source.get_row_count();
  state.filling = name;
  state.rows_before = m_totals.rows_written;
  state.source_rows = source.stated_row_count();
  tk_log_message(tk_log_user, "Converting table %s", tk_ucs2_to_utf8(name).c_str());
  if (front_end_services* services = tk_front_end()) services->notice_table_started(name);
}

// A stopped run leaves the destination as it is: the rows written stay
// (a live table's open transaction was rolled back). What is missing is
// logged; a script the front end keeps ends with its statements closed and
// a last comment that says so, else it is removed.
void wrenfeld_convertor::end_stopped_run(run_state& state, const std::vector<std::wstring>& names) {
  m_stop.table = state.filling;
  m_stop.last_table = state.last_table;
  m_totals.stopped_table = state.filling;
  m_stop.table_rows = m_totals.rows_written - state.rows_before;
  m_stop.table_source = state.source_rows;
  m_stop.record = state.filling.empty() ? 0 : records_done + 1;
  const uint32_t begun = table_index + (state.filling.empty() ? 0 : 1);
  m_stop.tables_left = tables_total > begun ? tables_total - begun : 0;
  m_stop.not_started = not_started_tables_text(names, begun);
  m_stop.in_foreign_keys = state.in_foreign_keys;
  const std::wstring how = stop_requested() ? L"cancelled" : L"aborted";
  std::wstring missing = run_incomplete_text(m_stop);
  if (!missing.empty()) missing = L" " + missing;
  if (direct) {
    user_line(L"The conversion was " + how + L"." + missing +
              L" The rows written stay in the database.");
    return;
  }
  const front_end_services* services = tk_front_end();
  if (services != nullptr && !services->keeps_stopped_script()) {
    user_line(L"The conversion was " + how + L"." + missing + L" No script was written.");
    return;
  }
  user_line(L"The conversion was " + how + L"." + missing + L" The script is incomplete.");
  if (!state.destination) return;
  try {
    active_links().close_stopped_script(
        *state.destination,
        tk_ucs2_to_utf8(L"This script is incomplete: the conversion was " + how + L"." + missing));
  } catch (const tk_exception& failure) {
    report(failure, true);
  }
}

void wrenfeld_convertor::report_lost_connection(const std::wstring& name, uint64_t record,
                                                const std::string& missing) {
  if (error_handler* handler = tk_singleton<error_handler>::get_if()) handler->context.clear();
  const std::string table = "table '" + tk_ucs2_to_utf8(name) + "'";
  const std::string where = record == 0
                                ? "while creating " + table + ", which was not created."
                                : "during the conversion of " + table + " at record #" +
                                      std::to_string(record) + "; the rows before it are written.";
  report(tk_exception("Lost connection to the MySQL server " + where +
                          (missing.empty() ? "" : " " + missing),
                      tk_continuable),
         true);
}

void wrenfeld_convertor::report_entry(const std::wstring& name, const tk_exception& failure) {
  if (error_handler* handler = tk_singleton<error_handler>::get_if()) handler->set_context(name);
  // The run goes on with the next table: what failed is this table's, not
  // the run's. An internal error still ends the process.
  if (failure.get_kind() != tk_error) {
    report(failure, false);
    return;
  }
  struct table_failure : tk_exception {
    explicit table_failure(const tk_exception& failure) : tk_exception(failure) {
      set_kind(tk_continuable);
    }
  };
  report(table_failure(failure), false);
}

void wrenfeld_convertor::report_row(const std::wstring& name, uint64_t record,
                                    const tk_exception& failure) {
  if (error_handler* handler = tk_singleton<error_handler>::get_if())
    handler->set_record_context(name, static_cast<uint32_t>(record));
  report(failure, false);
}
