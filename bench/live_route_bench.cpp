// The live route against the script route replayed, shape by shape, in
// the private MariaDB test server at innodb_flush_log_at_trx_commit=1:
//  - live: tarnbeck's entry function converting a dumpgen classic dump
//    into a fresh database over TCP;
//  - replay: the mariadb (or mysql) client replaying tarnbeck's script of
//    the same dump into a fresh database.
// The shapes: 200,000 narrow rows of mixed types in one table; 2,000 rows
// of a 40,000-character CLOB and a 65,536-byte BLOB; 2,000 tables of 10
// narrow rows; and, live only, 200 and 5,000 such tables, for the time a
// table costs as the database fills.
// The runs go in rounds (three, or LIVE_ROUTE_REPETITIONS), each round
// running every shape once (the 200 tables 25 times), live beside replay,
// in reverse order every other round; each run starts once the server has
// done what the runs before it left. After the table of runs it prints,
// for each replayed shape, live time / replay time (medians of the
// rounds), the time per table of the table shapes, and whether the two
// routes left equal databases: the same columns in information_schema, the
// same CHECKSUM TABLE of every table and the same LOB bytes. Unequal
// databases end it with 1. Without MARIADB_TEST_PORT
// (tests/support/mariadb-server) it prints why and ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/dump_file_writer.h"
#include "bench/narrow_rows.h"
#include "bench/rows_support.h"
#include "bench/tarnbeck_support.h"
#include "bench/throughput_reporter.h"
#include "tests/support/mariadb_test.h"

namespace {

namespace fs = std::filesystem;
using test_support::mariadb_connection;
using test_support::mariadb_settings;
using bench_support::tarnbeck_failure;

constexpr int kDefaultRepetitions = 3;
constexpr uint32_t kTableRows = 10;
// The most tables a shape has: the smaller table shape runs until it has
// loaded as many, so both per-table figures average the server's disk
// over the same number of tables.
constexpr uint32_t kMostTables = 5000;

struct shape {
  std::string name;
  uint64_t rows = 0;
  uint32_t tables = 0;
  bool replayed = false;
  int iterations = 1;  // runs in a round, their mean taken
  std::function<void(bench_support::dump_file_writer&)> write;
  fs::path dump;
  fs::path script;

  // Each run writes a database of its own, the latest run's named here:
  // a database dropped just before a run would leave the server busy
  // removing it during the run.
  int live_runs = 0;
  int replay_runs = 0;
  std::string live_database(int run) const {
    return "wf_route_live_" + name + "_" + std::to_string(run);
  }
  std::string replay_database(int run) const {
    return "wf_route_replay_" + name + "_" + std::to_string(run);
  }
  std::string live_database() const { return live_database(live_runs); }
  std::string replay_database() const { return replay_database(replay_runs); }
};

shape tables_shape(uint32_t tables, bool replayed) {
  char name[32];
  std::snprintf(name, sizeof name, "tables_%04u", tables);
  shape s;
  s.name = name;
  s.rows = uint64_t{tables} * kTableRows;
  s.tables = tables;
  s.replayed = replayed;
  // A run of a few hundred tables lasts under a second, within the jitter
  // of the server's disk: such a shape runs until it has loaded as many
  // tables as the largest shape.
  s.iterations = tables < 1000 ? static_cast<int>(kMostTables / tables) : 1;
  s.write = [tables](bench_support::dump_file_writer& out) {
    char table[16];
    for (uint32_t k = 1; k <= tables; ++k) {
      std::snprintf(table, sizeof table, "T%05u", k);
      bench_support::write_narrow_table(out, table, kTableRows);
    }
  };
  return s;
}

shape one_table_shape(const std::string& name, uint64_t rows,
                      std::function<void(bench_support::dump_file_writer&)> write) {
  shape s;
  s.name = name;
  s.rows = rows;
  s.tables = 1;
  s.replayed = true;
  s.write = std::move(write);
  return s;
}

std::vector<shape> make_shapes() {
  std::vector<shape> shapes;
  shapes.push_back(one_table_shape("narrow", 200000, [](bench_support::dump_file_writer& out) {
    bench_support::write_narrow_table(out, "NARROW", 200000);
  }));
  shapes.push_back(one_table_shape("lobs", 2000, [](bench_support::dump_file_writer& out) {
    out.docs_table(2000, 40000, 65536);
  }));
  shapes.push_back(tables_shape(200, false));
  shapes.push_back(tables_shape(2000, true));
  shapes.push_back(tables_shape(kMostTables, false));
  return shapes;
}

struct bench_setup {
  mariadb_settings server;
  std::string client;
  std::unique_ptr<bench_support::scratch_folder> folder;
  std::vector<shape> shapes;
  std::unique_ptr<mariadb_connection> admin;
  std::unique_ptr<test_support::mariadb_global> durability;  // set only when it was not 1
};

bench_setup g_setup;

std::string quoted(const std::string& name) { return "`" + name + "`"; }

// A database of the name left by an interrupted earlier benchmark; none is
// there otherwise, and the server has nothing to remove.
void drop_leftover(const std::string& database) {
  g_setup.admin->exec("DROP DATABASE IF EXISTS " + quoted(database));
}

// Waits, untimed, until the server has done what the runs before left
// it: pages still being flushed, or undo records still being purged,
// would be worked off during the next run and charged to it. The server
// flushes by itself when idle, about once a second; it is done when
// nothing is left to purge and the dirty pages have not fallen for longer
// than that.
void settle_server() {
  constexpr auto kPoll = std::chrono::milliseconds(100);
  constexpr int kQuietPolls = 15;
  constexpr int kMostPolls = 600;  // a minute
  const auto status = [](const char* name) -> uint64_t {
    const std::optional<std::string> value = g_setup.admin->value(
        std::string("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                    "WHERE VARIABLE_NAME = '") +
        name + "'");
    return value ? std::stoull(*value) : 0;
  };
  uint64_t least_dirty = status("INNODB_BUFFER_POOL_PAGES_DIRTY");
  int quiet = 0;
  for (int poll = 0; poll < kMostPolls; ++poll) {
    const bool purged = status("INNODB_HISTORY_LIST_LENGTH") == 0;
    if (purged && (least_dirty == 0 || quiet >= kQuietPolls)) break;
    std::this_thread::sleep_for(kPoll);
    const uint64_t dirty = status("INNODB_BUFFER_POOL_PAGES_DIRTY");
    quiet = dirty < least_dirty ? 0 : quiet + 1;
    least_dirty = std::min(least_dirty, dirty);
  }
}

void BM_live(benchmark::State& state, shape* s) {
  const mariadb_settings& server = g_setup.server;
  std::vector<std::string> options = {"--src=" + s->dump.string(),
                                      "--dest=",
                                      "--mode=0",
                                      "--mysqlh=" + server.host,
                                      "--port=" + std::to_string(server.port),
                                      "--mysqlu=" + server.user,
                                      "--mysqlp=" + server.password};
  for (auto _ : state) {
    state.PauseTiming();
    ++s->live_runs;
    options[1] = "--dest=" + s->live_database();
    drop_leftover(s->live_database());
    settle_server();
    state.ResumeTiming();
    const std::string failure = tarnbeck_failure(bench_support::run_tarnbeck(options), s->rows);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(s->rows);
}

void BM_replay(benchmark::State& state, shape* s) {
  if (g_setup.client.empty()) {
    state.SkipWithError("neither the mariadb nor the mysql client is on the PATH");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ++s->replay_runs;
    drop_leftover(s->replay_database());
    g_setup.admin->exec("CREATE DATABASE " + quoted(s->replay_database()));
    settle_server();
    state.ResumeTiming();
    std::string output;
    if (test_support::replay_script(g_setup.client, g_setup.server, s->script.string(),
                                    s->replay_database(), output) != 0) {
      state.SkipWithError(("the client failed: " + output).c_str());
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(s->rows);
}

void prepare() {
  g_setup.client = test_support::find_mariadb_client();
  g_setup.folder = std::make_unique<bench_support::scratch_folder>("live_route_bench");
  const fs::path& folder = g_setup.folder->path();
  fs::create_directories(folder / "config");
  // No stored options of the user's: the defaults apply.
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  g_setup.shapes = make_shapes();
  for (shape& s : g_setup.shapes) {
    s.dump = folder / (s.name + ".dmp");
    bench_support::dump_file_writer out(s.dump, dumpgen::export_form::v10);
    s.write(out);
    out.finish();
    if (!s.replayed) continue;
    s.script = folder / (s.name + ".sql");
    const std::string failure =
        tarnbeck_failure(bench_support::run_tarnbeck(
                             {"--dump", "--src=" + s.dump.string(), "--dest=" + s.script.string()}),
                         s.rows);
    if (!failure.empty()) throw std::runtime_error("the script of " + s.name + ": " + failure);
  }
  g_setup.admin = std::make_unique<mariadb_connection>(g_setup.server, g_setup.server.user,
                                                       g_setup.server.password);
  if (g_setup.admin->value("SELECT @@GLOBAL.innodb_flush_log_at_trx_commit") != "1")
    g_setup.durability = std::make_unique<test_support::mariadb_global>(
        *g_setup.admin, "innodb_flush_log_at_trx_commit", "1");
}

// The rounds: three, or LIVE_ROUTE_REPETITIONS.
int repetitions() {
  const char* count = std::getenv("LIVE_ROUTE_REPETITIONS");
  if (count == nullptr || *count == '\0') return kDefaultRepetitions;
  const long value = std::strtol(count, nullptr, 10);
  if (value < 1 || value > 100) throw std::runtime_error("LIVE_ROUTE_REPETITIONS: not a count");
  return static_cast<int>(value);
}

void register_run(const std::string& name, void (*run)(benchmark::State&, shape*), shape& s) {
  benchmark::RegisterBenchmark(name.c_str(), run, &s)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(s.iterations);
}

// Round by round, every shape's live run next to its replay, which goes
// first every other round: on a shared machine the load changes over
// minutes, and each ratio should compare runs under the same load. The
// shapes go in reverse every other round: the server slows as the runs'
// databases pile up, and the 200 tables should not always meet a fuller
// server than the 5,000 do, or an emptier one.
void register_benchmarks() {
  const int count = repetitions();
  std::vector<shape>& shapes = g_setup.shapes;
  for (int round = 0; round < count; ++round) {
    const bool reversed = round % 2 == 1;
    for (size_t k = 0; k < shapes.size(); ++k) {
      shape& s = shapes[reversed ? shapes.size() - 1 - k : k];
      const bool replay_first = s.replayed && reversed;
      if (replay_first) register_run("BM_replay/" + s.name, BM_replay, s);
      register_run("BM_live/" + s.name, BM_live, s);
      if (s.replayed && !replay_first) register_run("BM_replay/" + s.name, BM_replay, s);
    }
  }
}

using result_rows = std::vector<std::vector<std::optional<std::string>>>;

result_rows columns_of(const std::string& database) {
  return g_setup.admin->rows(
      "SELECT TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, "
      "COLUMN_DEFAULT, CHARACTER_SET_NAME, COLLATION_NAME, COLUMN_KEY, EXTRA "
      "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
      database + "' ORDER BY TABLE_NAME, ORDINAL_POSITION");
}

std::optional<std::string> checksum(const std::string& database, const std::string& table) {
  const result_rows sums =
      g_setup.admin->rows("CHECKSUM TABLE " + quoted(database) + "." + quoted(table));
  return sums.empty() ? std::nullopt : sums[0].at(1);
}

// The DOCS rows of both routes' databases hold the same LOB bytes, read
// in slices of their keys (the table has no index to join on).
bool same_lobs(const shape& s) {
  constexpr uint64_t kSlice = 100;
  for (uint64_t first = 1; first <= s.rows; first += kSlice) {
    const auto slice = [&](const std::string& database) {
      return g_setup.admin->rows("SELECT ID, BODY, DATA FROM " + quoted(database) +
                                 ".DOCS WHERE ID BETWEEN " + std::to_string(first) + " AND " +
                                 std::to_string(first + kSlice - 1) + " ORDER BY ID");
    };
    const result_rows live = slice(s.live_database());
    if (live.size() != std::min(kSlice, s.rows - first + 1) || live != slice(s.replay_database()))
      return false;
  }
  return true;
}

// The differences between the databases both routes left of the shape.
std::vector<std::string> differences(const shape& s) {
  std::vector<std::string> found;
  const result_rows live = columns_of(s.live_database());
  const result_rows replay = columns_of(s.replay_database());
  if (live.empty() || live != replay) found.push_back("the columns differ");
  const result_rows tables = g_setup.admin->rows(
      "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
      s.live_database() + "'");
  if (tables.size() != s.tables) found.push_back(std::to_string(tables.size()) + " tables");
  for (const auto& row : tables) {
    const std::string table = row.at(0).value_or("");
    const std::optional<std::string> sum = checksum(s.live_database(), table);
    if (!sum || sum != checksum(s.replay_database(), table))
      found.push_back("the checksums of " + table + " differ");
  }
  if (s.name == "lobs" && !same_lobs(s)) found.push_back("the LOB values differ");
  return found;
}

// Prints the ratios and the comparisons; false when the databases differ.
bool report(const bench_support::throughput_reporter& reporter) {
  bool equal = true;
  for (const shape& s : g_setup.shapes) {
    const std::optional<double> live = reporter.rate_of("BM_live/" + s.name);
    if (!live || *live <= 0) continue;
    const double live_seconds = static_cast<double>(s.rows) / *live;
    if (s.tables > 1)
      std::printf("%s: live %.2f ms per table\n", s.name.c_str(), live_seconds * 1000 / s.tables);
    const std::optional<double> replay = reporter.rate_of("BM_replay/" + s.name);
    if (!replay || *replay <= 0) continue;
    std::printf("%s: time live / replay: %.2f\n", s.name.c_str(), *replay / *live);
    const std::vector<std::string> found = differences(s);
    std::printf("%s: the routes' databases are %s\n", s.name.c_str(),
                found.empty() ? "equal" : "NOT equal:");
    for (const std::string& difference : found) std::printf("  %s\n", difference.c_str());
    equal = equal && found.empty();
  }
  return equal;
}

void drop_databases() {
  for (const shape& s : g_setup.shapes) {
    for (int run = 1; run <= s.live_runs; ++run)
      g_setup.admin->exec("DROP DATABASE IF EXISTS " + quoted(s.live_database(run)));
    for (int run = 1; run <= s.replay_runs; ++run)
      g_setup.admin->exec("DROP DATABASE IF EXISTS " + quoted(s.replay_database(run)));
  }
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
    std::printf(
        "innodb_flush_log_at_trx_commit=%s client=%s\n",
        g_setup.admin->value("SELECT @@innodb_flush_log_at_trx_commit").value_or("?").c_str(),
        g_setup.client.empty() ? "none" : g_setup.client.c_str());
    register_benchmarks();
    bench_support::throughput_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!report(reporter)) code = 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "live_route_bench: %s\n", failure.what());
    code = 1;
  }
  benchmark::Shutdown();
  if (g_setup.admin) drop_databases();
  g_setup.durability.reset();
  g_setup.admin.reset();
  g_setup.folder.reset();
  return code;
}
