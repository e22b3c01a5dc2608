// Writing a MySQL script, against writing the same bytes with plain write
// calls in 1 MiB blocks to the same folder. Two scripts: 100,000 narrow
// rows (an integer, a short text, a decimal and a date), whose cost is
// building names and literals, and 20 rows with a 2 MB binary value, whose
// cost is the hexadecimal streaming. The narrow rows are taken in turn from
// 1,024 prepared ones: a conversion hands the writer one reused record that
// is still in the cache, and 100,000 prepared rows would instead measure
// 100 MB of cold memory. The narrow rows are written twice: in multi-row
// statements, as a run writes a new table's rows, and one statement a row,
// as rows joining an existing table go; the two scripts differ in size
// more than in the work of writing them. Each pair prints the script's and
// the raw writer's MB/s (wall time) and the ratio of the two throughputs,
// and the time of the multi-row script over that of the single-row one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "bench/sql_workload.h"
#include "values/ole_date.h"

namespace {

constexpr uint32_t kNarrowRows = 100000;
constexpr uint32_t kPreparedNarrowRows = 1024;
constexpr uint32_t kBlobRows = 20;
constexpr size_t kBlobSize = 2000000;
constexpr size_t kRawBlock = size_t{1} << 20;

using bench_support::add_field;

// One table's columns and prepared rows.
struct workload : bench_support::sql_workload {
  uint32_t row_count = 0;    // rows written, taken in turn from rows
  std::string script_bytes;  // what one script holds, for the raw writer
};

workload narrow() {
  workload w;
  w.add(L"ID", VT_I4, 0);
  w.add(L"NAME", VT_BSTR, 30);
  w.add(L"AMOUNT", VT_DECIMAL, 0, 10, 2);
  w.add(L"CREATED", VT_DATE, 0);
  w.owned[3]->dw_reserved = t_ftd_trusted_date;
  w.row_count = kNarrowRows;
  for (uint32_t n = 0; n < kPreparedNarrowRows; ++n) {
    udb_record row;
    add_field(row, L"ID", ole_variant(static_cast<int>(n)));
    add_field(row, L"NAME",
              ole_variant(std::wstring(1 + n % 30, static_cast<wchar_t>(L'A' + n % 26))));
    add_field(row, L"AMOUNT",
              ole_variant::from_string(
                  std::to_string(n % 100000) + "." + std::to_string(10 + n % 90), VT_DECIMAL));
    char date[32];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u %02u:00:00", 2000 + n % 25, 1 + n % 12,
                  1 + n % 28, n % 24);
    add_field(row, L"CREATED", ole_variant(ole_date(std::string(date))));
    w.rows.push_back(std::move(row));
  }
  return w;
}

workload blobs() {
  workload w;
  w.add(L"ID", VT_I4, 0);
  w.add(L"DATA", VT_BLOB, 0);
  w.row_count = kBlobRows;
  std::vector<uint8_t> blob(kBlobSize);
  uint32_t state = 12345;
  for (uint8_t& b : blob) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 24);
  }
  for (uint32_t n = 0; n < kBlobRows; ++n) {
    udb_record row;
    add_field(row, L"ID", ole_variant(static_cast<int>(n)));
    add_field(row, L"DATA", ole_variant(blob));
    w.rows.push_back(std::move(row));
  }
  return w;
}

class bench_folder {
 public:
  bench_folder() {
    m_path = std::filesystem::temp_directory_path() /
             ("script_bench." + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(m_path);
  }
  ~bench_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string file(const char* name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

bench_folder& folder() {
  static bench_folder instance;
  return instance;
}

void write_script(const std::string& path, workload& w, bool multi_row) {
  sql_engine::ptr()->fast_insert = multi_row;
  dump_options options;
  dmp_database script(*sql_engine::ptr(), std::wstring(path.begin(), path.end()), options);
  std::unique_ptr<udb_recordset> rows = script.create_table(L"T", w.columns, w.indexes);
  for (uint32_t n = 0; n < w.row_count; ++n) rows->append_record(w.rows[n % w.rows.size()]);
  rows.reset();
  script.close();
}

void script_run(benchmark::State& state, workload& w, const char* name, bool multi_row = true) {
  const std::string path = folder().file(name);
  for (auto _ : state) write_script(path, w, multi_row);
  const auto size = std::filesystem::file_size(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  if (w.script_bytes.empty()) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    w.script_bytes.resize(size);
    if (std::fread(w.script_bytes.data(), 1, size, file) != size) state.SkipWithError("read");
    std::fclose(file);
  }
}

void raw_run(benchmark::State& state, workload& w, const char* name) {
  if (w.script_bytes.empty()) {
    state.SkipWithError("the script benchmark must run first");
    return;
  }
  const std::string path = folder().file(name);
  const std::string& bytes = w.script_bytes;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (size_t at = 0; at < bytes.size(); at += kRawBlock) {
      const size_t length = std::min(kRawBlock, bytes.size() - at);
      if (::write(fd, bytes.data() + at, length) != static_cast<ssize_t>(length))
        state.SkipWithError("write");
    }
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

workload& narrow_rows() {
  static workload w = narrow();
  return w;
}
workload& single_row_narrow_rows() {
  static workload w = narrow();
  return w;
}
workload& blob_rows() {
  static workload w = blobs();
  return w;
}

void BM_script_narrow(benchmark::State& s) { script_run(s, narrow_rows(), "narrow.sql"); }
void BM_raw_narrow(benchmark::State& s) { raw_run(s, narrow_rows(), "narrow.raw"); }
void BM_script_single(benchmark::State& s) {
  script_run(s, single_row_narrow_rows(), "single.sql", false);
}
void BM_raw_single(benchmark::State& s) { raw_run(s, single_row_narrow_rows(), "single.raw"); }
void BM_script_blob(benchmark::State& s) { script_run(s, blob_rows(), "blob.sql"); }
void BM_raw_blob(benchmark::State& s) { raw_run(s, blob_rows(), "blob.raw"); }
BENCHMARK(BM_script_narrow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_raw_narrow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_script_single)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_raw_single)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_script_blob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_raw_blob)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers each benchmark's bytes per second of wall time.
class throughput_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto bytes = run.counters.find("bytes_per_second");
      if (run.run_type != Run::RT_Iteration || bytes == run.counters.end()) continue;
      rates[run.benchmark_name()] = bytes->second.value;
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
  std::map<std::string, double> times;  // of an iteration, in the benchmark's unit
};

}  // namespace

int main(int argc, char** argv) {
  sql_engine engine;
  engine.fast_insert = true;  // multi-row statements, as a run writes a new table's rows
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  throughput_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* kind : {"narrow", "single", "blob"}) {
    const auto script = reporter.rates.find(std::string("BM_script_") + kind + "/real_time");
    const auto raw = reporter.rates.find(std::string("BM_raw_") + kind + "/real_time");
    if (script == reporter.rates.end() || raw == reporter.rates.end() || raw->second <= 0) continue;
    std::printf("%s: script %.1f MB/s, raw write %.1f MB/s, ratio %.3f (time %.2f)\n", kind,
                script->second / 1e6, raw->second / 1e6, script->second / raw->second,
                raw->second / script->second);
  }
  const auto multi_row = reporter.times.find("BM_script_narrow/real_time");
  const auto single_row = reporter.times.find("BM_script_single/real_time");
  if (multi_row != reporter.times.end() && single_row != reporter.times.end() &&
      single_row->second > 0)
    std::printf("narrow rows: multi-row script time / single-row script time %.2f\n",
                multi_row->second / single_row->second);
  benchmark::Shutdown();
  return 0;
}
