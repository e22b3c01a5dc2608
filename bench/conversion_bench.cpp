// A whole conversion into a MySQL script, run as tarnbeck runs it (its
// entry function with "--dump --src=... --dest=..."), against reading every
// row of every table of the same dump with the reader alone (open, then
// reset, get_item1 and next to the end of each table). Both open the dump
// on every iteration and both find its position cache, written once before
// anything is measured.
//
// Inputs: a dumpgen dump of more than 100 MB with two tables, ORDERS
// (1,200,000 rows of NUMBER, VARCHAR2 with non-ASCII text, DATE,
// NUMBER(10,2), TIMESTAMP and CHAR columns) and DOCS (300 rows, each with a
// 40 KB CLOB and a 64 KB BLOB); and, when ../shared/realdumps exists,
// copies of its two largest classic dumps and its largest Data Pump dump.
// The raw read of each file is printed beside them as the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "bench/dump_file_writer.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_read.h"
#include "bench/rows_support.h"
#include "bench/tarnbeck_support.h"
#include "tests/support/dumpgen_rows.h"

namespace {

namespace desc = dumpgen::desc_type;
using dumpgen::export_form;

constexpr export_form kForm = export_form::v10;
constexpr uint32_t kOrderRows = 1200000;
constexpr uint32_t kDocRows = 300;
constexpr size_t kClobChars = 20000;
constexpr size_t kBlobBytes = size_t{64} << 10;
constexpr uint64_t kMinimumSize = uint64_t{100} << 20;

namespace fs = std::filesystem;
using bench_support::number_cell;
using bench_support::read_every_row;

std::string order_row(uint32_t n) {
  // WE8MSWIN1252 text: a few accented letters among ASCII ones.
  std::string name(1 + n % 30, static_cast<char>('A' + n % 26));
  if (n % 3 == 0) name[name.size() / 2] = '\xE9';
  const int year = 2000 + static_cast<int>(n % 25);
  const int month = 1 + static_cast<int>(n % 12);
  const int day = 1 + static_cast<int>(n % 28);
  return dumpgen::row(
      kForm, {number_cell(std::to_string(n)), dumpgen::cell(name),
              dumpgen::cell(dumpgen::oracle_date(year, month, day)),
              number_cell(std::to_string(n % 100000) + "." + std::to_string(10 + n % 90)),
              dumpgen::cell(dumpgen::oracle_timestamp(year, month, day, static_cast<int>(n % 24),
                                                      static_cast<int>(n % 60), 7, 125000000)),
              dumpgen::cell("C" + std::to_string(100000000 + n % 900000000))});
}

void write_mixed_dump(const fs::path& path) {
  bench_support::dump_file_writer out(path, kForm);
  out.table("ORDERS",
            "\"ID\" NUMBER, \"NAME\" VARCHAR2(30), \"CREATED\" DATE, \"AMOUNT\" NUMBER(10, 2), "
            "\"UPDATED\" TIMESTAMP (6), \"CODE\" CHAR(10)",
            "\"ID\", \"NAME\", \"CREATED\", \"AMOUNT\", \"UPDATED\", \"CODE\"",
            {{desc::number, 22},
             {desc::varchar2, 30},
             {desc::date, 7},
             {desc::number, 22},
             {desc::timestamp, 11},
             {desc::char_, 10}},
            kOrderRows, order_row);

  out.docs_table(kDocRows, kClobChars, kBlobBytes);
  out.finish();
}

class bench_inputs {
 public:
  struct input {
    std::string label;
    fs::path path;
    uint64_t rows = 0;  // what the reader reads
  };

  bench_inputs() {
    m_folder =
        fs::temp_directory_path() / ("conversion_bench." + std::to_string(std::random_device{}()));
    fs::create_directories(m_folder / "config");
    // No stored script options of the user's: the defaults apply.
    setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    const fs::path mixed = m_folder / "mixed.dmp";
    write_mixed_dump(mixed);
    if (fs::file_size(mixed) < kMinimumSize) throw std::runtime_error("the dump is too small");
    m_inputs.push_back({"mixed", mixed});
    add_real_dumps();
    // Reads each once: checks it and writes its position cache.
    for (input& in : m_inputs) {
      try {
        in.rows = read_every_row(in.path);
      } catch (const tk_exception& failure) {
        throw std::runtime_error(in.path.string() + ": " + failure.what());
      }
    }
  }
  ~bench_inputs() {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  const std::vector<input>& inputs() const { return m_inputs; }
  fs::path script() const { return m_folder / "out.sql"; }

 private:
  static bool is_classic(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[32] = {};
    in.read(head, sizeof head);
    return std::string(head, sizeof head).find("EXPORT:V") != std::string::npos;
  }

  // Copies, so that position caches never land beside the shared dumps.
  void add_real_dumps() {
    const fs::path shared = REALDUMPS_DIR;
    if (!fs::is_directory(shared)) {
      std::fprintf(stderr, "no real dumps at %s: only the generated dump is measured\n",
                   shared.c_str());
      return;
    }
    std::vector<fs::path> classic;
    std::vector<fs::path> pump;
    for (const fs::directory_entry& entry : fs::directory_iterator(shared)) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c | 0x20; });
      if (!entry.is_regular_file() || ext != ".dmp") continue;
      (is_classic(entry.path()) ? classic : pump).push_back(entry.path());
    }
    const auto larger = [](const fs::path& a, const fs::path& b) {
      return fs::file_size(a) > fs::file_size(b);
    };
    std::sort(classic.begin(), classic.end(), larger);
    std::sort(pump.begin(), pump.end(), larger);
    classic.resize(std::min<size_t>(classic.size(), 2));
    pump.resize(std::min<size_t>(pump.size(), 1));
    for (const auto* list : {&classic, &pump}) {
      for (const fs::path& dump : *list) {
        const fs::path copy = m_folder / dump.filename();
        fs::copy_file(dump, copy);
        m_inputs.push_back({dump.stem().string(), copy});
      }
    }
  }

  fs::path m_folder;
  std::vector<input> m_inputs;
};

bench_inputs& inputs() {
  static bench_inputs instance;
  return instance;
}

void raw(benchmark::State& state, const bench_inputs::input& in) {
  bench_support::raw_read(state, in.path);
}

void rows(benchmark::State& state, const bench_inputs::input& in) {
  for (auto _ : state) {
    if (read_every_row(in.path) != in.rows) state.SkipWithError("the rows changed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(in.path)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.rows));
}

void convert(benchmark::State& state, const bench_inputs::input& in) {
  const std::vector<std::string> options = {"--dump", "--src=" + in.path.string(),
                                            "--dest=" + inputs().script().string()};
  for (auto _ : state) {
    const bench_support::tarnbeck_run run = bench_support::run_tarnbeck(options);
    if (run.exit_code != 0 || !run.err.empty()) {
      state.SkipWithError(("tarnbeck failed: " + run.out + run.err).c_str());
      break;
    }
    if (bench_support::converted_rows(run.out) != in.rows) {
      state.SkipWithError("the conversion did not write every row");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(in.path)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.rows));
}

}  // namespace

int main(int argc, char** argv) {
  bench_support::ratio_list ratios;
  for (const bench_inputs::input& in : inputs().inputs()) {
    const std::string raw_name = "BM_raw/" + in.label;
    const std::string rows_name = "BM_rows/" + in.label;
    const std::string convert_name = "BM_convert/" + in.label;
    benchmark::RegisterBenchmark(raw_name.c_str(), raw, in)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(rows_name.c_str(), rows, in)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(convert_name.c_str(), convert, in)->Unit(benchmark::kMillisecond);
    ratios.push_back({convert_name, rows_name});
    ratios.push_back({rows_name, raw_name});
  }
  return bench_support::run_with_ratios(argc, argv, ratios);
}
