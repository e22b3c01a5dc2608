// Reading a part: a part that shrinks after it was measured is an error,
// never a shorter copy.
#include "merge/part_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "merge/dump_kind.h"
#include "merge/output_file.h"
#include "merge/part_appender.h"
#include "tests/merge/merge_fixtures.h"
#include "tests/support/expect_failure.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks how a part is opened, measured and searched for its first non-zero byte, and that bytes
// lost after the measuring end in an exception. The shrinking tests share a fixture that opens the
// part at full size and then cuts the file behind it, so size and content disagree by the time a
// test body reads or appends.
TEST(PartFile, FindsTheFirstNonZeroByteWithinTheSize) {
  test_support::temp_dir dir;
  const struct {
    const char* title;
    std::string bytes;
    uint64_t from;
    // Never past the size: "abc" searched from 10 gives 3, and 70000 zeros without data give
    // 70000.
    uint64_t expected;
  } cases[] = {
      {"data right at the start", "ab", 0, 0},
      {"zeros then data", std::string(70000, '\0') + "x", 10, 70000},
      {"zeros only", std::string(70000, '\0'), 5, 70000},
      {"from the end", "abc", 3, 3},
      {"from past the end", "abc", 10, 3},
  };
  for (const auto& c : cases) {
    test_support::write_file(dir.file("part"), c.bytes);
    part_file part;
    ASSERT_TRUE(part.open(dir.file("part")));
    EXPECT_EQ(part.size(), c.bytes.size()) << c.title;
    EXPECT_EQ(part.first_non_zero(c.from), c.expected) << c.title;
  }
}

TEST(PartFile, DoesNotOpenAMissingPart) {
  test_support::temp_dir dir;
  part_file part;
  EXPECT_FALSE(part.open(dir.file("missing")));
}

// The part is measured at 200,000 bytes, then cut down while it is read.
class ShrinkingPart : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(m_dir.file("part"), merge_test::pump_part(std::string(200000, 'd')));
    ASSERT_TRUE(m_part.open(m_dir.file("part")));
    // Only after open(): cut earlier, the part would be measured at 5000 and nothing would have
    // shrunk. The 4096-byte header stays whole, with 904 bytes of data behind it.
    std::filesystem::resize_file(m_dir.file("part"), 5000);
  }

  test_support::temp_dir m_dir;
  part_file m_part;
};

TEST_F(ShrinkingPart, ShortReadIsAnError) {
  std::string buffer(65536, '\0');
  m_part.seek(0);
  const auto error =
      test_support::thrown_by([&] { m_part.read_exact(buffer.data(), buffer.size()); });
  // Fatal, as the next line dereferences error.
  ASSERT_TRUE(error) << "no failure reported";
  EXPECT_STREQ(error->what(), "No data available");
}

TEST_F(ShrinkingPart, AppendingItFails) {
  new_dump_file destination;
  ASSERT_EQ(destination.create(m_dir.file("out")), new_dump_file::result::created);
  std::FILE* console = std::fopen("/dev/null", "w");
  ASSERT_NE(console, nullptr);
  try {
    append_part(1, "part", m_part, dump_kind::data_pump, destination.output(), console);
    // Records the failure without leaving the test, so the console is still closed below.
    ADD_FAILURE() << "no failure reported";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "No data available");
  }
  std::fclose(console);
}

}  // namespace
