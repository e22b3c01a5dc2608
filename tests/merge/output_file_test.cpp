// The destination: exclusive creation, removal unless kept, and checked
// writes and close.
#include "merge/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/merge/plumvane_runner.h"
#include "tests/support/expect_failure.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(NewDumpFile, NeverOpensWhatIsAlreadyThere) {
  test_support::temp_dir dir;
  test_support::write_file(dir.file("file"), "old");
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_symlink(dir.file("nowhere"), dir.file("dangling"));
  const struct {
    const char* name;
    new_dump_file::result expected;
  } cases[] = {
      {"file", new_dump_file::result::exists},
      {"dangling", new_dump_file::result::exists},
      {"folder", new_dump_file::result::failed},
      {"missing/file", new_dump_file::result::failed},
  };
  for (const auto& c : cases) {
    new_dump_file destination;
    EXPECT_EQ(destination.create(dir.file(c.name)), c.expected) << c.name;
  }
  EXPECT_EQ(test_support::read_file(dir.file("file")), "old");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
}

TEST(NewDumpFile, IsRemovedUnlessCommitted) {
  test_support::temp_dir dir;
  {
    new_dump_file destination;
    ASSERT_EQ(destination.create(dir.file("dropped")), new_dump_file::result::created);
    destination.output().write("abc", 3);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("dropped")));
  {
    new_dump_file destination;
    ASSERT_EQ(destination.create(dir.file("kept")), new_dump_file::result::created);
    destination.output().write("abc", 3);
    destination.commit();
  }
  EXPECT_EQ(test_support::read_file(dir.file("kept")), "abc");
  EXPECT_EQ(merge_test::folder_names(dir.path()), std::vector<std::string>{"kept"});
}

TEST(NewDumpFile, HasTheFinalNameOnlyOnceCommitted) {
  test_support::temp_dir dir;
  // The second name leaves no room for a suffix within a name's 255 bytes.
  for (const std::string& name : {std::string("merged.dmp"), std::string(250, 'm')}) {
    SCOPED_TRACE(name.size());
    const std::string path = dir.file(name);
    new_dump_file destination;
    ASSERT_EQ(destination.create(path), new_dump_file::result::created);
    destination.output().write("abc", 3);
    const std::string temporary = destination.temporary_path();
    EXPECT_EQ(temporary.substr(0, dir.path().size() + 1), dir.path() + "/");
    EXPECT_EQ(temporary.find('/', dir.path().size() + 1), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_FALSE(std::filesystem::exists(path));
    destination.commit();
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(test_support::read_file(path), "abc");
    std::filesystem::remove(path);
  }
}

TEST(NewDumpFile, GetsTheUsualPermissionsOfANewFile) {
  test_support::temp_dir dir;
  const mode_t previous = umask(027);
  {
    new_dump_file destination;
    ASSERT_EQ(destination.create(dir.file("out")), new_dump_file::result::created);
    destination.commit();
  }
  umask(previous);
  struct stat status {};
  ASSERT_EQ(stat(dir.file("out").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(NewDumpFile, CommitNeverReplacesAFileThatAppearedMeanwhile) {
  test_support::temp_dir dir;
  const std::string path = dir.file("out");
  {
    new_dump_file destination;
    ASSERT_EQ(destination.create(path), new_dump_file::result::created);
    destination.output().write("ours", 4);
    test_support::write_file(path, "theirs");
    try {
      destination.commit();
      ADD_FAILURE() << "no failure reported";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()), "Destination file already exists: " + path + "\n");
    }
  }
  EXPECT_EQ(test_support::read_file(path), "theirs");
  EXPECT_EQ(merge_test::folder_names(dir.path()), std::vector<std::string>{"out"});
}

// /dev/full takes every open and refuses every byte with ENOSPC.
std::FILE* open_full_device() { return std::fopen("/dev/full", "wb"); }

TEST(CheckedOutput, ReportsAFailedWriteWithTheSystemText) {
  std::FILE* file = open_full_device();
  if (file == nullptr) GTEST_SKIP() << "/dev/full is missing";
  checked_output out(file);
  const std::string block(65536, 'x');
  const auto error = test_support::thrown_by([&] {
    out.write(block.data(), block.size());
    out.close();
  });
  ASSERT_TRUE(error) << "no failure reported";
  EXPECT_STREQ(error->what(), "No space left on device");
}

TEST(CheckedOutput, ReportsBytesThatOnlyTheCloseFailsToWrite) {
  std::FILE* file = open_full_device();
  if (file == nullptr) GTEST_SKIP() << "/dev/full is missing";
  checked_output out(file);
  out.write("small", 5);  // stays in the stream's buffer
  const auto error = test_support::thrown_by([&] { out.close(); });
  ASSERT_TRUE(error) << "no failure reported";
  EXPECT_STREQ(error->what(), "No space left on device");
  EXPECT_FALSE(out.is_open());
}

}  // namespace
