// Reading the rows of a classic dump through the recordset protocol
// (reset, is_eof, get_item1, next), against reading the same file raw, as
// cat to /dev/null would. Two dumps are written to a temporary folder at
// start-up: 2,000,000 rows of five small columns (NUMBER, VARCHAR2(30),
// DATE, NUMBER(10,2), CHAR(10)) with a primary key on the first, whose
// values the reading checks, and 2,000 rows with a 256 KiB BLOB. Every
// run is warm and in one time unit, so the ratios divide the reported
// times; bytes per second are the file's size over the time.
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
#include "tests/support/dumpgen_rows.h"

namespace {

namespace desc = dumpgen::desc_type;
using dumpgen::export_form;

constexpr uint32_t kSmallRows = 2000000;
constexpr uint32_t kBlobRows = 2000;
constexpr size_t kBlobSize = size_t{256} << 10;

std::string small_row(uint32_t n) {
  const std::string name(1 + n % 30, static_cast<char>('A' + n % 26));
  const std::string code = "C" + std::to_string(100000000 + n % 900000000);
  return dumpgen::row(
      export_form::v10,
      {dumpgen::cell(dumpgen::oracle_number(std::to_string(n))), dumpgen::cell(name),
       dumpgen::cell(dumpgen::oracle_date(2000 + static_cast<int>(n % 25),
                                          1 + static_cast<int>(n % 12),
                                          1 + static_cast<int>(n % 28), static_cast<int>(n % 24))),
       dumpgen::cell(
           dumpgen::oracle_number(std::to_string(n % 100000) + "." + std::to_string(10 + n % 90))),
       dumpgen::cell(code)});
}

std::string blob_row(uint32_t n, const std::string& blob) {
  return dumpgen::row(export_form::v10,
                      {dumpgen::cell(dumpgen::oracle_number(std::to_string(n + 1))),
                       dumpgen::cell(std::string(86, '\x01'))},
                      {dumpgen::lob_sized(blob, 8132)});
}

class bench_dumps {
 public:
  bench_dumps() {
    write_small();
    write_blobs();
  }
  std::filesystem::path small_path() const { return m_folder.path() / "small.dmp"; }
  std::filesystem::path blob_path() const { return m_folder.path() / "blob.dmp"; }

 private:
  // The header, CREATE TABLE and INSERT line, then the rows streamed to
  // the file, then the end of the block, the primary key when one is
  // named, and the trailer.
  static void write(const std::filesystem::path& path, const std::string& table,
                    const std::string& columns, const std::string& names,
                    const std::vector<dumpgen::column_descriptor>& descriptors, uint32_t rows,
                    const std::function<std::string(uint32_t)>& make_row,
                    const std::string& key = "") {
    dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
    w.table_marker(table);
    w.create_table(table, columns, "USERS");
    w.insert(table, names);
    w.raw(dumpgen::descriptor_block(export_form::v10, descriptors));
    std::ofstream out(path, std::ios::binary);
    out.write(w.bytes().data(), static_cast<std::streamsize>(w.size()));
    bench_support::write_rows(out, rows, make_row);
    dumpgen::statement_writer after(dumpgen::header_for(export_form::v10));
    const size_t header = after.size();
    after.raw(std::string("\xFF\xFF\n", 3));
    if (!key.empty()) after.alter_primary_key(table, "PK_" + table, key);
    const std::string tail = after.bytes().substr(header) + "ENDTABLE\nEXIT\nEXIT\n";
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  }

  void write_small() {
    write(small_path(), "S",
          "\"ID\" NUMBER, \"NAME\" VARCHAR2(30), \"CREATED\" DATE, \"AMOUNT\" NUMBER(10, 2), "
          "\"CODE\" CHAR(10)",
          "\"ID\", \"NAME\", \"CREATED\", \"AMOUNT\", \"CODE\"",
          {{desc::number, 22},
           {desc::varchar2, 30},
           {desc::date, 7},
           {desc::number, 22},
           {desc::char_, 10}},
          kSmallRows, small_row, "\"ID\"");
  }

  void write_blobs() {
    const std::string blob = bench_support::pseudo_random_bytes(kBlobSize);
    write(blob_path(), "B", "\"ID\" NUMBER, \"DATA\" BLOB", "\"ID\", \"DATA\"",
          {{desc::number, 22}, {desc::blob, 4000}}, kBlobRows,
          [&blob](uint32_t n) { return blob_row(n, blob); });
  }

  bench_support::scratch_folder m_folder{"rows_bench"};
};

bench_dumps& dumps() {
  static bench_dumps instance;
  return instance;
}

void BM_raw_small(benchmark::State& state) { bench_support::raw_read(state, dumps().small_path()); }
BENCHMARK(BM_raw_small)->Unit(benchmark::kMillisecond);

void BM_rows_small(benchmark::State& state) {
  bench_support::read_recordset(state, dumps().small_path(), L"S", kSmallRows);
}
BENCHMARK(BM_rows_small)->Unit(benchmark::kMillisecond);

void BM_raw_blob(benchmark::State& state) { bench_support::raw_read(state, dumps().blob_path()); }
BENCHMARK(BM_raw_blob)->Unit(benchmark::kMillisecond);

void BM_rows_blob(benchmark::State& state) {
  bench_support::read_recordset(state, dumps().blob_path(), L"B", kBlobRows);
}
BENCHMARK(BM_rows_blob)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  dumps();  // written before anything is measured
  return bench_support::run_with_ratios(
      argc, argv, {{"BM_rows_small", "BM_raw_small"}, {"BM_rows_blob", "BM_raw_blob"}});
}
