// The script destination: head, table sections, statements and the end.
#include "SQL/dmp_database.h"

#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "SQL/dmp_recordset.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_indexes_initializer.h"
#include "SQL/sql_names.h"
#include "SQL/sql_schema_initializer.h"
#include "SQL/sql_table_options.h"
#include "TK/tk_assert.h"
#include "TK/tk_file_name.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_validator.h"
#include "platform/path_text.h"
#include "platform/text_compare.h"

namespace {

// One byte each for the minor and release numbers: 0x40100 is 4.1.0, and 0x31401 is 3.20.1 because
// 0x14 is 20.
constexpr uint32_t kNewDialect = 0x40100;
constexpr uint32_t kOldDialect = 0x31401;
constexpr std::string_view kCreateFunction = "CREATE FUNCTION ";
constexpr const char* kRule = "# --------------------------------------------------";
constexpr const char* kAboutLine =
    "# Run this script with a MySQL command-line client to recreate the database";

// Text for a "#" comment line: a CR or LF would end the comment and turn the
// rest into SQL, so they become blanks.
std::string comment_text(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// The character set of SET NAMES. The script's bytes are always UTF-8, so
// the session must read them as UTF-8 whatever the tables are stored in.
std::string names_charset(const std::wstring& charset) {
  if (charset.empty()) return "UTF8";
  // A UTF-8 set keeps its own spelling, so "utf8mb4" stays "utf8mb4", while "latin1" matches
  // nothing here and falls through to "utf8".
  for (const wchar_t* utf8 : {L"utf8", L"utf8mb3", L"utf8mb4"}) {
    if (platform::equal_no_case_ascii(charset, utf8)) return tk_ucs2_to_utf8(charset);
  }
  return "utf8";
}

}  // namespace

dmp_day dmp_local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 gives year 2025,
  // month 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

dmp_database::dmp_database(sql_engine& engine, const std::wstring& path,
                           const dump_options& options)
    : dmp_database(engine, path, options,
                   std::make_unique<dmp_file_sink>(platform::path_to_bytes(path)),
                   dmp_local_today) {}

dmp_database::dmp_database(sql_engine& engine, const std::wstring& path,
                           const dump_options& options, std::unique_ptr<dmp_sink> sink,
                           const dmp_clock& clock)
    : udb_database(path, 1, false),
      m_engine(engine),
      m_options(options),
      m_eol(options.line_break()),
      m_output(std::move(sink), platform::path_for_display(path)) {
  tk_log_wmessage(tk_log_trace, L"dmp_database::ctor(%s)", path.c_str());
  // Version and target are set before write_head, because the database name in the head is made to
  // fit them.
  engine.server_version = m_options.b_new_ver ? kNewDialect : kOldDialect;
  engine.target = m_options.b_new_ver ? sql_target::new_script : sql_target::old_script;
  tk_log_message(tk_log_detail, "b_new_ver=%d", m_options.b_new_ver ? 1 : 0);
  // The character set goes unquoted into CREATE DATABASE, so it is checked before the first byte
  // of the head, and only when that statement will be written.
  if (m_options.b_ins_db && m_options.b_ins_tab)
    sql_check_setting_name("character set", engine.charset);
  write_head(path, clock);
  // Flushed at once so that a head that cannot be written fails in the constructor, before any
  // table is converted.
  m_output.flush();
}

dmp_database::~dmp_database() {
  // A script nobody closed belongs to a run that did not end: it gets no
  // closing statements, and a script file is removed, not put in place.
  if (m_output.is_open())
    tk_log_message(tk_log_trace, "dmp_database::dtor - script '%s' left unfinished",
                   m_output.get_path().c_str());
}

void dmp_database::write_line(std::string_view text) {
  m_output.write(text);
  m_output.write(m_eol);
}

void dmp_database::write_head(const std::wstring& path, const dmp_clock& clock) {
  if (m_options.b_ins_com) {
    std::wstring shown = path;
    for (wchar_t& c : shown) {
      if (c == L'\\') c = L'/';
    }
    const dmp_day today = clock();
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", today.year, today.month, today.day);
    write_line("# File name: " + comment_text(platform::path_for_display(shown)));
    write_line(std::string("# Creation date: ") + date);
    write_line("# Created by " + comment_text(m_options.created_by));
    write_line(kRule);
    write_line(kAboutLine);
  }
  write_line("");
  write_line("SET NAMES " + names_charset(m_engine.charset) + ";");
  // These lines drop and recreate the database, which leaves it without tables; they therefore
  // need b_ins_tab as well, or the rows that follow would have no table to go into.
  if (m_options.b_ins_db && m_options.b_ins_tab) write_database_lines(path);
}

void dmp_database::write_database_lines(const std::wstring& path) {
  const sql_engine& engine = m_engine;
  // An empty db_name falls back to the name part of the script's path. Either way the name is then
  // fitted to the dialect, since the statements below write it as it stands.
  std::wstring name =
      m_options.db_name.empty() ? tk_file_wname(path).name : tk_utf8_to_ucs2(m_options.db_name);
  if (m_options.b_new_ver) {
    name = sql_database_name(name, engine.server_version);
  } else {
    const std::unique_ptr<udb_validator> validator = engine.create_dn_validator();
    if (!validator->is_acceptable(name)) name = validator->get_safe_name(name);
  }
  const std::string utf8 = tk_ucs2_to_utf8(name);
  std::string create = "CREATE DATABASE " + utf8;
  if (!engine.charset.empty()) create += " character set " + tk_ucs2_to_utf8(engine.charset);
  write_line("");
  write_line("DROP DATABASE IF EXISTS " + utf8 + ";");
  write_line(create + ";");
  write_line("USE " + utf8 + ";");
}

std::string dmp_database::table_name(const std::wstring& name) const {
  return tk_ucs2_to_utf8(m_options.b_new_ver ? sql_engine::quote_name(name) : name);
}

void dmp_database::write_query(std::string_view statement) {
  // The prefix is matched at the very start of the statement, ignoring ASCII case, so "create
  // function f" counts too. The size test keeps a shorter statement from being compared.
  const bool function =
      statement.size() >= kCreateFunction.size() &&
      platform::equal_no_case_ascii(statement.substr(0, kCreateFunction.size()), kCreateFunction);
  if (!function) {
    m_output.write(statement);
    write_line(";");
    return;
  }
  // A function body may hold semicolons, and the client would cut the statement at the first one.
  // With $$ as the delimiter it sends everything up to the "$$" line as one statement; the last
  // line restores the semicolon for what follows.
  write_line("DELIMITER $$");
  m_output.write(statement);
  write_line(";");
  write_line("$$");
  write_line("DELIMITER ;");
}

std::unique_ptr<udb_recordset> dmp_database::query(const std::wstring& statement) {
  write_query(tk_ucs2_to_utf8(statement));
  return nullptr;
}

void dmp_database::empty_table(const std::wstring& name) {
  // The base class receives the name in the form statements use, backquoted in the new dialect.
  udb_database::empty_table(tk_utf8_to_ucs2(table_name(name)));
}

bool dmp_database::execute(const std::wstring&) { return false; }

std::unique_ptr<udb_recordset> dmp_database::get_query(const std::wstring&, const std::wstring&) {
  return nullptr;
}

std::unique_ptr<udb_recordset> dmp_database::get_table(const std::wstring&, int) {
  TK_ASSERT(false, "sql_dump", 153);
  return nullptr;
}

bool dmp_database::delete_tab(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"dmp_database::delete_tab(%s)", name.c_str());
  // Written for an unlisted name too, since the server that runs the script may already hold such
  // a table. The list only decides the return value and whether the base class is called.
  write_line("DROP TABLE IF EXISTS " + table_name(name) + " CASCADE;");
  if (find_table(name, false) < 0) return false;
  return udb_database::delete_tab(name);
}

std::unique_ptr<udb_recordset> dmp_database::create_table(const std::wstring& name,
                                                          const udb_schema& columns,
                                                          const udb_indexes& indexes) {
  tk_log_wmessage(tk_log_trace, L"dmp_database::create_table(%s)", name.c_str());
  // Checked before end_table, so a duplicate name leaves the previous table's section untouched.
  TK_ASSERT(!is_table_exist(name), "sql_dump", 428);
  sql_engine& engine = m_engine;

  // Everything that can refuse the table is settled before the first byte
  // of its section.
  const std::wstring storage_engine = sql_table_storage_engine(std::wstring());
  const std::wstring table_options = sql_table_options_clause(std::wstring(), storage_engine);
  std::wstring auto_name;
  sql_schema_initializer column_builder(name, columns, indexes, auto_name, storage_engine);
  std::vector<std::wstring> chunks;
  column_builder.get_init_chunks(chunks);
  udb_indexes written_indexes;
  // Key definitions go into the same chunks as the columns and after them. A table without columns
  // gets no key builder, and written_indexes stays empty.
  if (!columns.empty()) {
    sql_indexes_initializer key_builder(column_builder.get_schema(), indexes, auto_name,
                                        column_builder.get_mapped_pairs(),
                                        column_builder.get_key_rule());
    key_builder.get_init_chunks(chunks);
    written_indexes = key_builder.get_written();
  }
  const std::wstring weol = m_options.wline_break();
  std::wstring statement = L"CREATE TABLE " + tk_utf8_to_ucs2(table_name(name)) + L" (" + weol;
  // Commas go between chunks, not after the last one: two columns and one key give three indented
  // lines, the first two ending in a comma.
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0) statement += L"," + weol;
    statement += L"  " + chunks[i];
  }
  statement += weol + L")" + table_options + L";";
  const std::string heading_name = comment_text(tk_ucs2_to_utf8(name));

  // The previous table's section ends only here, once the builders above have accepted the new
  // table. It must end before the DROP and CREATE below, because a session holding LOCK TABLES is
  // refused tables it has not locked.
  end_table();
  if (m_options.b_ins_tab) {
    if (m_options.b_ins_com) {
      write_line("");
      write_line("#");
      write_line("# Table structure for table '" + heading_name + "'");
      write_line("#");
      write_line("");
    }
    delete_tab(name);
    tk_log_message(tk_log_detail, "Right before inserting CREATE TABLE statement");
    write_line(tk_ucs2_to_utf8(statement));
  }
  if (m_options.b_ins_com) {
    write_line("");
    write_line("#");
    write_line("# Dumping data for table '" + heading_name + "'");
    write_line("#");
    write_line("");
  }
  if (m_options.b_loc_wri) {
    write_line("LOCK TABLES " + table_name(name) + " WRITE;");
    // The flag is kept in the engine and write_lock sets it too, so end_table closes a lock
    // whichever section opened it, and writes no UNLOCK when b_loc_wri is off.
    engine.tables_locked = true;
  }
  // The rows commit once, not one by one: a lock does not batch commits.
  write_line("SET autocommit=0;");
  m_rows_uncommitted = true;
  // A write failure surfaces here, before the table is recorded below, so the lists hold only
  // tables whose section was written out.
  m_output.flush();

  m_table_names.push_back(name);
  tk_log_wmessage(tk_log_trace, L"udb_names_map::add_fn_map(%s)", name.c_str());
  m_names_map.add_fn_map(name, column_builder.get_mapped_pairs());
  // Takes the indexes the CREATE TABLE really contains, not the ones asked for:
  // create_relationships later uses them to decide whether a child table needs another index.
  m_keys.add_table(name, column_builder, written_indexes);
  return std::make_unique<dmp_recordset>(m_output, this, name, column_builder.get_schema(),
                                         m_options, m_engine.fast_insert,
                                         column_builder.get_charsets());
}

// With a lock and a transaction open the output is COMMIT, UNLOCK TABLES, SET autocommit=1. Both
// flags are cleared on the way, so a second call, or the call made for the first table, writes
// nothing.
void dmp_database::end_table() {
  // COMMIT before UNLOCK TABLES: the other order commits the rows with the
  // unlock and leaves the session outside autocommit.
  if (m_rows_uncommitted) write_line("COMMIT;");
  if (m_engine.tables_locked) {
    m_engine.tables_locked = false;
    tk_log_message(tk_log_trace, "dmp_database::end_table - right before unlock tables");
    write_line("UNLOCK TABLES;");
  }
  // Cleared only now, because the COMMIT test above and this line depend on the same flag.
  if (std::exchange(m_rows_uncommitted, false)) write_line("SET autocommit=1;");
}

void dmp_database::end_open_statements() {
  end_table();
  // Set only when a key section was left between switching the checks off and on; a section that
  // completed writes nothing more here.
  if (m_key_checks_off) {
    m_key_checks_off = false;
    write_line("SET FOREIGN_KEY_CHECKS = 1;");
  }
}

void dmp_database::close() {
  // The closing statements come first: if writing one throws, m_output.close() is not reached and
  // the incomplete script is not put in place.
  end_open_statements();
  m_output.close();
}

void dmp_database::close_incomplete(const std::string& note) {
  end_open_statements();
  // The note follows the closing statements, so the script still runs to a clean session state.
  // Line breaks in it become blanks: "a\nb" is written as "# a b", where a raw break would leave
  // "b" to run as SQL.
  write_line("# " + comment_text(note));
  m_output.close();
}
