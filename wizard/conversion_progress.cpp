// The conversion page's percentage and table line.
#include "wizard/conversion_progress.h"

#include <algorithm>

uint32_t conversion_percent(const conversion_counters& counters) {
  if (counters.tables_total == 0) return 0;
  // 128 bits: rows times 100 overflows 64 bits long before a row count does.
  using wide = unsigned __int128;
  const wide tables = counters.tables_total;
  wide percent = wide{counters.table_index} * 100 / tables;
  if (counters.table_records != 0)
    percent += wide{counters.records_done} * 100 / counters.table_records / tables;
  percent += wide{counters.local_progress} / tables;
  return static_cast<uint32_t>(std::min<wide>(percent, 100));
}

std::wstring processing_table_text(const std::wstring& table_name) {
  if (table_name.empty()) return std::wstring();
  return L"Processing table '" + table_name + L"'";
}
