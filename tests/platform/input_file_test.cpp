// Positioned reads of regular files.
#include "platform/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/last_error.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(InputFile, ReadsAtPositionsAndStopsAtTheEnd) {
  test_support::temp_dir dir;
  test_support::write_file(dir.file("data"), "0123456789");
  platform::input_file file;
  ASSERT_TRUE(file.open(dir.file("data")));
  EXPECT_EQ(file.length(), 10);
  char buffer[8] = {};
  EXPECT_EQ(file.read_at(3, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(file.read_at(8, buffer, 8), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(file.read_at(10, buffer, 8), 0u);
  EXPECT_EQ(file.read_at(~uint64_t{0} - 2, buffer, 8), 0u);
}

TEST(InputFile, RefusesWhatIsNoRegularFile) {
  test_support::temp_dir dir;
  struct refusal {
    std::string path;
    int error;
  };
  // A FIFO without a writer: opening it must not wait for one.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const auto& r : {refusal{dir.file("missing"), ENOENT}, refusal{dir.path(), EISDIR},
                        refusal{"/dev/zero", EINVAL}, refusal{dir.file("fifo"), EINVAL}}) {
    platform::input_file file;
    EXPECT_FALSE(file.open(r.path)) << r.path;
    EXPECT_EQ(platform::last_error(), r.error) << r.path;
    EXPECT_FALSE(file.is_open());
    char byte;
    EXPECT_EQ(file.read_at(0, &byte, 1), 0u);
    EXPECT_EQ(file.length(), -1);
  }
}

TEST(InputFile, FollowsSymbolicLinks) {
  test_support::temp_dir dir;
  test_support::write_file(dir.file("target"), "abc");
  std::filesystem::create_symlink(dir.file("target"), dir.file("link"));
  platform::input_file file;
  ASSERT_TRUE(file.open(dir.file("link")));
  EXPECT_EQ(file.length(), 3);
}

}  // namespace
