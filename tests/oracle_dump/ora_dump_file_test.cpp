// The opened dump as a database: finding tables, the read-only slots, the
// global index map, relationships, and the cache its opening writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_process_exit.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream_buffer.h"
#include "oracle_dump/ora_dump_table.h"
#include "tests/oracle_dump/catalogue_fixture.h"
#include "tests/oracle_dump/run_endings.h"
#include "tests/support/sanitized_share.h"

namespace {

using catalogue_test::catalogue_fixture;

// Two tables without rows: what is read here is the catalogue, never a row.
std::string two_tables() {
  dumpgen::statement_writer w;
  w.create_table("EMP", "\"EMPNO\" NUMBER");
  w.create_table("DEPT", "\"DEPTNO\" NUMBER");
  w.exit_trailer();
  return w.bytes();
}

// The message of the tk_exception that get_table throws, or "".
std::string missing_table_message(ora_dump_file& file, const std::wstring& name) {
  try {
    file.get_table(name, 0);
  } catch (const tk_exception& e) {
    EXPECT_EQ(e.get_kind(), tk_error);
    return e.what();
  }
  return std::string();
}

using DumpFile = endings_test::endings_fixture;

TEST_F(DumpFile, FindsTablesWithoutRegardToCase) {
  auto file = open_bytes(two_tables());
  for (const wchar_t* name : {L"EMP", L"emp", L"Emp"}) {
    auto table = file->get_table(name, 3);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), L"EMP");
    auto* dump_table = dynamic_cast<ora_dump_table*>(table.get());
    ASSERT_NE(dump_table, nullptr);
    EXPECT_EQ(dump_table->get_dump_file(), file.get());
    EXPECT_EQ(dump_table->get_stream(), file->get_stream());
  }
  EXPECT_TRUE(file->is_table_exist(L"dept"));
}

TEST_F(DumpFile, MissingTables) {
  auto file = open_bytes(two_tables());
  EXPECT_EQ(missing_table_message(*file, L"BONUS"),
            "Table \"BONUS\" doesn't exist in the database");
  EXPECT_EQ(missing_table_message(*file, L"\u00C9L\u00C8VE"),
            "Table \"\u00C9L\u00C8VE\" doesn't exist in the database");
  // Still usable.
  EXPECT_NE(file->get_table(L"DEPT", 0), nullptr);

  // A dump without a catalogue answers the same.
  auto context = std::make_unique<ora_dump_file_context>();
  ora_dump_file bare(std::move(context));
  EXPECT_TRUE(bare.get_table_names().empty());
  EXPECT_EQ(missing_table_message(bare, L"EMP"), "Table \"EMP\" doesn't exist in the database");
}

TEST_F(DumpFile, ReadOnlySlots) {
  auto file = open_bytes(two_tables());
  const std::vector<std::wstring> names = file->get_table_names();
  EXPECT_EQ(names, (std::vector<std::wstring>{L"DEPT", L"EMP"}));
  const udb_schema columns;
  const udb_indexes indexes;
  EXPECT_EQ(file->create_table(L"NEW", columns, indexes), nullptr);
  EXPECT_EQ(file->get_query(L"Q", L"select 1"), nullptr);
  EXPECT_TRUE(file->execute(L"drop table EMP"));
  std::vector<std::wstring> queries = {L"stale"};
  file->get_queries(queries);
  EXPECT_TRUE(queries.empty());
  file->create_index(L"EMP", 0, udb_index(L"I", false, false));
  file->create_views({{L"V", L"select 1"}});
  file->delete_fk(udb_relationship());
  file->delete_idx(L"EMP", udb_index(L"I", false, false));
  EXPECT_EQ(file->get_table_names(), names);
  EXPECT_THROW(file->query(L"select 1"), tk_mail_assertion);
  EXPECT_THROW(file->create_table(L"P", {L"P1"}, columns, indexes), tk_mail_assertion);
  EXPECT_TRUE(file->delete_tab(L"emp"));
  EXPECT_EQ(file->get_table_names(), (std::vector<std::wstring>{L"DEPT"}));
}

TEST_F(DumpFile, GlobalIndexesAndRelationships) {
  auto file = open_bytes(two_tables());
  ASSERT_NE(file->get_indices(), nullptr);
  file->add_global_idx(L"", L"EMP", udb_index(L"EMP_I", false, false, false, {L"EMPNO"}));
  file->add_global_idx(L"", L"EMP", udb_index(L"EMP_I", true, false, false, {L"EMPNO"}));
  file->add_global_idx(L"HR", L"EMP", udb_index(L"PK", false, true, false, {L"EMPNO"}));
  const auto& indices = *file->get_indices();
  ASSERT_EQ(indices.size(), 2u);
  ASSERT_EQ(indices.at({L"", L"EMP"}).size(), 1u);
  EXPECT_TRUE(indices.at({L"", L"EMP"})[0].unique);  // merged
  EXPECT_TRUE(indices.at({L"HR", L"EMP"})[0].primary);

  auto context = std::make_unique<ora_dump_file_context>();
  ora_dump_file bare(std::move(context));
  bare.add_global_idx(L"", L"EMP", udb_index(L"I", false, false));
  EXPECT_EQ(bare.get_indices(), nullptr);

  const udb_relationship fk(L"FK", L"", L"EMP", L"DEPT", {L"DEPTNO"}, {L"DEPTNO"}, L"");
  file->create_relationships({fk, fk});
  ASSERT_EQ(file->get_relationships().size(), 2u);
  file->create_relationships(file->get_relationships());
  EXPECT_EQ(file->get_relationships().size(), 2u);
  file->create_relationships({fk});
  EXPECT_EQ(file->get_relationships().size(), 1u);
  EXPECT_EQ(file->get_relationships()[0].fk_table, L"EMP");
}

// The cache holds what the opening found, never what a run added to the
// dump since: the next opening must not depend on which tables were read.
TEST_F(DumpFile, TheCacheIsWrittenByTheOpeningAlone) {
  const std::filesystem::path path = next_path();
  auto file = open_at(two_tables(), path);
  const std::filesystem::path cache = path.parent_path() / (path.stem().string() + ".wpc");
  ASSERT_TRUE(std::filesystem::is_regular_file(cache));
  file->add_global_idx(L"", L"EMP", udb_index(L"PK_EMP", false, true, false, {L"EMPNO"}));
  EXPECT_NO_THROW(file.reset());
  file = open_at(two_tables(), path);
  EXPECT_NE(file->get_context().m_file_size, 0);
  EXPECT_EQ(file->get_table_names(), (std::vector<std::wstring>{L"DEPT", L"EMP"}));
  EXPECT_TRUE(file->get_indices() == nullptr || file->get_indices()->empty());
}

TEST_F(DumpFile, OpeningThrowsNothingWhereNoCacheCanGo) {
  const std::filesystem::path path = next_path();
  // Nothing can be written beside the dump (a folder holds the name, which
  // stops root as well), and there is no home folder.
  std::filesystem::create_directory(path.parent_path() / (path.stem().string() + ".wpc"));
  const char* saved = std::getenv("HOME");
  const std::string home = saved != nullptr ? saved : "";
  setenv("HOME", (m_dir.path() + "/no-such-home").c_str(), 1);
  std::unique_ptr<ora_dump_file> file;
  EXPECT_NO_THROW(file = open_at(two_tables(), path));
  EXPECT_NO_THROW(file.reset());
  if (saved != nullptr)
    setenv("HOME", home.c_str(), 1);
  else
    unsetenv("HOME");
}

using endings_test::failing_after_header;
using endings_test::failing_source;
using endings_test::run_ending;
using endings_test::run_endings;

std::string filler_table_name(int i) { return tk_format("T%06d", i); }

// Many tables, so that the dump outgrows the stream's window and opening the
// first table reads its definition again from the source.
std::string dump_larger_than_a_window() {
  dumpgen::statement_writer w;
  for (int i = 0; w.size() < 3 * dump_stream_buffer::default_window; ++i)
    w.create_table(filler_table_name(i), "\"ID\" NUMBER, \"NAME\" VARCHAR2(30)");
  w.exit_trailer();
  return w.bytes();
}

// A dump whose table T000000 has a foreign key written windows away from both
// its CREATE TABLE line and the dump's end: reading the key's ALTER TABLE
// text reads from the source again. key_at: where that text starts.
struct far_key_dump {
  std::string bytes;
  uint64_t key_at;
};

far_key_dump dump_with_a_far_key() {
  dumpgen::statement_writer w;
  int tables = 0;
  const auto fill_up_to = [&](size_t size) {
    while (w.size() < size)
      w.create_table(filler_table_name(tables++), "\"ID\" NUMBER, \"NAME\" VARCHAR2(30)");
  };
  fill_up_to(3 * dump_stream_buffer::default_window);
  w.table_marker(filler_table_name(0));
  const dumpgen::written key = w.alter_foreign_key(filler_table_name(0), "FK_PARENT", "\"ID\"",
                                                   filler_table_name(1), "\"ID\"");
  w.end_table();
  fill_up_to(6 * dump_stream_buffer::default_window);
  w.exit_trailer();
  return {w.bytes(), key.start};
}

TEST_F(DumpFile, EndingsOfTheRunPassThroughTableInitialisation) {
  // Where opening T000000 reads from the source: its CREATE TABLE line,
  // and its foreign key's ALTER TABLE text.
  struct table_read {
    const char* name;
    std::string bytes;
    uint64_t from;  // the first offset whose read fails
  };
  const far_key_dump keyed = dump_with_a_far_key();
  const std::vector<table_read> reads = {
      {"the table's definition", dump_larger_than_a_window(), 0},
      {"the table's foreign key", keyed.bytes, keyed.key_at},
  };
  // Each case opens a dump of several windows. The sanitizers' share
  // shifts its endings from read to read, so that both reads run.
  for (size_t r = 0; r < reads.size(); ++r) {
    const table_read& read = reads[r];
    for (size_t e = 0; e < run_endings().size(); ++e) {
      if (!test_support::in_sanitized_share(r + e)) continue;
      const run_ending& end = run_endings()[e];
      SCOPED_TRACE(std::string(read.name) + ", " + end.name);
      const std::function<void()>* failure = nullptr;
      auto file = reader.open(std::make_unique<failing_source>(read.bytes, failure, read.from),
                              next_path());
      ASSERT_NE(file, nullptr);
      failure = &end.raise;
      EXPECT_TRUE(end.leaves([&] { file->get_table(L"T000000", 0); }));
      failure = nullptr;
      // The dump stays usable for the next run.
      EXPECT_NE(file->get_table(L"T000000", 0), nullptr);
    }
  }
  // The key was read once nothing failed any more.
  auto file = open_bytes(keyed.bytes);
  file->get_table(L"T000000", 0);
  ASSERT_EQ(file->get_relationships().size(), 1u);
  EXPECT_EQ(file->get_relationships()[0].fk_name, L"FK_PARENT");
}

TEST_F(DumpFile, EndingsOfTheRunPassThroughTheScan) {
  expect_endings_pass_the_scan(dump_larger_than_a_window());
}

}  // namespace
