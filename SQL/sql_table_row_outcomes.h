// What a live table tells its writer about rows it sends in batches: a
// row's append returns before the server has seen it, so the outcome comes
// later, by the record number the writer gave at the append.
#pragma once

#include <cstdint>
#include <functional>

class tk_exception;

struct sql_row_outcomes {
  // The record number of the row being appended.
  std::function<uint64_t()> current_record;
  // A row the server took, committed; rows come in the order appended.
  std::function<void(uint64_t record)> row_written;
  // A row the server refused when it was sent alone (or the batch whose
  // connection was lost, by its first record). May throw to end the run;
  // the rows after it are then not sent.
  std::function<void(uint64_t record, const tk_exception& failure)> row_failed;
};
