// Reading the rows of a Data Pump dump through the recordset protocol
// (reset, is_eof, get_item1, next), against reading the same file raw, as
// cat to /dev/null would. Two dumps are written to a temporary folder at
// start-up: 2,000,000 ordinary rows of five small columns (NUMBER,
// VARCHAR2(30), DATE, NUMBER(10,2), CHAR(10)), and 2,000 LOB rows with a
// 256 KiB BLOB each. Every run is warm and in one time unit, so the ratios
// divide the reported times; bytes per second are the file's size over the
// time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/raw_read.h"
#include "bench/rows_support.h"
#include "tests/support/dumpgen_pump_rows.h"

namespace {

using dumpgen::pump_column;

constexpr uint32_t kSmallRows = 2000000;
constexpr uint32_t kBlobRows = 2000;
constexpr size_t kBlobSize = size_t{256} << 10;

std::string number(uint32_t n) {
  return dumpgen::pump_field(dumpgen::oracle_number(std::to_string(n)));
}

std::string small_row(uint32_t n) {
  const std::string name(1 + n % 30, static_cast<char>('A' + n % 26));
  const std::string code = "C" + std::to_string(100000000 + n % 900000000);
  return dumpgen::pump_row({number(n), dumpgen::pump_field(name),
                            dumpgen::pump_field(dumpgen::oracle_date(
                                2000 + static_cast<int>(n % 25), 1 + static_cast<int>(n % 12),
                                1 + static_cast<int>(n % 28), static_cast<int>(n % 24))),
                            dumpgen::pump_field(dumpgen::oracle_number(
                                std::to_string(n % 100000) + "." + std::to_string(10 + n % 90))),
                            dumpgen::pump_field(code)});
}

std::string blob_row(uint32_t n, const std::string& blob) {
  return dumpgen::pump_lob_row(dumpgen::pump_marker::lob08, 1, {number(n + 1)},
                               dumpgen::pump_lob(blob, dumpgen::lob_header::last_04, 8132));
}

class bench_dumps {
 public:
  bench_dumps() {
    write(small_path(), "S",
          {{"ID", 1, 2},
           {"NAME", 2, 1, "<LENGTH>30</LENGTH><CHARSETID>873</CHARSETID>"},
           {"CREATED", 3, 12},
           {"AMOUNT", 4, 2, "<PRECISION_NUM>10</PRECISION_NUM><SCALE>2</SCALE>"},
           {"CODE", 5, 96, "<LENGTH>10</LENGTH><CHARSETID>873</CHARSETID>"}},
          kSmallRows, small_row);
    const std::string blob = bench_support::pseudo_random_bytes(kBlobSize);
    write(blob_path(), "B", {{"ID", 1, 2}, {"DATA", 2, 113}}, kBlobRows,
          [&blob](uint32_t n) { return blob_row(n, blob); });
  }
  std::filesystem::path small_path() const { return m_folder.path() / "small.dmp"; }
  std::filesystem::path blob_path() const { return m_folder.path() / "blob.dmp"; }

 private:
  // The header and the table's STRMTABLE_T block, the rows streamed to the
  // file, then zero padding and the table's TABLE_T block.
  static void write(const std::filesystem::path& path, const std::string& table,
                    const std::vector<pump_column>& columns, uint32_t rows,
                    const std::function<std::string(uint32_t)>& make_row) {
    dumpgen::datapump_writer w;
    w.align(4096, 2);
    w.add_block(dumpgen::pump_block(dumpgen::strmtable_document("BENCH", table, columns),
                                    dumpgen::pump_form::eight_bit));
    w.align(8);
    std::ofstream out(path, std::ios::binary);
    out.write(w.bytes().data(), static_cast<std::streamsize>(w.bytes().size()));
    const uint64_t size = w.bytes().size() + bench_support::write_rows(out, rows, make_row);
    std::string tail(static_cast<size_t>((4096 - size % 4096) % 4096 + 2), '\0');
    tail += dumpgen::pump_block(dumpgen::table_document("BENCH", table, columns),
                                dumpgen::pump_form::eight_bit_chunks, 873, 8132, 8132, 3);
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  }

  bench_support::scratch_folder m_folder{"pump_rows_bench"};
};

bench_dumps& dumps() {
  static bench_dumps instance;
  return instance;
}

void BM_raw_pump_small(benchmark::State& state) {
  bench_support::raw_read(state, dumps().small_path());
}
BENCHMARK(BM_raw_pump_small)->Unit(benchmark::kMillisecond);

void BM_pump_rows_small(benchmark::State& state) {
  bench_support::read_recordset(state, dumps().small_path(), L"S", kSmallRows);
}
BENCHMARK(BM_pump_rows_small)->Unit(benchmark::kMillisecond);

void BM_raw_pump_blob(benchmark::State& state) {
  bench_support::raw_read(state, dumps().blob_path());
}
BENCHMARK(BM_raw_pump_blob)->Unit(benchmark::kMillisecond);

void BM_pump_rows_blob(benchmark::State& state) {
  bench_support::read_recordset(state, dumps().blob_path(), L"B", kBlobRows);
}
BENCHMARK(BM_pump_rows_blob)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  dumps();  // written before anything is measured
  return bench_support::run_with_ratios(
      argc, argv,
      {{"BM_pump_rows_small", "BM_raw_pump_small"}, {"BM_pump_rows_blob", "BM_raw_pump_blob"}});
}
