// Opening a dump up to the end of its classic header.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_reader_th_10.h"
#include "oracle_dump/ora_dump_reader_th_7.h"
#include "oracle_dump/ora_dump_reader_th_8.h"
#include "oracle_dump/ora_dump_reader_th_9.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_pump_fixtures.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using reader_test::reader_fixture;

// This text is expected for a missing path, a folder and an empty file. Like the next two it holds
// no path or offset, so the case table can store it as a constant; messages that quote a file name
// or a byte position are built inside their tests.
const char kUnreadable[] =
    "The program cannot read Oracle dump file. It may be corrupted or does not comply with Oracle "
    "dump file format.";
// Takes the place of kLaterPart when the flag says later part but the character-set block before
// it is zeros: the dump then gets this one report, not both.
const char kDamagedHeader[] =
    "The dump's header is damaged: its export mode and character sets cannot be read, so nothing "
    "of it can be converted.";
// Expected when the flag is 2 and a plausible part size follows. Flag 3 with size 0 or with 2^50
// gives no report at all.
const char kLaterPart[] =
    "This is a non-leading part of multifile dump. The program can extract data from the first "
    "part of multifile dump only. See 'Troubleshooting' article of the product documentation for "
    "solution.";

// The handler class a header should choose.
std::string handler_name(const ora_dump_reader_th* handler) {
  // A header for which no version was found carries no handler, so null is an expected result here
  // and has its own name for the table to compare.
  if (handler == nullptr) return "none";
  // dynamic_cast also succeeds for a class derived from the one named, so the order of these tests
  // decides the answer wherever one handler class derives from another. Keep that in mind when
  // adding a handler.
  if (dynamic_cast<const ora_dump_pump_reader_th*>(handler)) return "pump";
  if (dynamic_cast<const ora_dump_reader_th_10*>(handler)) return "th_10";
  if (dynamic_cast<const ora_dump_reader_th_9*>(handler)) return "th_9";
  if (dynamic_cast<const ora_dump_reader_th_8*>(handler)) return "th_8";
  if (dynamic_cast<const ora_dump_reader_th_7*>(handler)) return "th_7";
  return "other";
}

// Where the six charset bytes of a generated header start.
int64_t charsets_at(const dumpgen::classic_header& header) {
  // Three bytes come before the first text line, and every line costs its length plus one
  // terminator. With one stray line "D" the version word starts at 3 + 1 + 1 = 5; without stray
  // lines the 16 characters of "EXPORT:V10.02.01" put the user line at 3 + 17 = 20.
  int64_t at = 3;
  for (const auto& line : header.stray_lines) at += static_cast<int64_t>(line.size()) + 1;
  for (const auto* line : {&header.version_word, &header.user_line, &header.mode_line})
    at += static_cast<int64_t>(line->size()) + 1;
  // These lines sit between the mode line and the charset bytes, which is why mode_end has to take
  // them off again.
  for (const auto& line : header.more_lines) at += static_cast<int64_t>(line.size()) + 1;
  return at;
}

// Where the mode word of a generated header ends.
int64_t mode_end(const dumpgen::classic_header& header) {
  // Works backwards from the charset bytes: minus one for the last terminator, then minus each
  // extra line with its own. The result is the offset of the mode line's terminator, not of the
  // byte after it, so a caller who wants the whole line adds one.
  int64_t at = charsets_at(header) - 1;
  for (const auto& line : header.more_lines) at -= static_cast<int64_t>(line.size()) + 1;
  return at;
}

// Changes the version word alone. The other fields keep the generator's defaults, which describe a
// version 10 first part, so a difference in the outcome comes from the word.
dumpgen::classic_header with_version(const char* word) {
  dumpgen::classic_header header;
  header.version_word = word;
  return header;
}

// A version 7 header has no charset block and so no part flag after one; the text's character set
// comes from session_charset instead. 0x0369 is read as UTF-8 and 178 as code page 1252.
dumpgen::classic_header version_7(uint16_t session_charset) {
  dumpgen::classic_header header = with_version("EXPORT:V07.03.04");
  header.has_charsets = false;
  header.session_charset = session_charset;
  return header;
}

// The size defaults to 0, which no real part records, so with_flag(3) stands for a damaged flag
// and with_flag(2, 4096) for a genuine later part.
dumpgen::classic_header with_flag(uint16_t flag, uint64_t part_size = 0) {
  dumpgen::classic_header header;
  header.part_flag = flag;
  header.part_size = part_size;
  return header;
}

// A later part's flag after a character-set block that is zeros.
dumpgen::classic_header later_part_without_charsets() {
  dumpgen::classic_header header = with_flag(2, 4096);
  header.char_charset = 0;
  header.nchar_charset = 0;
  return header;
}

// Stray lines go before the version word and push everything after them further on. The search
// passes over four of them and gives up at five, and the table holds a case on either side of that
// limit.
dumpgen::classic_header with_stray_lines(std::vector<std::string> lines) {
  dumpgen::classic_header header;
  header.stray_lines = std::move(lines);
  return header;
}

// The rows fill this struct by position. Several neighbouring fields are integers, so a field
// moved or inserted here can shift the expected values of each row without a compile error.
struct header_case {
  const char* name;
  std::optional<dumpgen::classic_header> header;  // none: see bytes
  std::string bytes;  // "<missing>": no file at all; "<directory>": a folder
  // Expected:
  int version;
  // Compared with the result of handler_name, so "none" means that no handler was made.
  std::string handler;
  int char_kind;
  int part_flag;
  // 10 is the two-byte part flag plus the eight-byte part size; flag 32 has 2 because reading
  // stops after the flag. Rows with version 0 also hold -1, but there the end position is not
  // checked.
  int64_t read_after_charsets;  // bytes read after the six; -1: no charset block
  // Whole messages in the order they are reported; an empty list asserts that nothing was
  // reported.
  std::vector<std::string> reports;
  // One value for all reports of the row: 0 for input that cannot be read, -1 for a header that
  // was read and then refused. It has no effect in rows without reports.
  int32_t report_progress;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<header_case>& header_cases() {
  static const std::vector<header_case> cases = {
      {"version 10, first part", dumpgen::classic_header{}, "", 10, "th_10", 0, 1, 10, {}, 0},
      {"version 7", version_7(0x0369), "", 7, "th_7", 1, -1, -1, {}, 0},
      {"version 7, 1252", version_7(178), "", 7, "th_7", 0, -1, -1, {}, 0},
      {"version 8.0.5", with_version("EXPORT:V08.00.05"), "", 8, "th_8", 0, 1, 10, {}, 0},
      {"version 8.1.7", with_version("EXPORT:V08.01.07"), "", 8, "th_8", 0, 1, 10, {}, 0},
      {"version 9", with_version("EXPORT:V09.02.00"), "", 9, "th_9", 0, 1, 10, {}, 0},
      {"version 12", with_version("EXPORT:V12.02.00"), "", 12, "th_10", 0, 1, 10, {}, 0},
      {"version 19", with_version("EXPORT:V19.00.00"), "", 19, "th_10", 0, 1, 10, {}, 0},
      {"version 21", with_version("EXPORT:V21.03.00"), "", 21, "th_10", 0, 1, 10, {}, 0},
      {"single file", with_flag(32), "", 10, "th_10", 0, 32, 2, {}, 0},
      {"later part", with_flag(2, 4096), "", 10, "th_10", 0, 2, 10, {kLaterPart}, -1},
      // A flag that no later part has, or one without the size every part
      // records, is a damaged flag of a single file.
      {"flag's high byte changed", with_flag(0x0101), "", 10, "th_10", 0, 0x0101, 10, {}, 0},
      {"no part number, with a size",
       with_flag(0x8001, 4096),
       "",
       10,
       "th_10",
       0,
       0x8001,
       10,
       {},
       0},
      {"flag's low byte changed", with_flag(3), "", 10, "th_10", 0, 3, 10, {}, 0},
      {"a part size no export writes",
       with_flag(3, uint64_t{1} << 50),
       "",
       10,
       "th_10",
       0,
       3,
       10,
       {},
       0},
      {"flag zero", with_flag(0), "", 10, "th_10", 0, 0, 10, {}, 0},
      {"later part after zeroed character sets",
       later_part_without_charsets(),
       "",
       10,
       "th_10",
       0,
       2,
       10,
       {kDamagedHeader},
       -1},
      {"four stray words",
       with_stray_lines({"D", "x", "y", "z"}),
       "",
       10,
       "th_10",
       0,
       1,
       10,
       {},
       0},
      {"a word without digits is skipped",
       with_stray_lines({"EXPORT:VX"}),
       "",
       10,
       "th_10",
       0,
       1,
       10,
       {},
       0},
      {"five stray words",
       with_stray_lines({"A", "B", "C", "D", "E"}),
       "",
       0,
       "none",
       0,
       -1,
       -1,
       {},
       0},
      {"missing file", std::nullopt, "<missing>", 0, "none", 0, -1, -1, {kUnreadable}, 0},
      {"a directory", std::nullopt, "<directory>", 0, "none", 0, -1, -1, {kUnreadable}, 0},
      {"empty file", std::nullopt, "", 0, "none", 0, -1, -1, {kUnreadable}, 0},
  };
  return cases;
}

class Header : public reader_fixture {
 protected:
  // gtest builds a new fixture object for each test, so the files of one test are not seen by
  // another.
  test_support::temp_dir dir;
};

// Runs the table through read_header with a real path, which the missing file and the folder need;
// most other tests here read their bytes from memory.
TEST_F(Header, GeneratedHeaders) {
  int number = 0;
  for (const auto& c : header_cases()) {
    SCOPED_TRACE(c.name);
    // One reader serves all the cases, so reports and lines left by the previous case would be
    // counted again in this one.
    errors.reports.clear();
    shell.lines.clear();
    // The number gives each case a path of its own. With a shared name the "<missing>" case would
    // find the file of an earlier case.
    const std::string path = dir.file("case" + std::to_string(++number) + ".dmp");
    const std::string bytes = c.header ? dumpgen::classic_header_bytes(*c.header) : c.bytes;
    if (bytes == "<directory>")
      std::filesystem::create_directory(path);
    else if (bytes != "<missing>")
      test_support::write_file(path, bytes);

    const ora_dump_header header = reader.read_header(path);

    // Version 0 in the table also means the Data Pump fallback: input without a usable version
    // word is marked as Data Pump, even a missing or empty file. The header and the reader must
    // agree on it.
    EXPECT_EQ(header.datapump, c.version == 0);
    EXPECT_EQ(ora_dump_reader_test_peer::is_datapump(reader), c.version == 0);
    EXPECT_EQ(header.version, c.version);
    EXPECT_EQ(handler_name(header.handler.get()), c.handler);
    EXPECT_EQ(header.char_set, c.char_kind);
    EXPECT_EQ(header.part_flag, c.part_flag);
    // Fatal on purpose, since the loop below indexes both lists with the same counter.
    ASSERT_EQ(errors.reports.size(), c.reports.size());
    for (size_t i = 0; i < c.reports.size(); ++i) {
      EXPECT_EQ(errors.reports[i].message, c.reports[i]);
      EXPECT_EQ(errors.reports[i].kind, 1);
      EXPECT_FALSE(errors.reports[i].no_stop);
      EXPECT_EQ(errors.reports[i].progress, c.report_progress);
    }
    // Several of these rows have no generated header, so the checks below, which dereference
    // c.header, must not be reached.
    if (c.version == 0) {
      EXPECT_TRUE(shell.lines.empty());
      continue;
    }
    EXPECT_EQ(header.version_text, c.header->version_word);
    EXPECT_EQ(header.user_name, "SCOTT");
    EXPECT_EQ(header.tablespace_name, "USERS");
    // Without a charset block reading stops at the mode line's terminator. Otherwise the end is
    // the charset offset, plus the six bytes, plus what the row says: 16 bytes on for a first part
    // and 8 for flag 32.
    const int64_t end = c.read_after_charsets < 0
                            ? mode_end(*c.header)
                            : charsets_at(*c.header) + 6 + c.read_after_charsets;
    EXPECT_EQ(header.end_position, end);
    // The stream must stand where the header says it ended, so that whatever reads next continues
    // from the same byte.
    EXPECT_EQ(reader.stream()->tellg(), end);
  }
}

// Flag 2 is the telling case: complete, this header is refused as a later part, but cut short it
// must only be marked as cut.
TEST_F(Header, AHeaderCutBeforeItsPartFlagIsCut) {
  for (const uint16_t flag : {uint16_t{1}, uint16_t{2}}) {
    const dumpgen::classic_header generated = with_flag(flag, 4096);
    const std::string bytes = dumpgen::classic_header_bytes(generated);
    const auto six = static_cast<size_t>(charsets_at(generated));
    // Cut after the mode line, inside the six charset bytes, inside the part
    // flag and inside the part size.
    for (const size_t cut :
         {static_cast<size_t>(mode_end(generated)) + 1, six + 3, six + 7, six + 12}) {
      SCOPED_TRACE(testing::Message() << "flag " << flag << ", cut at " << cut);
      errors.reports.clear();
      const auto header = read_bytes(bytes.substr(0, cut));
      EXPECT_EQ(header.version, 10);
      EXPECT_TRUE(header.cut);
      // Not even a later part's flag is taken without the size after it.
      EXPECT_TRUE(errors.reports.empty());
      // The flag fills bytes six + 6 and six + 7. A cut at six + 7 leaves half of it, so it stays
      // -1; a cut at six + 12 leaves the whole flag and four of the eight size bytes, so the flag
      // is known although the header is cut.
      EXPECT_EQ(header.part_flag, cut > six + 7 ? flag : -1);
    }
  }
}

TEST_F(Header, LinesForTheUser) {
  test_support::log_capture log;
  const auto header = read_bytes(dumpgen::classic_header_bytes({}));
  EXPECT_EQ(header.version_text, "EXPORT:V10.02.01");
  // The whole list is compared, so an extra line, a missing "\r\n" or another order fails the
  // test.
  const std::vector<std::wstring> expected = {L"Dump file version: 10 (exp)\r\n",
                                              L"Tablespace name: USERS\r\n", L"Dump charset: 0\r\n",
                                              L"Dump ncharset: 2\r\n"};
  EXPECT_EQ(shell.lines, expected);
  EXPECT_TRUE(log.has_line("Dump file version: 10 (exp)"));
  EXPECT_TRUE(log.has_line("ora_dump_reader_th_factory::create_token_handler(10)"));
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(Header, Version7ReadsNoPartFlag) {
  test_support::log_capture log;
  const auto header = read_bytes(dumpgen::classic_header_bytes(version_7(0x0369)));
  EXPECT_EQ(header.char_set, cp_utf8);
  EXPECT_EQ(header.nchar_set, cp_utf16);
  EXPECT_EQ(log.text().find("n_part="), std::string::npos);
  // Two lines instead of the four of version 10: without a charset block there are no charset
  // numbers to show.
  const std::vector<std::wstring> expected = {L"Dump file version: 7 (exp)\r\n",
                                              L"Tablespace name: USERS\r\n"};
  EXPECT_EQ(shell.lines, expected);
}

TEST_F(Header, ExportVersionOfVersion8) {
  struct version_case {
    const char* word;
    ora_dump_reader_th_8::export_version expected;
  };
  for (const auto& c :
       {version_case{"EXPORT:V08.00.05", {8, 0, 5}}, version_case{"EXPORT:V08.01.06F", {8, 1, 6}},
        version_case{"EXPORT:V08.01.07", {8, 1, 7}}}) {
    const auto header = read_bytes(dumpgen::classic_header_bytes(with_version(c.word)));
    // The header owns the handler and this is a plain pointer into it, so the header must outlive
    // the checks below.
    const auto* handler = dynamic_cast<const ora_dump_reader_th_8*>(header.handler.get());
    ASSERT_NE(handler, nullptr) << c.word;
    EXPECT_EQ(handler->m_export_version, c.expected) << c.word;
  }
}

// A version word decides how every row is read: one that names no version
// the export utility wrote (a damaged digit above all) refuses the dump,
// naming the word and where it stands; it is never read as another
// version or as a Data Pump dump.
TEST_F(Header, VersionWordsAreCheckedBeforeTheyDecideTheReading) {
  struct word_case {
    std::string word;
    int version;  // 0: refused as damaged
  };
  // Accepted and refused words differ by little: one trailing letter passes (06F) but two do not
  // (00FF), and 08.01 passes but 08.02 does not. The \xB1 literal is split because a hex escape
  // takes in every hex digit after it, so the "1" that follows would become part of the escape.
  const word_case cases[] = {
      {"EXPORT:V07.03.04", 7},
      {"EXPORT:V08.00.05", 8},
      {"EXPORT:V08.01.06F", 8},
      {"EXPORT:V09.02.00", 9},
      {"EXPORT:V10.01.00", 10},
      {"EXPORT:V11.02.00", 11},
      {"EXPORT:V12.01.00", 12},
      {"EXPORT:V19.00.00", 19},
      {"EXPORT:V21.03.00", 21},
      {"EXPORT:V1a.02.00", 0},
      {"EXPORT:V\xB1"
       "1.02.00",
       0},
      {"EXPORT:V01.02.00", 0},
      {"EXPORT:V00.01.02", 0},
      {"EXPORT:V13.02.00", 0},
      {"EXPORT:V08.02.00", 0},
      {"EXPORT:V08.00.08", 0},
      {"EXPORT:V11.02", 0},
      {"EXPORT:V9.", 0},
      {"EXPORT:V11.02.00FF", 0},
      {"EXPORT:V11.02/00", 0},
      {"EXPORT:V11.02.0a", 0},
  };
  for (const word_case& c : cases) {
    // Bytes outside printable ASCII are shown as \xNN.
    std::string shown = c.word;
    // One raw byte becomes the four characters \xB1, the form in which the message is expected to
    // show it.
    if (const size_t high = shown.find('\xB1'); high != std::string::npos)
      shown.replace(high, 1, "\\xB1");
    SCOPED_TRACE(shown);
    errors.reports.clear();
    dumpgen::classic_header generated = with_version(c.word.c_str());
    // The stray line moves the version word from byte 3 to byte 5, so the position in the message
    // must be computed and cannot be a fixed number.
    generated.stray_lines = {"D"};
    if (c.version == 7) generated.has_charsets = false;
    const std::string path = dir.file("v.dmp");
    // The bytes come from memory; the path supplies the name that the message quotes.
    const auto file = reader.open(
        std::make_unique<dump_memory_source>(dumpgen::classic_header_bytes(generated)), path);
    if (c.version != 0) {
      EXPECT_TRUE(errors.reports.empty());
      // The file keeps the word as written, including a trailing letter, not just the number taken
      // from it.
      EXPECT_EQ(file->get_version(), c.word);
      continue;
    }
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].message,
              "The file '" + path +
                  "' is an Oracle export dump whose header is damaged: its version "
                  "word '" +
                  shown +
                  "' at byte 5 names no version of the export utility, so nothing of it can be "
                  "converted.");
    EXPECT_EQ(errors.reports[0].kind, 1);
    // A refused dump still gives a file object, and it answers with an empty catalogue.
    EXPECT_TRUE(file->get_table_names().empty());
  }
}

TEST_F(Header, NothingOfOneDumpShapesTheNext) {
  dumpgen::classic_header first;  // 1252 text, UTF-8 national text
  first.nchar_charset = 871;
  read_bytes(dumpgen::classic_header_bytes(first));
  ASSERT_EQ(reader.get_nchar_set(), cp_utf8);
  ASSERT_EQ(reader.get_ansi_cp(), 1252);

  // Version 7 has no national set to overwrite the old one, so a value left from the first dump
  // would show here as UTF-8 instead of UTF-16, or as code page 1252 instead of 0.
  read_bytes(dumpgen::classic_header_bytes(version_7(0x0003)));
  EXPECT_EQ(reader.get_char_set(), cp_ansi);
  EXPECT_EQ(reader.get_nchar_set(), cp_utf16);
  EXPECT_EQ(reader.get_ansi_cp(), 0);
  EXPECT_EQ(reader.get_wstring("\xE9", 1, false), L"\uFFFD");  // UTF-8, not 1252
  EXPECT_EQ(reader.get_wstring("\xE9", 1, true), L"");         // UTF-16, one stray byte

  // Reading the first dump again puts non-default values back. Without it the checks below would
  // pass on what the version 7 dump had left behind, even if input without a header reset nothing.
  read_bytes(dumpgen::classic_header_bytes(first));
  read_bytes("not a dump at all");
  EXPECT_EQ(reader.get_char_set(), cp_ansi);
  EXPECT_EQ(reader.get_nchar_set(), cp_utf16);
  EXPECT_EQ(reader.get_ansi_cp(), 0);
}

// Both sets end up as cp_ansi, but the code page belongs to the char text. If the national set's
// lack of a page cleared it, \xE9 would no longer decode to U+00E9.
TEST_F(Header, NationalSetLeavesTheCharCodePage) {
  dumpgen::classic_header header = with_version("EXPORT:V08.01.07");
  header.char_charset = 178;
  header.nchar_charset = 3;  // no code page
  read_bytes(dumpgen::classic_header_bytes(header));
  EXPECT_EQ(reader.get_nchar_set(), cp_ansi);
  EXPECT_EQ(reader.get_ansi_cp(), 1252);
  EXPECT_EQ(reader.get_wstring("\xE9", 1, false), L"\u00E9");
}

TEST_F(Header, DataPumpProgressFollowsTheSearchPosition) {
  // Sixty bytes without a version word make the reader fall back to Data Pump, where progress is
  // the search position over the size: 30 of 60 gives 50.
  const auto header = read_bytes(std::string(60, 'x'));
  ASSERT_TRUE(header.datapump);
  ora_dump_reader_test_peer::set_pump_pos(reader, 30);
  EXPECT_EQ(reader.get_progress(), 50);
  ora_dump_reader_test_peer::set_pump_pos(reader, 60);
  EXPECT_EQ(reader.get_progress(), 100);
  ora_dump_reader_test_peer::set_pump_pos(reader, 0);
  EXPECT_EQ(reader.get_progress(), 0);

  // 3 * 100 / 7 is 42 after truncation. Dividing the size by 100 first would give 0 for a file
  // this small, so the multiplication has to come first.
  read_bytes(std::string(7, 'x'));  // a tiny file
  ora_dump_reader_test_peer::set_pump_pos(reader, 3);
  EXPECT_EQ(reader.get_progress(), 42);
}

}  // namespace

namespace {

// A dump of the version: its header, a table and the end lines.
std::string small_classic_dump(const dumpgen::classic_version& version) {
  // The header of the chosen version goes in first; the table has a definition but no rows, which
  // is enough for a test that cuts inside the header.
  dumpgen::statement_writer w(dumpgen::header_for(version));
  w.connect("SCOTT");
  w.table_marker("T");
  w.create_table("T");
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

}  // namespace

// Lengths start at 1 because an empty file gets the general unreadable message instead. Up to 80
// bytes each of these dumps still ends inside its header, so a shorter generated header would
// break the upper bound.
TEST_F(Header, ADumpCutInsideItsHeaderIsRefusedAsIncomplete) {
  std::vector<std::pair<std::string, std::string>> dumps;
  for (const dumpgen::classic_version& version : dumpgen::damage_case_versions())
    dumps.emplace_back(version.label, small_classic_dump(version));
  // A Data Pump dump has no version word to find, yet a cut in its header must give the same
  // message as in the classic dumps.
  dumps.emplace_back("Data Pump", dumpgen::pump_fixture_dump().bytes);
  for (const auto& [label, whole] : dumps)
    for (size_t length = 1; length <= 80; ++length) {
      SCOPED_TRACE(label + " cut to " + std::to_string(length));
      errors.reports.clear();
      const auto file =
          reader.open(std::make_unique<dump_memory_source>(whole.substr(0, length)), "cut.dmp");
      // Exactly one report: the cut must not also bring up the messages for a damaged or
      // unreadable dump.
      ASSERT_EQ(errors.reports.size(), 1u);
      EXPECT_EQ(errors.reports[0].message,
                "The file 'cut.dmp' is not a complete Oracle export dump: it ends at byte " +
                    std::to_string(length) + ", inside its header.");
      EXPECT_TRUE(file->get_table_names().empty());
    }
}
