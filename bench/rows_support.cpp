// Shared pieces of the reading benchmarks.
#include "bench/rows_support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <system_error>

#include "TK/tk_exception.h"
#include "UDB/udb_recordset.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"

namespace bench_support {

namespace {

// The rows of the table from its first, to its end or to the first it
// cannot give.
uint64_t read_rows(udb_recordset& table) {
  uint64_t rows = 0;
  for (table.reset(); !table.is_eof(); table.next()) {
    const udb_record* record = table.get_item1();
    if (record == nullptr) break;
    benchmark::DoNotOptimize(record);
    ++rows;
  }
  return rows;
}

}  // namespace

void failing_error_handler::handle(const tk_exception& failure, bool) {
  std::fprintf(stderr, "unexpected report: %s\n", failure.what());
  std::abort();
}

scratch_folder::scratch_folder(const std::string& prefix)
    : m_path(std::filesystem::temp_directory_path() /
             (prefix + "." + std::to_string(std::random_device{}()))) {
  std::filesystem::create_directories(m_path);
}

scratch_folder::~scratch_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

uint64_t write_rows(std::ostream& out, uint32_t rows,
                    const std::function<std::string(uint32_t)>& make_row) {
  uint64_t written = 0;
  std::string piece;
  for (uint32_t n = 0; n < rows; ++n) {
    piece += make_row(n);
    if (piece.size() >= (size_t{4} << 20) || n + 1 == rows) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      written += piece.size();
      piece.clear();
    }
  }
  return written;
}

void read_recordset(benchmark::State& state, const std::filesystem::path& path,
                    const std::wstring& table_name, uint32_t expected) {
  failing_error_handler errors;
  ora_dump_reader reader;
  auto file = reader.open(path);
  const auto size = std::filesystem::file_size(path);
  for (auto _ : state) {
    auto table = file->get_table(table_name, 0);
    if (read_rows(*table) != expected) state.SkipWithError("the rows were not read as written");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * expected,
                                                benchmark::Counter::kIsRate);
}

uint64_t read_every_row(const std::filesystem::path& path) {
  failing_error_handler errors;
  ora_dump_reader reader;
  std::unique_ptr<ora_dump_file> dump = reader.open(path);
  uint64_t rows = 0;
  for (const std::wstring& name : dump->get_table_names()) {
    std::unique_ptr<udb_recordset> table = dump->get_table(name, 1);
    if (!table || table->get_schema().empty()) continue;
    rows += read_rows(*table);
  }
  return rows;
}

std::string pseudo_random_bytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace bench_support
