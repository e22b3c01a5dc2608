// Telling whether two paths are one file, and what keeps a path from being
// read as a regular file.
#include "platform/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

TEST(SameFile, AnySpellingOfOneFileMatches) {
  test_support::temp_dir dir;
  test_support::write_file(dir.file("a"), "a");
  test_support::write_file(dir.file("b"), "a");
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink("a", dir.file("link"));
  std::filesystem::create_hard_link(dir.file("a"), dir.file("hard"));
  std::filesystem::create_directory_symlink("sub", dir.file("sublink"));
  const test_support::scoped_cwd here(dir.path());
  const struct {
    const char* first;
    const char* second;
    bool same;
  } cases[] = {
      // Both exist: one inode, however it is reached.
      {"a", "a", true},
      {"a", "./a", true},
      {"a", "sub/../a", true},
      {"a", "link", true},
      {"a", "hard", true},
      {"a", "b", false},
      {"a", "sub", false},
      // Neither exists: the same place once normalised, with links of the
      // existing folders resolved.
      {"new.sql", "./new.sql", true},
      {"new.sql", "sub/../new.sql", true},
      {"sub/new.sql", "sublink/new.sql", true},
      {"sub/new.sql", "sub/other.sql", false},
      {"d\xc3\xa9/x", "./d\xc3\xa9/x", true},
      // One exists, the other does not.
      {"a", "new.sql", false},
      // An empty path names nothing, not the current folder.
      {"", "", false},
      {"a", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::is_same_file(c.first, c.second), c.same) << c.first << " " << c.second;
    EXPECT_EQ(platform::is_same_file(c.second, c.first), c.same) << c.second << " " << c.first;
  }
  EXPECT_TRUE(platform::is_same_file("new.sql", dir.file("new.sql")));
  EXPECT_TRUE(platform::is_same_file("a", dir.file("a")));
}

TEST(ReadableFile, EachObstacleWithItsCause) {
  test_support::temp_dir dir;
  test_support::write_file(dir.file("plain"), "x");
  test_support::write_file(dir.file("empty"), "");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("loop", dir.file("loop"));
  std::filesystem::create_symlink("plain", dir.file("link"));
  using platform::read_obstacle;
  const struct {
    std::string path;
    read_obstacle obstacle;
    int error;
  } cases[] = {
      {dir.file("plain"), read_obstacle::none, 0},
      {dir.file("empty"), read_obstacle::none, 0},
      {dir.file("link"), read_obstacle::none, 0},
      {dir.file("missing"), read_obstacle::missing, ENOENT},
      {dir.file("plain/below"), read_obstacle::missing, ENOTDIR},
      {dir.path(), read_obstacle::directory, EISDIR},
      // Examined without opening: no writer is waited for.
      {dir.file("fifo"), read_obstacle::pipe, 0},
      {"/dev/null", read_obstacle::device, 0},
      {dir.file("loop"), read_obstacle::denied, ELOOP},
  };
  for (const auto& c : cases) {
    const platform::read_check check = platform::check_readable_file(c.path);
    EXPECT_EQ(check.obstacle, c.obstacle) << c.path;
    EXPECT_EQ(check.error, c.error) << c.path;
  }
}

TEST(ReadableFile, AFileWithoutReadPermissionIsDenied) {
  if (test_support::running_as_root()) GTEST_SKIP() << "root reads every file";
  test_support::temp_dir dir;
  test_support::write_file(dir.file("locked"), "x");
  ASSERT_EQ(chmod(dir.file("locked").c_str(), 0), 0);
  const platform::read_check check = platform::check_readable_file(dir.file("locked"));
  EXPECT_EQ(check.obstacle, platform::read_obstacle::denied);
  EXPECT_EQ(check.error, EACCES);
}

}  // namespace
