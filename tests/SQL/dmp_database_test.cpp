// The script destination as text: the head, the options, the table
// sections, plain statements and the failures of the file.
#include "SQL/dmp_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_engine.h"
#include "TK/tk_exception.h"
#include "tests/SQL/dmp_test_support.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using dmp_test::memory_sink;
using dmp_test::row;
using dmp_test::sink_state;
using dmp_test::table;

// FIXTURES_DIR has to be a macro that expands to a string literal, as it is joined with the next
// literal at compile time.
const char* const kGoldenDir = FIXTURES_DIR "/scripts";
// The blank and bare LF before VALUES belong to the statement itself and stay the same whatever
// line break the options choose.
constexpr const char* kDeptInsert =
    "INSERT INTO `DEPT`(`DEPTNO`, `DNAME`) \nVALUES (10, 'ACCOUNTING');";

// The engine and the sink outlive each script a test opens. The sink therefore still holds the
// text after a script is closed or destroyed, and whatever a test or a script sets in the engine
// stays set for the next script of the same test.
class ScriptTest : public ::testing::Test {
 protected:
  // As the conversion run sets it: one statement per row.
  ScriptTest() { m_engine.fast_insert = false; }
  // A script in memory, written on 7 March 2025.
  std::unique_ptr<dmp_database> open(const dump_options& options,
                                     const std::wstring& path = L"/out/dept.sql",
                                     dmp_clock clock = dmp_test::fixed_day(2025, 3, 7)) {
    // The sink object goes to the script, but its state is shared with the fixture, which is how
    // tests read the bytes and make writes fail.
    return std::make_unique<dmp_database>(m_engine, path, options,
                                          std::make_unique<memory_sink>(m_sink), clock);
  }
  // DEPT with its one row.
  static void write_dept(dmp_database& script, const std::wstring& name = L"DEPT") {
    const table dept = dmp_test::dept_table();
    // The recordset is released on return, so callers can close the script or start another table
    // right away.
    std::unique_ptr<udb_recordset> rows = script.create_table(name, dept.columns, dept.indexes);
    row r;
    r.add(L"DEPTNO", ole_variant(10)).add(L"DNAME", ole_variant(L"ACCOUNTING"));
    rows->append_record(r.record);
  }
  // The whole script of DEPT under the options.
  std::string dept_script(const dump_options& options, const std::wstring& path = L"/out/dept.sql",
                          dmp_clock clock = dmp_test::fixed_day(2025, 3, 7)) {
    // Only the bytes are cleared, so that several calls in one test each return one script; the
    // other fields of the state keep their values.
    m_sink->bytes.clear();
    std::unique_ptr<dmp_database> script = open(options, path, clock);
    write_dept(*script);
    // Closing writes the last COMMIT and the lines that go with it, so the returned text is a
    // complete script.
    script->close();
    return m_sink->bytes;
  }
  // A reference to the live buffer, which grows as the script is written; a test that needs an
  // earlier state copies the text or notes its size.
  const std::string& text() const { return m_sink->bytes; }

  sql_engine m_engine;
  std::shared_ptr<sink_state> m_sink = std::make_shared<sink_state>();
};

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "bab" into "baab" and stops. The searched text must not be
// empty, as it would match at each position and the loop would not end.
std::string replace_all(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// --- The worked example --------------------------------------------------------

TEST_F(ScriptTest, WorkedExampleEqualsTheGoldenFile) {
  test_support::temp_dir dir;
  const std::string path = dir.file("dept.sql");
  dump_options options;
  options.created_by = "wrenfeld 1.0";
  {
    // The block ends the script's life before the file is read. The close() inside it is needed as
    // well: a script destroyed while open does not leave its file in place.
    dmp_database script(m_engine, std::wstring(path.begin(), path.end()), options,
                        std::make_unique<dmp_file_sink>(path), dmp_test::fixed_day(2025, 3, 7));
    write_dept(script);
    script.close();
  }
  // The header of the script names its own path, which differs on each run because the folder is
  // temporary, so the golden file has a placeholder there.
  const std::string expected =
      replace_all(test_support::read_file(std::string(kGoldenDir) + "/dept.sql"), "@PATH@", path);
  const std::string actual = test_support::read_file(path);
  EXPECT_EQ(actual, expected);

  // 30 lines; every one ends CR LF but line 26, which ends with a blank and LF.
  std::vector<std::string> ends;
  // Collects the last two characters of each line. A line that is nothing but an LF has no
  // character of its own before it and is stored as "\n": "a\r\n\n" gives "\r\n" and then "\n".
  // Text after the last LF would not be counted.
  for (size_t start = 0, lf = actual.find('\n'); lf != std::string::npos;
       start = lf + 1, lf = actual.find('\n', start))
    ends.push_back(lf > start ? actual.substr(lf - 1, 2) : "\n");
  ASSERT_EQ(ends.size(), 30u);
  for (size_t i = 0; i < ends.size(); ++i)
    EXPECT_EQ(ends[i], i == 25 ? " \n" : "\r\n") << "line " << i + 1;
}

TEST_F(ScriptTest, TheFileConstructorWritesTheSameScript) {
  test_support::temp_dir dir;
  const std::string path = dir.file("dept.sql");
  dump_options options;
  {
    // This constructor gets neither a sink nor a clock, so it writes a real file and does not use
    // the fixed day of the script it is compared with.
    dmp_database script(m_engine, std::wstring(path.begin(), path.end()), options);
    write_dept(script);
    script.close();
  }
  const std::string in_memory = dept_script(options, std::wstring(path.begin(), path.end()));
  // Only the date may differ.
  const std::string actual = test_support::read_file(path);
  // The marker is 17 characters long, so this is where the date itself starts; the two comparisons
  // below cover everything before it and everything after its 10 characters.
  const size_t date = in_memory.find("# Creation date: ") + 17;
  EXPECT_EQ(actual.substr(0, date), in_memory.substr(0, date));
  EXPECT_EQ(actual.substr(date + 10), in_memory.substr(date + 10));
}

// --- Options ----------------------------------------------------------------------

TEST_F(ScriptTest, OptionCases) {
  // The function changes fresh options and the engine before the script is opened. The path
  // matters too, since its stem becomes the database name when db_name is empty.
  struct option_case {
    const char* what;
    std::function<void(dump_options&, sql_engine&)> set;
    std::wstring path;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const auto with_db = [](dump_options& o, sql_engine&) { o.b_ins_db = true; };
  const option_case cases[] = {
      {"b_ins_db without b_ins_tab",
       [](dump_options& o, sql_engine&) {
         // The database lines need both options: without b_ins_tab the script has neither DROP
         // DATABASE nor CREATE DATABASE nor USE, although b_ins_db is set.
         o.b_ins_db = true;
         o.b_ins_tab = false;
       },
       L"/out/dept.sql",
       {"\r\nSET NAMES utf8;\r\n\r\n#\r\n# Dumping data for table 'DEPT'\r\n"},
       {"DATABASE", "USE ", "CREATE TABLE", "DROP TABLE"}},
      {"b_ins_db with b_ins_tab",
       with_db,
       L"/out/dept.sql",
       {"\r\nSET NAMES utf8;\r\n\r\nDROP DATABASE IF EXISTS `dept`;\r\n"
        "CREATE DATABASE `dept` character set utf8;\r\nUSE `dept`;\r\n\r\n#\r\n"},
       {}},
      {"db_name wins over the file name",
       [](dump_options& o, sql_engine&) {
         // The absent `dept` is the name the path would have given. The search is case sensitive,
         // so the table's `DEPT` does not count as a match.
         o.b_ins_db = true;
         o.db_name = "sales";
       },
       L"/out/dept.sql",
       {"USE `sales`;\r\n"},
       {"`dept`"}},
      {"old dialect",
       [](dump_options& o, sql_engine&) { o.b_new_ver = false; },
       L"/out/dept.sql",
       {"\r\nDROP TABLE IF EXISTS DEPT CASCADE;\r\nCREATE TABLE DEPT (\r\n",
        "\r\n) TYPE=MyISAM;\r\n",
        "\r\nLOCK TABLES DEPT WRITE;\r\nSET autocommit=0;\r\nINSERT INTO DEPT(DEPTNO, DNAME) "
        "\nVALUES (10, 'ACCOUNTING');"},
       {"ENGINE=", "`DEPT`"}},
      {"line_br 1",
       [](dump_options& o, sql_engine&) { o.line_br = 1; },
       L"/out/dept.sql",
       {"\nSET NAMES utf8;\n\n#\n# Table structure for table 'DEPT'\n#\n\n",
        "LOCK TABLES `DEPT` WRITE;\nSET autocommit=0;\nINSERT INTO `DEPT`(`DEPTNO`, `DNAME`) "
        "\nVALUES (10, 'ACCOUNTING');\nCOMMIT;\nUNLOCK TABLES;\nSET autocommit=1;\n"},
       {"\r"}},
      {"empty charset",
       [](dump_options& o, sql_engine& e) {
         // With no set given, the session line falls back to UTF8 in capitals and the database
         // gets no clause at all.
         o.b_ins_db = true;
         e.charset.clear();
       },
       L"/out/dept.sql",
       {"SET NAMES UTF8;\r\n", "CREATE DATABASE `dept`;\r\n"},
       {"character set"}},
      {"latin1: the session still reads UTF-8",
       [](dump_options& o, sql_engine& e) {
         // The set goes to the database and the columns, while the session line names the encoding
         // of the script's own bytes.
         o.b_ins_db = true;
         e.charset = L"latin1";
       },
       L"/out/dept.sql",
       {"SET NAMES utf8;\r\n", "CREATE DATABASE `dept` character set latin1;\r\n",
        "`DNAME` VARCHAR(14) CHARACTER SET latin1"},
       {"SET NAMES latin1"}},
      {"utf8mb4 as written",
       [](dump_options&, sql_engine& e) { e.charset = L"utf8mb4"; },
       L"/out/dept.sql",
       {"SET NAMES utf8mb4;\r\n"},
       {}},
      {"UTF8MB3 as written",
       [](dump_options&, sql_engine& e) { e.charset = L"UTF8MB3"; },
       L"/out/dept.sql",
       {"SET NAMES UTF8MB3;\r\n"},
       {}},
      {"backquote in the stem",
       with_db,
       L"/out/my`db.sql",
       {"DROP DATABASE IF EXISTS `my``db`;\r\n", "USE `my``db`;\r\n"},
       {}},
      {"old dialect: the stem becomes a safe name",
       [](dump_options& o, sql_engine&) {
         // Names are written without backquotes in the old dialect, so a character that would need
         // them is replaced: my-dump becomes my_dump.
         o.b_ins_db = true;
         o.b_new_ver = false;
       },
       L"/out/my-dump.sql",
       {"DROP DATABASE IF EXISTS my_dump;\r\nCREATE DATABASE my_dump character set utf8;\r\n"
        "USE my_dump;\r\n"},
       {}},
      {"CR and LF in the header stay inside comments",
       [](dump_options& o, sql_engine&) { o.created_by = "a\r\nDROP DATABASE x;\nb"; },
       L"/out/x\ny.sql",
       {"# File name: /out/x y.sql\r\n", "# Created by a  DROP DATABASE x; b\r\n"},
       {}},
      {"backslashes in the path",
       [](dump_options&, sql_engine&) {},
       L"C:\\out\\dept.sql",
       {"# File name: C:/out/dept.sql\r\n"},
       {}},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.what);
    dump_options options;
    // The engine is shared by all cases, so the set left by the previous one has to be undone; the
    // options are new each time. The case's own change comes after this line, or it would be lost.
    m_engine.charset = L"utf8";
    c.set(options, m_engine);
    const std::string script = dept_script(options, c.path);
    for (const std::string& part : c.present)
      EXPECT_NE(script.find(part), std::string::npos) << part;
    for (const std::string& part : c.absent)
      EXPECT_EQ(script.find(part), std::string::npos) << part;
  }
}

// Without locks the rows are still one transaction.
TEST_F(ScriptTest, EveryOptionClearLeavesTheNamesLineAndTheRows) {
  // Compares the entire script, so a stray line from an option that is off would fail the test.
  // The second half turns only the new dialect back on, and only the quoting of the names changes.
  dump_options options;
  options.b_new_ver = options.b_loc_wri = options.b_ins_com = options.b_ins_db = options.b_ins_tab =
      false;
  EXPECT_EQ(dept_script(options),
            "\r\nSET NAMES utf8;\r\nSET autocommit=0;\r\nINSERT INTO DEPT(DEPTNO, DNAME) \nVALUES "
            "(10, 'ACCOUNTING');\r\nCOMMIT;\r\nSET autocommit=1;\r\n");
  options.b_new_ver = true;
  EXPECT_EQ(dept_script(options), std::string("\r\nSET NAMES utf8;\r\nSET autocommit=0;\r\n") +
                                      kDeptInsert + "\r\nCOMMIT;\r\nSET autocommit=1;\r\n");
}

TEST_F(ScriptTest, DateIsYearMonthDay) {
  // A one-digit month and day show both the order of the parts and the padding with zeros.
  const std::string script =
      dept_script(dump_options(), L"/out/dept.sql", dmp_test::fixed_day(2025, 1, 5));
  EXPECT_NE(script.find("\r\n# Creation date: 2025-01-05\r\n"), std::string::npos);
}

// --- Sections and statements ---------------------------------------------------------

TEST_F(ScriptTest, TwoTablesCloseEachOthersLocks) {
  // A table's lock and transaction stay open after its rows. They are ended by whatever comes
  // next, here the second create_table and then close().
  std::unique_ptr<dmp_database> script = open(dump_options());
  write_dept(*script);
  script->get_output().flush();
  // Taken after a flush, so the text from this offset on is what the second table caused to be
  // written.
  const size_t second = text().size();
  write_dept(*script, L"DEPT2");
  script->get_output().flush();
  // The first table's rows are committed before its lock ends.
  const std::string opening =
      "COMMIT;\r\nUNLOCK TABLES;\r\nSET autocommit=1;\r\n\r\n#\r\n# Table structure for table "
      "'DEPT2'";
  EXPECT_EQ(text().substr(second, opening.size()), opening);
  // Only the first table has been committed so far; the second one waits for close().
  EXPECT_EQ(text().find("COMMIT;", second + opening.size()), std::string::npos);
  script->close();
  const std::string end =
      "LOCK TABLES `DEPT2` WRITE;\r\nSET autocommit=0;\r\nINSERT INTO `DEPT2`(`DEPTNO`, "
      "`DNAME`) \nVALUES (10, 'ACCOUNTING');\r\nCOMMIT;\r\nUNLOCK TABLES;\r\nSET "
      "autocommit=1;\r\n";
  EXPECT_EQ(text().substr(text().size() - end.size()), end);
  EXPECT_TRUE(m_sink->closed);
  // The flag lives in the engine, not in the script, so it has to be cleared by close() or it
  // would carry over to a later script.
  EXPECT_FALSE(m_engine.tables_locked);
}

TEST_F(ScriptTest, StatementsThroughQuery) {
  struct query_case {
    std::wstring statement;
    std::string written;
  };
  // A function is recognised by the words "create function" in upper or lower case, and "create
  // functions_table" shows that a longer word does not count. The DELIMITER lines are there
  // because the client otherwise ends a statement at the first semicolon, which a function body
  // may contain.
  const query_case cases[] = {
      {L"create function f() returns int return 1",
       "DELIMITER $$\r\ncreate function f() returns int return 1;\r\n$$\r\nDELIMITER ;\r\n"},
      {L"CREATE FUNCTION g() RETURNS INT RETURN 2",
       "DELIMITER $$\r\nCREATE FUNCTION g() RETURNS INT RETURN 2;\r\n$$\r\nDELIMITER ;\r\n"},
      {L"ALTER TABLE `T` MODIFY `D` DATE", "ALTER TABLE `T` MODIFY `D` DATE;\r\n"},
      {L"create functions_table", "create functions_table;\r\n"},
      {L"UPDATE t SET a='\u20AC'", "UPDATE t SET a='\xE2\x82\xAC';\r\n"},
  };
  dump_options options;
  // Leaves comment lines out, so the text after each offset is the statement and nothing else.
  options.b_ins_com = false;
  std::unique_ptr<dmp_database> script = open(options);
  for (const query_case& c : cases) {
    const size_t before = text().size();
    // A script has no server to answer it, so no recordset comes back even though the statement
    // was written.
    EXPECT_EQ(script->query(c.statement), nullptr);
    script->get_output().flush();
    EXPECT_EQ(text().substr(before), c.written);
  }
  size_t before = text().size();
  // The backquote inside the name is doubled, which keeps the name from ending early.
  script->empty_table(L"my`T");
  script->get_output().flush();
  EXPECT_EQ(text().substr(before), "delete from `my``T`;\r\n");
  before = text().size();
  // Unlike query(), these two write nothing. The flush that follows makes sure that text still in
  // the buffer would be noticed.
  EXPECT_FALSE(script->execute(L"DROP TABLE x"));
  EXPECT_EQ(script->get_query(L"q", L"SELECT 1"), nullptr);
  script->get_output().flush();
  EXPECT_EQ(text().size(), before);
}

TEST_F(ScriptTest, TableNamesAreListedOnce) {
  std::unique_ptr<dmp_database> script = open(dump_options());
  write_dept(*script);
  const table dept = dmp_test::dept_table();
  // The list ignores letter case: DEPT is already in it, so "dept" counts as the same table and
  // creating it is an assertion, not an ordinary error.
  const auto created = test_support::thrown_by<tk_mail_assertion>(
      [&] { script->create_table(L"dept", dept.columns, dept.indexes); });
  ASSERT_TRUE(created) << "a listed name was created again";
  EXPECT_STREQ(created->what(), make_err_meggase("sql_dump", 428).c_str());
  const auto read_back =
      test_support::thrown_by<tk_mail_assertion>([&] { script->get_table(L"DEPT", 0); });
  ASSERT_TRUE(read_back) << "a script was read back";
  EXPECT_STREQ(read_back->what(), make_err_meggase("sql_dump", 153).c_str());
  EXPECT_TRUE(script->is_table_exist(L"dept"));
  // The result tells whether the name was listed, not whether something was written: the second
  // call returns false, yet both calls write their DROP TABLE, as the doubled line expected below
  // shows.
  EXPECT_TRUE(script->delete_tab(L"dept"));
  EXPECT_FALSE(script->is_table_exist(L"DEPT"));
  EXPECT_FALSE(script->delete_tab(L"dept"));
  script->get_output().flush();
  EXPECT_NE(text().find(
                "DROP TABLE IF EXISTS `dept` CASCADE;\r\nDROP TABLE IF EXISTS `dept` CASCADE;\r\n"),
            std::string::npos);
  // Once deleted, the name is free again, and the list takes the spelling of the new call.
  EXPECT_NO_THROW(script->create_table(L"dept", dept.columns, dept.indexes));
  EXPECT_EQ(script->get_table_names(), (std::vector<std::wstring>{L"dept"}));
}

TEST_F(ScriptTest, RefusedStorageEngineWritesNothing) {
  std::unique_ptr<dmp_database> script = open(dump_options());
  write_dept(*script);
  script->get_output().flush();
  // A copy, because text() refers to the live buffer and would compare equal to itself later.
  const std::string before = text();
  // Changed only after DEPT was written, so the refusal meets a script with an open lock and an
  // open transaction.
  m_engine.storage_engine = L"InnoDB; DROP TABLE x";
  const table dept = dmp_test::dept_table();
  const auto e =
      test_support::thrown_by([&] { script->create_table(L"EMP", dept.columns, dept.indexes); });
  ASSERT_TRUE(e) << "the storage engine was written";
  EXPECT_EQ(e->get_kind(), tk_error);
  EXPECT_NE(std::string(e->what()).find("InnoDB; DROP TABLE x"), std::string::npos) << e->what();
  script->get_output().flush();
  // The check has to come before the first byte of the new section, including the COMMIT and
  // UNLOCK TABLES that would end DEPT; otherwise a refused table would leave the previous one
  // closed.
  EXPECT_EQ(text(), before);
  EXPECT_TRUE(m_engine.tables_locked);  // DEPT's lock is still open
  EXPECT_FALSE(script->is_table_exist(L"EMP"));
}

TEST_F(ScriptTest, RefusedCharsetFailsTheDatabaseLines) {
  m_engine.charset = L"utf8; DROP DATABASE mysql";
  dump_options options;
  options.b_ins_db = true;
  // The constructor writes the database lines, so it is the step that throws, and not even the
  // head reaches the sink.
  const auto e = test_support::thrown_by([&] { open(options); });
  ASSERT_TRUE(e) << "the charset was written";
  EXPECT_EQ(e->get_kind(), tk_error);
  EXPECT_TRUE(text().empty());
}

TEST_F(ScriptTest, HeadingsKeepLineBreaksOfTableNamesInsideComments) {
  dump_options options;
  options.b_ins_tab = false;
  options.b_loc_wri = false;
  std::unique_ptr<dmp_database> script = open(options);
  table t;
  t.add(L"A", VT_I4);
  // CR and LF each become one blank, hence the two blanks in 'X  DROP TABLE Y'. Left as they were,
  // the text behind the break would stand on a line of its own and run as a statement.
  script->create_table(L"X\r\nDROP TABLE Y", t.columns, t.indexes);
  script->close();
  EXPECT_NE(text().find("\r\n# Dumping data for table 'X  DROP TABLE Y'\r\n"), std::string::npos);
}

TEST_F(ScriptTest, EngineFollowsTheDialect) {
  struct dialect_case {
    bool new_ver;
    uint32_t version;
    sql_target target;
  };
  for (const dialect_case& c : {dialect_case{true, 0x40100, sql_target::new_script},
                                dialect_case{false, 0x31401, sql_target::old_script}}) {
    // Both fields start with values that neither dialect expects, so the checks pass only if
    // opening the script sets them.
    m_engine.server_version = 0x50700;
    m_engine.target = sql_target::server;
    dump_options options;
    options.b_new_ver = c.new_ver;
    std::unique_ptr<dmp_database> script = open(options);
    EXPECT_EQ(m_engine.server_version, c.version);
    EXPECT_EQ(m_engine.target, c.target);
    write_dept(*script);
    // Checked again after a table was written, since create_table works with the same engine and
    // must not change the version back.
    EXPECT_EQ(m_engine.server_version, c.version);
    script->close();
  }
}

// --- Failures --------------------------------------------------------------------

TEST_F(ScriptTest, MissingFolderThrowsFromTheConstructor) {
  test_support::temp_dir dir;
  const std::string path = dir.file("missing/x.sql");
  const auto e = test_support::thrown_by([&] {
    // Nothing is written here and close() is not called, so the exception has to come from opening
    // the file in the constructor.
    dmp_database script(m_engine, std::wstring(path.begin(), path.end()), dump_options());
  });
  ASSERT_TRUE(e) << "a script in a missing folder was created";
  EXPECT_EQ(e->get_kind(), tk_error);
  EXPECT_EQ(std::string(e->what()),
            "Cannot create script file '" + path + "': No such file or directory");
}

TEST_F(ScriptTest, FullDiskThrowsNoLaterThanTheFirstTable) {
  // On Linux /dev/full can be opened but fails each write with "No space left on device". Output
  // is buffered, so the error appears when bytes are first pushed out; the block spans opening,
  // the table and close() and accepts it from whichever comes first.
  const auto e = test_support::thrown_by([&] {
    dmp_database script(m_engine, L"/dev/full", dump_options());
    write_dept(script);
    script.close();
  });
  ASSERT_TRUE(e) << "a script on a full disk looked finished";
  EXPECT_EQ(e->get_kind(), tk_error);
  EXPECT_STREQ(e->what(), "Cannot write script file '/dev/full': No space left on device");
}

TEST_F(ScriptTest, WriteFailuresAreReportedAndStick) {
  // The sink refuses bytes past the table section: the first row is buffered
  // and close reports it; a second close reports it again.
  std::unique_ptr<dmp_database> script = open(dump_options());
  const table dept = dmp_test::dept_table();
  std::unique_ptr<udb_recordset> rows = script->create_table(L"DEPT", dept.columns, dept.indexes);
  // Set to what the sink has taken so far, so the next bytes that reach it are refused.
  m_sink->fail_after = m_sink->count;
  row r;
  r.add(L"DEPTNO", ole_variant(10)).add(L"DNAME", ole_variant(L"ACCOUNTING"));
  // Must not throw: the row only goes into the buffer, and the sink is not asked yet.
  rows->append_record(r.record);
  // The second close() must fail like the first. If the error were forgotten after one report, a
  // caller that tries again would take a cut-off script for a finished one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto e = test_support::thrown_by([&] { script->close(); });
    ASSERT_TRUE(e) << "a failed write was not reported";
    EXPECT_EQ(e->get_kind(), tk_error);
    EXPECT_STREQ(e->what(), "Cannot write script file '/out/dept.sql': No space left on device");
  }
  // Runs the destructor after the failed write while the recordset is still held; an exception
  // leaving a destructor would normally end the whole test program.
  script.reset();
}

TEST_F(ScriptTest, AScriptDestroyedOpenIsLeftUnfinished) {
  {
    // Leaving the block without close() stands for a run that broke off, for example through an
    // exception.
    std::unique_ptr<dmp_database> script = open(dump_options());
    write_dept(*script);
  }
  // Its run did not end: no closing statements, and the sink is not closed
  // (a script file is removed, not put in place).
  EXPECT_EQ(text().find("COMMIT;"), std::string::npos);
  // This flag is the difference between a finished and an abandoned script:
  // TwoTablesCloseEachOthersLocks expects it to be set after close().
  EXPECT_FALSE(m_sink->closed);
}

}  // namespace
