// One database on a live MySQL server, as a destination of the conversion.
//
// The engine builds it after selecting the database on its connection; the
// database never opens or closes that connection. It lists the tables and
// views already there, creates tables (one CREATE TABLE with the column and
// key clauses of the table builders), drops and empties them, hands out
// table and query recordsets, and runs statements, including the prepared
// statement that sends very large values in pieces.
//
// Table names compare exactly on a server that keeps their case
// (lower_case_table_names 0, as on Linux) and without regard to case
// otherwise. Every statement is UTF-8 and goes out with mysql_real_query;
// results are read unbuffered, so each is read to its end or freed before
// the next statement. One thread at a time.
#pragma once

#include <mysql.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "SQL/sql_key_book.h"
#include "UDB/udb_database.h"

class sql_engine;
class sql_record;
class udb_validator;

struct sql_result_deleter {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using sql_result = std::unique_ptr<MYSQL_RES, sql_result_deleter>;

class sql_database : public udb_database {
 public:
  static constexpr size_t page_rows = 256;
  // One page of a recordset: each slot an owned record or empty.
  using page = std::array<std::unique_ptr<sql_record>, page_rows>;

  // Mode bits the live database reads.
  static constexpr int32_t mode_read_only = 0x01;  // refuses to create or drop tables
  static constexpr int32_t mode_skip_views = 0x80;
  static constexpr int32_t mode_replace = 0x100;  // the table writer REPLACEs

  // One page query: "SELECT * FROM <table or (query) as temp___table>
  // LIMIT first,count". The result is read once by store_to.
  class sql_limited_query {
   public:
    // A refused query throws sql_exception.
    sql_limited_query(sql_database& database, const std::wstring& source, uint32_t first,
                      uint32_t count, bool is_query);
    ~sql_limited_query();
    sql_limited_query(const sql_limited_query&) = delete;
    sql_limited_query& operator=(const sql_limited_query&) = delete;

    // Empties every slot, then fills the slots from the first with the
    // rows: read by the schema's column types when it has a column for
    // every field, else by the result's own field descriptions. A null
    // page is an internal error; a read that fails midway throws
    // sql_exception.
    void store_to(page* records, const udb_schema* schema);

    unsigned get_field_count() const;
    // Owned by the result; null when the statement gave none.
    MYSQL_FIELD* get_fields() const;

   private:
    MYSQL* m_connection;
    sql_result m_result;
  };

  // Reads how the server compares table names, the table list and, unless
  // the mode has mode_skip_views, the views. A failure to read the views is
  // only logged; other failures throw.
  // The engine owns the connection and outlives the database.
  sql_database(sql_engine& engine, const std::wstring& name, MYSQL* connection, int32_t mode);
  ~sql_database() override;

  using udb_database::create_table;

  // CREATE TABLE for a table not listed yet (nothing is sent for a listed
  // one), then the table's recordset. A storage engine or character set
  // that could carry SQL throws kind 1 before anything is sent; a refusal
  // throws sql_exception.
  std::unique_ptr<udb_recordset> create_table(const std::wstring& name, const udb_schema& columns,
                                              const udb_indexes& indexes) override;
  // DROP TABLE IF EXISTS ... CASCADE; the table must be listed.
  bool delete_tab(const std::wstring& name) override;
  // "delete from " and the quoted name.
  void empty_table(const std::wstring& name) override;
  std::unique_ptr<udb_recordset> get_query(const std::wstring& name,
                                           const std::wstring& text) override;
  // The recordset of a listed table (under the name the list holds); a
  // table not listed is an internal error.
  std::unique_ptr<udb_recordset> get_table(const std::wstring& name, int option) override;
  // The statement's rows, or null for a statement without rows. A refusal
  // is logged as "QUERY=<statement>" and throws sql_exception.
  std::unique_ptr<udb_recordset> query(const std::wstring& statement) override;
  // Whether the server accepted the statement; never throws for a refusal.
  bool execute(const std::wstring& statement) override;

  // The statement's result, or null (no rows, or refused: see mysql_errno).
  sql_result do_query2(const std::wstring& statement);
  // Runs an UTF-8 statement whose result is not wanted (bytes are sent as
  // they are, zero bytes included). A refusal throws sql_exception.
  void query_append(const std::string& statement);
  // query_append in two steps, so that the caller works while the server
  // runs the statement: start_query sends it, finish_query reads the
  // answer and throws a refusal (or a failed send) as sql_exception.
  // Nothing else may go on the connection in between.
  void start_query(const std::string& statement);
  void finish_query();
  // Runs a statement with one "?" for each of the values above 1,048,576
  // bytes (sql_is_bound_value; never a NULL), in their order;
  // each such value goes to its parameter in pieces of 131,072 bytes
  // (binary values as bytes, text as UTF-8). parameter_count is at least
  // the number of such values. A failed prepare, bind or send throws
  // sql_prep_stmt_failed_exception (kind 1); a refused execution throws
  // sql_exception with the statement's own error.
  void prepared_statement(const std::string& statement, std::span<const udb_field* const> values,
                          uint32_t parameter_count);

  // A view definition as read from the server, without its first comment
  // and without this database's qualifier on names.
  std::wstring refine_view_out(const std::wstring& text) const;

  // Foreign keys and views (sql_database_keys.cpp).
  //
  // One constraint per record, with foreign-key checks off meanwhile and
  // on again afterwards, also when the error handler stops the run. A
  // record whose table is missing, whose rule is not one MySQL knows or
  // that the server refuses is reported (kind 0, with its cause) and
  // skipped. A name already used in the call gets a generated one. Below
  // 3.23.44 and in mode 8 nothing is created.
  void create_relationships(const std::vector<udb_relationship>& relationships) override;
  // Gives a listed table an index on the columns (source names, mapped to
  // the table's own) unless one of its indexes starts with them; the name
  // of the index it added, or empty when one existed or adding failed (a
  // failure is only logged).
  std::wstring create_fk_index_if(const std::wstring& table,
                                  const std::vector<std::wstring>& columns);
  // CREATE OR REPLACE VIEW for each SELECT text; other texts are skipped.
  // A name MySQL refuses becomes a safe one, recorded in the names map. A
  // view that cannot be rewritten or that the server refuses is reported
  // and skipped.
  void create_views(const query_list& views) override;
  // A view text in the server's dialect with this database's names.
  std::wstring refine_view_in(const std::wstring& text) const;

  MYSQL* get_connection() const { return m_connection; }
  sql_engine& engine() const { return m_engine; }

  // What the run asks the server once (sql_server_facts.cpp).
  // Whether the tables of a storage engine roll a failed statement back,
  // from one read of the server's engines; false for an engine the server
  // does not offer or when it cannot tell.
  bool engine_rolls_back(const std::string& storage_engine);
  // The connection's character set when it reads statements and literals
  // in one, asked once; empty otherwise.
  std::string literal_charset();
  // Forces how table names compare, as a server with another
  // lower_case_table_names would.
  void set_case_sensitive(bool case_sensitive) { m_case_sensitive = case_sensitive; }

 private:
  // Sends one UTF-8 statement; the result of mysql_real_query.
  int send(const std::string& statement);
  void read_name_case();
  void init_tables();
  void init_views();
  std::wstring statement_tail(const std::wstring& storage_engine) const;
  // One record of create_relationships; its failures are reported here.
  void create_relationship(const udb_relationship& relationship, udb_validator& names);
  // The columns mapped to the table's own names, quoted, joined by ", ".
  std::wstring column_list(const std::wstring& table,
                           const std::vector<std::wstring>& columns) const;

  sql_engine& m_engine;
  MYSQL* m_connection;
  bool m_start_failed = false;  // the started statement could not be sent
  // By upper-case engine name; read at the first need.
  std::optional<std::unordered_map<std::string, bool>> m_engine_transactions;
  std::optional<std::string> m_literal_charset;
  // The tables this run created, for their foreign keys.
  sql_key_book m_keys;
};
