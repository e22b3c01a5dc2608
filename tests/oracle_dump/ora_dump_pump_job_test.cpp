// A Data Pump dump that lost a table or rows says so: a dump cut short, a
// table whose definition does not parse, a table its job table counts but
// the dump does not deliver, and a table with fewer rows than counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "oracle_dump/ora_dump_file.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/dumpgen_pump_job_cases.h"

namespace {

using PumpJobTable = rows_test::rows_fixture;

std::vector<std::string> names_of(const ora_dump_file& file) {
  std::vector<std::string> names;
  for (const std::wstring& name : file.get_table_names())
    names.emplace_back(name.begin(), name.end());
  return names;
}

TEST_F(PumpJobTable, EveryLossIsReported) {
  for (const dumpgen::pump_job_case& c : dumpgen::pump_job_cases()) {
    SCOPED_TRACE(c.name);
    m_file = open_bytes(c.bytes);
    ASSERT_NE(m_file, nullptr);
    EXPECT_EQ(m_file->get_read_faults(), c.faults);
    EXPECT_EQ(names_of(*m_file), c.tables);
    std::string failures;
    for (const std::wstring& name : m_file->get_table_names()) {
      std::string error;
      rows_test::read_rows(*m_file->get_table(name, 0), &error);
      failures += error;
    }
    EXPECT_EQ(failures, c.read_failure);
  }
}

// The shortfall is thrown once, by the next() that reaches the end, and
// the table is then at its end; reading it again reports it again.
TEST_F(PumpJobTable, TheShortfallEndsTheTableOnce) {
  for (const dumpgen::pump_job_case& c : dumpgen::pump_job_cases()) {
    if (c.name != "more rows counted than read") continue;
    m_file = open_bytes(c.bytes);
    auto dept = m_file->get_table(L"DEPT", 0);
    for (int pass = 0; pass < 2; ++pass) {
      dept->reset();
      for (int row = 0; row < 2; ++row) {
        ASSERT_NE(dept->get_item1(), nullptr);
        dept->next();
      }
      ASSERT_NE(dept->get_item1(), nullptr);
      const rows_test::failure thrown = rows_test::failure_of([&] { dept->next(); });
      EXPECT_EQ(thrown.message, c.read_failure);
      EXPECT_EQ(thrown.kind, 0);
      EXPECT_TRUE(dept->is_eof());
    }
  }
}

}  // namespace

namespace {

using PumpJobTableRealDumps = rows_test::rows_fixture;

const char* const kPumpDumps[] = {"ride__EXPDAT.DMP",           "exprivia__EXPDAT.DMP",
                                  "librarydesktop__EXPDAT.DMP", "reldbproject__project.dmp",
                                  "univadmin__YOUR_SCHEMA.DMP", "datapump__scott.dmp",
                                  "convergeddb__HR.DMP"};

// Every table the job table counts reads exactly that many rows, and a
// whole dump reports nothing.
TEST_F(PumpJobTableRealDumps, EveryCountedTableReadsItsCount) {
  if (reader_test::realdumps_dir().empty()) GTEST_SKIP() << "The real dumps are absent.";
  for (const char* dump : kPumpDumps) {
    SCOPED_TRACE(dump);
    m_file = open_bytes(reader_test::real_dump_bytes(dump));
    EXPECT_EQ(m_file->get_read_faults(), std::vector<std::string>());
    int counted = 0;
    for (const auto& [name, table] : *m_file->get_catalogue()) {
      if (table.job_rows < 0) continue;
      ++counted;
      std::string error;
      const size_t rows = rows_test::read_rows(*m_file->get_table(name, 0), &error).size();
      EXPECT_EQ(error, "");
      EXPECT_EQ(static_cast<int64_t>(rows), table.job_rows);
    }
    EXPECT_GT(counted, 0);
  }
}

// A flipped byte in the full definition of JOBS: the table is reported by
// name and left out, and the others still read.
TEST_F(PumpJobTableRealDumps, AFlippedDefinitionNamesItsTable) {
  if (reader_test::realdumps_dir().empty()) GTEST_SKIP() << "The real dumps are absent.";
  std::string bytes = reader_test::real_dump_bytes("convergeddb__HR.DMP");
  ASSERT_GT(bytes.size(), 603406u);
  bytes[603406] ^= 0x6A;
  m_file = open_bytes(bytes);
  EXPECT_EQ(m_file->get_read_faults(),
            std::vector<std::string>{"The definition of table 'JOBS' in the dump is damaged and "
                                     "cannot be read: the table is left out."});
  const std::vector<std::string> names = names_of(*m_file);
  EXPECT_EQ(std::count(names.begin(), names.end(), "JOBS"), 0);
  EXPECT_EQ(names.size(), 8u);
}

// A flipped byte before the table's name in a metadata block: the block
// cannot tell which table it describes, so the block itself is reported;
// the table IMPDP_STATS it described is left out.
TEST_F(PumpJobTableRealDumps, AFlippedBlockBeforeItsTableNameIsReported) {
  if (reader_test::realdumps_dir().empty()) GTEST_SKIP() << "The real dumps are absent.";
  std::string bytes = reader_test::real_dump_bytes("convergeddb__HR.DMP");
  ASSERT_GT(bytes.size(), 29194u);
  bytes[29194] ^= static_cast<char>(0x80);
  m_file = open_bytes(bytes);
  EXPECT_EQ(m_file->get_read_faults(),
            std::vector<std::string>{"The metadata block at byte 20478 of the dump is damaged and "
                                     "cannot be read: what it describes (a table, an index or a "
                                     "constraint) is left out."});
  const std::vector<std::string> names = names_of(*m_file);
  EXPECT_EQ(std::count(names.begin(), names.end(), "IMPDP_STATS"), 0);
}

}  // namespace
