// A Data Pump dump that lost a table or rows says so: a dump cut short, a
// table whose definition does not parse, a table its job table counts but
// the dump does not deliver, and a table with fewer rows than counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "oracle_dump/ora_dump_file.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/dumpgen_pump_job.h"
#include "tests/support/dumpgen_pump_job_cases.h"
#include "tests/support/log_capture.h"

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

// The job table the header names is the export job's bookkeeping: it is
// read for the row counts, but listed, found and opened as no table of the
// dump. It is told by the header's owner and name, so a user's table of
// the usual job name stays.
TEST_F(PumpJobTable, TheJobTableIsNoTableOfTheDump) {
  using dumpgen::pump_table;
  struct job_case {
    const char* name;
    std::string owner;  // of the job table, as the header names it
    std::string job;
    bool keep_owner;
    std::vector<std::string> tables;
  };
  const std::vector<job_case> cases = {
      {"the usual job", "SYS", "SYS_EXPORT_SCHEMA_01", false, {"DEPT", "EMP"}},
      {"owners kept", "SYS", "SYS_EXPORT_SCHEMA_01", true, {"SCOTT.DEPT", "SCOTT.EMP"}},
      {"a user's table of the job's name",
       "SYS",
       "SYS_EXPORT_SCHEMA_01",
       true,
       {"SCOTT.DEPT", "SCOTT.EMP", "SCOTT.SYS_EXPORT_SCHEMA_01"}},
      {"another job name",
       "SYSTEM",
       "SYS_EXPORT_FULL_02",
       false,
       {"DEPT", "EMP", "SYS_EXPORT_SCHEMA_01"}},
  };
  const std::vector<dumpgen::pump_column> columns = {{"ID", 1, 2}};
  const std::string row = dumpgen::pump_row({dumpgen::pump_field(dumpgen::oracle_number("1"))});
  for (const job_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<pump_table> tables = {{"SCOTT", "DEPT", columns, {row + row + row}},
                                      {"SCOTT", "EMP", columns, {row + row}}};
    std::vector<dumpgen::pump_job_entry> entries = {{"DEPT", 3}, {"EMP", 2}};
    if (c.tables.size() == 3) {
      tables.push_back({"SCOTT", "SYS_EXPORT_SCHEMA_01", columns, {row}});
      entries.push_back({"SYS_EXPORT_SCHEMA_01", 1});
    }
    tables.push_back(dumpgen::pump_job_table(entries, c.owner, c.job));
    dumpgen::datapump_header header;
    header.job_name = "\"" + c.owner + "\".\"" + c.job + "\"";
    const dumpgen::pump_dump layout = dumpgen::make_pump_dump(tables, header);
    std::string bytes = layout.bytes;
    dumpgen::seal_pump_dump(bytes, layout.partitions.back().front().rows);

    test_support::log_capture log(3);
    m_file = open_bytes(bytes, c.keep_owner);
    ASSERT_NE(m_file, nullptr);
    EXPECT_EQ(m_file->get_read_faults(), std::vector<std::string>());
    EXPECT_EQ(names_of(*m_file), c.tables);
    const std::string full = c.owner + "." + c.job;
    EXPECT_TRUE(log.has_line("The dump's job table " + full + " is not converted.")) << log.text();

    const std::string listed = c.keep_owner ? full : c.job;
    const std::wstring job_name(listed.begin(), listed.end());
    EXPECT_FALSE(m_file->is_table_exist(job_name));
    EXPECT_EQ(rows_test::failure_of([&] { m_file->get_table(job_name, 0); }).message,
              "Table \"" + listed + "\" doesn't exist in the database");
    // Still read, for the counts: the job's own row and one per table.
    std::string error;
    EXPECT_EQ(rows_test::read_rows(*m_file->get_job_table(0), &error).size(), entries.size() + 1);
    EXPECT_EQ(error, "");
    const std::wstring dept = c.keep_owner ? L"SCOTT.DEPT" : L"DEPT";
    EXPECT_EQ(m_file->get_catalogue()->at(dept).job_rows, 3);
    EXPECT_EQ(m_file->get_catalogue()->count(job_name), 1u);
  }
}

// A dump without a job table has none to give.
TEST_F(PumpJobTable, NoJobTableIsNoneToRead) {
  for (const dumpgen::pump_job_case& c : dumpgen::pump_job_cases()) {
    if (c.name != "cut in the first block") continue;
    m_file = open_bytes(c.bytes);
    EXPECT_EQ(rows_test::failure_of([&] { m_file->get_job_table(0); }).message,
              "The dump has no job table.");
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
  EXPECT_EQ(names.size(), 7u);  // nine catalogued, less JOBS and the job table
}

// A flipped byte before the table's name in a metadata block: the XML
// cannot be read, but its text still names the table IMPDP_STATS, which is
// reported and left out.
TEST_F(PumpJobTableRealDumps, AFlippedBlockBeforeItsTableNameIsReported) {
  if (reader_test::realdumps_dir().empty()) GTEST_SKIP() << "The real dumps are absent.";
  std::string bytes = reader_test::real_dump_bytes("convergeddb__HR.DMP");
  ASSERT_GT(bytes.size(), 29194u);
  bytes[29194] ^= static_cast<char>(0x80);
  m_file = open_bytes(bytes);
  EXPECT_EQ(m_file->get_read_faults(),
            std::vector<std::string>{"The definition of table 'IMPDP_STATS' in the dump is damaged "
                                     "and cannot be read: the table is left out."});
  const std::vector<std::string> names = names_of(*m_file);
  EXPECT_EQ(std::count(names.begin(), names.end(), "IMPDP_STATS"), 0);
}

// Zeros over the opening of IMPDP_STATS's block, which the job table does
// not count: no block is found between the trailers that bound its
// stream, which is reported with the name the damage left.
TEST_F(PumpJobTableRealDumps, AStreamWhoseBlockIsLostIsReported) {
  if (reader_test::realdumps_dir().empty()) GTEST_SKIP() << "The real dumps are absent.";
  std::string bytes = reader_test::real_dump_bytes("datapump__scott.dmp");
  ASSERT_EQ(bytes.substr(49152, 4), "\x03i<?");
  std::fill_n(bytes.begin() + 49150, 40, '\0');
  m_file = open_bytes(bytes);
  const std::string lost =
      "The bytes from byte 45056 to byte 65536 of the dump are a stream of rows whose metadata "
      "block cannot be found: the dump is damaged there, and those rows are left out. It names "
      "'IMPDP_STATS'.";
  EXPECT_EQ(m_file->get_read_faults(), std::vector<std::string>{lost});
  const std::vector<std::string> names = names_of(*m_file);
  EXPECT_EQ(std::count(names.begin(), names.end(), "IMPDP_STATS"), 0);
  // Cut short too, inside a block whose end is lost with the cut: the
  // search stops there, and still tells the stream before it.
  m_file = open_bytes(bytes.substr(0, 330000));
  const std::vector<std::string> faults = m_file->get_read_faults();
  EXPECT_EQ(std::count(faults.begin(), faults.end(), lost), 1);
}

}  // namespace
