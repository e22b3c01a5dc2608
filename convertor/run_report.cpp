#include "convertor/run_report.h"

#include <cwctype>

#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"

namespace {

// "1 row", "2 rows".
std::wstring counted(uint64_t count, count_writer write, const wchar_t* one, const wchar_t* more) {
  return write(count) + L" " + (count == 1 ? one : more);
}

}  // namespace

std::wstring run_totals_text(const run_totals& totals, count_writer count) {
  const auto rows = [count](uint64_t n) { return counted(n, count, L"row", L"rows"); };
  std::wstring line = L"Converted " + counted(totals.tables, count, L"table", L"tables") + L": " +
                      rows(totals.rows_written) + L" written, " + rows(totals.rows_failed) +
                      L" failed";
  if (totals.rows_present > 0) line += L", " + rows(totals.rows_present) + L" already present";
  if (totals.rows_updated > 0) line += L", " + rows(totals.rows_updated) + L" updated";
  line += L".";
  for (const cut_table& cut : totals.cut_tables) {
    line += L" " + cut.name + L" ended at a damaged row; its later rows are lost";
    if (cut.rows_lost) line += L" (" + rows(*cut.rows_lost) + L")";
    line += L".";
  }
  return line;
}

std::string run_totals_line(const run_totals& totals) {
  return tk_ucs2_to_utf8(run_totals_text(totals, plain_count));
}

std::wstring plain_count(uint64_t count) { return std::to_wstring(count); }

std::wstring grouped_count(uint64_t count) {
  const std::wstring digits = std::to_wstring(count);
  std::wstring text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += L',';
    text += digits[i];
  }
  return text;
}

std::wstring run_incomplete_text(const run_stop_point& stop, count_writer count) {
  std::wstring text;
  const auto add = [&text](const std::wstring& part) {
    text += (text.empty() ? L"" : L"; ") + part;
  };
  const auto rows = [](uint64_t n) { return n == 1 ? L" row" : L" rows"; };
  // A dump that does not give the table's row count: only what it has.
  if (!stop.table.empty() && stop.table_source)
    add(L"Table '" + stop.table + L"' has " + count(stop.table_rows) + L" of " +
        count(*stop.table_source) + rows(*stop.table_source));
  else if (!stop.table.empty())
    add(L"Table '" + stop.table + L"' has " + count(stop.table_rows) + rows(stop.table_rows) +
        L" and may lack more");
  if (stop.tables_left == 1) add(L"1 table was not converted");
  if (stop.tables_left > 1) add(count(stop.tables_left) + L" tables were not converted");
  if (stop.in_foreign_keys) add(L"the foreign keys were not all created");
  if (text.empty()) return text;
  text[0] = static_cast<wchar_t>(std::towupper(text[0]));
  return text + L'.';
}
