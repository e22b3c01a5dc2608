// What plumvane writes is read like the dump it was split from: the
// reader lists the same tables with the same rows, and tarnbeck writes the
// same script. The parts come from dumpgen; each real classic dump is also
// passed as its only part.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_recordset.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "tests/agent/agent_dumps.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/merge/plumvane_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// Table name -> its rows, one text per row: each field's name, type and
// value as the MySQL side would write it.
using dump_rows = std::map<std::string, std::vector<std::string>>;

dump_rows read_rows(const std::string& path) {
  dump_rows tables;
  ora_dump_reader reader;
  std::unique_ptr<ora_dump_file> dump = reader.open(path);
  for (const std::wstring& name : dump->get_table_names()) {
    std::vector<std::string>& rows = tables[tk_ucs2_to_utf8(name)];
    std::unique_ptr<udb_recordset> table = dump->get_table(name, 1);
    if (!table || table->get_schema().empty()) continue;
    for (table->reset(); !table->is_eof(); table->next()) {
      const udb_record* record = table->get_item1();
      if (record == nullptr) break;
      std::string text;
      for (const udb_field* field : *record)
        text += tk_ucs2_to_utf8(field->get_name()) + ":" + std::to_string(field->get_type()) + "=" +
                field->to_string() + ";";
      rows.push_back(text);
    }
  }
  return tables;
}

size_t row_count(const dump_rows& tables) {
  size_t rows = 0;
  for (const auto& [name, table] : tables) rows += table.size();
  return rows;
}

// The lines of a script that are not comments.
std::vector<std::string> statements_of(const std::string& script) {
  std::vector<std::string> lines;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);)
    if (line.rfind('#', 0) != 0) lines.push_back(line);
  return lines;
}

// A folder holding the parts of one dump, the dump itself as
// "single.dmp" and the parts merged by plumvane into "merged.dmp".
class merge_folder {
 public:
  void merge(const dumpgen::split_dump& split, const std::string& single) {
    std::vector<std::string> args;
    for (size_t i = 0; i < split.parts.size(); ++i) {
      args.push_back("p" + std::to_string(i + 1));
      test_support::write_file(file(args.back()), split.parts[i]);
    }
    args.push_back("merged.dmp");
    test_support::write_file(file("single.dmp"), single);
    const merge_test::run_result result = merge_test::run_plumvane(m_dir.path(), args);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    ASSERT_TRUE(test_support::read_file(file("merged.dmp")) == split.joined);
  }

  agent_test::run_result tarnbeck(const std::string& source, const std::string& script) const {
    return agent_test::run_tarnbeck(m_dir.path(), {"--dump", "--src=" + source, "--dest=" + script},
                                    m_config.path());
  }

  std::string file(const std::string& name) const { return m_dir.file(name); }

 private:
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

struct split_case {
  const char* title;
  dumpgen::split_dump split;
  std::string single;
  size_t tables;
  size_t rows;
};

std::vector<split_case> split_cases() {
  return {
      {"three tables cut inside DEPT's and EMP's rows", agent_test::three_table_parts(),
       agent_test::three_table_dump(), 3, 18},
      {"sample cut inside its text and BLOB values", agent_test::sample_parts(),
       agent_test::sample_dump(), 2, 7},
  };
}

TEST(MergedDump, TheReaderReadsEveryRowOfTheSingleFileDump) {
  for (const split_case& c : split_cases()) {
    SCOPED_TRACE(c.title);
    ASSERT_EQ(c.split.parts.size(), 3u);
    merge_folder folder;
    ASSERT_NO_FATAL_FAILURE(folder.merge(c.split, c.single));
    dump_rows single;
    dump_rows merged;
    try {
      single = read_rows(folder.file("single.dmp"));
      merged = read_rows(folder.file("merged.dmp"));
    } catch (const tk_exception& error) {
      FAIL() << "reader: " << error.what();
    }
    EXPECT_EQ(single.size(), c.tables);
    EXPECT_EQ(row_count(single), c.rows);
    EXPECT_EQ(merged, single);
  }
}

TEST(MergedDump, TarnbeckWritesTheSameScriptAsForTheSingleFileDump) {
  for (const split_case& c : split_cases()) {
    SCOPED_TRACE(c.title);
    merge_folder folder;
    ASSERT_NO_FATAL_FAILURE(folder.merge(c.split, c.single));
    const agent_test::run_result single = folder.tarnbeck("single.dmp", "single.sql");
    const agent_test::run_result merged = folder.tarnbeck("merged.dmp", "merged.sql");
    ASSERT_EQ(single.exit_code, 0) << single.out << single.err;
    EXPECT_EQ(merged.exit_code, 0) << merged.out << merged.err;
    EXPECT_EQ(merged.err, "");
    const std::vector<std::string> expected =
        statements_of(test_support::read_file(folder.file("single.sql")));
    EXPECT_GT(expected.size(), c.rows);
    EXPECT_EQ(statements_of(test_support::read_file(folder.file("merged.sql"))), expected);
  }
}

// The classic dumps among the real ones, by the header facts transcribed
// for them.
std::vector<std::string> real_classic_dumps() {
  std::vector<std::string> files;
  std::ifstream facts(EXPECTED_TSV);
  for (std::string line; std::getline(facts, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t name_end = line.find('\t');
    if (name_end != std::string::npos && line.compare(name_end, 5, "\texp\t") == 0)
      files.push_back(line.substr(0, name_end));
  }
  return files;
}

class MergedRealDump : public ::testing::TestWithParam<std::string> {};

TEST_P(MergedRealDump, AsItsOnlyPartReadsAsTheOriginal) {
  const std::filesystem::path folder(REALDUMPS_DIR);
  if (!std::filesystem::is_directory(folder))
    GTEST_SKIP() << "real dumps are absent: " << folder << " does not exist";
  test_support::temp_dir dir;
  // Copied, so that the position caches of both land in the folder.
  std::filesystem::copy_file(folder / GetParam(), dir.file("original.dmp"));
  const merge_test::run_result result =
      merge_test::run_plumvane(dir.path(), {"original.dmp", "merged.dmp"});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  try {
    const dump_rows original = read_rows(dir.file("original.dmp"));
    EXPECT_EQ(read_rows(dir.file("merged.dmp")), original);
  } catch (const tk_exception& error) {
    FAIL() << "reader: " << error.what();
  }
}

// A test name for a dump file: its letters and digits.
std::string dump_test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Classic, MergedRealDump, ::testing::ValuesIn(real_classic_dumps()),
                         dump_test_name);

}  // namespace
