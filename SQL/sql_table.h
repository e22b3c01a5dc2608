// A table of a live database as the conversion writes it.
//
// It reads like any live table (sql_recordset) and keeps the mode it was
// opened with: 2 for a table just created, 8 for an existing table, 1 for
// a key condition. Construction refines the column definitions from the
// server's SHOW COLUMNS and, by the mode, reads the keys and the foreign
// keys; the table then writes rows, and updates and deletes them by key.
// The database must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SQL/sql_recordset.h"
#include "SQL/sql_table_row_outcomes.h"
#include "SQL/sql_value_fit.h"

class sql_local_load;
class sql_row_matcher;
class tk_exception;
struct sql_row_match;
enum class sql_load_number : uint8_t;

class sql_table : public sql_recordset {
 public:
  // defaults_written: whether a table of mode_created was created with
  // DEFAULT clauses.
  sql_table(sql_database* database, const std::wstring& name,
            std::vector<udb_relationship>* relationships, int32_t mode,
            bool defaults_written = true);
  ~sql_table() override;

  // The mode of a table this run has just created.
  static constexpr int32_t mode_created = 2;

  int32_t get_table_mode() const { return m_table_mode; }

  // The storage engine the run created the table with, when the server
  // took the CREATE TABLE without a warning (so it substituted none): the
  // batches then need not ask the server for it.
  void set_created_engine(std::string engine) { m_created_engine = std::move(engine); }

  // Writing rows (sql_table_writer.cpp). One row, one INSERT (REPLACE with
  // the database's mode_replace), or rows in batches (below). A row over
  // 1,000,000 bytes goes as a prepared statement whose values over
  // 1,048,576 bytes are sent in pieces. A statement longer than
  // max_allowed_packet (with the bound bytes) fails with kind 0 before
  // anything is sent. A row that fails leaves the table usable; the row
  // count rises only for rows the server accepted.
  void append_record(udb_record& row) override;

  // Rows from now on go in batches: multi-row INSERT (REPLACE) statements
  // of up to 1,000 rows (loads below: 20,000) or a quarter of
  // max_allowed_packet, each statement committed on its own (autocommit is
  // off meanwhile). A statement the server
  // refuses is rolled back and its rows are sent again one by one, each
  // refusal going to outcomes.row_failed; a lost connection goes there
  // once. A row that cannot go in a batch (a large row, a row longer than
  // a batch, a table whose engine has no transactions) flushes the batch
  // and goes alone; its refusal throws from append_record as without
  // batches. Every row the server took is counted through
  // outcomes.row_written. The outcomes must outlive the batches.
  void write_in_batches(const sql_row_outcomes& outcomes);
  // In a table just created, a batch whose values all have a LOAD DATA
  // field (sql_load_field.h) goes as LOAD DATA LOCAL INFILE from memory
  // instead, while the server takes it; a load the server stores with a
  // warning or short of rows is rolled back and its rows go one by one as
  // a refused statement's, and a refused load goes as its INSERT, as does
  // every batch after it on the connection.
  // Sends the pending batch, restores autocommit and ends the batches.
  void end_batches();
  // Ends batched writing without sending what is pending: the answer of a
  // batch on its way is read, then every row not committed yet is rolled
  // back (a stopped run). Nothing is reported.
  void abandon_batches();

  // Rows by key (sql_table_keys.cpp). update1 raises the server's refusal
  // as sql_exception (kind 0) and sends nothing for a row without fields
  // to assign; the others only trace failures.
  void update1(udb_record& row) override;
  void update2(udb_record& row, const std::wstring& key) override;
  void delete_key(const std::wstring& key) override;
  void delete_key(const udb_record& row) override;

 protected:
  // Refines the columns from SHOW COLUMNS and, unless the mode has no bit
  // but 0x20 and 0x40, reads the keys (SHOW INDEX) and, from 3.23.44, the
  // foreign keys (SHOW CREATE TABLE) into the database's relationships.
  // A refused SHOW throws; blob_to_text is restored on every path.
  void initialize(int32_t mode);

 private:
  void slow_append(udb_record& row);
  // "INSERT INTO t(columns) VALUES " (REPLACE by the database's mode) for
  // the rows of the match.
  std::string insert_head(const sql_row_match& match) const;
  // The batched row path (sql_table_batches.cpp).
  struct row_batch;
  void batch_append(udb_record& row, bool large);
  // Writes the row of the record alone, committed, while batches are on.
  void write_alone(udb_record& row, uint64_t record);
  // Settles the batch sent before, then sends the pending one without
  // waiting for the server, unless its answer is awaited at once (a
  // flush). Without outcomes (the destructor) failures are only logged.
  void send_batch(const sql_row_outcomes* outcomes, bool awaited = false);
  // Reads the answer to the sent batch: its rows are counted, or, refused,
  // they go again one by one (a load's first as INSERTs of a batch's rows).
  void settle_sent_batch(const sql_row_outcomes* outcomes);
  // Sends the pending batch and settles it: nothing is left on the way.
  // ending: the table's batches end, and its last commit turns autocommit
  // back on.
  void flush_batches(const sql_row_outcomes* outcomes, bool ending = false);
  // The batch's INSERT of its rows first to last (excluded).
  static std::string rows_statement(const row_batch& batch, size_t first, size_t last);
  // The failure of the record's row (for a lost connection, of the rows
  // from it on) to outcomes.row_failed; only logged without outcomes.
  void report_failed_row(uint64_t record, const tk_exception& failure,
                         const sql_row_outcomes* outcomes) const;
  // Batches as LOAD DATA (sql_table_loads.cpp).
  // Learns whether the table's batches may load and how its columns take
  // bare numbers; m_load_numbers stays empty when they may not.
  void prepare_loads();
  // Appends the load field of the literal for the column, or leaves the
  // batch to go as its INSERT.
  void add_load_field(row_batch& batch, bool first, std::string_view literal, size_t column) const;
  bool goes_as_load(const row_batch& batch) const;
  // Sends the batch as LOAD DATA or as its statement; a load whose answer
  // is awaited at once (awaited) runs without a worker thread.
  void start_batch(row_batch& batch, bool awaited);
  // A load stored as sent: its rows wait for a commit with the loads after
  // it, up to a number of rows.
  void keep_loaded(const row_batch& batch, const sql_row_outcomes* outcomes);
  // Commits the loaded rows that wait and counts them; a failed commit
  // reports them (a lost connection once). The table's last commit
  // (ending) also turns autocommit back on.
  void confirm_loaded(const sql_row_outcomes* outcomes, bool ending = false);
  // Undoes the sent batch alone: a rollback to the savepoint before it or
  // of the transaction.
  void undo_batch(const row_batch& batch);
  // Reads the answer to the sent batch: true when every row is stored as
  // its INSERT stores it; false when the load must be undone and its rows
  // go one by one. Throws the server's refusal.
  bool read_answer(const row_batch& batch);

  void commit();
  // Commits by turning autocommit back on, which commits what is open: a
  // statement fewer at a table's end. A failure leaves autocommit to
  // restore_autocommit.
  void commit_restoring_autocommit();
  void rollback_quietly();
  // Whether the table's engine rolls a failed statement back whole.
  bool engine_rolls_back();
  // Restores autocommit if the batches turned it off; only logs a failure.
  void restore_autocommit();
  // Reads one part of initialize.
  void read_columns();
  // Refines the columns of a table the run created without defaults from
  // their descriptions, as SHOW COLUMNS would; false (nothing changed)
  // where a description does not tell.
  bool refine_as_described();
  void read_indexes();
  // A table just created reads its keys only when a row is written by key
  // (synchronising over a duplicate key): the run wrote them itself.
  void read_indexes_once();
  void read_foreign_keys();
  // Final names of the row's fields, as the writer matches them.
  std::vector<std::wstring> final_names(const udb_record& row) const;
  sql_database& live_database() const;

  // NULL for each value of the row that its nullable column cannot hold;
  // throws the row error for one in a NOT NULL column.
  void hold_values(udb_record& row);

  int32_t m_table_mode;
  bool m_defaults_written;
  bool m_indexes_read = false;
  std::string m_created_engine;  // empty: ask the server
  std::unique_ptr<sql_row_matcher> m_matcher;
  sql_unheld_values m_unheld;        // of the row being appended
  std::vector<bool> m_refuses_null;  // per column, as the server defines it

  // Rows waiting to go as one statement: head "INSERT INTO t(cols) VALUES "
  // then "(...)" tuples joined by ','.
  struct row_batch {
    std::string statement;
    size_t head_size = 0;
    std::string columns;             // the column list of its rows
    std::vector<size_t> tuple_ends;  // where each row's tuple ends
    std::vector<uint64_t> records;   // each row's record number
    std::string load_text;           // the rows as LOAD DATA reads them
    bool loadable = false;           // load_text holds every row
    bool loading = false;            // sent as LOAD DATA
    bool after_savepoint = false;    // sent after loaded rows that wait
  };
  const sql_row_outcomes* m_outcomes = nullptr;  // set while batches are on
  bool m_transactional = false;                  // the table's engine rolls back
  bool m_autocommit_off = false;
  size_t m_batch_bytes = 0;  // the most a batch statement holds
  row_batch m_batch;         // being filled
  row_batch m_sent;          // sent, its answer not read yet
  // Per schema column; empty when the batches go as INSERT statements.
  std::vector<sql_load_number> m_load_numbers;
  std::string m_load_charset;                // of the connection, for LOAD DATA
  std::unique_ptr<sql_local_load> m_loader;  // created with the first load
  std::vector<uint64_t> m_unconfirmed;       // loaded rows not committed yet
  size_t m_loads_sent = 0;
};
