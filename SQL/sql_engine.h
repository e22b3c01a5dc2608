// The MySQL engine: the one connection of the process to a MySQL or MariaDB
// server.
//
// It connects and sets the session up (UTF-8 names, a long wait_timeout,
// foreign-key checks off, backslash escapes on), knows the server version
// behind every dialect choice, creates, opens, tests and drops databases,
// and lists the character sets and storage engines a settings page offers.
// Every other part of the MySQL side reaches it through the singleton.
//
// Statements go out with mysql_real_query and their results are read
// unbuffered: a result is read to its end or freed before the next
// statement. The connection is used by one thread at a time.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_version.h"
#include "TK/tk_singleton.h"
#include "UDB/udb_engine.h"

class udb_indexes;
class udb_record;
class udb_schema;
class udb_validator;

class sql_engine : public udb_engine, public tk_singleton<sql_engine> {
 public:
  // Not connected, version 0; the connection structure is ready for
  // connect.
  sql_engine();
  // Turns foreign-key checks back on for a connected session, then closes.
  ~sql_engine() override;

  // Connects over the client library (host, user, password, port; no
  // database, no socket) and sets the session up. An open connection is
  // closed first and the cached max_allowed_packet dropped, so nothing of a
  // previous server survives. Throws sql_exception when the server cannot
  // be reached or refuses the login (the engine is then not connected),
  // sql_auth_not_supported_exception for a 4.1.0 server with a password,
  // and an internal error for a version text without three numbers. A
  // failing session statement is only logged.
  void connect(const std::string& host, const std::string& user, const std::string& password,
               int port);

  // Creates the database with the engine's charset and opens it with
  // mode 2. An invalid charset setting throws kind 1 before anything is
  // sent; a server refusal throws sql_exception.
  std::unique_ptr<udb_database> create_db(const std::wstring& name) override;
  // Makes the database current and returns a sql_database over it; text is
  // not used. A server refusal throws sql_exception.
  std::unique_ptr<udb_database> open_db(const std::wstring& name, int mode,
                                        const std::wstring& text) override;
  // Drops the database with foreign-key checks off and turns them on again
  // after a successful drop. A refused drop throws sql_exception and leaves
  // the checks off.
  void db_delete(const std::wstring& name) override;
  // Whether the database can be made current; when it can, it is.
  bool is_db_exist(const std::wstring& name) override;
  // Takes the storage engine ("engine", InnoDB when absent) and the
  // character set ("character set", unchanged when absent) from the table
  // properties; null counts as no properties.
  void set_properties(udb_properties* properties) override;

  // Character sets as "name - description", once per process: from the
  // server when connected at the first call, else a built-in list that then
  // stays.
  const std::vector<std::wstring>& get_charsets();
  // Throws kind 1 "Unknown character set '<name>'. ..." unless the charset
  // setting names a set that MySQL knows, compared without regard to case:
  // connected, one the server lists (utf8 and utf8mb3 being one set);
  // unconnected, or when the server gives no list, one of the built-in
  // list. Reading the built-in list here never fills get_charsets.
  void check_charset();
  // Storage-engine names, under the same rule.
  const std::vector<std::wstring>& get_storage_engines();
  // Throws kind 1 "Unknown storage engine '<name>'. ..." with the names
  // that may be given, unless the storage engine setting is empty (the
  // server's default) or names, without regard to case: for a live run on
  // a connected engine, an engine the server can store tables with (a
  // server that gives no list is not asked); otherwise one of
  // script_engine_names.
  void check_storage_engine(bool live);
  // The server's max_allowed_packet in bytes, read once per connection;
  // 0 when not connected. A refused query throws sql_exception.
  int32_t get_max_allowed_packet();

  void set_blob_to_text(bool flag);
  bool is_blob_to_text() const { return m_blob_to_text; }

  // The name as a MySQL identifier: backquoted, cut to 63 characters when
  // longer than 64, inner backquotes doubled.
  static std::wstring quote_name(const std::wstring& name);
  // Whether the server version is below 4.1.0.
  bool is_old_version() const;
  // Whether the server, or the script's target, has a feature that servers
  // have from version gate on (sql_target_reaches).
  bool reaches(uint32_t gate) const { return sql_target_reaches(target, server_version, gate); }

  // Name validators for the version: the new rules above 4.0.255, the old
  // ones below. The caller owns the result. Tables: both lists become taken
  // names; columns: the names of the record's fields or of the schema's
  // columns; indexes: the names of the indexes; databases: none.
  std::unique_ptr<udb_validator> create_tn_validator(const std::vector<std::wstring>& names,
                                                     const std::vector<std::wstring>& more) const;
  std::unique_ptr<udb_validator> create_fn_validator(const udb_record& record) const;
  std::unique_ptr<udb_validator> create_fn_validator(const udb_schema& schema) const;
  std::unique_ptr<udb_validator> create_in_validator(const udb_indexes& indexes) const;
  std::unique_ptr<udb_validator> create_dn_validator() const;

  bool is_connected() const { return m_connected; }
  // The engine's connection structure, for the live database and readers.
  MYSQL* get_connection() { return &m_connection; }

  // Settings and flags that the destinations and the job read and write.
  std::wstring charset = L"utf8";           // of new databases, scripts, text columns
  std::wstring storage_engine = L"InnoDB";  // of new tables
  bool tables_locked = false;               // a script has an open LOCK TABLES section
  bool fast_insert = true;                  // rows may be batched into multi-row INSERTs
  bool takes_local_loads = true;            // until the server refuses LOAD DATA LOCAL
  bool case_sensitive = false;              // text columns get the BINARY attribute
  uint32_t server_version = 0;              // of the server, or the target of a script
  sql_target target = sql_target::server;   // set by a script destination to its dialect

 private:
  // "socket '/run/mysqld/mysqld.sock'" or "host:port": where a connection
  // to host was tried.
  std::string endpoint_text(const std::string& host, int port);
  // mysql_init and the options; needed again after every mysql_close.
  void initialize_connection();
  // Sends one statement; throws sql_exception when the server refuses it.
  void run(const std::string& statement);
  // run, with a refusal only logged: the user line (when given) and the
  // trace prefix followed by the server's text.
  void run_logged(const std::string& statement, const char* user_line, const char* trace_prefix);
  void set_up_session(const std::string& password);
  void keep_backslash_escapes();
  // The rows of a statement's result: column 0, and " - " and column 1
  // when both is set. Empty when the statement gives no result.
  std::vector<std::wstring> read_list(const std::string& statement, bool both);
  // The engines SHOW ENGINES marks as usable, without those that hold no
  // tables; empty when the server refuses the statement.
  std::vector<std::string> usable_storage_engines();
  // read_list for the settings lists: a refusal gives an empty list.
  std::vector<std::wstring> read_server_list(const std::string& statement, bool both);
  // Fills an empty process-wide list: from the server when connected, else
  // from the built-in entries.
  void fill_once(std::vector<std::wstring>& list, const char* statement, bool both,
                 const wchar_t* const* builtin_first, const wchar_t* const* builtin_last);

  bool m_connected = false;
  bool m_blob_to_text = false;
  MYSQL m_connection;
  int32_t m_max_allowed_packet = 0;  // 0: not read from this connection yet
};
