// Buffered script output: whatever the sizes of the writes, the sink, and a
// real script file, get every byte once and in order.
#include "SQL/dmp_output.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/SQL/dmp_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;  // what the output collects before it writes

// Bytes that differ from their neighbours, so a lost or doubled piece shows.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 11));
  return bytes;
}

// Writes consecutive pieces of the given sizes; returns what they hold.
std::string write_pieces(dmp_output& out, const std::vector<size_t>& sizes) {
  size_t total = 0;
  for (const size_t size : sizes) total += size;
  const std::string bytes = pattern(total);
  size_t at = 0;
  for (const size_t size : sizes) {
    out.write(bytes.data() + at, size);
    at += size;
    EXPECT_EQ(out.get_written(), at);
  }
  return bytes;
}

struct sizes_case {
  const char* what;
  std::vector<size_t> sizes;
};
const sizes_case kCases[] = {
    {"small pieces", {1, 7, 100, 3}},
    {"the buffer filled exactly, then more", {kMiB - 10, 10, 1}},
    {"one byte past a full buffer", {kMiB - 10, 11, 5}},
    {"a piece larger than the buffer after a buffered one", {5, 3 * kMiB + 1, 2}},
    {"pieces of exactly the buffer's size", {kMiB, kMiB, 1}},
    {"nothing at all", {0, 0}},
};

TEST(ScriptOutput, SinkGetsEveryByteInOrder) {
  for (const sizes_case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto state = std::make_shared<dmp_test::sink_state>();
    dmp_output out(std::make_unique<dmp_test::memory_sink>(state), "x");
    const std::string expected = write_pieces(out, c.sizes);
    out.flush();
    EXPECT_TRUE(state->bytes == expected) << state->bytes.size() << " of " << expected.size();
    out.write("!", 1);
    out.close();
    EXPECT_TRUE(state->bytes == expected + "!");
    EXPECT_TRUE(state->closed);
  }
}

TEST(ScriptOutput, FileGetsEveryByteAndStartsEmpty) {
  test_support::temp_dir dir;
  const std::string path = dir.file("script.sql");
  for (const sizes_case& c : kCases) {
    SCOPED_TRACE(c.what);
    dmp_output out(std::make_unique<dmp_file_sink>(path), path);
    const std::string expected = write_pieces(out, c.sizes);
    out.close();
    std::ifstream file(path, std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_TRUE(held == expected) << held.size() << " of " << expected.size();
  }
}

// Until it is closed, a script file is a temporary file beside its path:
// the earlier file stays whole, and only a close puts the new one in place
// (through a link, in place of the link's target, the link kept).
TEST(ScriptOutput, TheFileAtThePathIsReplacedOnlyByAClose) {
  struct replace_case {
    const char* what;
    bool through_link;
    bool closed;
  };
  const replace_case cases[] = {
      {"closed", false, true},
      {"left open", false, false},
      {"closed through a link", true, true},
      {"left open through a link", true, false},
  };
  for (const replace_case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::temp_dir dir;
    const std::string target = dir.file("script.sql");
    test_support::write_file(target, "earlier");
    ::chmod(target.c_str(), 0640);
    std::string path = target;
    if (c.through_link) {
      path = dir.file("link.sql");
      std::filesystem::create_symlink("script.sql", path);
    }
    {
      dmp_output out(std::make_unique<dmp_file_sink>(path), path);
      out.write("new");
      out.flush();
      EXPECT_EQ(test_support::read_file(target), "earlier");
      if (c.closed) out.close();
    }
    EXPECT_EQ(test_support::read_file(target), c.closed ? "new" : "earlier");
    const auto files = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(files, c.through_link ? 2 : 1) << "a file was left";
    if (c.through_link) {
      EXPECT_TRUE(std::filesystem::is_symlink(path));
    }
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file's permissions were not kept";
  }
}

}  // namespace
