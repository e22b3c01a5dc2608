// In-memory ends of a conversion run: a source dump of tables given as
// values, a destination (live database or script) whose state outlives the
// database object the run releases, an engine, the run's links, and a
// recording front end with scripted answers.
#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SQL/sql_exception.h"
#include "SQL/sql_native_type.h"
#include "TK/error_handler.h"
#include "TK/front_end_services.h"
#include "UDB/udb_database.h"
#include "UDB/udb_engine.h"
#include "convertor/conversion_links.h"
#include "convertor/udb_mutators.h"

namespace convertor_test {

/* ---- The source ---- */

struct source_table {
  std::wstring name{};
  std::vector<t_ftd> columns{};
  std::vector<std::vector<ole_variant>> rows{};
  std::vector<udb_index> indexes{};
  long damaged_at = -1;  // reading this row throws, as a cut dump does
  // The next() past this row moves on and then throws (kind 0), as the
  // reader does for damage it reads past.
  long damaged_after = -1;
  // Whether the table states its row count, as a Data Pump dump's job table
  // does; a classic dump never does.
  bool states_count = true;
};

class fake_source_table : public udb_recordset {
 public:
  fake_source_table(const source_table& source, int& rows_read);
  void append_record(udb_record&) override {}
  udb_record* get_item1() override;
  bool is_eof() override { return m_position >= m_source.rows.size(); }
  void next() override;
  void reset() override { m_position = 0; }
  std::optional<uint64_t> stated_row_count() const override {
    if (!m_source.states_count) return std::nullopt;
    return m_source.rows.size();
  }

 private:
  const source_table& m_source;
  std::vector<std::unique_ptr<t_ftd>> m_columns;
  size_t m_position = 0;
  udb_record m_row;
  int& m_rows_read;
};

class fake_source : public udb_database {
 public:
  explicit fake_source(std::vector<source_table> tables);
  std::unique_ptr<udb_recordset> create_table(const std::wstring&, const udb_schema&,
                                              const udb_indexes&) override {
    return nullptr;
  }
  std::unique_ptr<udb_recordset> get_query(const std::wstring&, const std::wstring&) override {
    return nullptr;
  }
  // Throws kind 1 "Table "NAME" doesn't exist in the database" for a name
  // it lacks, as the reader does.
  std::unique_ptr<udb_recordset> get_table(const std::wstring& name, int option) override;
  bool execute(const std::wstring&) override { return true; }

  std::vector<source_table> tables;
  int rows_read = 0;
  std::vector<std::wstring> opened;  // get_table calls, in order
};

/* ---- The destination ---- */

// One destination table as it stands: column names and rows as texts. The
// first column is its key when keyed is set.
struct stored_table {
  std::vector<std::wstring> columns;
  std::vector<std::wstring> column_types;  // native type text each column was created with
  std::vector<std::vector<std::wstring>> rows;
  size_t index_count = 0;
  bool keyed = true;
  std::vector<std::wstring> key_comparisons{};  // each column's, as it was created
};

// What a destination holds and what happened to it.
struct destination_state {
  std::map<std::wstring, stored_table> tables;
  std::vector<std::wstring> statements;  // query() calls, in order
  // "create T", "drop T", "take T", "close", "close stopped: <note>", "release"
  std::vector<std::wstring> events;
  std::set<std::wstring> refused;          // statements query() refuses
  std::set<std::wstring> failing_updates;  // keys whose update1 throws
  bool replace_rows = false;               // REPLACE INTO instead of INSERT INTO
  int mode = -1;                           // open flags
  // Each foreign key create_relationships was given, as
  // "FK: CHILD(COLS) -> PARENT(COLS)" with the tables' final names from the
  // database's name map; the ones named in refused_keys are reported as
  // failed instead.
  std::vector<std::wstring> foreign_keys;
  std::set<std::wstring> refused_keys;
};

class fake_destination : public udb_database {
 public:
  fake_destination(const std::wstring& name, int mode, destination_state& state);
  ~fake_destination() override;
  std::unique_ptr<udb_recordset> create_table(const std::wstring& name, const udb_schema& columns,
                                              const udb_indexes& indexes) override;
  using udb_database::create_table;
  bool delete_tab(const std::wstring& name) override;
  std::unique_ptr<udb_recordset> get_query(const std::wstring&, const std::wstring&) override {
    return nullptr;
  }
  std::unique_ptr<udb_recordset> get_table(const std::wstring&, int) override { return nullptr; }
  std::unique_ptr<udb_recordset> query(const std::wstring& statement) override;
  bool execute(const std::wstring&) override { return true; }
  void create_relationships(const std::vector<udb_relationship>& relationships) override;

  destination_state& state;
};

class fake_engine : public udb_engine {
 public:
  std::unique_ptr<udb_database> create_db(const std::wstring& name) override;
  std::unique_ptr<udb_database> open_db(const std::wstring& name, int mode,
                                        const std::wstring& text) override;
  void db_delete(const std::wstring& name) override;
  bool is_db_exist(const std::wstring& name) override { return databases.count(name) != 0; }

  std::map<std::wstring, destination_state> databases;
  std::vector<std::wstring> events;  // "create X", "open X 000000A4", "drop X"
};

class fake_links : public conversion_links {
 public:
  udb_engine& live_engine() override { return engine; }
  std::unique_ptr<udb_database> create_script(const std::wstring& path,
                                              const dump_options& options) override;
  void close_script(udb_database& script) override;
  // Records "close stopped: <note>".
  void close_stopped_script(udb_database& script, const std::string& note) override;

  fake_engine engine;
  destination_state script;
  int scripts_created = 0;
  bool fail_close = false;
};

// The job's own links, except that the script's bytes go into memory and
// the final close fails as a full disk would: the script's own output,
// not the run, sees the failure.
class full_disk_links : public engine_links {
 public:
  using engine_links::engine_links;
  std::unique_ptr<udb_database> create_script(const std::wstring& path,
                                              const dump_options& options) override;

  std::string bytes;  // everything the script wrote
};

/* ---- The front end ---- */

struct report {
  std::string context;
  std::string message;
  int code;
  int kind;
  bool no_stop;
};

class recording_handler : public error_handler {
 public:
  void handle(const tk_exception& failure, bool no_stop) override;
  std::vector<report> reports;
  bool abort = false;   // Abort answered when the user may stop
  size_t abort_at = 0;  // Abort answered at this report (from 1) when the user may stop
};

class recording_services : public front_end_services {
 public:
  explicit recording_services(bool agent) : m_agent(agent) {}
  void set_timer(int milliseconds) override;
  void error(const std::string& text) override { notes.push_back("error " + text); }
  void notice_table_missing(const std::wstring& table) override;
  bool run_opens_dump() const override { return m_agent && opens_dump; }
  bool empty_selection_means_all() const override { return m_agent; }
  bool skip_missing_entries() const override { return m_agent; }

  std::vector<std::string> notes;
  bool opens_dump = false;

 private:
  bool m_agent;
};

// A column definition in one line.
t_ftd column(const std::wstring& name, VARTYPE type, bool not_null = false);
// A date value from its text.
ole_variant day(const char* text);
// 2026-12-14 07:08:09, for the start and end lines.
std::tm fixed_clock();

// The tables of a small dump: DEPT (4 rows, key DEPTNO), EMP (14 rows, key
// EMPNO, HIREDATE dates only) and BONUS (no rows).
source_table dept();
source_table emp();
source_table bonus();
// T (A date only, B text, C date only), and the edits that delete A and
// rename C to BORN.
source_table abc();
template <typename Job>
void edit_abc(Job& job) {
  sql_native_type datetime;
  datetime.type_name = L"DATETIME";
  auto& edits = *job.get_table_mutator2(L"T", L"T");
  edits.update_field(L"A", L"A", datetime)->status = udb_mutator_deleted;
  edits.update_field(L"C", L"BORN", datetime);
}

}  // namespace convertor_test
