// plumvane's joins, run as a black box on dumpgen parts: the exact bytes of
// the merged dump and the exact progress lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/merge/merge_fixtures.h"
#include "tests/merge/plumvane_runner.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_parts.h"
#include "tests/support/temp_dir.h"

namespace {

using merge_test::block;
using merge_test::merging_line;

// Merges generated parts and compares the result with bytes worked out independently of the
// program. expect_merge() writes the parts, passes their names in order with "out" last, then
// checks progress, exit code, merged bytes and that the parts are unchanged. One rule gives the
// expected bytes: the first part is kept whole, apart from four cleared bytes in a classic one,
// and a later part adds what starts at its first non-zero byte behind the header. The tests on
// names and paths run the program directly.
struct part {
  std::string name;
  std::string bytes;
};

struct merge_case {
  const char* title;
  std::vector<part> parts;
  std::string expected_bytes;
  std::string expected_output;
};

// Runs a successful merge into "out" and checks bytes and output.
void expect_merge(const merge_case& c) {
  SCOPED_TRACE(c.title);
  test_support::temp_dir dir;
  std::vector<std::string> args;
  for (const auto& p : c.parts) {
    test_support::write_file(dir.file(p.name), p.bytes);
    args.push_back(p.name);
  }
  args.push_back("out");
  const auto result = merge_test::run_plumvane(dir.path(), args);
  EXPECT_EQ(result.output, c.expected_output);
  EXPECT_EQ(result.exit_code, 0);
  // Compared as a flag first: a failed comparison of megabytes says nothing.
  const std::string merged = test_support::read_file(dir.file("out"));
  // Compared apart because this failure prints both lengths, while the flag after it shows only
  // that the bytes differ.
  EXPECT_EQ(merged.size(), c.expected_bytes.size());
  EXPECT_TRUE(merged == c.expected_bytes);
  for (const auto& p : c.parts) EXPECT_TRUE(test_support::read_file(dir.file(p.name)) == p.bytes);
}

// The part with bytes 11 to 14 after its character sets zeroed, where
// dumpgen laid them out.
std::string with_size_bytes_cleared(const std::string& bytes, const dumpgen::classic_header& h) {
  std::string out = bytes;
  // Taken from the header, not a constant, since lines before it shift the place: `h` must be the
  // header `bytes` was made with. Four bytes replace four, so the length stays.
  const size_t at = dumpgen::classic_header_offsets(h).charsets + 11;
  out.replace(at, 4, 4, '\0');
  return out;
}

dumpgen::classic_header tag_at(int offset) {
  auto header = merge_test::first_part_header();
  // D and its line feed add 2 bytes, moving the tag from 3 to 5. Any offset other than 5 gives the
  // unchanged header, which is why the test first asserts both offsets.
  if (offset == 5) header.stray_lines = {"D"};
  return header;
}

dumpgen::classic_header exactly_256_bytes() {
  auto header = merge_test::first_part_header();
  // With an empty body this makes the shortest classic part accepted; 255 bytes are refused.
  header.buffer_size = 256;
  return header;
}

struct classic_case {
  const char* title;
  dumpgen::classic_header header;
  std::string body;
};

TEST(PlumvaneMerge, OneClassicPartIsCopiedWithItsSizeBytesCleared) {
  ASSERT_EQ(dumpgen::classic_header_offsets(tag_at(3)).tag, 3u);
  ASSERT_EQ(dumpgen::classic_header_offsets(tag_at(5)).tag, 5u);
  const std::vector<classic_case> cases = {
      {"tag at offset 3", tag_at(3), "TABLE \"A\"\n"},
      {"tag at offset 5 behind a D line", tag_at(5), "TABLE \"A\"\n"},
      {"part exactly as long as its header", exactly_256_bytes(), ""},
      {"two blocks", tag_at(3), std::string(2 * block, 'r')},
  };
  for (const auto& c : cases) {
    const std::string bytes = merge_test::classic_part(c.body, c.header);
    const std::string expected = with_size_bytes_cleared(bytes, c.header);
    // Bytes that were zero already would prove nothing.
    ASSERT_NE(expected, bytes) << c.title;
    expect_merge({c.title, {{"p1", bytes}}, expected, merging_line("p1", 0, bytes.size())});
  }
}

TEST(PlumvaneMerge, DataPumpPartsJoinBehindTheFirstHeader) {
  const std::string p1 = merge_test::pump_part("first part's data");
  // Starts with a non-zero byte, so it is kept from its first byte; the zero in second place shows
  // that only leading zeros are dropped. The count 3 keeps the literal from ending there.
  const std::string data2 = std::string("\x01\x00\x02", 3) + std::string(3000, 'd');
  const std::string p2 = dumpgen::datapump_later_part(2, 1000, data2);
  const std::string header_only = dumpgen::datapump_later_part(2, 0, "");
  // 9096 bytes, of which the merge takes none: past the header there are only zeros.
  const std::string zeros_only = dumpgen::datapump_later_part(3, 5000, "");
  // The 17 extra bytes, and a start at 4096 + 7 in its part, keep the data from being a whole
  // number of blocks from an even start.
  const std::string big_data(3 * block + 17, 'z');
  const std::string big2 = dumpgen::datapump_later_part(2, 7, big_data);
  // The second argument of merging_line() is where copying starts, here 4096 + 1000 = 5096 for p2.
  // Parts that add nothing still get their name and a line end, but no dots.
  const std::vector<merge_case> cases = {
      {"two parts", {{"p1", p1}, {"p2", p2}}, p1 + data2,
       merging_line("p1", 0, p1.size()) + merging_line("p2", 4096 + 1000, p2.size())},
      {"later part of header only",
       {{"p1", p1}, {"p2", header_only}},
       p1,
       merging_line("p1", 0, p1.size()) + "Merging file p2 \n"},
      {"later part of header and zeros",
       {{"p1", p1}, {"p2", p2}, {"p3", zeros_only}},
       p1 + data2,
       merging_line("p1", 0, p1.size()) + merging_line("p2", 4096 + 1000, p2.size()) +
           "Merging file p3 \n"},
      {"first part exactly its header",
       {{"p1", p1.substr(0, 4096)}, {"p2", p2}},
       p1.substr(0, 4096) + data2,
       "Merging file p1 \n" + merging_line("p2", 4096 + 1000, p2.size())},
      {"later part of several blocks",
       {{"p1", p1}, {"p2", big2}},
       p1 + big_data,
       merging_line("p1", 0, p1.size()) + merging_line("p2", 4096 + 7, big2.size())},
  };
  for (const auto& c : cases) expect_merge(c);
}

TEST(PlumvaneMerge, LaterPartLosesTheZeroBytesItsDataStartsWith) {
  // The format cannot tell them from the filler behind the header.
  const std::string p1 = merge_test::pump_part("one");
  // With no filler the data begins at 4096; its two zeros are passed over, so copying starts at
  // 4098 and only "two" arrives.
  const std::string p2 = dumpgen::datapump_later_part(2, 0, std::string("\0\0two", 5));
  expect_merge({"zero-led data", {{"p1", p1}, {"p2", p2}}, p1 + "two",
                merging_line("p1", 0, p1.size()) + merging_line("p2", 4098, p2.size())});
}

TEST(PlumvaneMerge, SplitClassicDumpJoinsToItsWholeBody) {
  const std::string body = dumpgen::table_sections(3, 40, 3000);
  const auto header = merge_test::first_part_header();
  const std::vector<size_t> cuts = {body.size() / 3, 2 * body.size() / 3};
  // A later part's leading zeros are dropped, so a cut in front of a zero byte would make the join
  // differ from the body.
  ASSERT_NE(body[cuts[0]], '\0');
  ASSERT_NE(body[cuts[1]], '\0');
  const auto split = dumpgen::split_classic(header, body, cuts, 4000);
  ASSERT_EQ(split.parts.size(), 3u);

  // Independently of the split: part 1 cleared, then each later part from
  // its first non-zero byte after its 256-byte header.
  std::string expected = with_size_bytes_cleared(split.parts[0], header);
  std::string output = merging_line("p1", 0, split.parts[0].size());
  for (size_t i = 1; i < split.parts.size(); ++i) {
    // Index 1 holds p2. Each start must be 4256, header plus filler; an earlier one would mean
    // filler that is not zero.
    const size_t start = split.parts[i].find_first_not_of('\0', 256);
    ASSERT_EQ(start, 256u + 4000u);
    expected += split.parts[i].substr(start);
    output += merging_line("p" + std::to_string(i + 1), start, split.parts[i].size());
  }
  // Two derivations have to agree before the program is judged by either.
  ASSERT_TRUE(expected == split.joined);
  expect_merge({"three parts",
                {{"p1", split.parts[0]}, {"p2", split.parts[1]}, {"p3", split.parts[2]}},
                split.joined,
                output});
}

TEST(PlumvaneMerge, ClassicLaterPartOfExactlyItsHeaderAddsNothing) {
  const std::string p1 = merge_test::classic_part();
  const std::string p2 = dumpgen::classic_later_part(2, 0, "");
  ASSERT_EQ(p2.size(), 256u);
  expect_merge({"header-only later part", {{"p1", p1}, {"p2", p2}},
                with_size_bytes_cleared(p1, merge_test::first_part_header()),
                merging_line("p1", 0, p1.size()) + "Merging file p2 \n"});
}

TEST(PlumvaneMerge, NamesArePrintedAsTyped) {
  const std::string p1 = merge_test::pump_part();
  test_support::temp_dir dir;
  test_support::write_file(dir.file("part one.dmp"), p1);
  // expect_merge() uses one name for both file and argument; here the argument has "./" in front
  // and the destination is absolute, and the progress line has to repeat the argument unchanged.
  const auto result =
      merge_test::run_plumvane(dir.path(), {"./part one.dmp", dir.file("merged €.dmp")});
  EXPECT_EQ(result.output, "Merging file ./part one.dmp \n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(test_support::read_file(dir.file("merged €.dmp")) == p1);
}

TEST(PlumvaneMerge, PathsInUtf8FoldersWorkAndAreShownAsTyped) {
  const std::string p1 = merge_test::classic_part();
  const std::string p2 = dumpgen::classic_later_part(2, 10, "second");
  const std::string p3 = dumpgen::classic_later_part(3, 10, "third");
  test_support::temp_dir dir;
  const std::string dire = "diré", data_ru = "данные", data_zh = "数据";
  for (const auto& folder : {dire, data_ru, data_zh})
    std::filesystem::create_directory(dir.file(folder));
  test_support::write_file(dir.file(dire + "/p1.dmp"), p1);
  test_support::write_file(dir.file(data_ru + "/часть2.dmp"), p2);
  const std::string third = dir.file(data_zh + "/第三.dmp");
  test_support::write_file(third, p3);
  // One relative path, one with "./" and one absolute, each through a folder with a non-ASCII
  // name; the destination shares the folder of the third.
  const std::vector<std::string> parts = {
      dire + "/p1.dmp", "./" + data_ru + "/часть2.dmp", third};
  const std::string destination = data_zh + "/" + dire + ".dmp";

  auto args = parts;
  args.push_back(destination);
  const auto result = merge_test::run_plumvane(dir.path(), args);
  EXPECT_EQ(result.output, merging_line(parts[0], 0, p1.size()) +
                               merging_line(parts[1], 266, p2.size()) +
                               merging_line(parts[2], 266, p3.size()));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(test_support::read_file(dir.file(destination)) ==
              with_size_bytes_cleared(p1, merge_test::first_part_header()) + "second" + "third");
  EXPECT_EQ(merge_test::folder_names(dir.file(data_zh)),
            (std::vector<std::string>{dire + ".dmp", "第三.dmp"}));

  const auto again = merge_test::run_plumvane(dir.path(), args);
  EXPECT_EQ(again.errors, "Destination file already exists: " + destination + "\n");
  EXPECT_EQ(again.exit_code, 255);
  // Puts part 2 in twice, before part 3. The new destination name below keeps the refusal from
  // being about an existing file.
  args.insert(args.begin() + 2, parts[1]);
  args.back() = data_zh + "/again.dmp";
  const auto repeated = merge_test::run_plumvane(dir.path(), args);
  EXPECT_EQ(repeated.output,
            merging_line(parts[0], 0, p1.size()) + merging_line(parts[1], 266, p2.size()));
  EXPECT_EQ(repeated.errors, "File " + parts[1] +
                                 " repeats part 2 of the export, already merged from " + parts[1] +
                                 ".\n");
  EXPECT_EQ(repeated.exit_code, 255);
  // Still the first result and the third part: again.dmp is not left behind, although two parts
  // had been merged.
  EXPECT_EQ(merge_test::folder_names(dir.file(data_zh)).size(), 2u);
}

TEST(PlumvaneMerge, DotsFollowTheWholePercentageAtEachBlockStart) {
  const std::string data_pump_header = merge_test::pump_part("");
  // The 4096 subtracted are the header, so the whole part fills exactly one block, or 100 in the
  // next line.
  const std::string one_block = merge_test::pump_part(std::string(block - 4096, 'o'));
  const std::string hundred_blocks = data_pump_header + std::string(100 * block - 4096, 'h');
  const std::string hundred_and_some = data_pump_header + std::string(100 * block + 12345, 'k');
  const std::string later = dumpgen::datapump_later_part(2, 3 * block, std::string(150 * block, 'l'));
  // The dots bring the line up to the whole percentage at which a block starts. With 100 blocks
  // the first starts at 0 and the last at 99, hence 99 dots; a single block starts at 0 and gets
  // none.
  const std::vector<merge_case> cases = {
      {"first part of one block", {{"p1", one_block}}, one_block, "Merging file p1 \n"},
      {"first part of exactly 100 blocks", {{"p1", hundred_blocks}}, hundred_blocks,
       "Merging file p1 " + std::string(99, '.') + "\n"},
      {"first part of more than 100 blocks",
       {{"p1", hundred_and_some}},
       hundred_and_some,
       merging_line("p1", 0, hundred_and_some.size())},
      {"later part starting 2 % in",
       {{"p1", one_block}, {"p2", later}},
       one_block + std::string(150 * block, 'l'),
       "Merging file p1 \n" + merging_line("p2", 4096 + 3 * block, later.size())},
  };
  for (const auto& c : cases) {
    // Tests the expected text itself, as merging_line() computed some of it.
    EXPECT_LE(std::count(c.expected_output.begin(), c.expected_output.end(), '.'), 99) << c.title;
    expect_merge(c);
  }
  // 17 is the 16 characters of "Merging file p1 " and the line feed.
  EXPECT_EQ(merging_line("p1", 0, hundred_and_some.size()).size(), 17u + 99u);
}

}  // namespace
