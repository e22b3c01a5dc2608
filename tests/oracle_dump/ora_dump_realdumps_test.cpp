// Every real dump opens through its header as tests/realdumps/expected.tsv
// says.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_string.h"
#include "oracle_dump/ora_dump_reader_th_10.h"
#include "oracle_dump/ora_dump_reader_th_8.h"
#include "oracle_dump/ora_dump_reader_th_9.h"
#include "tests/oracle_dump/reader_fixture.h"

namespace {

using reader_test::reader_fixture;

struct expected_row {
  std::string file, format, version_word, user_line, mode_line, charset_bytes;
  int part_flag = 0, version = 0;
  std::string export_version, handler;
  int char_kind = 0, nchar_kind = 0, ansi_cp = 0;
};

std::vector<expected_row> expected_rows() {
  std::ifstream in(EXPECTED_TSV);
  std::vector<expected_row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = tk_split(line, '\t');
    // Classic rows go on with their table catalogue (13 and on).
    if (f.size() < 13 || (f.size() > 13 && f[1] != "exp")) {
      ADD_FAILURE() << "bad row: " << line;
      continue;
    }
    expected_row row;
    row.file = f[0];
    row.format = f[1];
    row.version_word = f[2];
    row.user_line = f[3];
    row.mode_line = f[4];
    row.charset_bytes = f[5];
    if (row.format == "exp") {
      row.part_flag = std::stoi(f[6]);
      row.version = std::stoi(f[7]);
      row.export_version = f[8];
      row.handler = f[9];
      row.char_kind = std::stoi(f[10]);
      row.nchar_kind = std::stoi(f[11]);
      row.ansi_cp = std::stoi(f[12]);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string hex_of(const std::string& bytes) {
  std::string hex;
  for (unsigned char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

std::string handler_of(const ora_dump_reader_th* handler) {
  if (dynamic_cast<const ora_dump_reader_th_10*>(handler)) return "th_10";
  if (dynamic_cast<const ora_dump_reader_th_9*>(handler)) return "th_9";
  if (dynamic_cast<const ora_dump_reader_th_8*>(handler)) return "th_8";
  return "other";
}

std::string export_version_of(const ora_dump_reader_th* handler) {
  const auto* th8 = dynamic_cast<const ora_dump_reader_th_8*>(handler);
  if (th8 == nullptr || handler_of(handler) != "th_8") return "-";
  const auto& v = th8->m_export_version;
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

using RealDumps = reader_fixture;

TEST_F(RealDumps, EveryFileHasItsRow) {
  SKIP_WITHOUT_REAL_DUMPS();
  std::set<std::string> listed;
  for (const auto& row : expected_rows()) listed.insert(row.file);
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(reader_test::realdumps_dir())) {
    const std::string name = entry.path().filename().string();
    // A position cache is what a converter run leaves beside a dump, not a
    // dump of its own.
    if (name != "CATALOGUE.md" && entry.path().extension() != ".wpc") present.insert(name);
  }
  EXPECT_EQ(listed, present);
}

TEST_F(RealDumps, HeadersReadAsTranscribed) {
  SKIP_WITHOUT_REAL_DUMPS();
  for (const auto& row : expected_rows()) {
    SCOPED_TRACE(row.file);
    errors.reports.clear();
    shell.lines.clear();
    const reader_test::real_dump_link link(row.file);
    const ora_dump_header header = reader.read_header(link.path());
    EXPECT_TRUE(errors.reports.empty()) << errors.reports.front().message;
    if (row.format != "exp") {
      EXPECT_TRUE(header.datapump);
      continue;
    }
    EXPECT_FALSE(header.datapump);
    EXPECT_EQ(header.version, row.version);
    EXPECT_EQ(header.version_text, row.version_word);
    EXPECT_EQ(header.user_name, row.user_line.substr(1));
    EXPECT_EQ(header.tablespace_name, row.mode_line.substr(1));
    EXPECT_EQ(header.char_set, row.char_kind);
    EXPECT_EQ(header.nchar_set, row.nchar_kind);
    EXPECT_EQ(reader.get_ansi_cp(), row.ansi_cp);
    EXPECT_EQ(header.part_flag, row.part_flag);
    EXPECT_EQ(handler_of(header.handler.get()), row.handler);
    EXPECT_EQ(export_version_of(header.handler.get()), row.export_version);
    ASSERT_EQ(shell.lines.size(), 4u);
    EXPECT_EQ(shell.lines[0],
              L"Dump file version: " + std::to_wstring(row.version) + L" (exp)\r\n");

    // The header ends after the six charset bytes, the flag and the size.
    const std::string bytes = reader_test::file_bytes(link.path());
    ASSERT_GE(header.end_position, 16);
    EXPECT_EQ(hex_of(bytes.substr(static_cast<size_t>(header.end_position) - 16, 6)),
              row.charset_bytes);
  }
}

}  // namespace
