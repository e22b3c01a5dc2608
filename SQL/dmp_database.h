// A MySQL script file as the destination of a conversion.
//
// Instead of sending statements to a server, the script writes them into a
// UTF-8 text file that the mysql or mariadb client runs later: a comment
// header, SET NAMES, optional database statements, then one section per
// table (DROP TABLE, CREATE TABLE, LOCK TABLES, SET autocommit=0) followed
// by its rows, which the table's dmp_recordset writes, and the section's
// end (COMMIT, UNLOCK TABLES, SET autocommit=1). The dump_options choose the dialect
// (4.1 and later, or the old one), the line break and the optional parts.
//
// While the script exists the engine's server version is its target
// (4.1.0 or 3.20.1) and the engine knows it writes a script of that
// dialect, so the shared table builders and name validators follow the
// dialect. The version stays set after the script is gone; connecting
// again resets it.
//
// Every byte goes through one checked output: a script that cannot be
// created or written completely throws kind 1, never ends quietly. Call
// close() when the conversion is done: only a closed script file is put in
// place at its path. A script destroyed open is left unfinished, and its
// file removed (the file that stood at the path stays as it was). The
// database must outlive the recordsets it returns.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "SQL/dmp_output.h"
#include "SQL/dump_options.h"
#include "SQL/sql_key_book.h"
#include "UDB/udb_database.h"

class sql_engine;

// A calendar day, for the header's creation date.
struct dmp_day {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};
using dmp_clock = std::function<dmp_day()>;
// Today in local time.
dmp_day dmp_local_today();

class dmp_database : public udb_database {
 public:
  // Creates (or empties) the script at the path and writes its head.
  // Throws kind 1 "Cannot create script file '<path>': <system text>" when
  // the file cannot be opened, "Cannot write script file ..." when the head
  // cannot be written, and kind 1 for a character set that could carry SQL
  // into CREATE DATABASE.
  // The engine is the script's dialect and settings; it outlives the script.
  dmp_database(sql_engine& engine, const std::wstring& path, const dump_options& options);
  // The same over any sink and clock, for tests.
  dmp_database(sql_engine& engine, const std::wstring& path, const dump_options& options,
               std::unique_ptr<dmp_sink> sink, const dmp_clock& clock);
  ~dmp_database() override;

  // Writes the table's section (closing the previous table's lock first)
  // and flushes it; returns the recordset that writes its rows. A name
  // that an earlier create_table listed is an internal error; a storage
  // engine that could carry SQL throws kind 1. Nothing is written when it
  // throws before the section starts.
  std::unique_ptr<udb_recordset> create_table(const std::wstring& name, const udb_schema& columns,
                                              const udb_indexes& indexes) override;
  using udb_database::create_table;
  // Writes DROP TABLE IF EXISTS for the name; true when the name was listed.
  bool delete_tab(const std::wstring& name) override;
  // Writes "delete from " and the table name as statements write it.
  void empty_table(const std::wstring& name) override;
  // A script has no stored queries: null.
  std::unique_ptr<udb_recordset> get_query(const std::wstring& name,
                                           const std::wstring& text) override;
  // A script cannot be read back: an internal error.
  std::unique_ptr<udb_recordset> get_table(const std::wstring& name, int option) override;
  // Writes the statement; returns null.
  std::unique_ptr<udb_recordset> query(const std::wstring& statement) override;
  // Writes nothing; false.
  bool execute(const std::wstring& statement) override;

  // Index, foreign-key and view statements (dmp_database_keys.cpp). Every
  // byte goes through the checked output, so a write failure throws kind 1.

  // LOCK TABLES for the table when b_loc_wri is set (no UNLOCK before it),
  // then ALTER TABLE ... ADD PRIMARY KEY or CREATE [UNIQUE] INDEX; the
  // statement ends with "\n" whatever the line break, and is flushed.
  // option is ignored.
  void create_index(const std::wstring& table, int option, const udb_index& index) override;
  // The foreign-key section: FOREIGN_KEY_CHECKS off, for each relationship
  // an index on the child columns unless the child's stored indexes begin
  // with them, a lock of both tables and the constraint, then the checks on
  // again. Names go through the table and column maps; constraint names
  // are unique within the call. A relationship whose rule is refused is
  // reported and skipped. In the old dialect only a log line.
  void create_relationships(const std::vector<udb_relationship>& relationships) override;
  // ALTER TABLE ... DROP FOREIGN KEY, names as held; flushed.
  void delete_fk(const udb_relationship& relationship) override;
  // ALTER TABLE ... DROP PRIMARY KEY or DROP INDEX, names as held; flushed.
  void delete_idx(const std::wstring& table, const udb_index& index) override;
  // Closes an open LOCK TABLES (the server creates no view under a lock),
  // then CREATE OR REPLACE VIEW for every query whose text begins with "select";
  // a name MySQL refuses gets a safe name, recorded in the table map. A
  // text that cannot be converted is reported and skipped.
  void create_views(const query_list& views) override;
  // The view text in the MySQL dialect, with the renames of this script.
  std::wstring refine_view_in(const std::wstring& text) const;

  // Writes one statement (UTF-8, without its semicolon) and the line
  // break; a CREATE FUNCTION is wrapped in DELIMITER lines.
  void write_query(std::string_view statement);

  // Ends the current table's section: "COMMIT;" when its rows are in a
  // transaction, "UNLOCK TABLES;" when a lock is open, then "SET
  // autocommit=1;" after a transaction. Nothing when no section is open.
  // The table's recordset must have written its rows (be deleted) first.
  void end_table();

  // Ends the script: ends the current table's section (and turns the key
  // checks back on when a key section was left open), then flushes and
  // closes the file. Throws kind 1 when anything could not be written.
  void close();
  // Ends the script of a conversion that stopped early: the open
  // statements ended as close() ends them, the key checks turned back on,
  // then a last "#" comment line with the note (saying what is missing);
  // closed. Throws kind 1 when anything could not be written.
  void close_incomplete(const std::string& note);

  const dump_options& get_options() const { return m_options; }
  dmp_output& get_output() { return m_output; }

 private:
  void write_head(const std::wstring& path, const dmp_clock& clock);
  void write_database_lines(const std::wstring& path);
  void write_line(std::string_view text);
  // Ends what the current table or key section left open: its lock, and
  // the key checks a key section turned off.
  void end_open_statements();
  // LOCK TABLES over the tables (one, or two different ones), setting the
  // engine's tables-locked flag.
  void write_lock(const std::wstring& table, const std::wstring& other);
  // The columns mapped through the table's column map, quoted, ", " between.
  // ADD INDEX for the columns unless an index of the table this script
  // created begins with them (the server needs one on each side).
  void write_key_index(const std::wstring& table, const std::vector<std::wstring>& columns);
  std::wstring mapped_columns(const std::wstring& table,
                              const std::vector<std::wstring>& columns) const;
  // The table name as statements write it: backquoted in the new dialect.
  std::string table_name(const std::wstring& name) const;

  sql_engine& m_engine;
  // The current table's rows are in a transaction that is not committed.
  bool m_rows_uncommitted = false;
  dump_options m_options;
  std::string m_eol;
  dmp_output m_output;
  // The tables this script creates, for their foreign keys.
  sql_key_book m_keys;
  // Between a key section's FOREIGN_KEY_CHECKS = 0 and its = 1.
  bool m_key_checks_off = false;
};
