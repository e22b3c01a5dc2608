// What a front end tells the user about a finished run: the closing totals
// line, and for a run that stopped early, what it left incomplete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct run_totals;

// Where a run stood when it was stopped (Cancel, Abort).
struct run_stop_point {
  std::wstring table;       // the table being filled; empty between tables
  uint64_t table_rows = 0;  // rows of that table the destination took
  // Rows of that table the dump says it holds; nothing when it does not say.
  std::optional<uint64_t> table_source;
  uint32_t tables_left = 0;  // entries the run never began
  bool in_foreign_keys = false;
  uint64_t record = 0;        // the table's record the run stopped before
  std::wstring last_table{};  // the last table the run got to the end of; empty when none
  std::string not_started{};  // the entries never begun, by name (not_started_tables_text)
};

// A count with a comma every three digits: 52,144.
std::wstring grouped_count(uint64_t count);

// Writes a count for the reader: plain digits, a comma every three digits
// (grouped_count), or a front end's locale's way.
using count_writer = std::wstring (*)(uint64_t count);

// "Converted N tables: R rows written, F rows failed.", with ", P rows
// already present" (merge) and ", U rows updated" (synchronise) where there
// are any; "1 table", "1 row" in the singular. N counts the tables
// converted whole; each table that ended early follows by name: "PRODUCT
// ended at a damaged row; its later rows are lost (19999 rows)." (the count
// where the dump states it). Counts in plain digits: the console's closing
// line is read by scripts.
std::string run_totals_line(const run_totals& totals);
// The same line with each count written by count.
std::wstring run_totals_text(const run_totals& totals, count_writer count);
// What the stop left out, e.g. "Table 'ZIPCODE' has 12,001 of 52,144 rows;
// 3 tables were not converted.", or for a table whose dump gives no count
// "Table 'ZIPCODE' has 1 row and may lack more." Empty when nothing was left
// out.
std::wstring run_incomplete_text(const run_stop_point& stop, count_writer count = grouped_count);
// A count in plain digits: 52144.
std::wstring plain_count(uint64_t count);
