// Hostile dumps for the scan: cut, random and endless lines never crash,
// never assert, keep the tables before the damage and stay within bounds
// of memory and of bytes fetched from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/oracle_dump/catalogue_fixture.h"
#include "tests/support/counting_allocator.h"

namespace {

using catalogue_test::catalogue_fixture;
using dumpgen::written;

constexpr size_t kMiB = size_t{1} << 20;

// A prefix, then bytes made from each offset alone (so re-reading gives the
// same bytes), up to the size.
class generated_source : public dump_source {
 public:
  enum class fill { random, letters };
  generated_source(std::string prefix, fill kind, uint64_t size, std::string suffix = "")
      : m_prefix(std::move(prefix)), m_suffix(std::move(suffix)), m_kind(kind), m_size(size) {}
  uint64_t size() const override { return m_size; }
  size_t read_at(uint64_t offset, char* out, size_t count) override {
    if (offset >= m_size) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, m_size - offset));
    for (size_t i = 0; i < count; ++i) out[i] = byte_at(offset + i);
    return count;
  }

 private:
  char byte_at(uint64_t at) const {
    if (at < m_prefix.size()) return m_prefix[at];
    if (at >= m_size - m_suffix.size()) return m_suffix[at - (m_size - m_suffix.size())];
    if (m_kind == fill::letters) return 'A';
    uint64_t x = at * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return static_cast<char>(x >> 56);
  }
  std::string m_prefix, m_suffix;
  fill m_kind;
  uint64_t m_size;
};

class CatalogueHostile : public catalogue_fixture {
 protected:
  // Opens the dump and checks the bounds; the catalogued names.
  std::vector<std::wstring> open_within_bounds(std::unique_ptr<dump_source> source) {
    const uint64_t size = source->size();
    std::vector<std::wstring> names;
    test_support::allocation_scope scope;
    {
      std::unique_ptr<ora_dump_file> file;
      EXPECT_NO_THROW(file = reader.open(std::move(source), next_path()));
      if (!file) return names;
      EXPECT_LE(file->get_stream()->buffer().fetched_bytes(), 8 * size + 16 * kMiB);
      names = file->get_table_names();
    }
    EXPECT_LE(scope.largest(), 4 * kMiB);
    EXPECT_LT(scope.peak(), 64 * kMiB);
    return names;
  }
};

TEST_F(CatalogueHostile, CutEvery97thByte) {
  dumpgen::statement_writer w;
  std::vector<std::pair<std::wstring, written>> tables;
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (const char* name : names) {
    w.connect("SCOTT");
    w.table_marker(name);
    tables.emplace_back(std::wstring(name, name + 1),
                        w.create_table(name, "\"ID\" NUMBER", "USERS"));
    w.insert(name, "\"ID\"");
    w.row_data(dumpgen::noise(700, name[0]));
    w.create_index(std::string(name) + "_I", name, "\"ID\"", true);
    w.alter_primary_key(name, std::string("PK_") + name, "\"ID\"");
    w.modify_default(name, "ID", "0");
    w.create_sequence({std::string("S_") + name});
    w.end_table();
  }
  w.exit_trailer();
  const std::string bytes = w.bytes();
  const size_t header_size = dumpgen::classic_header_bytes(dumpgen::classic_header()).size();
  for (size_t cut = 0; cut < bytes.size(); cut += 97) {
    SCOPED_TRACE(cut);
    errors.reports.clear();
    const std::vector<std::wstring> listed =
        open_within_bounds(std::make_unique<dump_memory_source>(bytes.substr(0, cut)));
    // A table is known once its CREATE TABLE line is whole.
    std::vector<std::wstring> expected;
    for (const auto& [name, create] : tables)
      if (create.end <= cut) expected.push_back(name);
    EXPECT_EQ(listed, expected);
    // An empty file and a file that ends inside its header are reported.
    EXPECT_EQ(errors.reports.size(), cut < header_size ? 1u : 0u);
    if (HasFailure()) return;
  }
}

TEST_F(CatalogueHostile, RandomBytesAfterAHeader) {
  dumpgen::statement_writer w;
  w.create_table("BEFORE");
  EXPECT_EQ(open_within_bounds(std::make_unique<generated_source>(
                w.bytes(), generated_source::fill::random, 64 * kMiB)),
            std::vector<std::wstring>{L"BEFORE"});
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(CatalogueHostile, TenMebibyteLines) {
  // Each keyword of a statement, followed by one line of 10 MiB without
  // blanks or NULs; a table after it is still found.
  const char* starts[] = {"",
                          "CREATE TABLE ",
                          "CREATE TABLE \"",
                          "CREATE INDEX ",
                          "CREATE UNIQUE INDEX \"I\" ON ",
                          "CREATE SEQUENCE ",
                          "ALTER TABLE ",
                          "INSERT INTO ",
                          "TABLE ",
                          "CONNECT ",
                          "BEGINSYNONYM4TYPE "};
  for (const char* start : starts) {
    SCOPED_TRACE(start);
    dumpgen::statement_writer w;
    w.create_table("T");
    w.insert("T", "\"ID\"");
    w.raw(start);
    const std::string tail = "\nCREATE TABLE \"U\" (\"ID\" NUMBER)\nEXIT\n";
    const std::vector<std::wstring> names = open_within_bounds(std::make_unique<generated_source>(
        w.bytes(), generated_source::fill::letters, w.size() + 10 * kMiB + tail.size(), tail));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"T", L"U"}));
    EXPECT_TRUE(errors.reports.empty());
  }
}

}  // namespace
