// Moving through a dump: the byte search, the text before "(", full names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TK/tk_exception.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/expect_failure.h"

namespace {

using reader_test::reader_fixture;

// The source bytes are the whole dump here, so a position in the stream equals an index into the
// string passed in.
std::unique_ptr<dump_stream> stream_over(const std::string& bytes) {
  return std::make_unique<dump_stream>(std::make_unique<dump_memory_source>(bytes));
}

// Filler that holds no byte of the patterns below.
std::string filler(size_t count) {
  std::string bytes(count, '\0');
  // The bytes run from 'a' to 't' and start again at index 20. '#', '!', '(' and 'Z' therefore
  // never occur, while a search for "c" hits at index 2.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + i % 20);
  return bytes;
}

using Search = reader_fixture;

TEST_F(Search, PatternsUpTo512Bytes) {
  // The single '!' at the end makes the match depend on the last of the 512 bytes. The reported
  // position is one past the match, 2000 + 512 = 2512.
  const std::string pattern = std::string(511, 'Z') + "!";
  auto in = stream_over(filler(2000) + pattern + filler(10));
  std::streampos found;
  EXPECT_TRUE(reader.seek_to_symbols(*in, pattern.data(), 512, found));
  EXPECT_EQ(found, 2512);

  // 512 bytes is the longest pattern accepted. One byte more is refused with an exception, not
  // reported as a miss.
  const std::string longer(513, 'Z');
  const auto e = test_support::thrown_by(
      [&] { reader.seek_to_symbols(*in, longer.data(), longer.size(), found); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_STREQ(e->what(), "Buffer size is too small");
  EXPECT_EQ(e->get_kind(), 1);
}

TEST_F(Search, PatternsAcrossWindows) {
  struct straddle {
    size_t start, length, window, offset;
  };
  // Window k starts at start + k x (1025 - length); an offset below
  // length - 1 puts the pattern across the end of the window before.
  for (const auto& c : {straddle{0, 4, 1, 1}, straddle{7, 100, 2, 50}, straddle{3, 2, 3, 0},
                        straddle{0, 512, 1, 510}, straddle{5, 1, 2, 300}}) {
    // For start 7, length 100, window 2 and offset 50 this gives 7 + 2 x 925 + 50 = 1907. The
    // window before covers 932 to 1955, so it holds only the first 49 bytes of the pattern.
    const size_t at = c.start + c.window * (1025 - c.length) + c.offset;
    const std::string pattern = std::string(c.length - 1, 'Z') + "#";
    auto in = stream_over(filler(at) + pattern + filler(3000));
    // The search begins at the current position, so the windows are counted from here and not from
    // the start of the dump.
    in->seekg(static_cast<std::streamoff>(c.start));
    std::streampos found;
    ASSERT_TRUE(reader.seek_to_symbols(*in, pattern.data(), c.length, found)) << at;
    EXPECT_EQ(found, static_cast<std::streamoff>(at + c.length)) << at;
    EXPECT_EQ(in->tellg(), found);
  }
}

TEST_F(Search, AMissLeavesTheStreamFailed) {
  // From position 3, 10 bytes end inside the first window, 1027 bytes fill exactly one window of
  // 1024, and 5000 bytes take several.
  for (size_t size : {10u, 1027u, 5000u}) {
    SCOPED_TRACE(size);
    auto in = stream_over(filler(size));
    in->seekg(3);
    std::streampos found;
    EXPECT_FALSE(reader.seek_to_symbols(*in, "#", 1, found));
    EXPECT_TRUE(in->fail());
    char byte;
    EXPECT_EQ(in->read(&byte, 1).gcount(), 0);
    // A failed stream finds nothing until it is cleared.
    EXPECT_FALSE(reader.seek_to_symbols(*in, "a", 1, found));
    // The failed state has to go before the seek, because seekg does not move a stream that has
    // failed.
    in->clear();
    in->seekg(0);
    EXPECT_TRUE(reader.seek_to_symbols(*in, "c", 1, found));
    EXPECT_EQ(found, 3);
  }
}

TEST_F(Search, AHitAtTheVeryEndClearsTheEndState) {
  // The dump is 101 bytes, less than one window, so reading the window runs into the end before
  // the match is found. The stream must still be usable afterwards.
  auto in = stream_over(filler(100) + "#");
  std::streampos found;
  EXPECT_TRUE(reader.seek_to_symbols(*in, "#", 1, found));
  EXPECT_EQ(found, 101);
  EXPECT_TRUE(in->good());
}

// Serves the first bytes, then nothing, though it claims more.
class cut_source : public dump_source {
 public:
  explicit cut_source(std::string bytes) : m_bytes(std::move(bytes)) {}
  uint64_t size() const override { return m_bytes.size() + 100000; }
  size_t read_at(uint64_t offset, char* out, size_t count) override {
    if (offset >= m_bytes.size()) return 0;
    // The template argument is spelled out because count and the remaining size may have different
    // integer types, which std::min cannot deduce together.
    const size_t copied = std::min<uint64_t>(count, m_bytes.size() - offset);
    std::copy_n(m_bytes.data() + offset, copied, out);
    return copied;
  }

 private:
  std::string m_bytes;
};

TEST_F(Search, AShortReadBeforeTheEndIsAnError) {
  // The first window of 1024 bytes is full and the second gets only 476, although the source
  // claims 101500 bytes. That has to raise an error, since a plain miss would hide the lost data.
  dump_stream in(std::make_unique<cut_source>(filler(1500)));
  std::streampos found;
  const auto e = test_support::thrown_by([&] { reader.seek_to_symbols(in, "#", 1, found); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_STREQ(e->what(), "Something went wrong when searching a string in the file");
  EXPECT_EQ(e->get_kind(), 1);
}

TEST_F(Search, TextBeforeTheParenthesis) {
  struct paren_case {
    const char* name;
    std::string bytes;
    std::string text;
    std::streamoff position;  // after the call; -1: failed
  };
  // The stream is left on the parenthesis, as in the first case, where it is byte 11. When the
  // parenthesis is the very first byte, the stream is left after it, at 1. A NUL byte ends the
  // text but not the search: "AB" is returned and the stream still moves on to 6.
  const paren_case cases[] = {
      {"blanks trimmed", "  \"EMP\" x  (A NUMBER)", "\"EMP\" x", 11},
      {"parenthesis at once", "(A NUMBER)", "", 1},
      {"one blank", " (A)", "", 1},
      {"cut at a NUL byte", std::string("AB\0CD (x", 8), "AB", 6},
      {"tabs stay", "\tT\t(", "\tT\t", 3},
      {"no parenthesis", "ABC DEF", "", -1},
      {"across search windows", filler(3000) + "(", filler(3000), 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = stream_over(c.bytes);
    EXPECT_EQ(reader.read_until_paren(*in), c.text);
    EXPECT_EQ(in->tellg(), c.position);
  }
}

TEST_F(Search, TextBeforeAFarParenthesisIsBounded) {
  // Only the returned text is cut, at 65536 bytes. The stream still travels the full 200000 bytes
  // to the parenthesis.
  auto in = stream_over(std::string(200000, 'x') + "(");
  EXPECT_EQ(reader.read_until_paren(*in).size(), 64u * 1024);
  EXPECT_EQ(in->tellg(), 200000);
}

TEST_F(Search, FullNames) {
  // The owner is left out until set_keep_owner(true) is called, and an empty owner adds no leading
  // dot.
  EXPECT_EQ(reader.get_full_name("EMP", "SCOTT"), "EMP");
  reader.set_keep_owner(true);
  EXPECT_EQ(reader.get_full_name("EMP", "SCOTT"), "SCOTT.EMP");
  EXPECT_EQ(reader.get_full_name("EMP", ""), "EMP");
}

TEST(TrimBlanks, RemovesBlanksOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"\ta\t", "\ta\t"}, {" \n", "\n"}, {"x", "x"}};
  // The pair is taken by value because trim_blanks changes its argument in place and the table is
  // const.
  for (auto [text, expected] : cases) {
    trim_blanks(text);
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
