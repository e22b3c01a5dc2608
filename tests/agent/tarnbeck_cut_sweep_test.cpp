// Every real dump of ../shared/realdumps cut short at offsets drawn with a
// fixed seed: a conversion of a cut dump may keep fewer rows than the whole
// dump gives, but then it must not exit 0. Every run ends with 0, 1 or 255,
// never a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;

// Sanitized builds run many times slower: fewer cuts keep the sweep within
// its time there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCuts = 3;
#else
constexpr int kCuts = 20;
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
