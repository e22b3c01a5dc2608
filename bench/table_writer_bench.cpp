// Rows into the private MariaDB test server through sql_table::append_record,
// against the server's own client replaying the same INSERT statements
// from a file into a twin table, in the same run:
//  - 100,000 narrow rows (INT key, DECIMAL(10,2), three VARCHAR(40),
//    DATETIME, DOUBLE), one statement per row: rows/s of each and the ratio;
//  - 20 rows carrying a 2 MB binary value (prepared statement, the value in
//    pieces) against the client sending the same rows as hexadecimal
//    literals: MB/s of each and the ratio.
// The server's innodb_flush_log_at_trx_commit is printed first. Without
// MARIADB_TEST_PORT (tests/support/mariadb-server) it prints why and ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SQL/sql_client_seams.h"
#include "SQL/sql_database.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_field_text.h"
#include "SQL/sql_table.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "bench/sql_workload.h"
#include "bench/throughput_reporter.h"

namespace {

constexpr uint32_t kNarrowRows = 100000;
constexpr uint32_t kBlobRows = 20;
constexpr size_t kBlobSize = 2000000;
const char kDatabase[] = "wf_bench_writer";

struct server {
  std::string host = "127.0.0.1";
  std::string user;
  std::string password;
  int port = 0;
};

std::optional<server> settings() {
  const char* port = std::getenv("MARIADB_TEST_PORT");
  if (port == nullptr) return std::nullopt;
  server s;
  s.port = std::atoi(port);
  if (const char* user = std::getenv("MARIADB_TEST_USER")) s.user = user;
  if (const char* password = std::getenv("MARIADB_TEST_PASSWORD")) s.password = password;
  return s;
}

server g_server;
std::unique_ptr<sql_engine> g_engine;
std::unique_ptr<sql_database> g_database;

using bench_support::add_field;
using workload = bench_support::sql_workload;

workload narrow() {
  workload w;
  w.add(L"ID", VT_I4, 0);
  w.add(L"AMOUNT", VT_DECIMAL, 0, 10, 2);
  w.add(L"NAME", VT_BSTR, 40);
  w.add(L"CITY", VT_BSTR, 40);
  w.add(L"NOTE", VT_BSTR, 40);
  w.add(L"CREATED", VT_DATE, 0);
  w.add(L"RATE", VT_R8, 0);
  w.indexes.push_back(udb_index(L"PK", true, true, false, {L"ID"}));
  for (uint32_t i = 0; i < kNarrowRows; ++i) {
    udb_record row;
    add_field(row, L"ID", ole_variant(static_cast<int>(i)));
    add_field(row, L"AMOUNT", ole_variant(std::to_wstring(i % 100000) + L".25"));
    add_field(row, L"NAME", ole_variant(L"Name " + std::to_wstring(i)));
    add_field(row, L"CITY", ole_variant(std::wstring(L"O'Neil City")));
    add_field(row, L"NOTE", ole_variant(L"note \\ " + std::to_wstring(i * 7)));
    add_field(row, L"CREATED", ole_variant(std::wstring(L"2024-01-02 03:04:05")));
    add_field(row, L"RATE", ole_variant(i * 0.125));
    w.rows.push_back(std::move(row));
  }
  return w;
}

workload blobs() {
  workload w;
  w.add(L"ID", VT_I4, 0);
  w.add(L"B", VT_ARRAY | VT_UI1, 0);
  std::vector<uint8_t> bytes(kBlobSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 977);
  for (uint32_t i = 0; i < kBlobRows; ++i) {
    udb_record row;
    add_field(row, L"ID", ole_variant(static_cast<int>(i)));
    add_field(row, L"B", ole_variant(bytes));
    w.rows.push_back(std::move(row));
  }
  return w;
}

std::unique_ptr<sql_table> fresh_table(const std::wstring& name, workload& w) {
  if (g_database->is_table_exist(name)) g_database->delete_tab(name);
  auto rows = g_database->create_table(name, w.columns, w.indexes);
  return std::unique_ptr<sql_table>(static_cast<sql_table*>(rows.release()));
}

// Writes the statements for the client: the database, then each statement.
void write_script(const std::string& path, const std::vector<std::string>& statements) {
  std::ofstream out(path, std::ios::binary);
  out << "USE `" << kDatabase << "`;\n";
  for (const std::string& statement : statements) out << statement << ";\n";
}

// The statements append_record sends for the rows, into a table whose
// statements never reach it (each becomes "DO 0").
std::vector<std::string> captured_statements(const std::wstring& table, workload& w) {
  auto target = fresh_table(table, w);
  std::vector<std::string> statements;
  sql_client_seams seams;
  seams.rewrite = [&statements](const std::string& statement) {
    if (statement.rfind("INSERT INTO", 0) != 0) return statement;
    statements.push_back(statement);
    return std::string("DO 0");
  };
  const sql_client_seams_guard guard(seams);
  for (udb_record& row : w.rows) target->append_record(row);
  return statements;
}

bool run_client(const std::string& script) {
  setenv("MYSQL_PWD", g_server.password.c_str(), 1);
  const std::string command = "mariadb --no-defaults -h " + g_server.host + " -P " +
                              std::to_string(g_server.port) + " -u " + g_server.user + " < " +
                              script;
  return std::system(command.c_str()) == 0;
}

// Each iteration appends the workload's rows to a fresh table.
void write_rows(benchmark::State& state, const std::wstring& table_name, workload& w) {
  for (auto _ : state) {
    state.PauseTiming();
    auto table = fresh_table(table_name, w);
    state.ResumeTiming();
    for (udb_record& row : w.rows) table->append_record(row);
  }
}

// Each iteration replays the statements with the client into a fresh
// twin table.
void replay(benchmark::State& state, const std::wstring& twin, workload& w,
            const std::vector<std::string>& statements, const std::string& script) {
  write_script(script, statements);
  for (auto _ : state) {
    state.PauseTiming();
    fresh_table(twin, w);
    state.ResumeTiming();
    if (!run_client(script)) state.SkipWithError("the client failed");
  }
  std::remove(script.c_str());
}

void BM_writer_narrow(benchmark::State& state) {
  workload w = narrow();
  write_rows(state, L"W", w);
  state.counters["rows"] = kNarrowRows;
}

void BM_client_narrow(benchmark::State& state) {
  workload w = narrow();
  replay(state, L"R", w, captured_statements(L"R", w), "/tmp/wf_table_writer_bench_narrow.sql");
  state.counters["rows"] = kNarrowRows;
}

void BM_writer_blob(benchmark::State& state) {
  workload w = blobs();
  write_rows(state, L"WB", w);
  state.counters["bytes"] = static_cast<double>(kBlobRows * kBlobSize);
}

// The same rows with their values as hexadecimal literals.
void BM_client_blob(benchmark::State& state) {
  workload w = blobs();
  std::vector<std::string> statements;
  for (const udb_record& row : w.rows)
    statements.push_back("INSERT INTO `RB`(`ID`, `B`) VALUES (" +
                         get_fld_append_str(row[0], w.columns[0], false) + ", " +
                         get_fld_append_str(row[1], w.columns[1], false) + ")");
  replay(state, L"RB", w, statements, "/tmp/wf_table_writer_bench_blob.sql");
  state.counters["bytes"] = static_cast<double>(kBlobRows * kBlobSize);
}

BENCHMARK(BM_writer_narrow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_client_narrow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_writer_blob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_client_blob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const std::optional<server> found = settings();
  if (!found) {
    std::printf("MARIADB_TEST_PORT is not set: start tests/support/mariadb-server first\n");
    return 0;
  }
  g_server = *found;
  g_engine = std::make_unique<sql_engine>();
  g_engine->connect(g_server.host, g_server.user, g_server.password, g_server.port);
  g_engine->fast_insert = false;  // as a conversion run sets it
  const std::wstring name(kDatabase, kDatabase + sizeof kDatabase - 1);
  if (g_engine->is_db_exist(name)) g_engine->db_delete(name);
  g_database.reset(static_cast<sql_database*>(g_engine->create_db(name).release()));
  if (auto flush = g_database->query(L"SELECT @@innodb_flush_log_at_trx_commit, @@general_log")) {
    flush->reset();
    if (!flush->is_eof() && flush->get_item1()->size() == 2)
      std::printf("innodb_flush_log_at_trx_commit=%ls general_log=%ls\n",
                  (*flush->get_item1())[0]->to_wstring().c_str(),
                  (*flush->get_item1())[1]->to_wstring().c_str());
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench_support::throughput_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_pair("BM_writer_narrow", "BM_client_narrow", "rows/s");
  reporter.print_pair("BM_writer_blob", "BM_client_blob", "MB/s");
  benchmark::Shutdown();

  g_database.reset();
  g_engine->db_delete(name);
  g_engine.reset();
  return 0;
}
