// Shared pieces of the reading benchmarks: a handler that aborts on any
// reported failure, a folder for the generated dumps, rows streamed into a
// dump file, and the measured side: every row of one table, or of every
// table, read through the recordset protocol (reset, is_eof, get_item1,
// next).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "TK/error_handler.h"

namespace bench_support {

// Failures must not go unseen: a benchmark would measure nothing. Any
// report aborts the run.
struct failing_error_handler : error_handler {
  void handle(const tk_exception& failure, bool) override;
};

// A new folder in the temporary folder, removed with everything in it.
class scratch_folder {
 public:
  explicit scratch_folder(const std::string& prefix);
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Writes make_row(0) to make_row(rows - 1) in pieces of about 4 MiB;
// returns the number of bytes written.
uint64_t write_rows(std::ostream& out, uint32_t rows,
                    const std::function<std::string(uint32_t)>& make_row);

// Opens the dump before the measurement, then reads the table's rows once
// per iteration; reports the file's bytes and the rows per second. Any
// reported failure aborts; a row count other than expected skips the
// benchmark with an error.
void read_recordset(benchmark::State& state, const std::filesystem::path& path,
                    const std::wstring& table_name, uint32_t expected);

// Every row of every table of the dump read by the reader alone (open, then
// reset, get_item1 and next to the end of each table); the number of rows.
uint64_t read_every_row(const std::filesystem::path& path);

// Bytes of a fixed pseudo-random sequence, for LOB values.
std::string pseudo_random_bytes(size_t size);

}  // namespace bench_support
