// Rows into a live table in batches: one multi-row statement and one
// commit for many rows instead of a round trip and a commit for each.
//
// What ends up in the table is what one statement per row gives: a refused
// batch is rolled back and its rows go again one by one, so each refused
// row fails alone, with the server's own text, and the others are kept.
// That needs a table whose engine rolls a failed statement back whole; on
// other engines (MyISAM, Aria) a failed multi-row INSERT keeps the rows
// before the failure, so their rows go one by one from the start.
//
// While the server runs one batch the next one is built: a batch is sent
// when it is full and its answer read when the next one is full (or
// before anything else goes on the connection).
#include <algorithm>
#include <cstring>
#include <utility>

#include "SQL/sql_database.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_field_finder.h"
#include "SQL/sql_field_text.h"
#include "SQL/sql_literal.h"
#include "SQL/sql_table.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

namespace {

constexpr size_t kBatchRows = 1000;
// The batch size when the server does not tell its max_allowed_packet.
constexpr size_t kDefaultBatchBytes = 1000000;
// information_schema.ENGINES exists from 5.0 on.
constexpr uint32_t kEnginesTable = 0x50000;

// Whether the server rolls back a failed statement of the table whole.
bool rolls_back(sql_database& database, const std::wstring& table) {
  const sql_result result = database.do_query2(
      L"SELECT e.TRANSACTIONS FROM information_schema.TABLES t JOIN information_schema.ENGINES e "
      L"ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = " +
      sql_quote_text(table));
  if (!result) return false;
  bool yes = false;
  bool first = true;
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    if (first && row[0] != nullptr) yes = std::strcmp(row[0], "YES") == 0;
    first = false;
  }
  return yes;
}

}  // namespace

void sql_table::write_in_batches(const sql_row_outcomes& outcomes) {
  tk_log_message(tk_log_trace, "sql_table::write_in_batches");
  m_outcomes = &outcomes;
  sql_engine& engine = live_database().engine();
  m_transactional = engine.server_version >= kEnginesTable && rolls_back(live_database(), m_name);
  const int32_t packet = engine.get_max_allowed_packet();
  m_batch_bytes = packet > 0 ? static_cast<size_t>(packet) / 4 : kDefaultBatchBytes;
  if (!m_transactional) return;
  live_database().query_append("SET autocommit=0");
  m_autocommit_off = true;
}

void sql_table::end_batches() {
  tk_log_message(tk_log_trace, "sql_table::end_batches");
  if (m_outcomes == nullptr) return;
  const sql_row_outcomes* outcomes = m_outcomes;
  m_outcomes = nullptr;
  flush_batches(outcomes);
  restore_autocommit();
}

void sql_table::flush_batches(const sql_row_outcomes* outcomes) {
  send_batch(outcomes);
  settle_sent_batch(outcomes);
}

void sql_table::batch_append(udb_record& row, bool large) {
  const uint64_t record = m_outcomes->current_record();
  if (large || !m_transactional) {
    flush_batches(m_outcomes);
    write_alone(row, record);
    return;
  }
  const sql_row_match& match =
      m_matcher->match(row, m_schema, &m_database->get_names_map(), m_name);
  const std::string& columns = match.fewer_fields ? match.versioned_columns : match.quoted_columns;
  row_batch& batch = m_batch;
  // A batch holds rows of one column list.
  if (!batch.records.empty() && (batch.records.size() >= kBatchRows || batch.columns != columns))
    send_batch(m_outcomes);
  if (batch.records.empty()) {
    batch.statement = insert_head(match);
    batch.head_size = batch.statement.size();
    batch.columns = columns;
  }
  const size_t tuple_start = batch.statement.size();
  if (!batch.records.empty()) batch.statement += ',';
  batch.statement += '(';
  try {
    for (size_t k = 0; k < match.pairs.size(); ++k) {
      if (k > 0) batch.statement += ", ";
      append_fld_str(batch.statement, row[match.pairs[k].field], m_schema[match.pairs[k].column],
                     false);
    }
  } catch (...) {
    // A value without a literal fails its row alone; the batch stays whole.
    batch.statement.resize(tuple_start);
    throw;
  }
  batch.statement += ')';
  if (batch.statement.size() <= m_batch_bytes) {
    batch.tuple_ends.push_back(batch.statement.size());
    batch.records.push_back(record);
    return;
  }
  // Past the batch's size: the rows before it go now; a row longer than
  // a batch goes alone, where the packet check applies.
  const bool alone = batch.records.empty();
  std::string tuple = batch.statement.substr(tuple_start + (alone ? 0 : 1));
  batch.statement.resize(tuple_start);
  if (alone || batch.head_size + tuple.size() > m_batch_bytes) {
    flush_batches(m_outcomes);
    write_alone(row, record);
    return;
  }
  send_batch(m_outcomes);
  batch.statement = insert_head(match);
  batch.head_size = batch.statement.size();
  batch.columns = columns;
  batch.statement += tuple;
  batch.tuple_ends.push_back(batch.statement.size());
  batch.records.push_back(record);
}

void sql_table::write_alone(udb_record& row, uint64_t record) {
  try {
    slow_append(row);
    if (m_autocommit_off) commit();
  } catch (const tk_exception&) {
    if (m_autocommit_off) rollback_quietly();
    throw;
  }
  count_written_rows(1);
  m_outcomes->row_written(record);
}

void sql_table::send_batch(const sql_row_outcomes* outcomes) {
  try {
    settle_sent_batch(outcomes);
  } catch (...) {
    // The run ends at a row of the batch sent before: nothing after it
    // may go.
    m_batch = row_batch();
    throw;
  }
  if (m_batch.records.empty()) return;
  // The batch is taken first: a report may end the run, and nothing of
  // the batch may go twice.
  m_sent = std::move(m_batch);
  m_batch = row_batch();
  tk_log_message(tk_log_detail, "Run SQL query: [%s]", m_sent.statement.c_str());
  live_database().start_query(m_sent.statement);
}

void sql_table::settle_sent_batch(const sql_row_outcomes* outcomes) {
  if (m_sent.records.empty()) return;
  row_batch batch = std::move(m_sent);
  m_sent = row_batch();
  const size_t rows = batch.records.size();
  try {
    live_database().finish_query();
    commit();
    count_written_rows(rows);
    if (outcomes != nullptr)
      for (const uint64_t record : batch.records) outcomes->row_written(record);
    return;
  } catch (const tk_exception& failure) {
    if (sql_is_connection_lost(failure)) {
      if (outcomes != nullptr)
        outcomes->row_failed(batch.records.front(), failure);
      else
        tk_log_wmessage(tk_log_user, L"Table '%s': ERROR '%S'", m_name.c_str(), failure.what());
      return;
    }
    tk_log_message(tk_log_detail, "The batch failed; its rows go one by one");
    rollback_quietly();
  }
  const std::string head = batch.statement.substr(0, batch.head_size);
  size_t begin = batch.head_size;
  for (size_t k = 0; k < rows; ++k) {
    const size_t end = batch.tuple_ends[k];
    const size_t start = k == 0 ? begin : begin + 1;  // past the ','
    std::string statement = head;
    statement.append(batch.statement, start, end - start);
    begin = end;
    try {
      live_database().query_append(statement);
      commit();
    } catch (const tk_exception& failure) {
      rollback_quietly();
      if (outcomes != nullptr) {
        outcomes->row_failed(batch.records[k], failure);
        continue;
      }
      tk_log_wmessage(tk_log_user, L"Table '%s': ERROR '%S'", m_name.c_str(), failure.what());
      if (sql_is_connection_lost(failure)) return;
      continue;
    }
    count_written_rows(1);
    if (outcomes != nullptr) outcomes->row_written(batch.records[k]);
  }
}

void sql_table::commit() {
  if (m_autocommit_off) live_database().query_append("COMMIT");
}

void sql_table::rollback_quietly() {
  if (!m_autocommit_off) return;
  try {
    live_database().query_append("ROLLBACK");
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_user, "ROLLBACK failed: %s", e.what());
  }
}

void sql_table::restore_autocommit() {
  if (!m_autocommit_off) return;
  m_autocommit_off = false;
  try {
    live_database().query_append("SET autocommit=1");
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_user, "SET autocommit=1 failed: %s", e.what());
  }
}
