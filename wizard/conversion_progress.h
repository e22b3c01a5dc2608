// What the conversion page shows while a run goes: the overall percentage
// and the line naming the table being converted.
#pragma once

#include <cstdint>
#include <string>

// The run's counters as one tick reads them.
struct conversion_counters {
  uint32_t tables_total = 0;    // entries the run visits
  uint32_t table_index = 0;     // entries done so far
  uint64_t table_records = 0;   // rows the current table reports
  uint64_t records_done = 0;    // rows of the current table handled
  uint32_t local_progress = 0;  // the reader's percentage of the current table
};

// The finished tables' share, plus the current table's share by its rows
// and by the reader's position; 0 without tables, never above 100. Each
// share is truncated on its own, so that the bar moves in whole steps.
uint32_t conversion_percent(const conversion_counters& counters);

// "Processing table '<name>'", or empty when no table is being converted.
std::wstring processing_table_text(const std::wstring& table_name);
