// Every real dump of ../shared/realdumps cut short at offsets drawn with a
// fixed seed: a conversion of a cut dump may keep fewer rows than the whole
// dump gives, but then it must not exit 0. Every run ends with 0, 1 or 255,
// never a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/sanitized_share.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;

// Ten cuts a dump keep the sweep within its share of CI's time. Sanitized
// builds run many times slower: there fewer cuts, and a share of the dumps.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCuts = 3;
#else
constexpr int kCuts = 10;
#endif

// The tables of `whole` that `cut` lacks or holds fewer rows of.
std::string losses(const std::map<std::string, uint64_t>& whole,
                   const std::map<std::string, uint64_t>& cut) {
  std::string lost;
  for (const auto& [table, rows] : whole) {
    const auto found = cut.find(table);
    const uint64_t kept = found == cut.end() ? 0 : found->second;
    if (found == cut.end() || kept < rows)
      lost += " " + table + " (" + std::to_string(kept) + " of " + std::to_string(rows) + ")";
  }
  return lost;
}

class CutSweep : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(kDumps))
      GTEST_SKIP() << "no real dumps at " << kDumps << ": the cut sweep is skipped";
    const std::vector<std::string> dumps = catalogued_dumps(kDumps);
    const auto listed = std::find(dumps.begin(), dumps.end(), GetParam());
    if (!test_support::in_sanitized_share(static_cast<size_t>(listed - dumps.begin())))
      GTEST_SKIP() << GetParam() << " is outside the sanitized build's share of the dumps";
  }
  run_result convert(const std::string& bytes) {
    test_support::write_file(m_dir.file("cut.dmp"), bytes);
    std::filesystem::remove(m_dir.file("cut.wpc"));
    std::filesystem::remove(m_dir.file("cut.sql"));
    run_setup setup;
    setup.time_limit = 300;
    return run_tarnbeck(m_dir.path(), {"--dump", "--src=cut.dmp", "--dest=cut.sql"},
                        m_config.path(), setup);
  }

 private:
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

TEST_P(CutSweep, NoCutThatLosesRowsExitsZero) {
  const std::string bytes = test_support::read_file(kDumps + "/" + GetParam());
  ASSERT_GT(bytes.size(), 1u);
  const run_result whole = convert(bytes);
  // A dump with no table to convert is refused whole: nothing to cut.
  if (whole.exit_code == 255 && whole.err.find("holds no table to convert") != std::string::npos) GTEST_SKIP() << whole.err;
  ASSERT_NE(whole.exit_code, 255) << whole.err;
  const std::map<std::string, uint64_t> expected = progress_counts(whole.out);

  // One seed for every dump, so a failure names a cut that can be rerun.
  std::mt19937_64 offsets(20261213);
  std::uniform_int_distribution<size_t> pick(1, bytes.size() - 1);
  std::map<int, int> exits;
  for (int i = 0; i < kCuts; ++i) {
    const size_t at = pick(offsets);
    const run_result cut = convert(bytes.substr(0, at));
    ASSERT_FALSE(cut.timed_out) << "cut at " << at;
    ++exits[cut.exit_code];
    EXPECT_TRUE(cut.exit_code == 0 || cut.exit_code == 1 || cut.exit_code == 255)
        << "cut at " << at << " ended with " << cut.exit_code << ": " << cut.err;
    const std::string lost = losses(expected, progress_counts(cut.out));
    if (!lost.empty()) {
      EXPECT_NE(cut.exit_code, 0) << "cut at " << at << " lost" << lost;
      EXPECT_FALSE(cut.err.empty()) << "cut at " << at << " lost" << lost << " without a word";
    }
  }
  std::string summary;
  for (const auto& [code, count] : exits)
    summary += " exit " + std::to_string(code) + ": " + std::to_string(count) + ";";
  std::cout << "[ sweep ] " << GetParam() << ":" << summary << "\n";
}

// Every INSERT statement of every classic dump, its first byte changed:
// the rows it begins may be lost, but never without a report that names
// their table and an exit code that is not 0. TARNBECK_SWEEP_ALL=1 changes
// every statement; by default a few per dump, spread over it.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kInsertsPerDump = 1;
#else
constexpr size_t kInsertsPerDump = 2;
#endif

// Where the INSERT statements of a dump begin.
std::vector<size_t> insert_statements(const std::string& bytes) {
  std::vector<size_t> found;
  const std::string keyword = "\nINSERT INTO \"";
  for (size_t at = bytes.find(keyword); at != std::string::npos; at = bytes.find(keyword, at + 1))
    found.push_back(at + 1);
  return found;
}

TEST_P(CutSweep, NoDamagedInsertLosesRowsWithoutAWord) {
  const std::string bytes = test_support::read_file(kDumps + "/" + GetParam());
  if (bytes.substr(0, 64).find("EXPORT:V") == std::string::npos)
    GTEST_SKIP() << GetParam() << " is a Data Pump dump: it has no INSERT statements";
  const run_result whole = convert(bytes);
  // A dump with no table to convert is refused whole: nothing to cut.
  if (whole.exit_code == 255 && whole.err.find("holds no table to convert") != std::string::npos) GTEST_SKIP() << whole.err;
  ASSERT_NE(whole.exit_code, 255) << whole.err;
  const std::map<std::string, uint64_t> expected = progress_counts(whole.out);

  std::vector<size_t> inserts = insert_statements(bytes);
  if (std::getenv("TARNBECK_SWEEP_ALL") == nullptr && inserts.size() > kInsertsPerDump) {
    std::vector<size_t> spread;
    for (size_t i = 0; i < kInsertsPerDump; ++i)
      spread.push_back(inserts[i * inserts.size() / kInsertsPerDump]);
    inserts = spread;
  }
  std::map<int, int> exits;
  int losing = 0;
  int silent = 0;
  for (const size_t at : inserts) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x1b);
    const run_result run = convert(changed);
    ASSERT_FALSE(run.timed_out) << "INSERT at " << at;
    ++exits[run.exit_code];
    const std::map<std::string, uint64_t> kept = progress_counts(run.out);
    const std::string lost = losses(expected, kept);
    if (lost.empty()) continue;
    ++losing;
    if (run.exit_code == 0) ++silent;
    EXPECT_NE(run.exit_code, 0) << "INSERT at " << at << " lost" << lost;
    for (const auto& [table, rows] : expected) {
      const auto found = kept.find(table);
      if (found != kept.end() && found->second >= rows) continue;
      EXPECT_NE(run.err.find("'" + table + "'"), std::string::npos)
          << "INSERT at " << at << " lost rows of " << table << " without naming it: " << run.err;
    }
  }
  std::string summary;
  for (const auto& [code, count] : exits)
    summary += " exit " + std::to_string(code) + ": " + std::to_string(count) + ";";
  std::cout << "[ insert sweep ] " << GetParam() << ": " << inserts.size() << " changed;" << summary
            << " losing rows: " << losing << "; silent: " << silent << "\n";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CutSweep, ::testing::ValuesIn(catalogued_dumps(kDumps)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CutSweep);

}  // namespace
}  // namespace agent_test
