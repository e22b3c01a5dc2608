// dumpgen against Oracle's published byte examples and real dump headers.
#include "tests/support/dumpgen.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/dumpgen_pump_rows.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out += static_cast<char>(value);
  return out;
}

TEST(Dumpgen, ByteOrder) {
  EXPECT_EQ(dumpgen::be16(0x1234), bytes({0x12, 0x34}));
  EXPECT_EQ(dumpgen::be32(0x12345678), bytes({0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(dumpgen::be64(0x0102030405060708), bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(dumpgen::le16(0x1234), bytes({0x34, 0x12}));
  EXPECT_EQ(dumpgen::le32(0x12345678), bytes({0x78, 0x56, 0x34, 0x12}));
}

// The DUMP() results Oracle's SQL documentation shows for NUMBER values.
TEST(Dumpgen, NumbersAsOracleStoresThem) {
  const std::pair<const char*, std::string> cases[] = {
      {"0", bytes({128})},
      {"1", bytes({193, 2})},
      {"100", bytes({194, 2})},
      {"123", bytes({194, 2, 24})},
      {"123.45", bytes({194, 2, 24, 46})},
      {"-1", bytes({62, 100, 102})},
      {"-123", bytes({61, 100, 78, 102})},
      {"-123.45", bytes({61, 100, 78, 56, 102})},
      {"0.5", bytes({192, 51})},
      {"0.001", bytes({191, 11})},
      {"+1000000", bytes({196, 2})},
      {"007.100", bytes({193, 8, 11})},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(dumpgen::oracle_number(text), expected) << text;
  // 20 base-100 digits: a negative needs no closing byte.
  EXPECT_EQ(dumpgen::oracle_number("-" + std::string(40, '1')).size(), 21u);
  for (const char* bad : {"", "-", "1e5", "1.2.3", "abc", "."})
    EXPECT_THROW(dumpgen::oracle_number(bad), std::invalid_argument) << bad;
  EXPECT_THROW(dumpgen::oracle_number(std::string(41, '1')), std::invalid_argument);
}

// The OCI guide's example, 1 June 2000 3:17 PM, and a date before Christ.
TEST(Dumpgen, DatesAsOracleStoresThem) {
  EXPECT_EQ(dumpgen::oracle_date(2000, 6, 1, 15, 17, 0), bytes({120, 100, 6, 1, 16, 18, 1}));
  EXPECT_EQ(dumpgen::oracle_date(1998, 12, 31, 23, 59, 59), bytes({119, 198, 12, 31, 24, 60, 60}));
  EXPECT_EQ(dumpgen::oracle_date(-4712, 1, 1), bytes({53, 88, 1, 1, 1, 1, 1}));
}

TEST(Dumpgen, ClassicHeaderAsExportWritesIt) {
  SKIP_WITHOUT_REAL_DUMPS();
  const std::string real = reader_test::real_dump_bytes("hdb__standardData_V080106F.dmp");
  dumpgen::classic_header header;
  header.session_charset = 1;
  header.version_word = "EXPORT:V08.01.06F";
  header.user_line = "DSTANDARD";
  header.more_lines = {"1024", "0", "28", "4000"};
  header.char_charset = 1;
  header.nchar_charset = 1;
  header.tail_code = 0x10;
  header.date = "Wed Nov 26 9:17:15 2003";
  header.file_name = "standardData.dmp";
  header.buffer_size = 1024;
  EXPECT_EQ(dumpgen::classic_header_bytes(header), real.substr(0, 1024));
}

TEST(Dumpgen, ClassicHeaderWithAStrayLine) {
  SKIP_WITHOUT_REAL_DUMPS();
  const std::string real = reader_test::real_dump_bytes("danildb__dump.dmp");
  dumpgen::classic_header header;
  header.session_charset = 171;
  header.stray_lines = {"D"};
  header.user_line = "DDANIIL";
  header.char_charset = 873;
  header.tail_code = 0x08;
  const std::string generated = dumpgen::classic_header_bytes(header);
  const size_t fixed_part = generated.find("  ");  // up to the blanks before the date
  ASSERT_NE(fixed_part, std::string::npos);
  EXPECT_EQ(generated.substr(0, fixed_part), real.substr(0, fixed_part));
  EXPECT_EQ(generated.size(), 2048u);
}

TEST(Dumpgen, DataPumpHeaderFields) {
  SKIP_WITHOUT_REAL_DUMPS();
  const std::string real = reader_test::real_dump_bytes("datapump__scott.dmp");
  const std::string generated = dumpgen::datapump_header_bytes({});
  ASSERT_EQ(generated.size(), 4096u);
  struct field {
    size_t offset, length;
  };
  const std::string job = "\"SYS\".\"SYS_EXPORT_SCHEMA_01\"";
  for (const field& f :
       {field{0, 2}, field{33, 2}, field{39, 2}, field{51, 1}, field{67, job.size() + 1}})
    EXPECT_EQ(generated.substr(f.offset, f.length), real.substr(f.offset, f.length)) << f.offset;
}

// Rows of datapump__scott.dmp as dumpgen writes them: ordinary rows of
// DEPT and EMP, a LOB row of IMPDP_STATS, a long text of the master table;
// and every table's first row at the 8-byte boundary after its block.
TEST(Dumpgen, DataPumpRowsAsExpdpWritesThem) {
  SKIP_WITHOUT_REAL_DUMPS();
  const std::string real = reader_test::real_dump_bytes("datapump__scott.dmp");
  auto num = [](const char* decimal) {
    return dumpgen::pump_field(dumpgen::oracle_number(decimal));
  };
  auto text = [](const char* value) { return dumpgen::pump_field(value); };
  const std::string null = dumpgen::pump_null();
  const std::string zero = num("0");
  // IMPDP_STATS stores 24 of its 30 columns: STATID, TYPE, VERSION, FLAGS,
  // C1 to C6, N1 to N13, D1.
  std::vector<std::string> stats = {null, text("T"), num("7"), num("2"),      text("BONUS"),
                                    null, null,      null,     text("SCOTT"), null};
  for (int n = 1; n <= 13; ++n) stats.push_back(n <= 4 || n == 9 ? zero : null);
  stats.push_back(dumpgen::pump_field(dumpgen::oracle_date(2018, 2, 28, 22, 0, 12)));
  const std::string rows[] = {
      dumpgen::pump_row({num("10"), text("ACCOUNTING"), text("NEW YORK")}) +
          dumpgen::pump_row({num("20"), text("RESEARCH"), text("DALLAS")}),
      dumpgen::pump_row({num("7369"), text("SMITH"), text("CLERK"), num("7902"),
                         dumpgen::pump_field(dumpgen::oracle_date(1980, 12, 17)), num("800"), null,
                         num("20")}),
      dumpgen::pump_lob_row(dumpgen::pump_marker::lob0c, 24, stats),
  };
  for (const std::string& row : rows) EXPECT_NE(real.find(row), std::string::npos) << row.size();
  const std::string settings = "alter session set NLS_LANGUAGE='AMERICAN'";
  const size_t at = real.find(settings);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(real.substr(at - 3, 3), dumpgen::pump_text(std::string(0x1FD, 'x')).substr(0, 3));

  for (size_t block = real.find("<STRMTABLE_T>"); block != std::string::npos;
       block = real.find("<STRMTABLE_T>", block + 1)) {
    const size_t end = real.find("</ROW></ROWSET>", block) + 15;
    const size_t first_row = real.find_first_not_of('\0', end);
    EXPECT_EQ(first_row, (end + 7) / 8 * 8) << end;
  }
}

}  // namespace
