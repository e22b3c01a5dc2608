// Moving through the rows of a dump table.
//
// Rows are located lazily: get_item1 decodes the current row and so learns
// where the next one starts. Only the last few row starts are kept; the
// first row of the table is always known from its first partition, so
// reset returns there whatever has been trimmed.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/udb_refused_row.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_table.h"
#include "oracle_dump/ora_row_stream.h"

namespace {

constexpr size_t kKeptRowStarts = 5;

long long ll(int64_t value) { return static_cast<long long>(value); }

[[noreturn]] void out_of_range() {
  throw tk_exception(std::string("Out of recordset range."), tk_error);
}

// Puts the stream back where it was, also when reading a row failed.
class stream_restorer {
 public:
  explicit stream_restorer(std::istream& stream)
      : m_stream(stream), m_start(ora_stream_position(stream)) {}
  ~stream_restorer() {
    ora_clear_state(m_stream);
    if (m_start != std::streampos(-1)) m_stream.rdbuf()->pubseekpos(m_start, std::ios_base::in);
  }
  stream_restorer(const stream_restorer&) = delete;
  stream_restorer& operator=(const stream_restorer&) = delete;

  // Where the stream was; -1 when it had failed.
  int64_t start() const { return static_cast<int64_t>(m_start); }

 private:
  std::istream& m_stream;
  std::streampos m_start;
};

}  // namespace

bool ora_dump_table::is_eof() {
  tk_log_message(tk_log_detail, "m_lst_records.size=%d", static_cast<int>(m_lst_records.size()));
  return m_lst_records.empty() || m_current >= m_lst_records.size();
}

udb_record* ora_dump_table::get_item1() {
  udb_record* row = read_current();
  if (row != nullptr && !m_key_columns.empty()) check_repeated_key(*row);
  return row;
}

void ora_dump_table::check_repeated_key(const udb_record& row) {
  const int64_t position = m_lst_records[m_current].pos;
  const int64_t earlier = m_recent_keys.find_or_add(ora_key_hash(row, m_key_columns), position);
  if (earlier < 0) return;
  throw udb_refused_row("The row at byte " + std::to_string(position) +
                        " has the primary key of the row at byte " + std::to_string(earlier) +
                        ": a table holds each key once, so the dump is damaged there, and the "
                        "row is left out.");
}

void ora_dump_table::find_key_columns() {
  m_key_columns.clear();
  for (const udb_index& index : m_indexes) {
    if (!index.primary) continue;
    for (const std::wstring& field : index.fields) {
      size_t column = 0;
      while (column < m_schema.size() && m_schema[column]->name != field) ++column;
      // A key on a column the table lacks is checked nowhere.
      if (column == m_schema.size()) {
        m_key_columns.clear();
        return;
      }
      m_key_columns.push_back(column);
    }
    return;
  }
}

udb_record* ora_dump_table::read_current() {
  tk_log_message(tk_log_detail, "ora_dump_table::get_item1()");
  if (is_eof()) out_of_range();
  m_handler->recycle_record(std::move(m_record));
  const row_start row = m_lst_records[m_current];
  stream_restorer restore(*m_stream);
  const bool other_partition = row.partition != m_applied_partition;
  if (other_partition) apply_partition(row.partition);
  ora_clear_state(*m_stream);
  // next leaves the stream on the row already: then the position the
  // restorer found is the row's.
  if ((other_partition || restore.start() != row.pos) && ora_stream_position(*m_stream) != row.pos)
    m_stream->rdbuf()->pubseekpos(row.pos, std::ios_base::in);
  int64_t last_pos = 0;
  try {
    m_record = m_handler->get_record(*m_stream, m_schema, rows_end(row.partition), last_pos);
  } catch (const tk_exception& failure) {
    throw_row_failure(failure, row.pos);
  }
  report_names_fault();
  m_row_fault = m_handler->take_row_fault();
  if (m_record != nullptr && !m_handler->row_notes().empty()) take_row_notes();
  tk_log_message(tk_log_detail, ">>> last_pos=%lld", ll(last_pos));
  // A row that read nothing, or an end-of-block marker, ends the block.
  // The end test may step over a few bytes to the next row's start.
  if (m_record != nullptr && !m_stream->fail() && m_current + 1 == m_lst_records.size() &&
      !m_handler->check_for_eof(*m_stream)) {
    const int64_t following = ora_stream_position(*m_stream);
    if (following > row.pos) {
      m_lst_records.push_back(row_start{following, row.partition});
      // Inside a block the shown percentage moves only now and then: rows
      // before its next step need not report. The block's last row always
      // does.
      if (following < m_progress_due && row.partition == m_progress_partition)
        return m_record.get();
    }
  }
  set_progress();
  return m_record.get();
}

void ora_dump_table::next() {
  tk_log_message(tk_log_trace, "ora_dump_table::next");
  if (is_eof()) {
    tk_log_message(tk_log_trace, "ERROR: EOF has been reached");
    out_of_range();
  }
  if (m_row_count == 0) m_row_count = 1;
  move_on();
  if (is_eof()) report_invalid_texts();
  // Thrown only now, past the damaged row: the rows after it still follow.
  if (!m_row_fault.empty())
    throw tk_exception(std::exchange(m_row_fault, std::string()), tk_continuable);
  if (m_datapump && is_eof()) check_rows_complete();
}

void ora_dump_table::move_on() {
  if (m_current + 1 < m_lst_records.size()) {
    ++m_current;
    ++m_row_count;
    if (m_lst_records.size() > kKeptRowStarts && m_current > 0) {
      const size_t dropped = std::min(m_lst_records.size() - kKeptRowStarts, m_current);
      m_lst_records.erase(m_lst_records.begin(),
                          m_lst_records.begin() + static_cast<std::ptrdiff_t>(dropped));
      m_current -= dropped;
    }
    // The stream follows the current row, so that get_item1's seeks stay
    // inside the stream's window.
    ora_clear_state(*m_stream);
    m_stream->rdbuf()->pubseekpos(m_lst_records[m_current].pos, std::ios_base::in);
    return;
  }
  // The block has no more rows: on to the next one.
  tk_log_message(tk_log_detail, "Load new data...");
  const size_t following = m_lst_records[m_current].partition + 1;
  m_current_partition = following;
  if (following < m_partitions.size()) {
    apply_partition(following);
    m_lst_records.push_back(row_start{m_partitions[following].start_pos, following});
    ++m_row_count;
    m_stream->clear();
    safe_seekg(*m_stream, m_partitions[following].start_pos);
  }
  ++m_current;
}

void ora_dump_table::prev() {
  tk_log_message(tk_log_trace, "ora_dump_table::prev");
  if (m_lst_records.empty() || m_current == 0) out_of_range();
  if (m_current > m_lst_records.size()) m_current = m_lst_records.size();
  --m_current;
  m_stream->clear();
  safe_seekg(*m_stream, m_lst_records[m_current].pos);
  set_progress();
}

void ora_dump_table::reset() {
  tk_log_message(tk_log_trace, "ora_dump_table::reset");
  m_lst_records.clear();
  m_record.reset();
  m_row_fault.clear();
  m_recent_keys.clear();
  m_invalid_texts.clear();
  m_current_partition = 0;
  m_row_count = m_first_count;
  m_stream->clear();
  // Rows an earlier reading found cut short are found again.
  if (auto* pump = dynamic_cast<ora_dump_pump_reader_th*>(m_handler)) pump->take_rows_cut_at();
  if (m_partitions.empty()) {
    m_current = 0;
    m_handler->m_arr_fields.clear();
    m_handler->forget_field_slots();
    m_applied_partition = SIZE_MAX;
    safe_seekg(*m_stream, m_start_pos);
  } else {
    m_lst_records.push_back(row_start{m_partitions.front().start_pos, 0});
    m_current = 0;
    apply_partition(0);
    safe_seekg(*m_stream, m_partitions.front().start_pos);
  }
  set_progress();
}

int64_t ora_dump_table::rows_end(size_t index) const {
  return index < m_partitions.size() && m_partitions[index].data_end > 0
             ? m_partitions[index].data_end
             : m_end_pos;
}

void ora_dump_table::set_progress() {
  const int64_t position = ora_stream_position(*m_stream);
  // A Data Pump table shows the progress of the row block being read.
  int64_t start = m_start_pos;
  int64_t end = m_end_pos;
  const size_t current =
      m_current < m_lst_records.size() ? m_lst_records[m_current].partition : m_current_partition;
  if (current < m_partitions.size() && m_partitions[current].data_end > 0) {
    start = m_partitions[current].start_pos;
    end = m_partitions[current].data_end;
  }
  const int64_t at = position == -1 ? start : position;
  ora_dump_reader& reader = m_handler->reader();
  reader.set_local_progress(start, end, at);
  // The first position at which the percentage could change, a little
  // early against rounding; none when the range is empty.
  m_progress_partition = current;
  m_progress_due = INT64_MIN;
  const int64_t span = end - start;
  if (span > 0 && at >= start && at < end) {
    const int32_t shown = reader.get_local_progress();
    m_progress_due =
        start + static_cast<int64_t>(static_cast<double>(span) * (shown + 1) / 100.0) - 2;
  }
}
