#include "convertor/run_report.h"

#include <cwctype>

#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"

namespace {

// "1 row", "2 rows".
std::string counted(uint64_t count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

}  // namespace

std::string run_totals_line(const run_totals& totals) {
  std::string line = "Converted " + counted(totals.tables, "table", "tables") + ": " +
                     counted(totals.rows_written, "row", "rows") + " written, " +
                     counted(totals.rows_failed, "row", "rows") + " failed";
  if (totals.rows_present > 0)
    line += ", " + counted(totals.rows_present, "row", "rows") + " already present";
  if (totals.rows_updated > 0)
    line += ", " + counted(totals.rows_updated, "row", "rows") + " updated";
  line += ".";
  for (const cut_table& cut : totals.cut_tables) {
    line += " " + tk_ucs2_to_utf8(cut.name) + " ended at a damaged row; its later rows are lost";
    if (cut.rows_lost) line += " (" + counted(*cut.rows_lost, "row", "rows") + ")";
    line += ".";
  }
  return line;
}

std::wstring grouped_count(uint64_t count) {
  const std::wstring digits = std::to_wstring(count);
  std::wstring text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += L',';
    text += digits[i];
  }
  return text;
}

std::wstring run_incomplete_text(const run_stop_point& stop) {
  std::wstring text;
  const auto add = [&text](const std::wstring& part) {
    text += (text.empty() ? L"" : L"; ") + part;
  };
  const auto rows = [](uint64_t count) { return count == 1 ? L" row" : L" rows"; };
  // A dump that does not give the table's row count: only what it has.
  if (!stop.table.empty() && stop.table_source)
    add(L"Table '" + stop.table + L"' has " + grouped_count(stop.table_rows) + L" of " +
        grouped_count(*stop.table_source) + rows(*stop.table_source));
  else if (!stop.table.empty())
    add(L"Table '" + stop.table + L"' has " + grouped_count(stop.table_rows) +
        rows(stop.table_rows) + L" and may lack more");
  if (stop.tables_left == 1) add(L"1 table was not converted");
  if (stop.tables_left > 1) add(grouped_count(stop.tables_left) + L" tables were not converted");
  if (stop.in_foreign_keys) add(L"the foreign keys were not all created");
  if (text.empty()) return text;
  text[0] = static_cast<wchar_t>(std::towupper(text[0]));
  return text + L'.';
}
