// Copies of the real dumps below 2 MB with one byte changed at random
// (fixed seed): a run that ends with 0 must have written what the whole
// dump gives but for values changed within their columns, which no check
// of the format can see. A run that loses rows, a key or a NOT NULL must
// say so. TARNBECK_FLIP_CASES sets the number of copies (a few dozen by
// default); TARNBECK_FLIP_SHARD=k/n runs the k-th of every n of them, so
// that n processes share a large run. The figures by kind are printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/script_diff.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;
constexpr uintmax_t kMaxDump = 2 * 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultCases = 8;
#else
constexpr int kDefaultCases = 40;
#endif

class FlipSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(kDumps))
      GTEST_SKIP() << "no real dumps at " << kDumps << ": the flip sweep is skipped";
  }
  run_result convert(const std::string& bytes, std::string& script) {
    test_support::write_file(m_dir.file("flip.dmp"), bytes);
    std::filesystem::remove(m_dir.file("flip.wpc"));
    std::filesystem::remove(m_dir.file("flip.sql"));
    run_setup setup;
    setup.time_limit = 300;
    run_result result = run_tarnbeck(m_dir.path(), {"--dump", "--src=flip.dmp", "--dest=flip.sql"},
                                     m_config.path(), setup);
    const std::string path = m_dir.file("flip.sql");
    script = std::filesystem::exists(path) ? test_support::read_file(path) : std::string();
    return result;
  }

 private:
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

struct whole_dump {
  std::string name;
  std::string bytes;
  std::string script;  // converted when a changed copy first exits 0
  bool converted = false;
};

TEST_F(FlipSweep, NoChangeButAValueWithinItsColumnPassesWithoutAWord) {
  const char* asked = std::getenv("TARNBECK_FLIP_CASES");
  const int cases = asked != nullptr ? std::atoi(asked) : kDefaultCases;
  int shard = 0;
  int shards = 1;
  if (const char* part = std::getenv("TARNBECK_FLIP_SHARD"))
    if (std::sscanf(part, "%d/%d", &shard, &shards) != 2 || shards < 1) shards = 1;
  std::vector<whole_dump> dumps;
  for (const std::string& name : catalogued_dumps(kDumps)) {
    const std::string path = kDumps + "/" + name;
    if (std::filesystem::file_size(path) >= kMaxDump) continue;
    dumps.push_back({name, test_support::read_file(path), "", false});
  }
  ASSERT_FALSE(dumps.empty());

  std::mt19937_64 random(20261214);
  std::map<int, int> exits;
  std::map<std::string, int> silent;  // changes of runs that exit 0
  for (int i = 0; i < cases; ++i) {
    whole_dump& dump = dumps[random() % dumps.size()];
    const size_t at = random() % dump.bytes.size();
    const auto mask = static_cast<char>(1 + random() % 255);
    if (i % shards != shard) continue;
    std::string bytes = dump.bytes;
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    std::string script;
    const run_result run = convert(bytes, script);
    ASSERT_FALSE(run.timed_out) << dump.name << " byte " << at;
    ++exits[run.exit_code];
    if (run.exit_code != 0) continue;
    if (!dump.converted) {
      const run_result whole = convert(dump.bytes, dump.script);
      ASSERT_NE(whole.exit_code, 255) << dump.name << ": " << whole.err;
      dump.converted = true;
    }
    const script_change change = classify_change(dump.script, script);
    ++silent[change_name(change)];
    const std::string where = dump.name + " byte " + std::to_string(at) + " ^ " +
                              std::to_string(static_cast<unsigned char>(mask));
    EXPECT_NE(change, script_change::rows_lost) << where;
    EXPECT_NE(change, script_change::not_null_lost) << where;
    EXPECT_NE(change, script_change::key_lost) << where;
    if (change != script_change::none && change != script_change::value_changed)
      std::cout << "[ flip ] " << where << ": exit 0, " << change_name(change) << "\n";
  }
  std::cout << "[ flip sweep ] " << cases << " cases;";
  for (const auto& [code, count] : exits) std::cout << " exit " << code << ": " << count << ";";
  std::cout << " exit 0 by change:";
  for (const auto& [change, count] : silent) std::cout << " " << change << ": " << count << ";";
  std::cout << "\n";
}

}  // namespace
}  // namespace agent_test
