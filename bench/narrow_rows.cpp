// The narrow rows of the live benchmarks.
#include "bench/narrow_rows.h"

#include "tests/support/dumpgen_narrow_table.h"

namespace bench_support {

namespace {

std::string dump_row(dumpgen::export_form form, uint32_t n) {
  const narrow_row r = narrow_values(n);
  return dumpgen::row(
      form,
      {number_cell(std::to_string(r.id)), dumpgen::cell(narrow_name(r, false)),
       dumpgen::cell(dumpgen::oracle_date(r.year, r.month, r.day, r.hour, r.minute, r.second)),
       dumpgen::cell(dumpgen::oracle_timestamp(r.year, r.month, r.day, r.hour, r.minute, r.second,
                                               r.micros * 1000)),
       number_cell(r.amount)});
}

}  // namespace

narrow_row narrow_values(uint32_t n) {
  narrow_row row;
  row.id = n + 1;
  row.name.assign(1 + n % 30, static_cast<char>('A' + n % 26));
  row.year = 2000 + static_cast<int>(n % 25);
  row.month = 1 + static_cast<int>(n % 12);
  row.day = 1 + static_cast<int>(n % 28);
  row.hour = static_cast<int>(n % 24);
  row.minute = static_cast<int>(n % 60);
  row.second = static_cast<int>(n / 60 % 60);
  row.micros = n % 1000000;
  row.amount = std::to_string(n % 100000) + "." + std::to_string(10 + n % 90);
  return row;
}

std::string narrow_name(const narrow_row& row, bool utf8) {
  std::string name = row.name;
  if (row.id % 3 == 0) name.replace(name.size() / 2, 1, utf8 ? "\xC3\xA9" : "\xE9");
  return name;
}

void write_narrow_table(dump_file_writer& out, const std::string& name, uint32_t rows) {
  out.table(
      name, dumpgen::kNarrowColumns, dumpgen::kNarrowNames, dumpgen::narrow_descriptors(), rows,
      [form = out.form()](uint32_t n) { return dump_row(form, n); }, "\"ID\"");
}

}  // namespace bench_support
