// Every real dump, passed to plumvane as its only part, gives a copy that
// differs only in the four part-size bytes of a classic header. Where those
// bytes lie is taken from the header facts transcribed in expected.tsv,
// not from the tool's own search. Each real header reads as part 1 of its
// own export, and no real dump continues another one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "merge/dump_kind.h"
#include "merge/part_header.h"
#include "merge/progress_dots.h"
#include "tests/merge/merge_fixtures.h"
#include "tests/merge/plumvane_runner.h"
#include "tests/support/sanitized_share.h"
#include "tests/support/temp_dir.h"

namespace {

struct header_facts {
  std::string file;
  std::string format;  // exp, dp or none
  std::string version_word;
  std::string charset_bytes;  // hexadecimal
  std::string part_flag;
};

std::vector<header_facts> load_facts() {
  std::vector<header_facts> facts;
  std::ifstream in(EXPECTED_TSV);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> columns;
    std::stringstream row(line);
    for (std::string column; std::getline(row, column, '\t');) columns.push_back(column);
    if (columns.size() < 7) continue;
    facts.push_back({columns[0], columns[1], columns[2], columns[5], columns[6]});
  }
  return facts;
}

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The offset of the six character-set bytes, found as the first place
// after the version word where they and the part flag stand.
size_t charsets_offset(const std::string& dump, const header_facts& facts) {
  const int flag = std::stoi(facts.part_flag);
  const std::string pattern = from_hex(facts.charset_bytes) +
                              static_cast<char>(flag >> 8) + static_cast<char>(flag & 0xFF);
  const size_t version = dump.find(facts.version_word);
  if (version == std::string::npos) return std::string::npos;
  return dump.find(pattern, version);
}

TEST(PlumvaneRealDumps, EachDumpAsItsOnlyPartGivesSuchACopy) {
  const std::filesystem::path folder(REALDUMPS_DIR);
  if (!std::filesystem::is_directory(folder))
    GTEST_SKIP() << "real dumps are absent: " << folder << " does not exist";
  const auto facts = load_facts();
  ASSERT_FALSE(facts.empty()) << "no rows in " << EXPECTED_TSV;
  int merged = 0;
  size_t index = 0;
  for (const auto& f : facts) {
    if (f.format != "exp" && f.format != "dp") continue;
    if (!test_support::in_sanitized_share(index++)) continue;
    SCOPED_TRACE(f.file);
    const std::string source = (folder / f.file).string();
    const std::string dump = test_support::read_file(source);
    ASSERT_FALSE(dump.empty());
    std::string expected = dump;
    if (f.format == "exp") {
      const size_t charsets = charsets_offset(dump, f);
      ASSERT_NE(charsets, std::string::npos);
      expected.replace(charsets + 11, 4, 4, '\0');
    }
    test_support::temp_dir dir;
    const auto result = merge_test::run_plumvane(dir.path(), {source, "out"});
    EXPECT_EQ(result.output, merge_test::merging_line(source, 0, dump.size()));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(test_support::read_file(dir.file("out")) == expected);
    ++merged;
  }
  EXPECT_GT(merged, 0);
}

// The real dumps of one kind of header, in the order of expected.tsv.
std::vector<header_facts> dumps_of(const std::string& format) {
  std::vector<header_facts> found;
  for (const auto& f : load_facts())
    if (f.format == format) found.push_back(f);
  return found;
}

TEST(PlumvaneRealDumps, EachHeaderReadsAsPartOneOfItsExport) {
  const std::filesystem::path folder(REALDUMPS_DIR);
  if (!std::filesystem::is_directory(folder))
    GTEST_SKIP() << "real dumps are absent: " << folder << " does not exist";
  int read = 0;
  for (const auto& [format, kind] : {std::pair{"exp", dump_kind::classic},
                                     std::pair{"dp", dump_kind::data_pump}}) {
    for (const auto& f : dumps_of(format)) {
      SCOPED_TRACE(f.file);
      std::string head = test_support::read_file((folder / f.file).string());
      head.resize(std::min(head.size(), merge_block_size));
      const auto header = read_part_header(kind, head.data(), head.size());
      ASSERT_TRUE(header.has_value());
      ASSERT_TRUE(header->number.has_value());
      EXPECT_EQ(*header->number, 1u);
      ASSERT_FALSE(header->identity.empty());
      if (kind == dump_kind::classic) {
        EXPECT_EQ(header->identity[0].bytes, f.version_word);
        // The session set, then the six bytes that expected.tsv lists.
        EXPECT_EQ(header->identity.back().bytes.substr(2), from_hex(f.charset_bytes));
      }
      ++read;
    }
  }
  EXPECT_GT(read, 0);
}

TEST(PlumvaneRealDumps, NoDumpIsTakenForALaterPartOfAnother) {
  const std::filesystem::path folder(REALDUMPS_DIR);
  if (!std::filesystem::is_directory(folder))
    GTEST_SKIP() << "real dumps are absent: " << folder << " does not exist";
  int refused = 0;
  for (const char* format : {"exp", "dp"}) {
    const auto dumps = dumps_of(format);
    for (size_t i = 0; i < dumps.size(); ++i) {
      if (!test_support::in_sanitized_share(i)) continue;
      // Each dump after itself, and after the next dump of its kind.
      for (const auto& second : {dumps[i].file, dumps[(i + 1) % dumps.size()].file}) {
        SCOPED_TRACE(dumps[i].file + " then " + second);
        const std::string first_path = (folder / dumps[i].file).string();
        const std::string second_path = (folder / second).string();
        test_support::temp_dir dir;
        const auto result = merge_test::run_plumvane(dir.path(), {first_path, second_path, "out"});
        EXPECT_EQ(result.exit_code, 255);
        const std::string expected =
            second == dumps[i].file
                ? "File " + second_path + " repeats part 1 of the export, already merged from " +
                      first_path + ".\n"
                : "part 2 (" + second_path + ") belongs to another export than part 1: ";
        EXPECT_NE(result.errors.find(expected), std::string::npos) << result.errors;
        EXPECT_TRUE(merge_test::folder_names(dir.path()).empty());
        ++refused;
      }
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
