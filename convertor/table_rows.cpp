// One table's rows, from the dump to the destination: each row is read,
// edited, stored, and its fate counted. A live table's rows go in batches,
// so a row's fate may come during a later append; it is counted then.
#include <functional>
#include <utility>

#include "SQL/sql_exception.h"
#include "SQL/sql_table.h"
#include "TK/error_handler.h"
#include "TK/front_end_services.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/udb_recordset.h"
#include "UDB/udb_refused_row.h"
#include "UDB/udb_unreadable_row.h"
#include "convertor/dates_map.h"
#include "convertor/run_state.h"
#include "convertor/wrenfeld_convertor.h"

namespace {

constexpr int kDuplicateKey = 0x400000 + 1062;

// A live table's batches from the first row to the last: the rows still
// pending go on every way out. Leaving on an exception the run is already
// ending, so their refusals are only logged.
class batch_scope {
 public:
  batch_scope(sql_table* table, sql_row_outcomes& outcomes) : m_table(table), m_outcomes(outcomes) {
    if (m_table != nullptr) m_table->write_in_batches(m_outcomes);
  }
  batch_scope(const batch_scope&) = delete;
  batch_scope& operator=(const batch_scope&) = delete;
  ~batch_scope() {
    if (m_table == nullptr) return;
    m_outcomes.row_failed = [](uint64_t record, const tk_exception& failure) {
      tk_log_message(tk_log_user, "Record #%llu: %s", static_cast<unsigned long long>(record),
                     failure.what());
    };
    try {
      m_table->end_batches();
    } catch (const std::exception& failure) {
      tk_log_message(tk_log_user, "%s", failure.what());
    }
  }
  // Sends the pending rows; their refusals are reported.
  void end() {
    sql_table* table = std::exchange(m_table, nullptr);
    if (table != nullptr) table->end_batches();
  }
  // A stopped run: the rows not committed yet are rolled back, not sent.
  void abandon() {
    sql_table* table = std::exchange(m_table, nullptr);
    if (table != nullptr) table->abandon_batches();
  }

 private:
  sql_table* m_table;
  sql_row_outcomes& m_outcomes;
};

}  // namespace

struct wrenfeld_convertor::table_copy {
  const std::wstring& name;
  udb_recordset& source;
  udb_recordset& target;
  dates_map& dates;
  const key_number_values& key_numbers;
  sql_table_mutator* edits;  // null when no row is edited
  bool date_statistics;
  // Live rows go in batches, but synchronising, which rewrites a row whose
  // key exists, needs each row's own answer at once.
  sql_table* batched;
  // The row being appended went alone and is stored.
  bool current_stored = false;
  uint64_t written_before;
  sql_row_outcomes outcomes{};
  batch_scope* batches = nullptr;
};

void wrenfeld_convertor::copy_rows(const std::wstring& name, udb_recordset& source,
                                   udb_recordset& target, dates_map& dates,
                                   const key_number_values& key_numbers) {
  sql_table_mutator* edits = get_table_mutator(name);
  table_copy copy{
      name,
      source,
      target,
      dates,
      key_numbers,
      edits != nullptr && !edits->fields().empty() ? edits : nullptr,
      !keeps_existing_rows(),
      direct && mode != synchronise_tables ? dynamic_cast<sql_table*>(&target) : nullptr,
      false,
      m_totals.rows_written};
  watch_row_fates(copy);
  batch_scope batches(copy.batched, copy.outcomes);
  copy.batches = &batches;
  source.reset();
  for (;;) {
    try {
      check_stop();
    } catch (const tk_final_exception&) {
      // Where the front end drops a stopped run's unfinished work, the rows
      // not committed yet are rolled back instead of sent.
      const front_end_services* services = tk_front_end();
      if (services == nullptr || !services->keeps_stopped_script()) batches.abandon();
      throw;
    }
    bool refused = false;
    udb_record* row = read_row(copy, refused);
    if (row == nullptr && !refused) break;
    if (!refused) store_row(copy, *row);
    ++records_done;
    if (after_row) after_row(records_done);
    step_to_next_row(copy);
  }
  batches.end();
  source.on_read_report = nullptr;
}

// What becomes of each row: written, refused, already there, or a value
// nulled; and what the reader reports of a row or of a whole column.
void wrenfeld_convertor::watch_row_fates(table_copy& copy) {
  const std::wstring& name = copy.name;
  copy.outcomes.current_record = [this] { return records_done + 1; };
  copy.outcomes.row_written = [this, &copy](uint64_t record) {
    ++m_totals.rows_written;
    if (record == records_done + 1)
      copy.current_stored = true;
    else if (copy.date_statistics)
      copy.dates.take_rec_stat(record);
  };
  copy.outcomes.row_failed = [this, &name](uint64_t record, const tk_exception& failure) {
    throw_if_connection_lost(failure, name, record);
    const auto* refusal = dynamic_cast<const sql_exception*>(&failure);
    if (refusal != nullptr && refusal->get_code() == kDuplicateKey && keeps_existing_rows()) {
      ++m_totals.rows_present;  // merge keeps the old row
      return;
    }
    ++m_totals.rows_failed;
    report_row(name, record, failure);
  };
  // A value its column cannot hold went as NULL: a loss of the row's.
  copy.target.on_value_nulled = [this, &name](const tk_exception& report) {
    report_row(name, records_done + 1, report);
  };
  // A value the source read as NULL is reported with its row, before the
  // row goes; what concerns a column as a whole, with the table.
  copy.source.on_read_report = [this, &name](const tk_exception& report_of, bool of_row) {
    if (of_row) {
      report_row(name, records_done + 1, report_of);
      return;
    }
    if (error_handler* handler = tk_singleton<error_handler>::get_if()) handler->context.clear();
    report(report_of, false);
  };
}

udb_record* wrenfeld_convertor::read_row(table_copy& copy, bool& refused) {
  if (copy.source.is_eof()) return nullptr;
  try {
    return copy.source.get_item1();
  } catch (const udb_refused_row& refusal) {
    // A row the reader read whole and refuses: a failed row.
    ++m_totals.rows_failed;
    report_row(copy.name, records_done + 1, refusal);
    refused = true;
    return nullptr;
  } catch (const udb_unreadable_row& failure) {
    // The table ends at this row: say which row, what of the table is
    // written, and count the table as cut.
    copy.batches->end();
    const std::optional<uint64_t> stated = copy.source.stated_row_count();
    cut_table cut{copy.name, std::nullopt};
    if (stated && *stated > records_done) cut.rows_lost = *stated - records_done;
    m_totals.cut_tables.push_back(std::move(cut));
    throw udb_unreadable_row(std::string(failure.what()) + " It is row " +
                             std::to_string(records_done + 1) + " of the table; " +
                             std::to_string(m_totals.rows_written - copy.written_before) +
                             " of its rows were written before it.");
  }
}

void wrenfeld_convertor::store_row(table_copy& copy, udb_record& row) {
  copy.current_stored = false;
  try {
    udb_record* edited = copy.edits != nullptr ? copy.edits->modify2(&row) : &row;
    if (!copy.key_numbers.empty()) copy.key_numbers.hold(*edited, copy.target.on_value_nulled);
    bool pending = copy.batched != nullptr;  // its batch has not gone yet
    bool written = true;
    append_row(copy, *edited, pending, written);
    if (!pending && written) ++m_totals.rows_written;
    if (copy.date_statistics) {
      if (pending && !copy.current_stored)
        copy.dates.hold_rec_stat(records_done + 1, &row);
      else
        copy.dates.add_rec_stat(&row);
    }
  } catch (const tk_exception& failure) {
    throw_if_connection_lost(failure, copy.name, records_done + 1);
    // Beyond a row's failure: the table's, reported with its name.
    if (failure.get_kind() != tk_continuable) throw;
    ++m_totals.rows_failed;
    report_row(copy.name, records_done + 1, failure);
  }
}

// Appends the row; where its key exists, merge keeps the old row and
// synchronise rewrites it: neither is a written row.
void wrenfeld_convertor::append_row(table_copy& copy, udb_record& row, bool& pending,
                                    bool& written) {
  try {
    copy.target.append_record(row);
  } catch (const sql_exception& failure) {
    if (failure.get_code() != kDuplicateKey || !keeps_existing_rows()) throw;
    if (mode == synchronise_tables) {
      copy.target.update1(row);
      ++m_totals.rows_updated;
    } else {
      ++m_totals.rows_present;
    }
    pending = false;
    written = false;
  }
}

void wrenfeld_convertor::step_to_next_row(table_copy& copy) {
  try {
    copy.source.next();
  } catch (const tk_exception& failure) {
    // Damage the reader read past: it has moved on to the following row
    // (or the end) before throwing, so the rows after it still follow.
    if (failure.get_kind() != tk_continuable) throw;
    report_row(copy.name, records_done, failure);
  }
}
