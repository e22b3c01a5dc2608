// A run's script never depends on the position cache an earlier run left
// beside the dump. Over a few real dumps (classic of three versions, Data
// Pump), for each option that may shape the reading or the script: a run
// with the option after a run without it, and the reverse, each write what
// the same run writes with no cache; so does a run after one with the same
// options.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/sanitized_share.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;

struct real_dump {
  const char* file;
  // Two of its tables, out of dump order, as a table list names them
  // without and with their owner.
  const char* tables;
  const char* owned_tables;
};

const real_dump kRealDumps[] = {
    {"hdb__tempDmiTables.dmp", "TEMP_WA_SLOT_DATATYPE_MAP\nTEMP_WA_DMI_PHYS_OBJ_SLOT\n",
     "ACCTDBA.TEMP_WA_SLOT_DATATYPE_MAP\nACCTDBA.TEMP_WA_DMI_PHYS_OBJ_SLOT\n"},
    {"soyun2__210303_scott.dmp", "SALGRADE\nDEPT\n", "SCOTT.SALGRADE\nSCOTT.DEPT\n"},
    {"adv_stage_hr__hrd.1.00.dmp", "JOBS\nCOUNTRIES\n", "HR.JOBS\nHR.COUNTRIES\n"},
    {"datapump__scott.dmp", "SALGRADE\nEMP\n", "SCOTT.SALGRADE\nSCOTT.EMP\n"},
};

struct option_case {
  const char* what;
  std::vector<std::string> args;
};

// Each option is tried on every other dump: the merged names and the
// table lists on a classic and the Data Pump dump.
const option_case kOptions[] = {
    {"NUMBER without precision as BIGINT", {"--num2bigint"}},
    {"merged schema and table names", {"--ora_schema"}},
    {"case-sensitive text", {"--case_sense"}},
    {"merged names with a table list of such names", {"--ora_schema", "--tab_file=owned.txt"}},
    {"a character set", {"--charset=latin1"}},
    {"a table list", {"--tab_file=tables.txt"}},
};

// What a run gave: its exit code, its standard error and its script
// without the comment lines that head it (the date of the run).
struct outcome {
  int exit_code = -1;
  std::string err;
  std::string script;
  bool operator==(const outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const outcome& run) {
  return out << "exit " << run.exit_code << "\n" << run.err << "\n" << run.script.substr(0, 2000);
}

std::string without_header(const std::string& script) {
  size_t at = 0;
  while (script.compare(at, 1, "#") == 0) {
    const size_t end = script.find('\n', at);
    if (end == std::string::npos) return std::string();
    at = end + 1;
  }
  return script.substr(at);
}

class CachedRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(kDumps))
      GTEST_SKIP() << "no real dumps at " << kDumps << ": runs with and without a cache skipped";
  }

  void place(const real_dump& dump) {
    std::filesystem::remove(m_dir.file("dump.dmp"));
    std::filesystem::copy_file(kDumps + "/" + dump.file, m_dir.file("dump.dmp"));
    test_support::write_file(m_dir.file("tables.txt"), dump.tables);
    test_support::write_file(m_dir.file("owned.txt"), dump.owned_tables);
  }

  // A run with whatever cache stands beside the dump.
  outcome run(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"--dump", "--src=dump.dmp", "--dest=out.sql"};
    args.insert(args.end(), options.begin(), options.end());
    std::filesystem::remove(m_dir.file("out.sql"));
    const run_result result = run_tarnbeck(m_dir.path(), args, m_config.path());
    outcome done{result.exit_code, result.err, std::string()};
    if (std::filesystem::exists(m_dir.file("out.sql")))
      done.script = without_header(test_support::read_file(m_dir.file("out.sql")));
    return done;
  }

  // The same with no cache beside the dump.
  outcome run_without_cache(const std::vector<std::string>& options) {
    std::filesystem::remove(m_dir.file("dump.wpc"));
    return run(options);
  }

  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

TEST_F(CachedRuns, GiveTheScriptOfARunWithoutCache) {
  size_t index = 0;
  for (size_t d = 0; d < std::size(kRealDumps); ++d) {
    const real_dump& dump = kRealDumps[d];
    SCOPED_TRACE(dump.file);
    place(dump);
    const outcome plain = run_without_cache({});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    ASSERT_TRUE(std::filesystem::exists(m_dir.file("dump.wpc")));
    EXPECT_EQ(run({}), plain) << "a second run with the same options";
    for (size_t o = 0; o < std::size(kOptions); ++o) {
      const option_case& option = kOptions[o];
      if ((o + d) % 2 != 0 || !test_support::in_sanitized_share(index++)) continue;
      SCOPED_TRACE(option.what);
      const outcome with_option = run_without_cache(option.args);
      EXPECT_EQ(run({}), plain) << "without the option after a run with it";
      EXPECT_EQ(run(option.args), with_option) << "with the option after a run without it";
    }
  }
}

}  // namespace
}  // namespace agent_test
