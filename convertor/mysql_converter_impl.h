// The MySQL half of the conversion job: the engine, the script options and
// the connection data the user typed, with the operations that connect to
// the server, check and drop the destination database, and keep the
// "MySQL settings" section of a profile.
#pragma once

#include <string>
#include <vector>

#include "SQL/dump_options.h"
#include "SQL/sql_engine.h"

class dates_map;
class t_ftd;
class udb_database;
class udb_indexes;
class udb_profile;
class udb_schema;

class mysql_converter_impl {
 public:
  // The engine unconnected, the script options at their defaults, empty
  // connection texts and port "3306".
  mysql_converter_impl();
  // The engine turns foreign-key checks back on and disconnects.
  virtual ~mysql_converter_impl();
  mysql_converter_impl(const mysql_converter_impl&) = delete;
  mysql_converter_impl& operator=(const mysql_converter_impl&) = delete;

  // Keeps the four texts without blanks at their ends; an empty port
  // becomes "3306". Traces never show the password.
  void store_mysql_settings(const std::string& host, const std::string& user,
                            const std::string& password, const std::string& port);
  // Connects the engine with the stored texts. A port whose leading number
  // (after blanks and an optional sign) is not 1..65535 throws kind 1
  // "Invalid port number"; the engine's failures reach the caller, and a
  // character-set setting the server does not know throws kind 1
  // (sql_engine::check_charset) with the engine left connected.
  void connect_mysql_server();
  // Throws kind 1 with the text for the engine's server generation when
  // MySQL would not accept the database name.
  void check_mysql_db_name(const std::wstring& name);
  // Drops the database; the engine's refusal reaches the caller.
  void del_mysql_base(const std::wstring& name);

  // Takes "MySQL settings": the four connection texts always (a missing
  // key empties the text), each script option only when its value is not
  // empty ("1" is true, any other text false).
  bool load_profile(const udb_profile& profile);
  // Writes the "MySQL settings" keys in their fixed order; every line break
  // other than CR LF is written as "1", so it reads back as LF.
  bool store_profile(udb_profile& profile) const;

  // Stores the retyping statements of one table: for each date column whose
  // values need another type than DATETIME, "ALTER TABLE `table` MODIFY"
  // and the column's whole definition as CREATE TABLE wrote it (NOT NULL,
  // default, character set, comment) with the new type. A column whose
  // default is the current moment keeps its type. columns and indexes are
  // those the table was created from, and the map's entries point into
  // columns; an entry outside them gets no statement. A failure while
  // building one statement is logged and the next one follows.
  void date_post_process(const std::wstring& table, const udb_schema& columns,
                         const udb_indexes& indexes, dates_map& map);
  // Before the table is created, from the first pass over its rows
  // (planned, whose entries point into columns): every date column whose
  // values are all calendar dates becomes DATE in columns, what
  // date_post_process would have made of it after the rows, and its entry
  // in dates (the statistics of the rows stored) notes it, so that
  // date_post_process makes a statement only where the rows stored call
  // for another type than the column was created with.
  void settle_date_types(udb_schema& columns, dates_map& planned, dates_map& dates);
  // Runs the statements stored since the last call, in order, on the
  // destination, and forgets them: each runs once. A refused statement is
  // logged and the next one follows. An open LOCK TABLES of a script is
  // ended first.
  void mysql_refine_types(udb_database& destination);

  sql_engine engine;
  dump_options options;
  std::vector<std::wstring> queries;  // retyping statements not run yet
  std::string host;
  std::string user;
  std::string password;  // kept as plain text
  std::string port = "3306";
};
