// Every classic dump in ../shared/realdumps lists the tables and sequences
// that tests/realdumps/expected.tsv transcribes, from a scan and
// again from its position cache.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TK/tk_string.h"
#include "oracle_dump/ora_dump_file.h"
#include "tests/oracle_dump/reader_fixture.h"

namespace {

using reader_test::reader_fixture;

struct expected_catalogue {
  std::string file;
  size_t tables = 0;
  size_t sequences = 0;
  std::vector<std::wstring> names;
};

// The classic rows of expected.tsv: after the 13 header columns, the
// table count, the number of CREATE SEQUENCE lines and the table names.
std::vector<expected_catalogue> expected_catalogues() {
  constexpr size_t kFirst = 13;
  std::ifstream in(EXPECTED_TSV);
  std::vector<expected_catalogue> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = tk_split(line, '\t');
    if (fields.size() < 2 || fields[1] != "exp") continue;
    if (fields.size() < kFirst + 2) {
      ADD_FAILURE() << "no catalogue in row: " << line;
      continue;
    }
    expected_catalogue row;
    row.file = fields[0];
    row.tables = std::stoul(fields[kFirst]);
    row.sequences = std::stoul(fields[kFirst + 1]);
    // The names are ASCII.
    for (size_t i = kFirst + 2; i < fields.size(); ++i)
      row.names.emplace_back(fields[i].begin(), fields[i].end());
    rows.push_back(row);
  }
  return rows;
}

using RealDumpCatalogues = reader_fixture;

TEST_F(RealDumpCatalogues, ListTheExportedTables) {
  SKIP_WITHOUT_REAL_DUMPS();
  const auto rows = expected_catalogues();
  ASSERT_EQ(rows.size(), 38u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    ASSERT_EQ(row.names.size(), row.tables);
    const reader_test::real_dump_link link(row.file);
    const std::string bytes = reader_test::file_bytes(link.path());
    // Opened twice: scanned, then from the cache the first file left. A
    // dump cut short, or one with a report (an index on an expression left
    // out), is scanned each time.
    const bool rescanned = row.file == "dongkoo__demo.dmp" ||
                           row.file == "underseal__EXPDAT.DMP" || row.file == "jjsir__emp.dmp";
    for (const bool cached : {false, !rescanned}) {
      SCOPED_TRACE(cached ? "from the cache" : "scanned");
      errors.reports.clear();
      auto file = reader.open(link.path());
      for (const auto& report : errors.reports) ADD_FAILURE() << report.message;
      EXPECT_EQ(file->get_context().m_file_size != 0, cached);
      EXPECT_EQ(file->get_table_names(), row.names);
      EXPECT_EQ(file->get_sequences().size(), row.sequences);
      const auto* tables = file->get_catalogue();
      ASSERT_EQ(tables != nullptr, !cached || row.tables > 0);
      if (tables == nullptr) continue;
      for (const auto& [name, table] : *tables) {
        ASSERT_FALSE(table.v_data_start_pos.empty());
        const auto data = static_cast<size_t>(table.v_data_start_pos.front());
        EXPECT_EQ(bytes.compare(data, 11, "INSERT INTO"), 0) << table.v_data_start_pos.front();
        EXPECT_EQ(bytes.compare(static_cast<size_t>(table.start_pos), 12, "CREATE TABLE"), 0);
        for (const auto& [start, end] : table.alters) {
          EXPECT_LT(start, end);
          EXPECT_LE(end, static_cast<int64_t>(bytes.size()));
        }
      }
    }
  }
}

TEST_F(RealDumpCatalogues, SequencesKeepTheirValues) {
  SKIP_WITHOUT_REAL_DUMPS();
  const reader_test::real_dump_link link("bookselling__EXPDAT.DMP");
  auto file = reader.open(link.path());
  struct sequence {
    std::wstring name;
    int32_t min, start;
  };
  // grep -a '^CREATE SEQUENCE' bookselling__EXPDAT.DMP
  const sequence expected[] = {
      {L"\"SALES_RECORD_AUTO_ID_QUEUE\"", 1, 101}, {L"\"PURCHASE_RECORD_AUTO_ID_QUEUE\"", 1, 41},
      {L"\"PUBLISHER_AUTO_ID_QUEUE\"", 1, 241},    {L"\"MEMBERS_AUTO_ID_QUEUE\"", 1, 121},
      {L"\"MANAGER_AUTO_ID_QUEUE\"", 1, 61},       {L"\"MEMBERS_GROUP_AUTO_ID_QUEUE\"", 6, 46},
  };
  const auto& sequences = file->get_sequences();
  ASSERT_EQ(sequences.size(), std::size(expected));
  for (size_t i = 0; i < sequences.size(); ++i) {
    EXPECT_EQ(sequences[i].name, expected[i].name);
    EXPECT_EQ(sequences[i].min_value, expected[i].min);
    EXPECT_EQ(sequences[i].max_value, 2147483647);
    EXPECT_EQ(sequences[i].increment, 1);
    EXPECT_EQ(sequences[i].start_value, expected[i].start);
    EXPECT_FALSE(sequences[i].cycle);
  }
}

// customercare__EXPDAT.DMP holds its export twice; its foreign keys follow
// both copies, the same ones twice.
TEST_F(RealDumpCatalogues, RepeatedExportKeepsOneCopy) {
  SKIP_WITHOUT_REAL_DUMPS();
  const reader_test::real_dump_link link("customercare__EXPDAT.DMP");
  const std::string bytes = reader_test::file_bytes(link.path());
  auto file = reader.open(link.path());
  std::vector<std::wstring> reports;
  for (const auto& line : shell.lines)
    if (line.starts_with(L"Database contians")) reports.push_back(line);
  EXPECT_EQ(reports.size(), 9u);
  const table_pos& users = file->get_catalogue()->at(L"USERS");
  // The first copy's rows only.
  ASSERT_EQ(users.v_data_start_pos.size(), 1u);
  EXPECT_EQ(static_cast<size_t>(users.v_data_start_pos[0]), bytes.find("INSERT INTO \"USERS\""));
  // Its primary key, then the foreign key that follows the tables.
  std::vector<std::string> alters;
  for (const auto& [start, end] : users.alters)
    alters.push_back(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  EXPECT_EQ(alters.size(), 2u);
  ASSERT_FALSE(alters.empty());
  EXPECT_TRUE(alters[0].starts_with(" ADD  PRIMARY KEY (\"UEMAIL\")"));
  EXPECT_EQ(alters.back(),
            " ADD FOREIGN KEY (\"C_CCODE\") REFERENCES \"COMPANY\" (\"CCODE\") ENABLE\n");
}

// Two dumps end inside an ALTER TABLE line, followed by zero bytes.
TEST_F(RealDumpCatalogues, DumpsWithoutTrailer) {
  SKIP_WITHOUT_REAL_DUMPS();
  for (const char* name : {"dongkoo__demo.dmp", "underseal__EXPDAT.DMP"}) {
    SCOPED_TRACE(name);
    const reader_test::real_dump_link link(name);
    const std::string bytes = reader_test::file_bytes(link.path());
    const size_t last_alter = bytes.rfind("\nALTER TABLE \"") + 1;
    auto file = reader.open(link.path());
    bool found = false;
    for (const auto& [table_name, table] : *file->get_catalogue()) {
      for (const auto& [start, end] : table.alters) {
        if (static_cast<size_t>(start) < last_alter) continue;
        found = true;
        // Up to just after the first zero byte.
        EXPECT_EQ(bytes[static_cast<size_t>(end) - 1], '\0');
        EXPECT_EQ(bytes.find('\0', static_cast<size_t>(start)) + 1, static_cast<size_t>(end));
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
