// Peak memory of a conversion into a MySQL script over two sizes of the
// same dump, and of reading the same rows with the reader alone. Each
// measurement runs in a fresh child process (fork; tarnbeck's entry
// function with "--dump --src=... --dest=...", or every row of every table
// read as conversion_bench reads them); the parent takes the child's peak
// resident set from wait4. The parent never opens a dump itself, so what
// the children inherit stays small; an empty child shows that floor.
//
// Inputs: two classic dumps, each with NARROW (NUMBER, VARCHAR2(30) with
// non-ASCII text, DATE, NUMBER(10,2), TIMESTAMP) and DOCS (300 rows, each
// with a 32 KB CLOB and a 32 KB BLOB); NARROW holds N rows in the small
// dump and 8 x N in the large one. N: 250,000, or MEMORY_BENCH_ROWS.
//
// Prints, per size, the dump's and the script's size, each child's peak in
// MiB and its wall time, then the ratios peak(8N) / peak(N) (1.0: flat).
// Exits with 1 when a child failed or did not see every row.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/dump_file_writer.h"
#include "bench/rows_support.h"
#include "bench/tarnbeck_support.h"
#include "tests/support/dumpgen_rows.h"

namespace {

namespace desc = dumpgen::desc_type;
namespace fs = std::filesystem;
using bench_support::number_cell;

constexpr uint32_t kDefaultRows = 250000;
constexpr uint32_t kGrowth = 8;
constexpr uint32_t kDocRows = 300;
constexpr size_t kClobChars = 16 << 10;  // 32 KB in the dump's UTF-16
constexpr size_t kBlobBytes = 32 << 10;
constexpr dumpgen::export_form kForm = dumpgen::export_form::v10;

// Exit codes of a child beyond the conversion's own.
constexpr int kRowsDiffer = 90;
constexpr int kThrew = 91;

uint32_t row_count() {
  const char* rows = std::getenv("MEMORY_BENCH_ROWS");
  if (rows == nullptr || *rows == '\0') return kDefaultRows;
  const unsigned long value = std::strtoul(rows, nullptr, 10);
  if (value == 0 || value > UINT32_MAX / kGrowth)
    throw std::runtime_error("MEMORY_BENCH_ROWS: not a count");
  return static_cast<uint32_t>(value);
}

std::string narrow_row(uint32_t n) {
  // WE8MSWIN1252 text: an e acute in every third name.
  std::string name(1 + n % 30, static_cast<char>('A' + n % 26));
  if (n % 3 == 0) name[name.size() / 2] = '\xE9';
  const int year = 2000 + static_cast<int>(n % 25);
  const int month = 1 + static_cast<int>(n % 12);
  const int day = 1 + static_cast<int>(n % 28);
  const int hour = static_cast<int>(n % 24);
  const int minute = static_cast<int>(n % 60);
  return dumpgen::row(
      kForm, {number_cell(std::to_string(n + 1)), dumpgen::cell(name),
              dumpgen::cell(dumpgen::oracle_date(year, month, day, hour, minute, 0)),
              number_cell(std::to_string(n % 100000) + "." + std::to_string(10 + n % 90)),
              dumpgen::cell(dumpgen::oracle_timestamp(year, month, day, hour, minute, 7,
                                                      static_cast<int>(n % 1000000) * 1000))});
}

void write_dump(const fs::path& path, uint32_t rows) {
  bench_support::dump_file_writer out(path, kForm);
  out.table("NARROW",
            "\"ID\" NUMBER, \"NAME\" VARCHAR2(30), \"CREATED\" DATE, \"AMOUNT\" NUMBER(10, 2), "
            "\"UPDATED\" TIMESTAMP (6)",
            "\"ID\", \"NAME\", \"CREATED\", \"AMOUNT\", \"UPDATED\"",
            {{desc::number, 22},
             {desc::varchar2, 30},
             {desc::date, 7},
             {desc::number, 22},
             {desc::timestamp, 11}},
            rows, narrow_row);

  out.docs_table(kDocRows, kClobChars, kBlobBytes);
  out.finish();
}

struct child_result {
  int exit_code = 0;
  double peak_mib = 0;
  double seconds = 0;
};

// Runs work in a forked child that exits with its result (no destructors
// of the parent's objects run there); the child's peak resident set.
child_result in_child(const std::function<int()>& work) {
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int code = kThrew;
    try {
      code = work();
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "memory_bench child: %s\n", failure.what());
    }
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  child_result result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  return result;
}

int convert(const fs::path& dump, const fs::path& script, uint64_t rows) {
  const bench_support::tarnbeck_run run = bench_support::run_tarnbeck(
      {"--dump", "--src=" + dump.string(), "--dest=" + script.string()});
  if (run.exit_code != 0 || !run.err.empty()) {
    std::fprintf(stderr, "tarnbeck ended with %d: %s%s\n", run.exit_code, run.out.c_str(),
                 run.err.c_str());
    return run.exit_code != 0 ? run.exit_code : kRowsDiffer;
  }
  return bench_support::converted_rows(run.out) == rows ? 0 : kRowsDiffer;
}

struct size_result {
  std::string label;
  uint64_t rows = 0;  // of every table
  uint64_t dump_bytes = 0;
  uint64_t script_bytes = 0;
  child_result conversion;
  child_result reading;
};

double mb(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// The dump, one unmeasured read that writes its position cache, then the
// measured conversion and reading; the script is removed once measured.
size_result measure(const fs::path& folder, const std::string& label, uint32_t narrow_rows) {
  size_result result;
  result.label = label;
  result.rows = uint64_t{narrow_rows} + kDocRows;
  const fs::path dump = folder / (label + ".dmp");
  const fs::path script = folder / (label + ".sql");
  const child_result written = in_child([&] {
    write_dump(dump, narrow_rows);
    return 0;
  });
  if (written.exit_code != 0) throw std::runtime_error("cannot write " + dump.string());
  result.dump_bytes = fs::file_size(dump);
  const auto read_all = [&] {
    return bench_support::read_every_row(dump) == result.rows ? 0 : kRowsDiffer;
  };
  if (in_child(read_all).exit_code != 0) throw std::runtime_error("cannot read " + dump.string());

  result.conversion = in_child([&] { return convert(dump, script, result.rows); });
  std::error_code missing;
  result.script_bytes = fs::file_size(script, missing);
  if (missing) result.script_bytes = 0;
  fs::remove(script, missing);
  result.reading = in_child(read_all);
  fs::remove(dump, missing);
  return result;
}

void print_ratio(const char* what, double small, double large) {
  if (small <= 0) return;
  std::printf("ratio peak %s/8N / %s/N = %.3f\n", what, what, large / small);
}

}  // namespace

int main() {
  try {
    const uint32_t rows = row_count();
    bench_support::scratch_folder folder("memory_bench");
    fs::create_directories(folder.path() / "config");
    // No stored script options of the user's: the defaults apply.
    setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);

    const child_result floor = in_child([] { return 0; });
    std::printf("N=%u narrow rows, DOCS %u rows of %zu KB; empty child peak %.1f MiB\n", rows,
                kDocRows, (kClobChars * 2 + kBlobBytes) >> 10, floor.peak_mib);
    const size_result sizes[] = {measure(folder.path(), "N", rows),
                                 measure(folder.path(), "8N", rows * kGrowth)};

    std::printf("%-4s %10s %10s %11s %13s %8s %10s %8s %6s\n", "size", "rows", "dump MB",
                "script MB", "convert MiB", "s", "read MiB", "s", "exit");
    bool ok = true;
    for (const size_result& s : sizes) {
      std::printf("%-4s %10llu %10.1f %11.1f %13.1f %8.2f %10.1f %8.2f %3d/%d\n", s.label.c_str(),
                  static_cast<unsigned long long>(s.rows), mb(s.dump_bytes), mb(s.script_bytes),
                  s.conversion.peak_mib, s.conversion.seconds, s.reading.peak_mib,
                  s.reading.seconds, s.conversion.exit_code, s.reading.exit_code);
      ok = ok && s.conversion.exit_code == 0 && s.reading.exit_code == 0;
    }
    print_ratio("convert", sizes[0].conversion.peak_mib, sizes[1].conversion.peak_mib);
    print_ratio("read", sizes[0].reading.peak_mib, sizes[1].reading.peak_mib);
    if (!ok) std::printf("a child failed: exit codes convert/read above\n");
    return ok ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "memory_bench: %s\n", failure.what());
    return 1;
  }
}
