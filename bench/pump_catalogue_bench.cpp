// Cataloguing a Data Pump dump of 512 MiB (four tables: each a STRMTABLE_T
// block and rows that start with "<" as Data Pump rows do, then the TABLE_T
// blocks in UTF-16): the block search against reading the same file raw,
// as cat to /dev/null would. The file is written to a temporary folder at
// start-up and removed at the end; both are measured warm, in the same run,
// in one time unit (the ratio divides the reported times).
#include <benchmark/benchmark.h>

#include <cstdint>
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
#include "tests/support/dumpgen_datapump.h"

namespace {

constexpr uint64_t kDumpSize = bench_support::catalogue_dump_size;
constexpr int kTables = 4;

// A row as Data Pump writes one: "<", a zero byte, the row length, then
// each column as a length byte and its bytes.
std::string pump_row(uint32_t n) {
  const std::string number = dumpgen::oracle_number(std::to_string(n * 7919u % 1000003u));
  const std::string name(1 + n % 24, static_cast<char>('A' + n % 26));
  const std::string date = dumpgen::oracle_date(
      2000 + static_cast<int>(n % 25), 1 + static_cast<int>(n % 12), 1 + static_cast<int>(n % 28));
  std::string body = std::string(1, '\x08');
  for (const std::string* column : {&number, &name, &date})
    body += static_cast<char>(column->size()) + *column;
  return std::string("<\0", 2) + static_cast<char>(body.size()) + body;
}

const std::vector<dumpgen::pump_column> kColumns = {
    {"ID", 1}, {"NAME", 2, 1, "<LENGTH>24</LENGTH>"}, {"CREATED", 3, 12}};

void write_dump(std::ostream& out) {
  std::string rows;
  for (uint32_t n = 0; rows.size() < (size_t{4} << 20); ++n) rows += pump_row(n);
  std::string ddl;
  for (int t = 0; t < kTables; ++t)
    ddl += dumpgen::pump_block(dumpgen::table_document("BENCH", "T" + std::to_string(t), kColumns),
                               dumpgen::pump_form::utf16);
  uint64_t written = 0;
  auto put = [&](const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    written += bytes.size();
  };
  const uint64_t per_table = (kDumpSize - 4096 - ddl.size()) / kTables;
  put(dumpgen::datapump_header_bytes(dumpgen::datapump_header()));
  for (int t = 0; t < kTables; ++t) {
    const uint64_t table_end = 4096 + per_table * static_cast<uint64_t>(t + 1);
    put(std::string(2, '\0'));
    put(dumpgen::pump_block(dumpgen::strmtable_document("BENCH", "T" + std::to_string(t), kColumns),
                            dumpgen::pump_form::eight_bit));
    put(std::string(4096 - written % 4096, '\0'));
    while (written + rows.size() < table_end) put(rows);
    put(std::string(static_cast<size_t>(table_end - written), '\0'));
  }
  put(ddl);
  put(std::string(static_cast<size_t>(kDumpSize - written), '\0'));
}

const bench_support::catalogue_dump& dump() {
  static const bench_support::catalogue_dump instance("pump_catalogue_bench", write_dump);
  return instance;
}

void BM_raw_read(benchmark::State& state) { bench_support::raw_read(state, dump().path()); }
BENCHMARK(BM_raw_read)->Unit(benchmark::kMillisecond);

// Opens the dump without a cache: the whole block search.
void BM_pump_open(benchmark::State& state) {
  bench_support::failing_error_handler errors;
  ora_dump_reader reader;
  for (auto _ : state) {
    bench_support::open_timed(state, reader, dump(), true, [](ora_dump_file& file) {
      const auto* catalogue = file.get_catalogue();
      return catalogue != nullptr && catalogue->size() == kTables &&
             catalogue->begin()->second.v_data_end_pos.size() == 1;
    });
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDumpSize));
}
BENCHMARK(BM_pump_open)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  dump();  // written before anything is measured
  return bench_support::run_with_ratios(argc, argv, {{"BM_pump_open", "BM_raw_read"}});
}
