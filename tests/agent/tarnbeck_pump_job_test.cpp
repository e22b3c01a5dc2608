// Damaged Data Pump dumps end to end: tarnbeck shows what was lost, by
// table and by byte, and ends with exit code 1; a whole dump converts with
// exit code 0, and its job table is never converted. The real dumps: a
// flipped byte in the definition of JOBS.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/agent/agent_fixture.h"
#include "tests/agent/realdump_catalogue.h"
#include "tests/support/dumpgen_pump_job.h"
#include "tests/support/dumpgen_pump_job_cases.h"
#include "tests/support/dumpgen_pump_rows.h"
#include "tests/support/sanitized_share.h"

namespace agent_test {
namespace {

using TarnbeckPumpJob = agent_folder;

TEST_F(TarnbeckPumpJob, EveryLossFailsTheRunAndIsShown) {
  size_t index = 0;
  for (const dumpgen::pump_job_case& c : dumpgen::pump_job_cases()) {
    if (!test_support::in_sanitized_share(index++)) continue;
    SCOPED_TRACE(c.name);
    test_support::write_file(file("job.dmp"), c.bytes);
    std::filesystem::remove(file("job.wpc"));
    std::filesystem::remove(file("job.sql"));
    const run_result result = run({"--dump", "--src=job.dmp", "--dest=job.sql"});
    const bool whole = c.faults.empty() && c.read_failure.empty();
    // A dump cut before its first table is refused whole: no script begun.
    const bool refused = result.err.find("The dump holds no table to convert") != std::string::npos;
    EXPECT_EQ(result.exit_code, whole ? 0 : refused ? 255 : 1) << result.err;
    if (refused) {
      EXPECT_FALSE(std::filesystem::exists(file("job.sql")));
    }
    for (const std::string& fault : c.faults) {
      EXPECT_NE(result.err.find(fault), std::string::npos) << result.err;
    }
    if (!c.read_failure.empty()) {
      EXPECT_NE(result.err.find(c.read_failure), std::string::npos) << result.err;
    }
    if (whole) {
      EXPECT_EQ(result.err, "");
    }
  }
}

// The job table the header names is the export's bookkeeping: it is not
// counted, shown or written, and a run that asks only for it is refused.
TEST_F(TarnbeckPumpJob, TheJobTableIsNotConverted) {
  struct dump_case {
    const char* name;
    std::string bytes;
    const char* tables;  // the count on the progress line
  };
  std::vector<dump_case> cases = {{"generated", dumpgen::pump_job_cases().front().bytes, "2"}};
  const std::filesystem::path real = std::filesystem::path(REALDUMPS_DIR) / "datapump__scott.dmp";
  if (std::filesystem::exists(real)) {
    std::ifstream in(real, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    cases.push_back({"datapump__scott.dmp", content.str(), "5"});
  } else {
    std::printf("The real dumps are absent: only the generated dump is converted.\n");
  }
  test_support::write_file(file("job.txt"), "SYS_EXPORT_SCHEMA_01\r\n");
  for (const dump_case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::write_file(file("job.dmp"), c.bytes);
    std::filesystem::remove(file("job.wpc"));
    const run_result whole = run({"--dump", "--src=job.dmp", "--dest=job.sql"});
    EXPECT_EQ(whole.exit_code, 0) << whole.err;
    EXPECT_NE(
        whole.out.find(std::string("Converting Oracle dump file (") + c.tables + " tables)\n"),
        std::string::npos)
        << whole.out;
    EXPECT_EQ(whole.out.find("SYS_EXPORT"), std::string::npos) << whole.out;
    EXPECT_EQ(test_support::read_file(file("job.sql")).find("SYS_EXPORT"), std::string::npos);

    const run_result asked =
        run({"--dump", "--src=job.dmp", "--dest=job.sql", "--tab_file=job.txt"});
    EXPECT_EQ(asked.exit_code, 255);
    EXPECT_EQ(asked.err,
              "Error:\nNone of the tables to convert is in the dump: 'SYS_EXPORT_SCHEMA_01'. "
              "The destination is left as it was.\n");
  }
}

TEST_F(TarnbeckPumpJob, AFlippedRealDefinitionNamesJobs) {
  const std::filesystem::path real = std::filesystem::path(REALDUMPS_DIR) / "convergeddb__HR.DMP";
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "The real dumps are absent.";
  std::ifstream in(real, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  std::string bytes = content.str();
  ASSERT_GT(bytes.size(), 603406u);
  bytes[603406] ^= 0x6A;
  test_support::write_file(file("hr.dmp"), bytes);
  const run_result result = run({"--dump", "--src=hr.dmp", "--dest=hr.sql"});
  EXPECT_EQ(result.exit_code, 1);
  // The foreign keys that reference JOBS go with it, and are named.
  EXPECT_EQ(without_key_reports(result.err),
            "Error:\nThe definition of table 'JOBS' in the dump is damaged and cannot be read: "
            "the table is left out.\n"
            "Error:\nEMPLOYEES: Foreign key 'EMP_JOB_FK' of table 'EMPLOYEES' is left out: it "
            "references table 'JOBS', which is left out.\n"
            "Error:\nJOB_HISTORY: Foreign key 'JHIST_JOB_FK' of table 'JOB_HISTORY' is left out: "
            "it references table 'JOBS', which is left out.\n");
  EXPECT_EQ(result.out.find("JOBS"), std::string::npos);
}

// EMP with a primary key on the column given, and the job table.
std::string primary_keyed_dump(const std::string& column) {
  const std::vector<dumpgen::pump_column> columns = {{"ID", 1, 2}};
  const std::string row = dumpgen::pump_row({dumpgen::pump_field(dumpgen::oracle_number("1"))});
  const std::string key =
      "<CON1_LIST><CON1_LIST_ITEM><NAME>PK_EMP</NAME><CONTYPE>2</CONTYPE><ENABLED>1</ENABLED>"
      "<COL_LIST><COL_LIST_ITEM><POS_NUM>1</POS_NUM><COL><COL_NUM>1</COL_NUM><NAME>" +
      column + "</NAME></COL></COL_LIST_ITEM></COL_LIST></CON1_LIST_ITEM></CON1_LIST>";
  const dumpgen::pump_dump layout = dumpgen::make_pump_dump(
      {{"SCOTT", "EMP", columns, {row}, key}, dumpgen::pump_job_table({{"EMP", 1}})});
  std::string bytes = layout.bytes;
  dumpgen::seal_pump_dump(bytes, layout.partitions.back().front().rows);
  return bytes;
}

// A key on a column the table's definition does not have: one of them is
// damaged, and the key is left out and told.
TEST_F(TarnbeckPumpJob, AKeyOnAColumnTheTableLacksIsTold) {
  for (const char* column : {"ID", "IE"}) {
    SCOPED_TRACE(column);
    const bool whole = std::string(column) == "ID";
    test_support::write_file(file("key.dmp"), primary_keyed_dump(column));
    std::filesystem::remove(file("key.wpc"));
    const run_result result = run({"--dump", "--src=key.dmp", "--dest=key.sql"});
    EXPECT_EQ(result.exit_code, whole ? 0 : 1) << result.err;
    EXPECT_EQ(result.err, whole ? ""
                                : "Error:\nTable 'EMP': its primary key 'PK_EMP' is on the column "
                                  "'IE', which the table does not have: the dump is damaged "
                                  "there, and the primary key is left out.\n");
    const std::string script = test_support::read_file(file("key.sql"));
    EXPECT_EQ(script.find("PRIMARY KEY (`ID`)") != std::string::npos, whole) << script;
  }
}

}  // namespace
}  // namespace agent_test
