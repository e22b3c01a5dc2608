// Tables named with their owner's name (--ora_schema) keep their foreign
// keys: a key names both its tables as the run names them, in a classic
// dump and in a Data Pump dump alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/agent/agent_dumps.h"
#include "tests/agent/agent_fixture.h"
#include "tests/support/dumpgen_pump_job.h"
#include "tests/support/dumpgen_pump_rows.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

// DEPT and EMP, whose column ID references DEPT's, with the job table.
std::string keyed_pump_dump() {
  using dumpgen::pump_table;
  const std::vector<dumpgen::pump_column> columns = {{"ID", 1, 2}};
  const std::string row = dumpgen::pump_row({dumpgen::pump_field(dumpgen::oracle_number("1"))});
  const std::vector<pump_table> tables = {
      {"SCOTT", "DEPT", columns, {row}},
      {"SCOTT", "EMP", columns, {row}, dumpgen::pump_foreign_key("FK_DEPT", "SCOTT", "DEPT", "ID")},
      dumpgen::pump_job_table({{"DEPT", 1}, {"EMP", 1}})};
  const dumpgen::pump_dump layout = dumpgen::make_pump_dump(tables);
  std::string bytes = layout.bytes;
  dumpgen::seal_pump_dump(bytes, layout.partitions.back().front().rows);
  return bytes;
}

using OwnerNames = agent_folder;

TEST_F(OwnerNames, ForeignKeysNameTheirTablesAsTheRunDoes) {
  struct dump_case {
    const char* name;
    std::string bytes;
    const char* key;  // the key's statement, without --ora_schema
    const char* owned_key;
  };
  const std::vector<dump_case> cases = {
      {"classic", keyed_dump(dumpgen::damage_case_versions().front()),
       "ALTER TABLE `EMP` ADD CONSTRAINT `FK_DEPTNO` FOREIGN KEY(`DEPTNO`) REFERENCES "
       "`DEPT`(`DEPTNO`);",
       "ALTER TABLE `SCOTT.EMP` ADD CONSTRAINT `FK_DEPTNO` FOREIGN KEY(`DEPTNO`) REFERENCES "
       "`SCOTT.DEPT`(`DEPTNO`);"},
      {"Data Pump", keyed_pump_dump(),
       "ALTER TABLE `EMP` ADD CONSTRAINT `FK_DEPT` FOREIGN KEY(`ID`) REFERENCES `DEPT`(`ID`);",
       "ALTER TABLE `SCOTT.EMP` ADD CONSTRAINT `FK_DEPT` FOREIGN KEY(`ID`) REFERENCES "
       "`SCOTT.DEPT`(`ID`);"}};
  for (const dump_case& c : cases) {
    for (const bool owned : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (owned ? ", with owners" : ""));
      test_support::write_file(file("keys.dmp"), c.bytes);
      std::filesystem::remove(file("keys.wpc"));
      std::vector<std::string> args = {"--dump", "--src=keys.dmp", "--dest=keys.sql"};
      if (owned) args.push_back("--ora_schema");
      const run_result result = run(args);
      EXPECT_EQ(result.exit_code, 0) << result.err;
      const std::string script = test_support::read_file(file("keys.sql"));
      EXPECT_NE(script.find(owned ? c.owned_key : c.key), std::string::npos) << script;
    }
  }
}

}  // namespace
}  // namespace agent_test
