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
// before anything else goes on the connection). In a new table a batch
// goes as LOAD DATA where it can (sql_table_loads.cpp): the server stores
// loaded rows at several times the speed it parses INSERT statements.
#include <algorithm>
#include <string_view>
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
// A load costs the server a fraction of the parsing of its rows, so loads
// are larger: the first as a statement, each next one twice the one before
// up to kLoadRows, so that the server starts early and then waits little.
constexpr size_t kLoadRows = 20000;
// And at most this many bytes of statement: two loads are held at a time.
constexpr size_t kLoadBytes = 4 << 20;
// The batch size when the server does not tell its max_allowed_packet.
constexpr size_t kDefaultBatchBytes = 1000000;
// information_schema.ENGINES exists from 5.0 on.
constexpr uint32_t kEnginesTable = 0x50000;

// The storage engine of the table, filtered so that the server looks at
// that table alone; empty when it cannot tell.
std::string table_engine(sql_database& database, const std::wstring& table) {
  const sql_result result = database.do_query2(
      L"SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
      L"TABLE_NAME = " +
      sql_quote_text(table));
  std::string engine;
  bool first = true;
  while (MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr) {
    if (first && row[0] != nullptr) engine = row[0];
    first = false;
  }
  return engine;
}

}  // namespace

void sql_table::write_in_batches(const sql_row_outcomes& outcomes) {
  tk_log_message(tk_log_trace, "sql_table::write_in_batches");
  m_outcomes = &outcomes;
  sql_engine& engine = live_database().engine();
  m_transactional = engine.server_version >= kEnginesTable && engine_rolls_back();
  const int32_t packet = engine.get_max_allowed_packet();
  m_batch_bytes = packet > 0 ? static_cast<size_t>(packet) / 4 : kDefaultBatchBytes;
  if (!m_transactional) return;
  m_loads_sent = 0;
  prepare_loads();
  live_database().query_append("SET autocommit=0");
  m_autocommit_off = true;
}

bool sql_table::engine_rolls_back() {
  sql_database& database = live_database();
  const std::string engine =
      m_created_engine.empty() ? table_engine(database, m_name) : m_created_engine;
  return !engine.empty() && database.engine_rolls_back(engine);
}

void sql_table::end_batches() {
  tk_log_message(tk_log_trace, "sql_table::end_batches");
  if (m_outcomes == nullptr) return;
  const sql_row_outcomes* outcomes = m_outcomes;
  m_outcomes = nullptr;
  flush_batches(outcomes, true);
  restore_autocommit();
}

void sql_table::abandon_batches() {
  tk_log_message(tk_log_trace, "sql_table::abandon_batches");
  if (m_outcomes == nullptr) return;
  m_outcomes = nullptr;
  m_batch = row_batch();
  const row_batch sent = std::exchange(m_sent, row_batch());
  try {
    // The connection takes nothing else before the answer is read.
    if (!sent.records.empty()) read_answer(sent);
  } catch (const tk_exception& failure) {
    tk_log_message(tk_log_user, "%s", failure.what());
  }
  m_unconfirmed.clear();
  rollback_quietly();
  restore_autocommit();
}

void sql_table::flush_batches(const sql_row_outcomes* outcomes, bool ending) {
  send_batch(outcomes, true);
  settle_sent_batch(outcomes);
  confirm_loaded(outcomes, ending);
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
  const size_t most_rows =
      batch.loadable ? std::min(kLoadRows, kBatchRows << std::min<size_t>(m_loads_sent, 5))
                     : kBatchRows;
  if (!batch.records.empty() && (batch.records.size() >= most_rows || batch.columns != columns))
    send_batch(m_outcomes);
  if (batch.records.empty()) {
    batch.statement = insert_head(match);
    batch.head_size = batch.statement.size();
    batch.columns = columns;
    batch.loadable = !m_load_numbers.empty();
  }
  const size_t tuple_start = batch.statement.size();
  const size_t line_start = batch.load_text.size();
  if (!batch.records.empty()) batch.statement += ',';
  batch.statement += '(';
  try {
    for (size_t k = 0; k < match.pairs.size(); ++k) {
      if (k > 0) batch.statement += ", ";
      const size_t value_start = batch.statement.size();
      const size_t column = match.pairs[k].column;
      append_fld_str(batch.statement, row[match.pairs[k].field], m_schema[column], false);
      if (batch.loadable)
        add_load_field(batch, k == 0, std::string_view(batch.statement).substr(value_start),
                       column);
    }
  } catch (...) {
    // A value without a literal fails its row alone; the batch stays whole.
    batch.statement.resize(tuple_start);
    if (batch.loadable) batch.load_text.resize(line_start);
    throw;
  }
  batch.statement += ')';
  if (batch.loadable) batch.load_text += '\n';
  const size_t most_bytes = batch.loadable ? std::min(m_batch_bytes, kLoadBytes) : m_batch_bytes;
  if (batch.statement.size() <= most_bytes) {
    batch.tuple_ends.push_back(batch.statement.size());
    batch.records.push_back(record);
    return;
  }
  // Past the batch's size: the rows before it go now; a row longer than
  // a batch goes alone, where the packet check applies.
  const bool alone = batch.records.empty();
  std::string tuple = batch.statement.substr(tuple_start + (alone ? 0 : 1));
  batch.statement.resize(tuple_start);
  const bool line_loadable = batch.loadable;
  std::string line;
  if (line_loadable) {
    line = batch.load_text.substr(line_start);
    batch.load_text.resize(line_start);
  }
  if (alone || batch.head_size + tuple.size() > most_bytes) {
    flush_batches(m_outcomes);
    write_alone(row, record);
    return;
  }
  send_batch(m_outcomes);
  batch.statement = insert_head(match);
  batch.head_size = batch.statement.size();
  batch.columns = columns;
  batch.loadable = line_loadable;
  batch.load_text = std::move(line);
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

void sql_table::send_batch(const sql_row_outcomes* outcomes, bool awaited) {
  try {
    settle_sent_batch(outcomes);
    // Only loads follow loaded rows that wait for their commit.
    if (!m_batch.records.empty() && !goes_as_load(m_batch)) confirm_loaded(outcomes);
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
  start_batch(m_sent, awaited);
}

void sql_table::settle_sent_batch(const sql_row_outcomes* outcomes) {
  if (m_sent.records.empty()) return;
  row_batch batch = std::move(m_sent);
  m_sent = row_batch();
  const size_t rows = batch.records.size();
  try {
    if (read_answer(batch)) {
      if (batch.loading) {
        keep_loaded(batch, outcomes);
        return;
      }
      commit();
      count_written_rows(rows);
      if (outcomes != nullptr)
        for (const uint64_t record : batch.records) outcomes->row_written(record);
      return;
    }
    tk_log_message(tk_log_detail, "The server changed or skipped loaded rows; they go one by one");
    undo_batch(batch);
  } catch (const tk_exception& failure) {
    if (sql_is_connection_lost(failure)) {
      // Rows loaded before and not committed are lost with the batch.
      report_failed_row(m_unconfirmed.empty() ? batch.records.front() : m_unconfirmed.front(),
                        failure, outcomes);
      m_unconfirmed.clear();
      return;
    }
    tk_log_message(tk_log_detail, "The batch failed; its rows go one by one");
    undo_batch(batch);
  }
  confirm_loaded(outcomes);
  // A load's rows go again as INSERT statements of a batch's rows; the
  // rows of a refused statement go one by one.
  const size_t step = batch.loading ? kBatchRows : rows;
  for (size_t first = 0; first < rows; first += step) {
    const size_t last = std::min(rows, first + step);
    if (batch.loading) {
      try {
        live_database().query_append(rows_statement(batch, first, last));
        commit();
        count_written_rows(last - first);
        if (outcomes != nullptr)
          for (size_t k = first; k < last; ++k) outcomes->row_written(batch.records[k]);
        continue;
      } catch (const tk_exception& failure) {
        rollback_quietly();
        if (sql_is_connection_lost(failure)) {
          report_failed_row(batch.records[first], failure, outcomes);
          return;
        }
      }
    }
    for (size_t k = first; k < last; ++k) {
      try {
        live_database().query_append(rows_statement(batch, k, k + 1));
        commit();
      } catch (const tk_exception& failure) {
        rollback_quietly();
        report_failed_row(batch.records[k], failure, outcomes);
        // Without outcomes nobody can end the run: a lost connection ends
        // the table's rows here.
        if (outcomes == nullptr && sql_is_connection_lost(failure)) return;
        continue;
      }
      count_written_rows(1);
      if (outcomes != nullptr) outcomes->row_written(batch.records[k]);
    }
  }
}

std::string sql_table::rows_statement(const row_batch& batch, size_t first, size_t last) {
  const size_t start = first == 0 ? batch.head_size : batch.tuple_ends[first - 1] + 1;
  std::string statement = batch.statement.substr(0, batch.head_size);
  statement.append(batch.statement, start, batch.tuple_ends[last - 1] - start);
  return statement;
}

void sql_table::report_failed_row(uint64_t record, const tk_exception& failure,
                                  const sql_row_outcomes* outcomes) const {
  if (outcomes != nullptr)
    outcomes->row_failed(record, failure);
  else
    tk_log_wmessage(tk_log_user, L"Table '%s': ERROR '%S'", m_name.c_str(), failure.what());
}

void sql_table::commit() {
  if (m_autocommit_off) live_database().query_append("COMMIT");
}

void sql_table::commit_restoring_autocommit() {
  if (!m_autocommit_off) return;
  live_database().query_append("SET autocommit=1");
  m_autocommit_off = false;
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
