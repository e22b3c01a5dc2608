// The closing totals count what happened: a table whose rows end at a
// damaged row is named with its loss and counted apart from the tables
// converted whole, and a silent run that lost something still says so on
// standard error.
#include <gtest/gtest.h>

#include <string>

#include "tests/agent/agent_dumps.h"
#include "tests/agent/cut_dumps.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_values.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

constexpr int kRows = 2000;

// many_rows_dump with the length word of the first row's NAME grown to
// 0x0106: more than its VARCHAR2(20) can hold, so where that row ends, and
// any row after it starts, cannot be known.
// name_at is where that value's length word starts.
std::string first_row_damaged(size_t& row_at, size_t& name_at) {
  std::string dump = many_rows_dump(kRows, 1);
  const std::string id = dumpgen::cell(dumpgen::oracle_number("0"));
  row_at = dump.find(id + dumpgen::cell("name 0"));
  EXPECT_NE(row_at, std::string::npos);
  name_at = row_at + id.size();
  dump[name_at + 1] = '\x01';
  return dump;
}

TEST(RunTotals, ATableCutAtItsFirstRowIsNamedWithItsLoss) {
  test_support::temp_dir folder;
  test_support::temp_dir config;
  size_t row_at = 0;
  size_t name_at = 0;
  test_support::write_file(folder.file("cut.dmp"), first_row_damaged(row_at, name_at));
  const std::string report =
      "Error:\nBIG: The row at byte " + std::to_string(row_at) +
      " is damaged: its value of NAME at byte " + std::to_string(name_at) +
      " has the length 262, more than the column can hold (20 bytes), and the rows after it "
      "cannot be read. It is row 1 of the table; 0 of its rows were written before it.\n";
  const std::string totals =
      "Converted 1 table: 1 row written, 0 rows failed. BIG ended at a damaged row; its later "
      "rows are lost.\n";
  struct totals_case {
    bool silent;
    std::string out;
    std::string err;
  };
  const totals_case cases[] = {
      {false,
       "Reading file cut.dmp\nConverting Oracle dump file (2 tables)\nConverting table BIG\n"
       "Converting table TAIL1 (1 records)\n" +
           totals,
       report},
      {true, "", report + totals},
  };
  for (const totals_case& c : cases) {
    SCOPED_TRACE(c.silent ? "silent" : "not silent");
    std::vector<std::string> args = {"--dump", "--src=cut.dmp", "--dest=s.sql"};
    if (c.silent) args.push_back("--silent");
    const run_result result = run_tarnbeck(folder.path(), args, config.path());
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(script_rows(test_support::read_file(folder.file("s.sql"))),
              (std::map<std::string, uint64_t>{{"BIG", 0}, {"TAIL1", 1}}));
  }
}

}  // namespace
}  // namespace agent_test
