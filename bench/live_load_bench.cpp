// A live conversion into the private MariaDB test server against the
// server's own fastest load of the same rows, in the same run:
//  - live: tarnbeck's entry function converting a dumpgen classic dump of
//    narrow rows (NUMBER key, VARCHAR2(30), DATE, TIMESTAMP(6),
//    NUMBER(10,2)) into a fresh database over TCP;
//  - LOAD DATA: LOAD DATA LOCAL INFILE of a tab-separated file of the same
//    values into an empty twin of the table tarnbeck created;
//  - client replay: the mariadb (or mysql) client replaying tarnbeck's
//    script of the same dump into a fresh database;
//  - script: tarnbeck writing that script from the dump, against a raw
//    write of the script's bytes in 1 MiB blocks to the same folder.
// Each prints its rate (the median of its repetitions), then the pairs, and
// last the time ratios: live / LOAD DATA, client replay / LOAD DATA and
// script / raw write. The server runs with the default durability,
// innodb_flush_log_at_trx_commit=1, set for the benchmark and restored
// after it. The rows: 200,000, or LIVE_BENCH_ROWS. Without
// MARIADB_TEST_PORT (tests/support/mariadb-server) it prints why and ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/dump_file_writer.h"
#include "bench/narrow_rows.h"
#include "bench/rows_support.h"
#include "bench/tarnbeck_support.h"
#include "bench/throughput_reporter.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/mariadb_test.h"

namespace {

namespace fs = std::filesystem;
using test_support::mariadb_connection;
using test_support::mariadb_settings;

constexpr uint32_t kDefaultRows = 200000;
constexpr int kRepetitions = 3;
constexpr dumpgen::export_form kForm = dumpgen::export_form::v10;
const std::string kTable = "NARROW";
const std::string kLiveDatabase = "wf_bench_live";
const std::string kLoadDatabase = "wf_bench_load";
const std::string kReplayDatabase = "wf_bench_replay";

uint32_t row_count() {
  const char* rows = std::getenv("LIVE_BENCH_ROWS");
  if (rows == nullptr || *rows == '\0') return kDefaultRows;
  const unsigned long value = std::strtoul(rows, nullptr, 10);
  if (value == 0 || value > UINT32_MAX) throw std::runtime_error("LIVE_BENCH_ROWS: not a count");
  return static_cast<uint32_t>(value);
}

std::string load_line(uint32_t n) {
  const bench_support::narrow_row r = bench_support::narrow_values(n);
  char date[64];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", r.year, r.month, r.day, r.hour,
                r.minute, r.second);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06u", r.micros);
  return std::to_string(r.id) + "\t" + bench_support::narrow_name(r, true) + "\t" + date + "\t" +
         date + fraction + "\t" + r.amount + "\n";
}

void write_dump(const fs::path& path, uint32_t rows) {
  bench_support::dump_file_writer out(path, kForm);
  bench_support::write_narrow_table(out, kTable, rows);
  out.finish();
}

void write_load_file(const fs::path& path, uint32_t rows) {
  std::ofstream out(path, std::ios::binary);
  bench_support::write_rows(out, rows, load_line);
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string quoted(const std::string& name) { return "`" + name + "`"; }
std::string table_in(const std::string& database) {
  return quoted(database) + "." + quoted(kTable);
}

// A connection over TCP that may send local files to LOAD DATA.
class local_infile_connection {
 public:
  explicit local_infile_connection(const mariadb_settings& s) : m_connection(mysql_init(nullptr)) {
    if (m_connection == nullptr) throw std::runtime_error("mysql_init failed");
    const unsigned int allow = 1;
    mysql_options(m_connection, MYSQL_OPT_LOCAL_INFILE, &allow);
    if (mysql_real_connect(m_connection, s.host.c_str(), s.user.c_str(), s.password.c_str(),
                           nullptr, s.port, nullptr, 0) == nullptr) {
      const std::string error = mysql_error(m_connection);
      mysql_close(m_connection);
      throw std::runtime_error("connect: " + error);
    }
    test_support::mariadb_exec(m_connection, "SET NAMES utf8mb4");
  }
  ~local_infile_connection() { mysql_close(m_connection); }
  local_infile_connection(const local_infile_connection&) = delete;
  local_infile_connection& operator=(const local_infile_connection&) = delete;

  // Loads the file; an empty text, else the failure.
  std::string load(const fs::path& file, const std::string& table, uint32_t rows) {
    const std::string statement = "LOAD DATA LOCAL INFILE '" + file.string() + "' INTO TABLE " +
                                  table + " CHARACTER SET utf8mb4";
    if (mysql_real_query(m_connection, statement.data(), statement.size()) != 0)
      return mysql_error(m_connection);
    if (mysql_affected_rows(m_connection) != rows)
      return std::to_string(mysql_affected_rows(m_connection)) + " rows loaded";
    if (mysql_warning_count(m_connection) != 0)
      return std::to_string(mysql_warning_count(m_connection)) + " warnings";
    return {};
  }

 private:
  MYSQL* m_connection;
};

// Everything the measured loads share, made before any is measured.
struct bench_setup {
  mariadb_settings server;
  std::string client;  // empty: no replay
  uint32_t rows = 0;
  std::unique_ptr<bench_support::scratch_folder> folder;
  fs::path dump;
  fs::path load_file;
  fs::path script;
  std::unique_ptr<mariadb_connection> admin;
  std::unique_ptr<test_support::mariadb_global> local_infile;  // set only when it was off
  std::unique_ptr<test_support::mariadb_global> durability;    // set only when it was not 1
  std::string script_bytes;                                    // the script, for the raw write
  std::unique_ptr<local_infile_connection> loader;
};

bench_setup g_setup;

std::vector<std::string> live_options() {
  const mariadb_settings& s = g_setup.server;
  return {"--src=" + g_setup.dump.string(),
          "--dest=" + kLiveDatabase,
          "--mode=0",
          "--mysqlh=" + s.host,
          "--port=" + std::to_string(s.port),
          "--mysqlu=" + s.user,
          "--mysqlp=" + s.password};
}

// An empty text when tarnbeck ended well and converted every row.
std::string tarnbeck_failure(const bench_support::tarnbeck_run& run) {
  return bench_support::tarnbeck_failure(run, g_setup.rows);
}

uint64_t rows_in(const std::string& database) {
  return std::stoull(g_setup.admin->value("SELECT COUNT(*) FROM " + table_in(database)).value());
}

void drop_databases() {
  for (const std::string& name : {kLiveDatabase, kLoadDatabase, kReplayDatabase})
    g_setup.admin->exec("DROP DATABASE IF EXISTS " + quoted(name));
}

void BM_live(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g_setup.admin->exec("DROP DATABASE IF EXISTS " + quoted(kLiveDatabase));
    state.ResumeTiming();
    const std::string failure = tarnbeck_failure(bench_support::run_tarnbeck(live_options()));
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    state.PauseTiming();
    if (rows_in(kLiveDatabase) != g_setup.rows) state.SkipWithError("rows missing in the table");
    state.ResumeTiming();
  }
  state.counters["rows"] = g_setup.rows;
}

void BM_load_data(benchmark::State& state) {
  const std::string table = table_in(kLoadDatabase);
  for (auto _ : state) {
    state.PauseTiming();
    g_setup.admin->exec("TRUNCATE TABLE " + table);
    state.ResumeTiming();
    const std::string failure = g_setup.loader->load(g_setup.load_file, table, g_setup.rows);
    if (!failure.empty()) {
      state.SkipWithError(("LOAD DATA: " + failure).c_str());
      break;
    }
  }
  state.counters["rows"] = g_setup.rows;
}

void BM_client_replay(benchmark::State& state) {
  if (g_setup.client.empty()) {
    state.SkipWithError("neither the mariadb nor the mysql client is on the PATH");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    g_setup.admin->exec("DROP DATABASE IF EXISTS " + quoted(kReplayDatabase));
    g_setup.admin->exec("CREATE DATABASE " + quoted(kReplayDatabase));
    state.ResumeTiming();
    std::string output;
    if (test_support::replay_script(g_setup.client, g_setup.server, g_setup.script.string(),
                                    kReplayDatabase, output) != 0) {
      state.SkipWithError(("the client failed: " + output).c_str());
      break;
    }
    state.PauseTiming();
    if (rows_in(kReplayDatabase) != g_setup.rows) state.SkipWithError("rows missing in the table");
    state.ResumeTiming();
  }
  state.counters["rows"] = g_setup.rows;
}

void BM_script(benchmark::State& state) {
  const fs::path script = g_setup.folder->path() / "written.sql";
  for (auto _ : state) {
    const std::string failure = tarnbeck_failure(bench_support::run_tarnbeck(
        {"--dump", "--src=" + g_setup.dump.string(), "--dest=" + script.string()}));
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(g_setup.script_bytes.size());
}

void BM_raw_write(benchmark::State& state) {
  constexpr size_t kBlock = size_t{1} << 20;
  const std::string path = (g_setup.folder->path() / "raw.sql").string();
  const std::string& bytes = g_setup.script_bytes;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (size_t at = 0; fd >= 0 && at < bytes.size(); at += kBlock) {
      const size_t length = std::min(kBlock, bytes.size() - at);
      if (::write(fd, bytes.data() + at, length) != static_cast<ssize_t>(length))
        state.SkipWithError("write");
    }
    if (fd < 0 || ::close(fd) != 0) state.SkipWithError("raw write");
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void register_benchmarks() {
  using function = void (*)(benchmark::State&);
  const std::pair<const char*, function> loads[] = {{"BM_live", BM_live},
                                                    {"BM_load_data", BM_load_data},
                                                    {"BM_client_replay", BM_client_replay},
                                                    {"BM_script", BM_script},
                                                    {"BM_raw_write", BM_raw_write}};
  for (const auto& [name, load] : loads) {
    benchmark::RegisterBenchmark(name, load)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions);
  }
}

// The dump, the file LOAD DATA reads, tarnbeck's script of the dump, one
// live conversion that warms the server and makes the table, and the twin
// LOAD DATA fills.
void prepare() {
  g_setup.rows = row_count();
  g_setup.client = test_support::find_mariadb_client();
  g_setup.folder = std::make_unique<bench_support::scratch_folder>("live_load_bench");
  const fs::path& folder = g_setup.folder->path();
  fs::create_directories(folder / "config");
  // No stored options of the user's: the defaults apply.
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  g_setup.dump = folder / "narrow.dmp";
  g_setup.load_file = folder / "narrow.tsv";
  g_setup.script = folder / "narrow.sql";
  write_dump(g_setup.dump, g_setup.rows);
  write_load_file(g_setup.load_file, g_setup.rows);

  std::string failure = tarnbeck_failure(bench_support::run_tarnbeck(
      {"--dump", "--src=" + g_setup.dump.string(), "--dest=" + g_setup.script.string()}));
  if (!failure.empty()) throw std::runtime_error("the script: " + failure);
  std::ifstream written(g_setup.script, std::ios::binary);
  g_setup.script_bytes.assign(std::istreambuf_iterator<char>(written),
                              std::istreambuf_iterator<char>());

  g_setup.admin = std::make_unique<mariadb_connection>(g_setup.server, g_setup.server.user,
                                                       g_setup.server.password);
  if (g_setup.admin->value("SELECT @@GLOBAL.innodb_flush_log_at_trx_commit") != "1")
    g_setup.durability = std::make_unique<test_support::mariadb_global>(
        *g_setup.admin, "innodb_flush_log_at_trx_commit", "1");
  drop_databases();
  failure = tarnbeck_failure(bench_support::run_tarnbeck(live_options()));
  if (!failure.empty()) throw std::runtime_error("the live conversion: " + failure);
  g_setup.admin->exec("CREATE DATABASE " + quoted(kLoadDatabase));
  g_setup.admin->exec("CREATE TABLE " + table_in(kLoadDatabase) + " LIKE " +
                      table_in(kLiveDatabase));
  if (g_setup.admin->value("SELECT @@GLOBAL.local_infile") == "0")
    g_setup.local_infile =
        std::make_unique<test_support::mariadb_global>(*g_setup.admin, "local_infile", "1");
  g_setup.loader = std::make_unique<local_infile_connection>(g_setup.server);
}

void print_server() {
  mariadb_connection& admin = *g_setup.admin;
  std::printf("rows=%u innodb_flush_log_at_trx_commit=%s local_infile=%s client=%s\n", g_setup.rows,
              admin.value("SELECT @@innodb_flush_log_at_trx_commit").value_or("?").c_str(),
              admin.value("SELECT @@local_infile").value_or("?").c_str(),
              g_setup.client.empty() ? "none" : g_setup.client.c_str());
  std::printf(
      "%s\n",
      admin.rows("SHOW CREATE TABLE " + table_in(kLiveDatabase)).at(0).at(1).value_or("").c_str());
}

// The loads that ran left the same rows: equal table checksums.
bool same_rows(const bench_support::throughput_reporter& reporter) {
  std::optional<std::string> first;
  bool same = true;
  const std::pair<const char*, std::string> tables[] = {{"BM_live", kLiveDatabase},
                                                        {"BM_load_data", kLoadDatabase},
                                                        {"BM_client_replay", kReplayDatabase}};
  for (const auto& [benchmark_name, database] : tables) {
    if (!reporter.rate_of(benchmark_name)) continue;
    const auto sums = g_setup.admin->rows("CHECKSUM TABLE " + table_in(database));
    const std::string sum = sums.empty() ? "" : sums[0].at(1).value_or("");
    std::printf("checksum of %s: %s\n", database.c_str(), sum.c_str());
    if (!first) first = sum;
    same = same && !sum.empty() && sum == *first;
  }
  return same;
}

// "name / reference: X" of the time each takes for the same work.
void print_time_ratio(const bench_support::throughput_reporter& reporter, const char* name,
                      const char* reference) {
  const std::optional<double> rate = reporter.rate_of(name);
  const std::optional<double> reference_rate = reporter.rate_of(reference);
  if (!rate || !reference_rate || *rate <= 0) return;
  std::printf("time %s / %s: %.2f\n", name, reference, *reference_rate / *rate);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<mariadb_settings> server = test_support::mariadb_test_settings();
  if (!server) {
    std::printf("MARIADB_TEST_PORT is not set: start tests/support/mariadb-server first\n");
    return 0;
  }
  g_setup.server = *server;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int code = 0;
  try {
    prepare();
    print_server();
    register_benchmarks();
    bench_support::throughput_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_pair("BM_live", "BM_load_data", "rows/s");
    reporter.print_pair("BM_client_replay", "BM_load_data", "rows/s");
    reporter.print_pair("BM_script", "BM_raw_write", "MB/s");
    print_time_ratio(reporter, "BM_live", "BM_load_data");
    print_time_ratio(reporter, "BM_client_replay", "BM_load_data");
    print_time_ratio(reporter, "BM_script", "BM_raw_write");
    if (!same_rows(reporter)) {
      std::printf("the loads left different rows\n");
      code = 1;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "live_load_bench: %s\n", failure.what());
    code = 1;
  }
  benchmark::Shutdown();
  if (g_setup.admin) drop_databases();
  g_setup.loader.reset();
  g_setup.local_infile.reset();
  g_setup.durability.reset();
  g_setup.admin.reset();
  g_setup.folder.reset();
  return code;
}
