// Index, foreign-key and view statements of a script, replayed by the
// mariadb client into the test server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"
#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "tests/SQL/dmp_test_support.h"
#include "tests/SQL/script_replay_fixture.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace {

using dmp_test::row;
using dmp_test::table;

// EMP (EMPNO, ENAME, JOB, MGR, DEPTNO) without indexes but its own.
table emp_table(bool primary) {
  // DEPTNO is the child column of FK_DEPT, EMPNO the parent column of FK_MGR, and MGR is left
  // nullable so that a row can do without a manager.
  table t;
  t.add(L"EMPNO", VT_I4, 0, true);
  t.add(L"ENAME", VT_BSTR, 10);
  t.add(L"JOB", VT_BSTR, 9);
  t.add(L"MGR", VT_I4);
  t_ftd& deptno = t.add(L"DEPTNO", VT_DECIMAL, 2);
  // InnoDB accepts a foreign key only between columns of matching type, and for a decimal that
  // includes the precision, so this has to agree with DEPTNO of dept_table().
  deptno.precision = 2;
  // FK_MGR refers to EMPNO, and InnoDB wants an index on the referenced column, so the foreign-key
  // test passes true. With false EMP starts with no index at all.
  if (primary) t.primary(L"PK_EMP", {L"EMPNO"});
  return t;
}

// Each test writes a script file, lets the client run it, and then asks the server through admin()
// what really came into being.
class ScriptKeysReplay : public dmp_test::script_replay_test {
 protected:
  void SetUp() override {
    script_replay_test::SetUp();
    // A skip or a fatal failure in the base SetUp() returns only from that function, so it is
    // checked here before the engine is touched.
    if (IsSkipped() || HasFatalFailure()) return;
    m_engine->storage_engine = L"InnoDB";  // foreign keys need it
  }
  // DEPT with row 10 and EMP with employee 1 of it, written by the script.
  static void write_tables(dmp_database& script, bool dept_key, bool emp_key) {
    table dept = dmp_test::dept_table();
    // The index test adds PK_DEPT itself, and a table can have only one primary key.
    if (!dept_key) dept.indexes.clear();
    std::unique_ptr<udb_recordset> rows = script.create_table(L"DEPT", dept.columns, dept.indexes);
    row d;
    d.add(L"DEPTNO", ole_variant(10)).add(L"DNAME", ole_variant(L"ACCOUNTING"));
    rows->append_record(d.record);
    // Ends DEPT's recordset before EMP begins. The assignment below alone would create EMP's
    // recordset first and destroy DEPT's only afterwards, with both open on one script.
    rows.reset();
    const table emp = emp_table(emp_key);
    rows = script.create_table(L"EMP", emp.columns, emp.indexes);
    row e;
    // DEPTNO 10 matches the DEPT row above, which the cascade check relies on. MGR is not given.
    e.add(L"EMPNO", ole_variant(1))
        .add(L"ENAME", ole_variant(L"KING"))
        .add(L"JOB", ole_variant(L"PRESIDENT"))
        .add(L"DEPTNO", ole_variant(10));
    // The recordset goes out of scope on return, so both tables' rows are finished before the
    // caller adds keys or views.
    rows->append_record(e.record);
  }
  void expect_replays(const std::string& path) {
    // Call this after the script is closed. The client's messages are shown only if its result is
    // not 0, and since this is an EXPECT the caller's own checks still run.
    std::string messages;
    EXPECT_EQ(test_support::replay_script(client(), settings(), path, "", messages), 0) << messages;
  }

  test_support::temp_dir m_dir;
};

TEST_F(ScriptKeysReplay, IndexesAreCreated) {
  const std::string db = own_database("wf_script_indexes");
  const std::string path = m_dir.file(db + ".sql");
  {
    // The block destroys the script object before the client opens the file.
    std::unique_ptr<dmp_database> script = open_script(path, db);
    write_tables(*script, false, false);
    // The first flag makes the index unique and the second makes it the primary key: true, true
    // here and true, false for EMP_UK.
    script->create_index(L"DEPT", 0, udb_index(L"PK_DEPT", true, true, false, {L"DEPTNO"}));
    script->create_index(L"EMP", 0, udb_index(L"EMP_UK", true, false, false, {L"ENAME", L"JOB"}));
    script->close();
  }
  expect_replays(path);
  const auto dept = admin().rows("SHOW INDEX FROM `" + db + "`.DEPT");
  ASSERT_EQ(dept.size(), 1u);
  // The server calls a primary key PRIMARY whatever name the script gave it, so PK_DEPT does not
  // show up.
  EXPECT_EQ(dept[0][2].value_or(""), "PRIMARY");
  EXPECT_EQ(dept[0][4].value_or(""), "DEPTNO");
  const auto emp = admin().rows("SHOW INDEX FROM `" + db + "`.EMP");
  // SHOW INDEX gives one row per indexed column, so the single index EMP_UK over ENAME and JOB
  // makes two rows, in column order.
  ASSERT_EQ(emp.size(), 2u);
  for (size_t i = 0; i < emp.size(); ++i) {
    EXPECT_EQ(emp[i][1].value_or(""), "0");  // Non_unique
    EXPECT_EQ(emp[i][2].value_or(""), "EMP_UK");
    EXPECT_EQ(emp[i][4].value_or(""), i == 0 ? "ENAME" : "JOB");
  }
}

TEST_F(ScriptKeysReplay, ForeignKeysAreCreated) {
  const std::string db = own_database("wf_script_fks");
  const std::string path = m_dir.file(db + ".sql");
  {
    std::unique_ptr<dmp_database> script = open_script(path, db);
    write_tables(*script, true, true);
    // The arguments name the key, the child and parent tables, their columns and the rule.
    // FK_DEPT's uneven spacing and case must still be accepted as ON DELETE CASCADE.
    script->create_relationships(
        {udb_relationship(L"FK_DEPT", L"", L"EMP", L"DEPT", {L"DEPTNO"}, {L"DEPTNO"},
                          L"on  delete   cascade"),
         udb_relationship(L"FK_MGR", L"", L"EMP", L"EMP", {L"MGR"}, {L"EMPNO"}, L""),
         udb_relationship(L"FK_BAD", L"", L"EMP", L"DEPT", {L"DEPTNO"}, {L"DEPTNO"},
                          L"ON DELETE CASCADE; DROP TABLE DEPT"),
         // The server refuses SET NULL over a NOT NULL column: the script
         // leaves the key out rather than stop there.
         udb_relationship(L"FK_NULL", L"", L"EMP", L"EMP", {L"EMPNO"}, {L"EMPNO"},
                          L"ON DELETE SET NULL")});
    script->close();
    // FK_BAD, whose rule carries a second statement, and FK_NULL are each counted once. The other
    // two keys are still written.
    EXPECT_EQ(script->get_item_failures(), 2u);
  }
  expect_replays(path);
  const auto rules = admin().rows(
      "SELECT CONSTRAINT_NAME, TABLE_NAME, REFERENCED_TABLE_NAME, DELETE_RULE FROM "
      "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = '" +
      db + "' ORDER BY CONSTRAINT_NAME");
  ASSERT_EQ(rules.size(), 2u);
  // In name order, as the query sorts them. FK_MGR has no rule, and the server reports the default
  // as RESTRICT.
  const std::vector<std::string> expected[] = {{"FK_DEPT", "EMP", "DEPT", "CASCADE"},
                                               {"FK_MGR", "EMP", "EMP", "RESTRICT"}};
  for (size_t i = 0; i < 2; ++i) {
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(rules[i][k].value_or("NULL"), expected[i][k]) << "row " << i << " column " << k;
  }
  // The cascade works: the department's employee goes with it.
  admin().exec("DELETE FROM `" + db + "`.DEPT WHERE DEPTNO = 10");
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM `" + db + "`.EMP"), "0");
}

TEST_F(ScriptKeysReplay, ViewsAreCreated) {
  const std::string db = own_database("wf_script_views");
  const std::string path = m_dir.file(db + ".sql");
  {
    std::unique_ptr<dmp_database> script = open_script(path, db);
    write_tables(*script, true, true);
    // The slash in a/b becomes an underscore, and [DEPT] must be turned into quoting the server
    // understands. The query of w does not begin with SELECT, so no view is made for it.
    script->create_views({{L"v", L"SELECT 1 AS a"},
                          {L"a/b", L"select DNAME from [DEPT] where DEPTNO = 10"},
                          {L"w", L"WITH x AS (SELECT 1 AS a) SELECT a FROM x"}});
    script->close();
  }
  expect_replays(path);
  // One sorted string checks both that the two views exist and that w does not.
  EXPECT_EQ(admin().value("SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM "
                          "information_schema.VIEWS WHERE TABLE_SCHEMA = '" +
                          db + "'"),
            "a_b,v");
  EXPECT_EQ(admin().value("SELECT a FROM `" + db + "`.v"), "1");
  EXPECT_EQ(admin().value("SELECT DNAME FROM `" + db + "`.a_b"), "ACCOUNTING");
}

// Abort on the first refused key, as the error dialog's Abort does.
class aborting_handler : public error_handler {
 public:
  // Throwing from handle() carries the abort out of create_relationships(), where a handler that
  // returns would let it go on to the next key.
  void handle(const tk_exception&, bool) override { throw tk_final_exception(); }
};

// A script whose conversion stopped, in a table's rows or in the key
// section, still replays whole and leaves the session's key checks on.
TEST_F(ScriptKeysReplay, AStoppedScriptReplaysAndTurnsTheKeyChecksBackOn) {
  // The first pass stops after EMP's row, with autocommit still off. The second stops inside the
  // foreign-key section, with the key checks still off.
  for (const bool in_keys : {false, true}) {
    SCOPED_TRACE(in_keys ? "in the key section" : "in a table");
    const std::string db = own_database(in_keys ? "wf_stopped_keys" : "wf_stopped_rows");
    const std::string path = m_dir.file(db + ".sql");
    {
      dump_options options;
      options.b_ins_db = true;
      options.db_name = db;
      options.b_loc_wri = true;
      dmp_database script(*m_engine, std::wstring(path.begin(), path.end()), options);
      write_tables(script, true, true);
      if (in_keys) {
        // Constructing the handler is enough to make it the one that gets the reports; it is not
        // passed to anything.
        aborting_handler handler;
        EXPECT_THROW(
            script.create_relationships(
                {udb_relationship(L"FK_DEPT", L"", L"EMP", L"DEPT", {L"DEPTNO"}, {L"DEPTNO"}, L""),
                 udb_relationship(L"FK_BAD", L"", L"EMP", L"DEPT", {L"DEPTNO"}, {L"DEPTNO"},
                                  L"ON DELETE CASCADE; DROP TABLE DEPT")}),
            tk_final_exception);
      }
      // Takes the place of close(): it writes the statements that restore the session and then the
      // given text as a # comment line.
      script.close_incomplete("This script is incomplete: the conversion was cancelled.");
    }
    const std::string text = test_support::read_file(path);
    // The search runs from the end, so this compares everything after the last unlock: each pass
    // must undo the setting that was still changed when it stopped.
    EXPECT_EQ(
        text.substr(text.rfind("UNLOCK TABLES;")),
        "UNLOCK TABLES;\r\n" +
            std::string(in_keys ? "SET FOREIGN_KEY_CHECKS = 1;\r\n" : "SET autocommit=1;\r\n") +
            "# This script is incomplete: the conversion was cancelled.\r\n");
    // Appended to the script so that it runs in the client's own session, the only place where the
    // session value can be seen. The temporary stream closes at the end of the statement, before
    // the replay.
    std::ofstream(path, std::ios::app) << "SELECT @@FOREIGN_KEY_CHECKS AS checks;\n";
    std::string messages;
    ASSERT_EQ(test_support::replay_script(client(), settings(), path, "", messages), 0) << messages;
    // The output must be this one result and nothing else, so no earlier statement printed
    // anything.
    EXPECT_EQ(messages, "checks\n1\n");
    // Read over another connection, so the row must have been committed and not just inserted.
    EXPECT_EQ(admin().value("SELECT COUNT(*) FROM `" + db + "`.EMP"), "1");
  }
}

}  // namespace
