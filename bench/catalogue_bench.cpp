// Cataloguing a classic dump of 512 MiB (one table, small binary rows):
// the scan against reading the same file raw, as cat to /dev/null would,
// and opening it again from its position cache against the scan. The file
// is written to a temporary folder at start-up and removed at the end; all
// three are measured warm, in the same run, in one time unit (the ratios
// divide the reported times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "bench/catalogue_support.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_read.h"
#include "bench/rows_support.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_statements.h"

namespace {

constexpr uint64_t kDumpSize = bench_support::catalogue_dump_size;

// One row of three columns: a NUMBER, a VARCHAR2 of 1 to 24 letters and a
// DATE, each a u16 little-endian length and the bytes; 00 00 ends the row.
std::string small_row(uint32_t n) {
  const std::string number = dumpgen::oracle_number(std::to_string(n * 7919u % 1000003u));
  const std::string name(1 + n % 24, static_cast<char>('A' + n % 26));
  const std::string date =
      dumpgen::oracle_date(2000 + static_cast<int>(n % 25), 1 + static_cast<int>(n % 12),
                           1 + static_cast<int>(n % 28), static_cast<int>(n % 24));
  std::string row;
  for (const std::string* column : {&number, &name, &date})
    row += dumpgen::le16(static_cast<uint16_t>(column->size())) + *column;
  return row + std::string(2, '\0');
}

void write_dump(std::ostream& out) {
  dumpgen::statement_writer w;
  w.table_marker("T");
  w.create_table("T", "\"ID\" NUMBER, \"NAME\" VARCHAR2(24), \"CREATED\" DATE", "USERS");
  w.insert("T", "\"ID\", \"NAME\", \"CREATED\"");
  out.write(w.bytes().data(), static_cast<std::streamsize>(w.size()));
  std::string block;
  for (uint32_t n = 0; block.size() < (size_t{4} << 20); ++n) block += small_row(n);
  const std::string tail = std::string("\0\0\xFF\xFF\n", 5) + "ENDTABLE\nEXIT\nEXIT\n";
  uint64_t written = w.size();
  while (written + block.size() + tail.size() < kDumpSize) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    written += block.size();
  }
  const auto rest = static_cast<size_t>(kDumpSize - written - tail.size());
  out.write(block.data(), static_cast<std::streamsize>(rest));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  // How often the rows hold a line feed decides the scan's work per byte.
  const auto line_feeds = std::count(block.begin(), block.end(), '\n');
  std::printf(
      "rows: %.1f bytes per line feed\n",
      static_cast<double>(block.size()) / static_cast<double>(std::max<long>(line_feeds, 1)));
}

const bench_support::catalogue_dump& dump() {
  static const bench_support::catalogue_dump instance("catalogue_bench", write_dump);
  return instance;
}

void BM_raw_read(benchmark::State& state) { bench_support::raw_read(state, dump().path()); }
BENCHMARK(BM_raw_read)->Unit(benchmark::kMillisecond);

// Opens the dump; without a cache that is a scan.
void open_dump(benchmark::State& state, ora_dump_reader& reader, bool scan) {
  bench_support::open_timed(state, reader, dump(), scan, [scan](ora_dump_file& file) {
    const bool from_cache = file.get_context().m_file_size != 0;
    return from_cache != scan && file.get_table_names().size() == 1 &&
           file.get_catalogue()->begin()->second.v_data_start_pos.size() == 1;
  });
}

void BM_scan(benchmark::State& state) {
  bench_support::failing_error_handler errors;
  ora_dump_reader reader;
  for (auto _ : state) open_dump(state, reader, true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDumpSize));
}
BENCHMARK(BM_scan)->Unit(benchmark::kMillisecond);

void BM_cache_load(benchmark::State& state) {
  bench_support::failing_error_handler errors;
  ora_dump_reader reader;
  // The first opening scans and leaves the cache.
  reader.open(dump().path()).reset();
  for (auto _ : state) open_dump(state, reader, false);
}
BENCHMARK(BM_cache_load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  dump();  // written before anything is measured
  return bench_support::run_with_ratios(argc, argv,
                                        {{"BM_scan", "BM_raw_read"}, {"BM_cache_load", "BM_scan"}});
}
