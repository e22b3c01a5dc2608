// plumvane ended or disturbed by signals: no half-written destination
// stays behind, and nothing at all under the destination's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/merge/merge_fixtures.h"
#include "tests/merge/plumvane_runner.h"
#include "tests/support/dumpgen_parts.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kPartBytes = 8u << 20;

// A merge of two 8 MiB parts that stalls with the second part not begun:
// no one reads its output, whose pipe holds a single page, and each part's
// name (a long run of "./") is more than half a page, so printing the
// second name blocks. The merge then cannot finish, whenever a signal
// arrives.
class stalled_merge {
 public:
  stalled_merge()
      : m_p1(merge_test::pump_part(std::string(kPartBytes, 'a'))),
        m_p2(dumpgen::datapump_later_part(2, 10, std::string(kPartBytes, 'b'))) {
    test_support::write_file(m_dir.file("p1"), m_p1);
    test_support::write_file(m_dir.file("p2"), m_p2);
  }

  const test_support::temp_dir& dir() const { return m_dir; }
  std::vector<std::string> args() const {
    std::string prefix;
    for (int i = 0; i < 1100; ++i) prefix += "./";
    return {prefix + "p1", prefix + "p2", "out"};
  }
  std::string joined() const { return m_p1 + std::string(kPartBytes, 'b'); }

  // Starts plumvane and waits until it has written nearly all of part 1
  // under its temporary name; that name, or "" after 30 s.
  std::string start(std::unique_ptr<merge_test::plumvane_process>& plumvane) const {
    plumvane = std::make_unique<merge_test::plumvane_process>(m_dir.path(), args(),
                                                              std::vector<std::string>{}, false,
                                                              4096);
    for (int i = 0; i < 3000; ++i) {
      for (const auto& name : merge_test::folder_names(m_dir.path())) {
        if (name.rfind("out.", 0) != 0) continue;
        // The output stream may still hold the last few kilobytes.
        std::error_code error;
        const auto size = std::filesystem::file_size(m_dir.file(name), error);
        if (!error && size + 65536 >= m_p1.size()) return name;
      }
      usleep(10000);
    }
    return std::string();
  }

 private:
  test_support::temp_dir m_dir;
  std::string m_p1;
  std::string m_p2;
};

TEST(PlumvaneSignals, InterruptedMergeRemovesWhatItWrote) {
  const stalled_merge merge;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    std::unique_ptr<merge_test::plumvane_process> plumvane;
    const std::string temporary = merge.start(plumvane);
    ASSERT_NE(temporary, "") << "plumvane wrote no temporary file";
    EXPECT_FALSE(std::filesystem::exists(merge.dir().file("out")));
    plumvane->send(signal_number);
    const auto result = plumvane->wait();
    EXPECT_EQ(result.end_signal, signal_number);
    EXPECT_EQ(merge_test::folder_names(merge.dir().path()),
              (std::vector<std::string>{"p1", "p2"}));
  }
}

TEST(PlumvaneSignals, KilledMergeLeavesNothingUnderTheDestinationsName) {
  const stalled_merge merge;
  std::unique_ptr<merge_test::plumvane_process> plumvane;
  const std::string temporary = merge.start(plumvane);
  ASSERT_NE(temporary, "") << "plumvane wrote no temporary file";
  plumvane->send(SIGKILL);
  EXPECT_EQ(plumvane->wait().end_signal, SIGKILL);
  // Nothing can remove a file after SIGKILL: the partial dump stays, under
  // its temporary name only.
  EXPECT_EQ(merge_test::folder_names(merge.dir().path()),
            (std::vector<std::string>{temporary, "p1", "p2"}));
  EXPECT_LT(std::filesystem::file_size(merge.dir().file(temporary)), merge.joined().size());

  // The leftover does not stand in the way of the next run.
  const auto again = merge_test::run_plumvane(merge.dir().path(), merge.args());
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_TRUE(test_support::read_file(merge.dir().file("out")) == merge.joined());
}

struct limited_merge {
  const char* title;
  std::vector<std::string> parts;
};

// Merges that outgrow a 100,000-byte file-size limit at different places.
std::vector<limited_merge> limited_merges() {
  return {
      {"each part larger than the limit",
       {merge_test::pump_part(std::string(120000, 'a')),
        dumpgen::datapump_later_part(2, 10, std::string(120000, 'b'))}},
      {"the second part crosses the limit",
       {merge_test::pump_part(std::string(70000, 'a')),
        dumpgen::datapump_later_part(2, 10, std::string(70000, 'b'))}},
      // 100,050 bytes: the blocks go out whole, and only the tail that the
      // stream still holds at the close crosses the limit.
      {"only the last buffered bytes cross the limit",
       {merge_test::pump_part(std::string(100050 - 4096, 'a'))}},
  };
}

TEST(PlumvaneSignals, FileSizeLimitIsAFailedWriteWhateverTheSignalDisposition) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
  for (const auto& c : limited_merges()) {
    for (bool ignored_by_caller : {true, false}) {
      SCOPED_TRACE(std::string(c.title) +
                   (ignored_by_caller ? ", SIGXFSZ ignored" : ", SIGXFSZ default"));
      test_support::temp_dir dir;
      std::vector<std::string> args;
      for (size_t i = 0; i < c.parts.size(); ++i) {
        args.push_back("p" + std::to_string(i + 1));
        test_support::write_file(dir.file(args.back()), c.parts[i]);
      }
      args.push_back("out");
      // An ignored signal stays ignored in the child.
      const auto previous = std::signal(SIGXFSZ, ignored_by_caller ? SIG_IGN : SIG_DFL);
      const auto result =
          merge_test::run_plumvane(dir.path(), args, {"/usr/bin/prlimit", "--fsize=100000"});
      std::signal(SIGXFSZ, previous);
      EXPECT_EQ(result.errors, "Error: File too large\n");
      EXPECT_EQ(result.exit_code, 255);
      EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
  }
}

TEST(PlumvaneSignals, UnreadOutputDoesNotStopTheMerge) {
  test_support::temp_dir dir;
  const std::string p1 = merge_test::pump_part(std::string(3 * merge_test::block, 'a'));
  test_support::write_file(dir.file("p1"), p1);
  const auto result = merge_test::plumvane_process(dir.path(), {"p1", "out"}, {}, true).wait();
  EXPECT_EQ(result.end_signal, 0);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(test_support::read_file(dir.file("out")) == p1);
}

}  // namespace
