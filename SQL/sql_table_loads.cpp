// Batches of a new table as LOAD DATA LOCAL INFILE from memory.
//
// The server parses an INSERT's literals several times slower than it
// reads the same values as LOAD DATA fields, so a batch whose every value
// has a field (sql_load_field.h) goes as a load. What the table then holds
// must be what the INSERT stores: LOAD DATA LOCAL turns a refusal into a
// warning and a skipped row, so a load with any warning, or short of rows,
// is rolled back and its rows go one by one as INSERTs, exactly as the
// rows of a refused INSERT batch. A server that refuses LOCAL loads
// (local_infile off) gets the batch's INSERT instead, and every batch after
// it on the connection goes as INSERT too.

#include "SQL/sql_client_seams.h"
#include "SQL/sql_database.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_literal.h"
#include "SQL/sql_load_field.h"
#include "SQL/sql_local_load.h"
#include "SQL/sql_table.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

namespace {

// LOAD DATA takes a CHARACTER SET clause from 5.1 on.
constexpr uint32_t kLoadCharacterSet = 0x50100;
// Loaded rows are committed together once this many wait: a commit
// flushes the server's log, which costs a small load more than its rows.
// Until then a savepoint before each load lets an undone load go back
// alone. A lost server takes at most this many rows more than one load.
constexpr size_t kCommitRows = 20000;
const char kSavepoint[] = "SAVEPOINT loaded_rows";
const char kRollbackToSavepoint[] = "ROLLBACK TO SAVEPOINT loaded_rows";

}  // namespace

void sql_table::prepare_loads() {
  m_load_numbers.clear();
  sql_database& database = live_database();
  const sql_engine& engine = database.engine();
  if (m_table_mode != mode_created || !engine.takes_local_loads ||
      engine.server_version < kLoadCharacterSet ||
      (database.get_mode() & sql_database::mode_replace) != 0)
    return;
  m_load_charset = database.literal_charset();
  if (m_load_charset.empty()) return;
  // The columns as the table's first read described them.
  const std::vector<wire_type>& types = get_wire_types();
  if (types.size() != m_schema.size()) return;
  std::vector<sql_load_number> numbers;
  numbers.reserve(types.size());
  for (const wire_type& type : types)
    numbers.push_back(sql_load_number_of(type.type, type.charset));
  m_load_numbers = std::move(numbers);
}

void sql_table::add_load_field(row_batch& batch, bool first, std::string_view literal,
                               size_t column) const {
  if (!first) batch.load_text += '\t';
  if (column < m_load_numbers.size() &&
      sql_append_load_field(batch.load_text, literal, m_load_numbers[column]))
    return;
  batch.loadable = false;
  batch.load_text.clear();
}

bool sql_table::goes_as_load(const row_batch& batch) const {
  return batch.loadable && live_database().engine().takes_local_loads;
}

void sql_table::start_batch(row_batch& batch, bool awaited) {
  sql_database& database = live_database();
  if (!goes_as_load(batch)) {
    tk_log_message(tk_log_detail, "Run SQL query: [%s]", batch.statement.c_str());
    database.start_query(batch.statement);
    return;
  }
  std::string statement = "LOAD DATA LOCAL INFILE 'rows' INTO TABLE ";
  statement += tk_ucs2_to_utf8(sql_engine::quote_name(m_name));
  statement += " CHARACTER SET " + m_load_charset;
  statement += " FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' (";
  statement += batch.columns;
  statement += ')';
  tk_log_message(tk_log_detail, "Run SQL query: [%s] (%zu rows)", statement.c_str(),
                 batch.records.size());
  if (!m_loader) m_loader = std::make_unique<sql_local_load>(database.get_connection());
  batch.loading = true;
  ++m_loads_sent;
  // Rows loaded before wait for their commit: an undone load goes back
  // to here only.
  batch.after_savepoint = !m_unconfirmed.empty();
  m_loader->start(batch.after_savepoint ? kSavepoint : std::string(), sql_seam_statement(statement),
                  std::move(batch.load_text), !awaited);
}

void sql_table::keep_loaded(const row_batch& batch, const sql_row_outcomes* outcomes) {
  m_unconfirmed.insert(m_unconfirmed.end(), batch.records.begin(), batch.records.end());
  if (m_unconfirmed.size() >= kCommitRows) confirm_loaded(outcomes);
}

void sql_table::confirm_loaded(const sql_row_outcomes* outcomes, bool ending) {
  if (m_unconfirmed.empty()) return;
  try {
    if (ending)
      commit_restoring_autocommit();
    else
      commit();
  } catch (const tk_exception& failure) {
    // None of the rows is stored.
    if (sql_is_connection_lost(failure))
      report_failed_row(m_unconfirmed.front(), failure, outcomes);
    else
      for (const uint64_t record : m_unconfirmed) report_failed_row(record, failure, outcomes);
    m_unconfirmed.clear();
    return;
  }
  count_written_rows(m_unconfirmed.size());
  if (outcomes != nullptr)
    for (const uint64_t record : m_unconfirmed) outcomes->row_written(record);
  m_unconfirmed.clear();
}

void sql_table::undo_batch(const row_batch& batch) {
  if (!batch.after_savepoint) {
    rollback_quietly();
    return;
  }
  try {
    live_database().query_append(kRollbackToSavepoint);
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_user, "ROLLBACK TO SAVEPOINT failed: %s", e.what());
  }
}

bool sql_table::read_answer(const row_batch& batch) {
  sql_database& database = live_database();
  if (!batch.loading) {
    database.finish_query();
    return true;
  }
  const sql_local_load::answer answer = m_loader->finish();
  if (answer.accepted) return answer.rows == batch.records.size() && answer.warnings == 0;
  const sql_exception refusal(database.get_connection());
  if (sql_is_connection_lost(refusal)) throw refusal;
  tk_log_message(tk_log_trace, "LOAD DATA LOCAL refused (%s); rows go as INSERT statements",
                 refusal.what());
  database.engine().takes_local_loads = false;
  database.query_append(batch.statement);
  return true;
}
