// Replacing a file's contents through a temporary file of its own.
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "tests/support/temp_dir.h"

namespace {

size_t entries_in(const std::string& folder) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(ReplaceFile, WritesNewAndReplacesOldContents) {
  test_support::temp_dir dir;
  const std::string path = dir.file("cache.wpc");
  ASSERT_TRUE(platform::replace_file_contents(path, "first"));
  EXPECT_EQ(test_support::read_file(path), "first");
  ASSERT_TRUE(platform::replace_file_contents(path, std::string("\0second", 7)));
  EXPECT_EQ(test_support::read_file(path), std::string("\0second", 7));
  ASSERT_TRUE(platform::replace_file_contents(path, ""));
  EXPECT_EQ(test_support::read_file(path), "");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(ReplaceFile, TakesThePermissionsOfANewFile) {
  test_support::temp_dir dir;
  const mode_t saved = umask(027);
  const bool written = platform::replace_file_contents(dir.file("f"), "x");
  umask(saved);
  ASSERT_TRUE(written);
  struct stat status {};
  ASSERT_EQ(stat(dir.file("f").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(ReplaceFile, AFailureLeavesNoTemporaryFile) {
  test_support::temp_dir dir;
  // A folder holds the name: the rename fails even for root.
  std::filesystem::create_directory(dir.file("taken"));
  test_support::write_file(dir.file("taken/inside"), "kept");
  EXPECT_FALSE(platform::replace_file_contents(dir.file("taken"), "x"));
  EXPECT_EQ(platform::last_error(), EISDIR);
  EXPECT_EQ(test_support::read_file(dir.file("taken/inside")), "kept");
  EXPECT_EQ(entries_in(dir.path()), 1u);
  // No folder to create the temporary file in.
  EXPECT_FALSE(platform::replace_file_contents(dir.file("missing/f"), "x"));
  EXPECT_EQ(platform::last_error(), ENOENT);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(ReplaceFile, ConcurrentWritersNeverShareATemporaryFile) {
  test_support::temp_dir dir;
  const std::string path = dir.file("shared.wpc");
  constexpr int kWriters = 8;
  constexpr int kRounds = 50;
  std::vector<std::string> contents;
  for (int n = 0; n < kWriters; ++n) contents.push_back(std::string(4096 + n, 'a' + n));
  std::vector<int> failures(kWriters, 0);
  std::vector<std::thread> writers;
  for (int n = 0; n < kWriters; ++n) {
    writers.emplace_back([&, n] {
      for (int round = 0; round < kRounds; ++round)
        if (!platform::replace_file_contents(path, contents[n])) ++failures[n];
    });
  }
  for (auto& writer : writers) writer.join();
  for (int n = 0; n < kWriters; ++n) EXPECT_EQ(failures[n], 0) << n;
  // Whole contents of one writer, never a mix, and nothing else left.
  const std::string last = test_support::read_file(path);
  EXPECT_NE(std::find(contents.begin(), contents.end(), last), contents.end());
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

}  // namespace
