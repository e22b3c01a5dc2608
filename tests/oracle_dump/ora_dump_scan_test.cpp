// The scan of a classic dump: tables, their statements and rows, the names
// they are listed under, and sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TK/tk_format.h"
#include "tests/oracle_dump/catalogue_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using catalogue_test::catalogue_fixture;
using catalogue_test::describe;
using catalogue_test::expected_table;
using dumpgen::written;

const char kEmpColumns[] =
    "\"EMPNO\" NUMBER(4, 0), \"ENAME\" VARCHAR2(10), \"DEPTNO\" NUMBER(2, 0)";
const char kEmpInsert[] = "\"EMPNO\", \"ENAME\", \"DEPTNO\"";
const char kDeptColumns[] = "\"DEPTNO\" NUMBER(2, 0), \"LOC\" VARCHAR2(13)";
const char kDeptInsert[] = "\"DEPTNO\", \"LOC\"";

int64_t at(const written& statement) { return static_cast<int64_t>(statement.line); }

// text with " at position N" (as the reader writes it) appended.
std::string at_position(const std::string& text, int64_t position, const char* tail = "") {
  return text + " at position " + std::to_string(position) + tail;
}

using Scan = catalogue_fixture;

TEST_F(Scan, StatementsOfAVersion10Dump) {
  test_support::log_capture log(3);
  dumpgen::statement_writer w;
  w.line("METRICSU");
  w.line("METRICSUsequence numbers");
  w.create_sequence({"EMP_SEQ", "1", "9999999999999999999999999999", "1", "21"});
  w.create_sequence({"CYCLED", "-5", "100", "-1", "7", "NOCACHE NOORDER CYCLE"});
  w.line("METRICEU 14");
  w.connect("SCOTT");
  w.table_marker("EMP");
  const written emp = w.create_table("EMP", kEmpColumns, "USERS");
  const written emp_rows1 = w.insert("EMP", kEmpInsert);
  w.row_data(dumpgen::noise(4000, 1));
  const written emp_rows2 = w.insert("EMP", kEmpInsert);
  w.row_data(dumpgen::noise(3000, 2));
  const written emp_index = w.create_index("EMP_ENAME", "EMP", "\"ENAME\"", false);
  const written emp_key = w.create_index("PK_EMP", "EMP", "\"EMPNO\"", true);
  w.line("ANALSTATS IS \"EMP\"");
  w.raw(std::string("\x58\x00", 2) +
        "BEGIN  DBMS_STATS.SET_INDEX_STATS(NULL,'\"PK_EMP\"'); END;\n");
  const written emp_pk = w.alter_primary_key("EMP", "PK_EMP", "\"EMPNO\"");
  const written dept_marker = w.table_marker("DEPT");
  const written dept = w.create_table("DEPT", kDeptColumns, "USERS");
  const written dept_rows = w.insert("DEPT", kDeptInsert);
  w.row_data(dumpgen::noise(500, 3));
  const written dept_default = w.modify_default("DEPT", "LOC", "'NOWHERE'");
  const written dept_index =
      w.create_index("DEPT_LOC", "DEPT", "\"LOC\"", false, /*quoted_table=*/false);
  w.end_table();
  const written xml = w.create_xmltype_table("XT");
  w.insert("XT", "\"SYS_NC_ROWINFO$\"");
  const written view = w.create_view_like_table("EMP_VIEW", "EMP");
  w.create_global_temporary_table("OL$");
  w.connect("HR");
  const written emp2_marker = w.table_marker("EMP");
  const written emp2 = w.create_table("EMP", kEmpColumns, "DATA");
  const written emp2_rows = w.insert("EMP", kEmpInsert);
  w.row_data(dumpgen::noise(2000, 4));
  w.end_table();
  w.line("METRICSUreferential integrity constraints");
  const written fk_marker = w.table_marker("EMP");
  const written emp2_fk = w.alter_foreign_key("EMP", "FK_DEPT", "\"DEPTNO\"", "DEPT", "\"DEPTNO\"");
  w.end_table();
  w.exit_trailer();

  auto file = open_bytes(w.bytes());
  EXPECT_TRUE(errors.reports.empty());
  EXPECT_EQ(reader.get_progress(), 100);

  // EMP is in two tablespaces: both keep their catalogue names. DEPT's
  // index statement, its table's name unquoted, is damaged: its place is
  // kept for a key of its name, from the name's quote.
  table_pos dept_table = expected_table(dept, at(emp2_marker), {dept_rows}, {}, {dept_default});
  dept_table.index_poses.push_back({static_cast<int64_t>(dept_index.start) + 1,
                                    static_cast<int64_t>(dept_index.end),
                                    index_span_kind::damaged});
  const std::vector<std::string> expected = {
      "DATA.EMP: " + describe(expected_table(emp2, at(fk_marker), {emp2_rows}, {}, {emp2_fk})),
      "DEPT: " + describe(dept_table),
      "USERS.EMP: " + describe(expected_table(emp, at(dept_marker), {emp_rows1, emp_rows2},
                                              {{emp_index, false}, {emp_key, true}}, {emp_pk})),
  };
  EXPECT_EQ(describe(file->get_catalogue()), expected);
  EXPECT_EQ(file->get_table_names(),
            (std::vector<std::wstring>{L"DATA.EMP", L"DEPT", L"USERS.EMP"}));

  const auto& sequences = file->get_sequences();
  ASSERT_EQ(sequences.size(), 2u);
  EXPECT_EQ(sequences[0].name, L"\"EMP_SEQ\"");
  EXPECT_EQ(sequences[0].min_value, 1);
  EXPECT_EQ(sequences[0].max_value, 2147483647);
  EXPECT_EQ(sequences[0].increment, 1);
  EXPECT_EQ(sequences[0].start_value, 21);
  EXPECT_FALSE(sequences[0].cycle);
  EXPECT_EQ(sequences[1].name, L"\"CYCLED\"");
  EXPECT_EQ(sequences[1].min_value, -5);
  EXPECT_EQ(sequences[1].max_value, 100);
  EXPECT_EQ(sequences[1].increment, -1);
  EXPECT_EQ(sequences[1].start_value, 7);
  EXPECT_TRUE(sequences[1].cycle);

  for (const written& table : {emp, dept, emp2}) {
    const std::string name = table.line == dept.line ? "DEPT" : "EMP";
    const std::string text = at_position("Read table '" + name + "'", at(table));
    EXPECT_TRUE(log.has_line(text)) << text;
    EXPECT_NE(std::find(shell.lines.begin(), shell.lines.end(),
                        std::wstring(text.begin(), text.end()) + L"\r\n"),
              shell.lines.end());
  }
  EXPECT_TRUE(log.has_line(at_position("Table of XML TYPE found", at(xml), ", skip it")));
  EXPECT_TRUE(log.has_line(at_position("View found", at(view), ", skip it")));
}

// A table whose name occurs more than once: in two tablespaces (two
// owners, or one when the dump names no owner), for two owners in one
// tablespace, or because the whole export was written twice.
//
// Writes one of the dumps: EMP twice (lines 0 and 1, their INSERTs 2 and
// 3), a trailing foreign key under the second owner (4, after the marker
// 5) and, for the repeated export, the same key again (6) and the markers
// that end the two sections (7, 8).
std::vector<written> duplicate_dump(const std::string& kind, dumpgen::statement_writer& w) {
  std::vector<written> lines(9);
  const bool repeat = kind == "repeated export";
  const bool connects = !repeat && kind != "two tablespaces, no CONNECT";
  const char* second_tablespace = kind.starts_with("two tablespaces") ? "DATA" : "USERS";
  if (connects) w.connect("SCOTT");
  w.table_marker("EMP");
  lines[0] = w.create_table("EMP", kEmpColumns, "USERS");
  lines[2] = w.insert("EMP", kEmpInsert);
  w.row_data(dumpgen::noise(700, 5));
  lines[7] = w.table_marker("DEPT");
  w.create_table("DEPT", kDeptColumns, "USERS");
  w.end_table();
  if (connects) w.connect("HR");
  lines[8] = w.table_marker("EMP");
  lines[1] = w.create_table("EMP", kEmpColumns, second_tablespace);
  lines[3] = w.insert("EMP", kEmpInsert);
  w.row_data(dumpgen::noise(700, 6));
  w.create_index("EMP_ENAME", "EMP", "\"ENAME\"", false);
  w.alter_primary_key("EMP", "PK_EMP", "\"EMPNO\"");
  if (repeat) {
    w.table_marker("DEPT");
    w.create_table("DEPT", kDeptColumns, "USERS");
  }
  w.end_table();
  lines[5] = w.table_marker("EMP");
  lines[4] = w.alter_foreign_key("EMP", "FK_DEPT", "\"DEPTNO\"", "DEPT", "\"DEPTNO\"");
  w.end_table();
  if (repeat) {
    w.table_marker("EMP");
    lines[6] = w.alter_foreign_key("EMP", "FK_DEPT", "\"DEPTNO\"", "DEPT", "\"DEPTNO\"");
    w.end_table();
  }
  w.exit_trailer();
  return lines;
}

TEST_F(Scan, DuplicateNames) {
  // Per EMP table: its name, its CREATE line, the line that ends its
  // section, its INSERT lines and its ALTER lines after the trailing marker.
  struct expectation {
    std::wstring name;
    int create, end;
    std::vector<int> inserts, alters;
  };
  struct duplicate {
    const char* kind;
    bool keep_owner;
    std::vector<expectation> emp_tables;
    size_t repeat_reports;
  };
  // Line numbers as duplicate_dump gives them.
  // clang-format off
  const duplicate cases[] = {
      {"two tablespaces", false, {{L"DATA.EMP", 1, 5, {3}, {4}}, {L"USERS.EMP", 0, 7, {2}, {}}}, 0},
      {"two tablespaces", true, {{L"HR.EMP", 1, 5, {3}, {4}}, {L"SCOTT.EMP", 0, 7, {2}, {}}}, 0},
      // Only the open section tells the two apart; the trailing key names
      // neither.
      {"two tablespaces, no CONNECT", false,
       {{L"DATA.EMP", 1, 5, {3}, {}}, {L"USERS.EMP", 0, 7, {2}, {}}}, 0},
      {"two tablespaces, no CONNECT", true,
       {{L"DATA.SCOTT.EMP", 1, 5, {3}, {}}, {L"USERS.SCOTT.EMP", 0, 7, {2}, {}}}, 0},
      {"two owners", false, {{L"EMP", 0, 7, {2}, {}}, {L"HR.EMP", 1, 5, {3}, {4}}}, 0},
      {"two owners", true, {{L"HR.EMP", 1, 5, {3}, {4}}, {L"SCOTT.EMP", 0, 7, {2}, {}}}, 0},
      {"repeated export", false, {{L"EMP", 0, 7, {2}, {4}}}, 2},
      {"repeated export", true, {{L"SCOTT.EMP", 0, 7, {2}, {4}}}, 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.keep_owner ? ", owners kept" : ""));
    dumpgen::statement_writer w;
    const std::vector<written> lines = duplicate_dump(c.kind, w);
    auto file = open_bytes(w.bytes(), c.keep_owner);
    EXPECT_TRUE(errors.reports.empty());
    const auto* tables = file->get_catalogue();
    ASSERT_NE(tables, nullptr);
    for (const auto& e : c.emp_tables) {
      const auto table = tables->find(e.name);
      ASSERT_NE(table, tables->end()) << tk_format("%ls", e.name.c_str());
      EXPECT_EQ(table->second.start_pos, at(lines[e.create]));
      EXPECT_EQ(table->second.end_pos, at(lines[e.end]));
      std::vector<int64_t> inserts, alter_starts;
      for (int i : e.inserts) inserts.push_back(at(lines[i]));
      for (int i : e.alters) alter_starts.push_back(static_cast<int64_t>(lines[i].start));
      EXPECT_EQ(table->second.v_data_start_pos, inserts);
      std::vector<int64_t> alters;
      for (const auto& [start, end] : table->second.alters)
        if (start > static_cast<int64_t>(lines[5].line)) alters.push_back(start);
      EXPECT_EQ(alters, alter_starts) << "trailing foreign keys";
    }
    const size_t reports =
        std::count_if(shell.lines.begin(), shell.lines.end(), [](const std::wstring& line) {
          return line.starts_with(L"Database contians 2 or more tables with the same name ");
        });
    EXPECT_EQ(reports, c.repeat_reports);
    // DEPT and the EMP tables, nothing else.
    EXPECT_EQ(tables->size(), c.emp_tables.size() + 1);
  }
}

// A table's tablespace is its CREATE TABLE line's word after TABLESPACE,
// quoted or not; where the dump names no owners, a table of the same name
// in another tablespace is another owner's. A word without quotes that no
// name is (the text of a statement swapped into the line) names none: the
// same table, defined again, is no other table.
TEST_F(Scan, TablespaceWords) {
  const std::pair<std::string, std::vector<std::wstring>> cases[] = {
      {"\"DATA\"", {L"DATA.EMP", L"USERS.EMP"}},
      {"DATA", {L"DATA.EMP", L"USERS.EMP"}},
      {"DBMS_STATS.SET_TABLE_STATS(NULL,'\"EMP\"',NULL,NULL,NULL,0,0,0,6);", {L"EMP"}},
  };
  for (const auto& [word, catalogued] : cases) {
    SCOPED_TRACE(word);
    dumpgen::statement_writer w;
    w.table_marker("EMP");
    w.create_table("EMP", kEmpColumns, "USERS");
    w.end_table();
    w.table_marker("EMP");
    w.line("CREATE TABLE \"EMP\" (" + std::string(kEmpColumns) + ")  PCTFREE 10 TABLESPACE " +
           word + " LOGGING NOCOMPRESS");
    w.end_table();
    w.exit_trailer();
    auto file = open_bytes(w.bytes());
    const auto* tables = file->get_catalogue();
    ASSERT_NE(tables, nullptr);
    std::vector<std::wstring> names;
    for (const auto& entry : *tables) names.push_back(entry.first);
    EXPECT_EQ(names, catalogued);
  }
}

// Grants another user makes on a table stand in the table's section, after
// a CONNECT line naming that user and before one naming the table's owner
// again. Damage to that second line does not give the tables after it to
// the user who granted.
TEST_F(Scan, GrantsByAnotherUserEndWithTheOwner) {
  struct grants_case {
    const char* label;
    std::string returning;  // the line after the grants
    std::wstring dept;      // the next table, its owner kept in its name
  };
  const grants_case cases[] = {
      {"the owner named again", "CONNECT SCOTT", L"SCOTT.DEPT"},
      {"the line zeroed", std::string(13, '\0'), L"SCOTT.DEPT"},
      {"the owner's name with a byte changed", "CONNECT SCOTU", L"SCOTT.DEPT"},
      {"another user named", "CONNECT HR", L"HR.DEPT"},
  };
  for (const grants_case& c : cases) {
    SCOPED_TRACE(c.label);
    dumpgen::statement_writer w;
    w.connect("SCOTT");
    w.table_marker("EMP");
    w.create_table("EMP", kEmpColumns, "USERS");
    w.insert("EMP", kEmpInsert);
    w.row_data(dumpgen::noise(100, 5));
    w.line("GRANT SELECT ON \"EMP\" TO \"SYS\" WITH GRANT OPTION");
    w.connect("SYS");
    w.line("GRANT SELECT ON \"SCOTT\".\"EMP\" TO PUBLIC");
    w.line(c.returning);
    w.end_table();
    w.table_marker("DEPT");
    w.create_table("DEPT", kDeptColumns, "USERS");
    w.end_table();
    w.exit_trailer();
    auto file = open_bytes(w.bytes(), true);
    const auto* tables = file->get_catalogue();
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->size(), 2u);
    EXPECT_NE(tables->find(c.dept), tables->end());
    EXPECT_TRUE(errors.reports.empty());
  }
}

// Row data is passed over by a look at each line's first byte, unless the
// finest traces are wanted; both roads give the same catalogue.
TEST_F(Scan, FinestTracesChangeNothing) {
  dumpgen::statement_writer w;
  duplicate_dump("two owners", w);
  // Rows whose lines begin with keyword letters, and keywords glued on.
  w.raw("\nAB\nCREATEX\nTABLE\nINSERTINTO\nBEGINSYNONYM4TYPEX\nALTER\n");
  const std::string bytes = w.bytes();
  const auto untraced = describe(open_bytes(bytes)->get_catalogue());
  std::vector<std::string> traced;
  {
    test_support::log_capture log(1);
    traced = describe(open_bytes(bytes)->get_catalogue());
    EXPECT_TRUE(log.has_line("offset != str_buffer.length"));
  }
  EXPECT_EQ(traced, untraced);
  EXPECT_EQ(untraced.size(), 3u);
}

TEST_F(Scan, RepeatedExportReportsEachTableOnce) {
  dumpgen::statement_writer w;
  duplicate_dump("repeated export", w);
  auto file = open_bytes(w.bytes());
  std::vector<std::wstring> reports;
  for (const auto& line : shell.lines)
    if (line.starts_with(L"Database contians")) reports.push_back(line);
  EXPECT_EQ(reports, (std::vector<std::wstring>{
                         L"Database contians 2 or more tables with the same name USERS.EMP\r\n",
                         L"Database contians 2 or more tables with the same name USERS.DEPT\r\n"}));
  // The repeat's own index and key are not the first copy's.
  const table_pos& emp = file->get_catalogue()->at(L"EMP");
  EXPECT_TRUE(emp.index_poses.empty());
  EXPECT_EQ(emp.alters.size(), 1u);
}

TEST_F(Scan, Sequences) {
  struct sequence_case {
    dumpgen::sequence_definition sequence;
    std::wstring name;
    int32_t min, max, increment, start;
    bool cycle;
  };
  const std::string nines27(27, '9');
  const sequence_case cases[] = {
      {{"S1", "1", nines27, "1", "21"}, L"\"S1\"", 1, 2147483647, 1, 21, false},
      {{"S2", "1", "99", "1", "1", "NOCACHE NOORDER CYCLE"}, L"\"S2\"", 1, 99, 1, 1, true},
      {{"S3", "1", "99", "1", "1", "CACHE 20 NOORDER CYCLE"}, L"\"S3\"", 1, 99, 1, 1, false},
      {{"S4", "-" + nines27, "-1", "-3", "-10"}, L"\"S4\"", -2147483647 - 1, -1, -3, -10, false},
      {{"S5", "x", "+42", "2147483648", "007abc"}, L"\"S5\"", 0, 42, 2147483647, 7, false},
      {{"MY SEQ", "1", "2", "3", "4"}, L"\"MY SEQ\"", 1, 2, 3, 4, false},
  };
  dumpgen::statement_writer w;
  for (const auto& c : cases) w.create_sequence(c.sequence);
  // A line cut short: its words stay on its line, and the next statement
  // is still read.
  w.line("CREATE SEQUENCE \"CUT\" MINVALUE 5");
  const written table = w.create_table("T");
  w.exit_trailer();
  auto file = open_bytes(w.bytes());
  const auto& sequences = file->get_sequences();
  ASSERT_EQ(sequences.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.sequence.name);
    EXPECT_EQ(sequences[i].name, c.name);
    EXPECT_EQ(sequences[i].min_value, c.min);
    EXPECT_EQ(sequences[i].max_value, c.max);
    EXPECT_EQ(sequences[i].increment, c.increment);
    EXPECT_EQ(sequences[i].start_value, c.start);
    EXPECT_EQ(sequences[i].cycle, c.cycle);
  }
  EXPECT_EQ(sequences.back().name, L"\"CUT\"");
  EXPECT_EQ(sequences.back().min_value, 5);
  EXPECT_EQ(sequences.back().max_value, 0);
  ASSERT_EQ(file->get_catalogue()->size(), 1u);
  EXPECT_EQ(file->get_catalogue()->at(L"T").start_pos, at(table));
}

// Lines that are not statements, and statements in unusual places.
TEST_F(Scan, WhereStatementsBegin) {
  dumpgen::statement_writer w;
  // After an empty line and after a line of blanks and NULs.
  w.line("METRICEU 1");
  w.line("");
  const written a = w.create_table("A");
  w.raw(std::string(" \0\0 \n", 5));
  const written a_rows = w.insert("A", "\"ID\"");
  // Row data that holds keywords not at a line start.
  w.raw(
      "xx CREATE TABLE \"FAKE\" (\"ID\" NUMBER)\n\0INSERT INTO \"A\" (\"ID\") VALUES (:1)\n"
      " ALTER TABLE \"A\" ADD  CONSTRAINT \"X\" PRIMARY KEY (\"ID\")\n");
  // A statement right after a recorded CREATE INDEX gets its own position.
  const written a_index = w.create_index("A_ID", "A", "\"ID\"", true);
  const written a_rows2 = w.insert("A", "\"ID\"");
  // Statements of other kinds.
  w.line("CREATE VIEW \"V\" (\"ID\") AS SELECT \"ID\" FROM \"A\"");
  w.line("GRANT SELECT ON \"A\" TO \"HR\"");
  w.line("ALTER TRIGGER \"T\" ENABLE");
  w.line("TABLE \"A\" extra");  // not a marker: A stays open
  // A default text is an ALTER TABLE statement of its own; here its length
  // (2592) is written as a blank and a line feed.
  const written a_default = w.modify_default("A", "ID", "'" + std::string(2552, 'x') + "'");
  const written b_marker = w.table_marker("B");
  const written b = w.create_table("B");
  w.exit_trailer();

  auto file = open_bytes(w.bytes());
  EXPECT_TRUE(errors.reports.empty());
  const std::vector<std::string> expected = {
      "A: " + describe(expected_table(a, at(b_marker), {a_rows, a_rows2}, {{a_index, true}},
                                      {a_default})),
      "B: " + describe(expected_table(b, static_cast<int64_t>(w.size()), {})),
  };
  EXPECT_EQ(describe(file->get_catalogue()), expected);
  EXPECT_EQ(w.bytes().substr(a_default.end, 2), " \n");
}

TEST_F(Scan, TablesWithoutAName) {
  dumpgen::statement_writer w;
  w.line("CREATE TABLE (\"ID\" NUMBER)");
  w.line("CREATE TABLE \"NO_PAREN\" AS 1");
  w.line("CREATE TABLE " + std::string(5000, 'N') + " (\"ID\" NUMBER)");
  const written quoted = w.create_table("MY TABLE");
  const written rows = w.insert("MY TABLE", "\"ID\"");
  const written marker = w.table_marker("MY TABLE");
  const written fk = w.alter_foreign_key("MY TABLE", "FK", "\"ID\"", "MY TABLE", "\"ID\"");
  w.exit_trailer();
  auto file = open_bytes(w.bytes());
  EXPECT_EQ(describe(file->get_catalogue()),
            (std::vector<std::string>{
                "MY TABLE: " + describe(expected_table(quoted, at(marker), {rows}, {}, {fk}))}));
}

TEST_F(Scan, AlterCutByTheEndOfTheDump) {
  struct ending {
    const char* name;
    std::string tail;
    bool recorded;
    size_t end;  // from the start of the ALTER text
  };
  const std::string text = " ADD CONSTRAINT \"FK\" FOREIGN KEY (\"ID\") REFERENCES";
  const ending cases[] = {
      {"NUL padding", text + std::string(600, '\0'), true, text.size() + 1},
      {"nothing after it", text, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dumpgen::statement_writer w;
    const written t = w.create_table("T");
    const written marker = w.table_marker("T");
    const written alter = w.raw("ALTER TABLE \"T\"" + c.tail);
    auto file = open_bytes(w.bytes());
    const table_pos& table = file->get_catalogue()->at(L"T");
    EXPECT_EQ(table.start_pos, at(t));
    EXPECT_EQ(table.end_pos, at(marker));
    const int64_t start = at(alter) + 15;
    std::vector<std::pair<int64_t, int64_t>> expected;
    if (c.recorded) expected.emplace_back(start, start + static_cast<int64_t>(c.end));
    EXPECT_EQ(table.alters, expected);
  }
}

// Names of 128 bytes, as the longest quoted identifiers are, in UTF-8: the
// owner, the table in every statement that names it, and the index.
TEST_F(Scan, LongMultibyteNames) {
  dumpgen::classic_header header;
  header.session_charset = header.char_charset = 873;  // AL32UTF8
  // Names of 128 bytes, as releases from 12.2 on allow.
  header.version_word = "EXPORT:V19.00.00";
  std::string owner, name;
  for (int i = 0; i < 64; ++i) owner += "\xC3\x89";     // É
  for (int i = 0; i < 42; ++i) name += "\xE4\xB8\xAD";  // 中
  name += "XY";
  ASSERT_EQ(owner.size(), 128u);
  ASSERT_EQ(name.size(), 128u);
  dumpgen::statement_writer w(header);
  w.connect(owner);
  w.table_marker(name);
  const written create = w.create_table(name, "\"ID\" NUMBER", "USERS");
  const written rows = w.insert(name, "\"ID\"");
  w.row_data(dumpgen::noise(300, 9));
  const written index = w.create_index(name, name, "\"ID\"", true);
  const written key = w.alter_primary_key(name, name, "\"ID\"");
  w.end_table();
  w.exit_trailer();
  auto file = open_bytes(w.bytes(), /*keep_owner=*/true);
  EXPECT_TRUE(errors.reports.empty());
  std::wstring wide_name(42, L'\u4E2D');
  wide_name += L"XY";
  const std::wstring listed = std::wstring(64, L'\u00C9') + L"." + wide_name;
  EXPECT_EQ(
      describe(file->get_catalogue()),
      (std::vector<std::string>{tk_format("%ls: ", listed.c_str()) +
                                describe(expected_table(create, static_cast<int64_t>(w.size()),
                                                        {rows}, {{index, true}}, {key}))}));
}

TEST_F(Scan, OwnersBeforeTheFirstConnect) {
  dumpgen::classic_header header;
  header.user_line = "USYSTEM";
  dumpgen::statement_writer w(header);
  w.create_table("A");
  w.connect("HR");
  w.create_table("B");
  w.line("CONNECT");  // no name: the owner stays
  w.create_table("C");
  w.exit_trailer();
  auto file = open_bytes(w.bytes(), /*keep_owner=*/true);
  EXPECT_EQ(file->get_table_names(), (std::vector<std::wstring>{L"HR.B", L"HR.C", L"SYSTEM.A"}));
}

TEST_F(Scan, SynonymBlocks) {
  dumpgen::statement_writer w;
  w.line("BEGINSYNONYM4TYPE");
  w.create_table("HIDDEN");
  w.line("ENDSYNONYM4TYPE");
  w.create_table("SHOWN");
  // Without its end, the block hides nothing.
  w.line("BEGINSYNONYM4TYPE");
  w.create_table("AFTER");
  w.exit_trailer();
  auto file = open_bytes(w.bytes());
  EXPECT_EQ(file->get_table_names(), (std::vector<std::wstring>{L"AFTER", L"SHOWN"}));
}

}  // namespace
