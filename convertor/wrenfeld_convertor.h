// The conversion job: one object per process that holds every setting of
// a conversion, remembers them in the user's settings between runs, and
// loads and saves them as profile files.
//
// Both programs build it on their entry function's stack; everything else
// reaches it as tk_singleton<wrenfeld_convertor>. The front end chooses how
// it shares settings with the settings store:
//  - full (the wizard): every value is read when the job is built and
//    written back when it ends;
//  - agent (the console agent): only the six script options are read, and
//    nothing is ever written, so no settings file comes into being.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TK/tk_serializer.h"
#include "TK/tk_singleton.h"
#include "UDB/udb_converter.h"
#include "UDB/udb_owned_schema.h"
#include "convertor/conversion_links.h"
#include "convertor/key_number_values.h"
#include "convertor/mysql_converter_impl.h"
#include "convertor/ora_dump_opener.h"
#include "convertor/run_report.h"
#include "convertor/sql_mutators.h"

class udb_database;
class udb_recordset;
class udb_validator;
class dates_map;
class tk_exception;

// Checks that a script file can be written at the path; throws
// tk_exception of kind 1 with the reason when it cannot. Deletes nothing.
void common_check_dest(const std::wstring& path);

// How the last conversion run ended.
enum class run_outcome {
  none,                   // no run yet, or one still going
  completed,              // every entry converted
  completed_with_errors,  // a row or entry error was reported, the run went on
  failed,                 // a run-level error, a failed read or a failed script write
  aborted,                // Abort was chosen, or a stop was requested
};

// The settings key of the converters.
inline constexpr const char* wrenfeld_settings_key = "Software\\Harrowmede\\Tessolan-to-MySQL";

enum class wrenfeld_settings { full, agent };

// A table whose rows ended early, at a row the dump reader could not frame.
struct cut_table {
  std::wstring name;
  // The rows lost with it (that row and those after it), where the dump
  // states the table's row count.
  std::optional<uint64_t> rows_lost;
};

// What the last conversion run did, for a front end's closing line.
struct run_totals {
  uint32_t tables = 0;        // tables converted whole
  uint64_t rows_written = 0;  // rows the destination took
  uint64_t rows_failed = 0;   // rows reported as errors
  uint64_t rows_present = 0;  // rows merge skipped: their key was there already
  uint64_t rows_updated = 0;  // rows synchronise rewrote: their key was there already
  std::vector<cut_table> cut_tables{};  // tables that ended at a damaged row, in run order
  std::wstring stopped_table{};         // the table a stop left unfinished; empty when none
};

class wrenfeld_convertor : public udb_converter,
                           public mysql_converter_impl,
                           public sql_db_mutator,
                           public tk_serializer,
                           public tk_singleton<wrenfeld_convertor> {
 public:
  // Every setting at its default, then the stored values as the exchange
  // allows.
  explicit wrenfeld_convertor(wrenfeld_settings exchange);
  // Writes the settings back (full exchange only), then releases the
  // opened dump, the reader, the mutators and the engine.
  ~wrenfeld_convertor() override;

  // Loads (store false) or stores every value the exchange covers. False
  // when the key cannot be opened or some value was not exchanged; a value
  // that is missing or of another type keeps its default.
  bool serialize(bool store);

  // Takes the settings of a loaded profile. Every key of every section is
  // applied before a refused log-file path throws its tk_exception (kind
  // 1). A mode other than 0..4 is ignored. False when the "Type Mappings"
  // lines are malformed: the other settings are then taken, no table edit.
  bool load_profile(udb_profile& profile);
  // Reads the file and takes its settings. A missing file throws
  // tk_exception (kind 1); false when it cannot be read or load_profile is
  // false. A profile taken becomes the current one.
  bool load_profile_file(const std::wstring& path);
  // Puts the settings into the profile (without the "Type Mappings").
  bool store_profile(udb_profile& profile);
  // Writes the settings and the "Type Mappings" to the file; false when it
  // cannot be written. A profile written becomes the current one.
  bool store_profile_file(const std::wstring& path);
  // The profile loaded or saved last (empty when none), else the dump: the
  // file beside which a profile is looked for.
  const std::wstring& profile_path_or_source() const {
    return profile_path.empty() ? src : profile_path;
  }

  // The conversion run: every entry of the opened dump into the
  // destination, with the progress fields kept current. It ends on every
  // way out with the end line logged, finished set, and the destination
  // and validator released; only a normal end writes a script's closing
  // text through a checked close.
  void operator()();
  void run() override { (*this)(); }
  // The destination: a live database opened (or created) with the flags of
  // the overwrite mode, or a new script file. The caller owns it.
  std::unique_ptr<udb_database> get_dest_base();
  // Clears the way for a run: in overwrite mode 0 an existing live
  // database is dropped; a script's path passes common_check_dest (an
  // existing script stays until the new one replaces it whole). A
  // destination that names the dump itself, or any failed test, throws
  // kind 1 before anything is deleted; so does every refusal of
  // check_run_can_start.
  void check_dest();
  // Throws kind 1 with the cause unless the run can do its work: the dump
  // is open and holds a table, the tables to convert name one of them,
  // and the storage engine and character set are known where the tables
  // are created (the server, or the servers a script is replayed on).
  void check_run_can_start();
  // Throws kind 1 when two of the files a script run writes or reads would
  // be one file by any spelling: the script and the dump, the log or the
  // dump's position cache (beside it or in the Documents folder), or the
  // log and that cache. Checks only the log for a live destination.
  void refuse_clashing_files() const;
  // Whether dest names the dump file itself (any spelling or link); the
  // pages and the unattended start check it without deleting anything.
  bool dest_is_source() const;
  // "Tessolan to MySQL 8.5".
  static std::wstring get_title();
  // Replaces the list by the table names of the opened dump, in the dump's
  // order. Without an opened dump: an internal error.
  void get_all_tables(std::vector<std::wstring>& names);
  // Copies of the column definitions (and the list's settings) of one table
  // of the opened dump. Without an opened dump, or for a table the dump
  // lacks: an internal error.
  udb_owned_schema get_schema(const std::wstring& name);
  run_outcome get_outcome() const { return m_outcome.load(); }
  // Read once the run has finished.
  const run_totals& get_totals() const { return m_totals; }
  // Where an aborted run stopped; read once it has finished.
  const run_stop_point& get_stop_point() const { return m_stop; }

  bool is_done() override { return false; }
  // Waits 100 ms.
  void step() override;
  void finish() override {}
  // Every query text is accepted.
  bool check_query(const std::wstring& query) override;

  // How step waits; tests replace it.
  static inline void (*sleep_ms)(int milliseconds) = nullptr;

  bool use_schema = false;      // tables named by owner and name
  bool direct = true;           // a live server; false: a script file
  bool case_sensitive = false;  // handed to the engine by a run
  bool num2bigint = false;      // handed to the reader by a run
  std::wstring profile_path;    // the profile loaded or saved last
  ora_dump_opener_t<wrenfeld_convertor> opener;
  std::unique_ptr<udb_database> run_source;  // the dump a run used
  // The concrete destination calls; null: the job's engine and script files.
  conversion_links* links = nullptr;
  // The local time of the start and end lines; tests replace it.
  static inline std::tm (*local_clock)() = nullptr;
  // Called after every row a run handled, with the count so far; a test
  // hook.
  std::function<void(uint64_t records_done)> after_row;

 private:
  // One exchange of each kind: the default first when loading, a value of
  // another type left unread.
  bool exchange_value(const char* name, bool& field, bool fallback, bool store);
  bool exchange_value(const char* name, uint32_t& field, uint32_t fallback, bool store);
  bool exchange_value(const char* name, std::string& field, const char* fallback, bool store);
  bool exchange_value(const wchar_t* name, std::wstring& field, const std::wstring& fallback,
                      bool store);
  bool exchange_script_options(bool store);
  bool exchange_others(bool store);
  // Whether the stored value has the type; always true when storing.
  bool has_type(const char* name, int type, bool store);
  // Whether the settings file exists, for the agent, which never makes one.
  bool settings_file_exists() const;

  // One run's pieces (conversion_run.cpp).
  struct run_state;
  conversion_links& active_links();
  // The dump a reading left, else the one the last run used; may be null.
  udb_database* opened_dump() const;
  udb_database* take_source();
  // The source names a run visits, each once: the profile's entries, then
  // the chosen tables in the dump's spelling (every table of the dump where
  // the front end takes an empty selection so).
  std::vector<std::wstring> tables_to_visit(const udb_database& source) const;
  // tables_to_visit, with the chosen names the profile lacks added to it.
  std::vector<std::wstring> entries_to_visit(udb_database& source);
  void convert_entry(run_state& state, const std::wstring& name);
  // Creates the entry's table and fills it; false when an existing table
  // is skipped.
  bool convert_table(run_state& state, const std::wstring& name, udb_recordset& source);
  // Reports what the source found damaged in the table's definition.
  void report_definition_faults(const udb_recordset& source);
  // The table's name in the destination: edited, and made acceptable.
  std::wstring destination_name(run_state& state, const std::wstring& name, udb_recordset& source,
                                sql_table_mutator* edits, udb_schema& columns);
  // The new table joins the run's names; its rows are about to follow.
  void start_table(run_state& state, const std::wstring& name, const std::wstring& new_name,
                   bool existed, udb_recordset& source);
  // One table's rows (table_rows.cpp): each read, stored and counted.
  struct table_copy;
  void copy_rows(const std::wstring& name, udb_recordset& source, udb_recordset& target,
                 dates_map& dates, const key_number_values& key_numbers);
  void watch_row_fates(table_copy& copy);
  // The current row; null at the end, or with refused set for a row the
  // reader refused (reported and counted as failed). A row that cannot be
  // framed ends the table: it is counted among the cut tables and thrown on.
  udb_record* read_row(table_copy& copy, bool& refused);
  void store_row(table_copy& copy, udb_record& row);
  void append_row(table_copy& copy, udb_record& row, bool& pending, bool& written);
  void step_to_next_row(table_copy& copy);
  // A first pass over a table's rows that have date columns: what their
  // values need (date_statistics.cpp). Null for a table without date
  // columns, and for one whose rows cannot all be read: such a table's
  // columns keep their types.
  std::unique_ptr<dates_map> read_date_statistics(const std::wstring& name, udb_recordset& source);
  // After the last table: the dump's foreign keys between tables this run
  // created, under their final names (foreign_keys_run.cpp).
  void convert_foreign_keys(run_state& state);
  bool primary_key_columns(udb_database& source, const udb_relationship& key,
                           std::vector<std::wstring>& columns);
  void report_key_of_failed_table(const udb_relationship& key);
  // Before a table is created: its columns that reference a key the run
  // will create take the key column's comparison, or its type where both
  // are numbers (key_comparisons_run.cpp). Returns the columns retyped.
  std::vector<const t_ftd*> give_key_comparisons(run_state& state, const std::wstring& table,
                                                 udb_schema& columns, const udb_indexes& indexes);
  // Reports a row or entry error; Abort leaves through tk_final_exception.
  void report(const tk_exception& failure, bool no_stop);
  // The one message of a run whose server went away while it created the
  // table (record 0) or wrote its rows; missing names what the run never
  // reached ("" when nothing).
  void report_lost_connection(const std::wstring& name, uint64_t record,
                              const std::string& missing);
  // The one message of a run whose server went away while the foreign
  // keys were made: the keys not made, of all it was making.
  void report_lost_keys(const std::vector<std::wstring>& not_created, size_t total);
  // A failure of one table: reported with its name; the run goes on.
  void report_entry(const std::wstring& name, const tk_exception& failure);
  // A row's failure, with the table and record number as its context.
  void report_row(const std::wstring& name, uint64_t record, const tk_exception& failure);
  // Waits while the run is held, then leaves through tk_final_exception
  // when a stop was requested.
  void check_stop();
  // After Abort or a stop: what is missing, logged, and a script ended.
  void end_stopped_run(run_state& state, const std::vector<std::wstring>& names);

  engine_links m_engine_links{engine};
  std::atomic<run_outcome> m_outcome{run_outcome::none};
  bool m_reported = false;  // a row or entry error went to the handler
  run_totals m_totals;
  run_stop_point m_stop;
  wrenfeld_settings m_exchange;
  // The engine's own character set and storage engine, the defaults of
  // their values.
  std::wstring m_default_charset;
  std::wstring m_default_storage_engine;
};
