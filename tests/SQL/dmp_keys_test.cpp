// The script destination's index, foreign-key, drop and view statements,
// as text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"
#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "tests/SQL/dmp_test_support.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"

namespace {

using dmp_test::memory_sink;
using dmp_test::sink_state;
using dmp_test::table;

// Every report, in order.
class recording_handler : public error_handler {
 public:
  // Holds copies of the texts, so a report can be read after its exception is gone.
  struct report {
    std::string context;
    std::string message;
    int kind;
  };
  // Returning instead of throwing tells the script to carry on with the next key or view, which
  // the tests with refused items depend on.
  void handle(const tk_exception& failure, bool) override {
    reports.push_back({context, failure.what(), failure.get_kind()});
  }
  std::vector<report> reports;
};

// The lines, each followed by the script's "\r\n".
std::string lines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += text + "\r\n";
  return joined;
}

// EMP (EMPNO, ENAME, JOB, MGR, DEPTNO) with the given indexes.
table emp_table(const std::vector<udb_index>& indexes) {
  table t;
  t.add(L"EMPNO", VT_I4, 0, true);
  t.add(L"ENAME", VT_BSTR, 10);
  t.add(L"JOB", VT_BSTR, 9);
  t.add(L"MGR", VT_I4);
  t.add(L"DEPTNO", VT_I4);
  for (const udb_index& index : indexes) t.indexes.push_back(index);
  return t;
}

// Builds a key over a single column. The defaults give DEPTNO on both sides and no rule; the
// self-reference case passes MGR and EMPNO instead.
udb_relationship fk(const std::wstring& name, const std::wstring& child, const std::wstring& parent,
                    const std::wstring& rule = L"", const std::wstring& child_column = L"DEPTNO",
                    const std::wstring& parent_column = L"DEPTNO") {
  return udb_relationship(name, L"", child, parent, {child_column}, {parent_column}, rule);
}

// The tests compare only what one call adds to the script, taken through written(), while
// m_handler collects the failures that call reports.
class ScriptKeysTest : public ::testing::Test {
 protected:
  ScriptKeysTest() { m_engine.fast_insert = false; }

  // A script in memory; line_br 0, so lines end with "\r\n".
  dmp_database& open(const dump_options& options = dump_options()) {
    // The new script is built before the old one is destroyed, and both use the same m_sink and
    // m_engine. Tests that open several scripts therefore set tables_locked after this call, not
    // before. The returned reference is good until the next open(), and the fixed day keeps the
    // text the same on every run.
    m_script = std::make_unique<dmp_database>(m_engine, L"/out/keys.sql", options,
                                              std::make_unique<memory_sink>(m_sink),
                                              dmp_test::fixed_day(2025, 3, 7));
    return *m_script;
  }
  // What the action wrote to the script.
  std::string written(const std::function<void()>& action) {
    // Without this flush, text still buffered from earlier calls would be counted as the action's.
    // The second flush brings in the action's own text. A script must have been opened first.
    m_script->get_output().flush();
    const size_t start = m_sink->bytes.size();
    action();
    m_script->get_output().flush();
    return m_sink->bytes.substr(start);
  }

  // Outlives every script of a test, and so does its tables_locked flag, which says whether a LOCK
  // TABLES is still open.
  sql_engine m_engine;
  recording_handler m_handler;
  // Shared with the sink that the script owns, so the bytes can still be read whatever happens to
  // the script.
  std::shared_ptr<sink_state> m_sink = std::make_shared<sink_state>();
  // Declared last so that it is destroyed first, while the engine, the handler and the sink state
  // it uses still exist.
  std::unique_ptr<dmp_database> m_script;
};

// --- Indexes ------------------------------------------------------------------------

TEST_F(ScriptKeysTest, IndexStatements) {
  struct index_case {
    const char* what;
    bool lock;
    std::wstring table;
    udb_index index;
    // Spelled out rather than built with lines(), because an index statement ends with a bare
    // newline while the LOCK line before it ends with "\r\n".
    std::string expected;
  };
  // Longer than an index name may be: create_index() keeps the first 63 characters. The drop test
  // below shows that delete_fk() writes all 70.
  const std::wstring long_name(70, L'x');
  const index_case cases[] = {
      {"primary key", false, L"T", udb_index(L"PK_T", true, true, false, {L"ID"}),
       "ALTER TABLE `T` ADD PRIMARY KEY `PK_T` (`ID`);\n"},
      {"unique index", false, L"EMP", udb_index(L"EMP_UK", true, false, false, {L"ENAME", L"JOB"}),
       "CREATE UNIQUE INDEX `EMP_UK` ON `EMP`(`ENAME`, `JOB`);\n"},
      {"plain index", false, L"EMP", udb_index(L"EMP_JOB", false, false, false, {L"JOB"}),
       "CREATE INDEX `EMP_JOB` ON `EMP`(`JOB`);\n"},
      {"locked", true, L"T", udb_index(L"PK_T", true, true, false, {L"ID"}),
       "LOCK TABLES `T` WRITE;\r\nALTER TABLE `T` ADD PRIMARY KEY `PK_T` (`ID`);\n"},
      {"quoted names", false, L"a`b", udb_index(long_name, false, false, false, {L"c`d"}),
       "CREATE INDEX `" + std::string(63, 'x') + "` ON `a``b`(`c``d`);\n"},
  };
  for (const index_case& c : cases) {
    SCOPED_TRACE(c.what);
    dump_options options;
    options.b_loc_wri = c.lock;
    dmp_database& script = open(options);
    // The flag stays set after the "locked" case, and the "quoted names" case after it would then
    // fail its check for false.
    m_engine.tables_locked = false;
    // The 7 leaves no trace in the text.
    EXPECT_EQ(written([&] { script.create_index(c.table, 7, c.index); }), c.expected);
    EXPECT_EQ(m_engine.tables_locked, c.lock);
  }
}

TEST_F(ScriptKeysTest, EveryIndexGetsItsOwnLockWithoutUnlockBetween) {
  dmp_database& script = open();
  udb_indexes indexes;
  indexes.push_back(udb_index(L"PK_EMP", true, true, false, {L"EMPNO"}));
  indexes.push_back(udb_index(L"EMP_UK", true, false, false, {L"ENAME", L"JOB"}));
  // A new LOCK TABLES releases the session's earlier locks by itself, so the script needs no
  // UNLOCK TABLES between two indexes.
  EXPECT_EQ(written([&] { script.create_indexes(L"EMP", 0, indexes); }),
            "LOCK TABLES `EMP` WRITE;\r\n"
            "ALTER TABLE `EMP` ADD PRIMARY KEY `PK_EMP` (`EMPNO`);\n"
            "LOCK TABLES `EMP` WRITE;\r\n"
            "CREATE UNIQUE INDEX `EMP_UK` ON `EMP`(`ENAME`, `JOB`);\n");
  // The end of the script closes the lock.
  m_script->close();
  // The leading ";\n" is the end of the last index statement, so the single unlock follows it
  // directly, with no COMMIT as after a table's rows.
  EXPECT_TRUE(m_sink->bytes.ends_with(";\nUNLOCK TABLES;\r\n"));
}

// --- Foreign keys ---------------------------------------------------------------

const char* const kSetOff = "SET FOREIGN_KEY_CHECKS = 0;";
// Ends every section, even one with no keys, so that the rest of the session checks foreign keys
// again.
const char* const kSetOn = "SET FOREIGN_KEY_CHECKS = 1;";
// Adding the index touches only the child table, so only that one is locked.
const char* const kLockEmp = "LOCK TABLES `EMP` WRITE;";
// Under LOCK TABLES a session can use only the tables it has locked, and adding the constraint
// needs the parent as well as the child.
const char* const kLockBoth = "LOCK TABLES `EMP` WRITE, `DEPT` WRITE;";
// The index gets no name here, which leaves the server to choose one that is free.
const char* const kAddIndex = "ALTER TABLE `EMP` ADD INDEX (`DEPTNO`);";
const char* const kFkDept =
    "ALTER TABLE `EMP` ADD CONSTRAINT `FK_DEPT` FOREIGN KEY(`DEPTNO`) REFERENCES "
    "`DEPT`(`DEPTNO`);";

TEST_F(ScriptKeysTest, ForeignKeySections) {
  struct fk_case {
    const char* what;
    bool create_emp;  // EMP created first, with these indexes (its lock then open)
    // An index spares the extra ADD INDEX only if it begins with the key's column, whatever the
    // case: (DEPTNO, ENAME) and (deptno) do, (ENAME, DEPTNO) does not. If the script never created
    // EMP, it knows of no index and adds one.
    std::vector<udb_index> emp_indexes;
    // Constraint names must differ without regard to case. A repeated name keeps its own spelling
    // and gets a five-digit counter, so FK_X, FK_X, fk_x become FK_X, FK_X00000, fk_x00001.
    std::vector<udb_relationship> relationships;
    // The empty first string is the blank line that opens the section. Where EMP was created
    // first, its transaction and lock are closed ahead of that line.
    std::vector<std::string> expected;
    // A key is reported under its name, or under its child table if it has none, which is why the
    // nameless one appears as EMP.
    std::vector<std::string> reported;  // contexts of the failures
  };
  // These two wrap a constraint name into a whole statement, for the cases that differ only in
  // that name.
  const std::string constraint_x = "ALTER TABLE `EMP` ADD CONSTRAINT `";
  const std::string rest_x = "` FOREIGN KEY(`DEPTNO`) REFERENCES `DEPT`(`DEPTNO`);";
  // An index the section adds is remembered: FK_A brings one for DEPTNO, and FK_B on the same
  // column goes straight to its constraint. A refused key leaves nothing behind, neither a LOCK
  // line nor an index, and the keys around it are written as if it were not in the list.
  const fk_case cases[] = {
      {"the worked example",
       false,
       {},
       {fk(L"FK_DEPT", L"EMP", L"DEPT")},
       {"", kSetOff, kLockEmp, kAddIndex, kLockBoth, kFkDept, kSetOn},
       {}},
      {"child index (DEPTNO, ENAME) covers it",
       true,
       {udb_index(L"EMP_DE", false, false, false, {L"DEPTNO", L"ENAME"})},
       {fk(L"FK_DEPT", L"EMP", L"DEPT")},
       {"COMMIT;", "UNLOCK TABLES;", "SET autocommit=1;", "", kSetOff, kLockBoth, kFkDept, kSetOn},
       {}},
      {"child index (deptno) covers it",
       true,
       {udb_index(L"EMP_D", false, false, false, {L"deptno"})},
       {fk(L"FK_DEPT", L"EMP", L"DEPT")},
       {"COMMIT;", "UNLOCK TABLES;", "SET autocommit=1;", "", kSetOff, kLockBoth, kFkDept, kSetOn},
       {}},
      {"child index (ENAME, DEPTNO) does not",
       true,
       {udb_index(L"EMP_ED", false, false, false, {L"ENAME", L"DEPTNO"})},
       {fk(L"FK_DEPT", L"EMP", L"DEPT")},
       {"COMMIT;", "UNLOCK TABLES;", "SET autocommit=1;", "", kSetOff, kLockEmp, kAddIndex,
        kLockBoth, kFkDept, kSetOn},
       {}},
      {"two keys on one column share the index the first adds",
       true,
       {},
       {fk(L"FK_A", L"EMP", L"DEPT"), fk(L"FK_B", L"EMP", L"DEPT")},
       {"COMMIT;", "UNLOCK TABLES;", "SET autocommit=1;", "", kSetOff, kLockEmp, kAddIndex,
        kLockBoth, constraint_x + "FK_A" + rest_x, kLockBoth, constraint_x + "FK_B" + rest_x,
        kSetOn},
       {}},
      {"self-reference",
       false,
       {},
       {fk(L"FK_MGR", L"EMP", L"EMP", L"", L"MGR", L"EMPNO")},
       {"", kSetOff, kLockEmp, "ALTER TABLE `EMP` ADD INDEX (`MGR`);", kLockEmp,
        "ALTER TABLE `EMP` ADD CONSTRAINT `FK_MGR` FOREIGN KEY(`MGR`) REFERENCES `EMP`(`EMPNO`);",
        kSetOn},
       {}},
      {"empty list", false, {}, {}, {"", kSetOff, kSetOn}, {}},
      {"one name three times",
       true,
       {udb_index(L"EMP_D", false, false, false, {L"DEPTNO"})},
       {fk(L"FK_X", L"EMP", L"DEPT"), fk(L"FK_X", L"EMP", L"DEPT"), fk(L"fk_x", L"EMP", L"DEPT")},
       {"COMMIT;", "UNLOCK TABLES;", "SET autocommit=1;", "", kSetOff, kLockBoth,
        constraint_x + "FK_X" + rest_x, kLockBoth, constraint_x + "FK_X00000" + rest_x, kLockBoth,
        constraint_x + "fk_x00001" + rest_x, kSetOn},
       {}},
      {"rule in canonical form",
       true,
       {udb_index(L"EMP_D", false, false, false, {L"DEPTNO"})},
       {fk(L"FK_DEPT", L"EMP", L"DEPT", L"on  delete   cascade")},
       {"COMMIT;", "UNLOCK TABLES;", "SET autocommit=1;", "", kSetOff, kLockBoth,
        "ALTER TABLE `EMP` ADD CONSTRAINT `FK_DEPT` FOREIGN KEY(`DEPTNO`) REFERENCES "
        "`DEPT`(`DEPTNO`) ON DELETE CASCADE;",
        kSetOn},
       {}},
      {"a refused rule skips its record only",
       true,
       {udb_index(L"EMP_D", false, false, false, {L"DEPTNO"})},
       {fk(L"FK_A", L"EMP", L"DEPT"),
        fk(L"FK_BAD", L"EMP", L"DEPT", L"ON DELETE CASCADE; DROP TABLE x"),
        fk(L"", L"EMP", L"DEPT", L"ON DELETE EXPLODE"), fk(L"FK_C", L"EMP", L"DEPT")},
       {"COMMIT;", "UNLOCK TABLES;", "SET autocommit=1;", "", kSetOff, kLockBoth,
        constraint_x + "FK_A" + rest_x, kLockBoth, constraint_x + "FK_C" + rest_x, kSetOn},
       {"Foreign key 'FK_BAD'", "EMP"}},
  };
  for (const fk_case& c : cases) {
    SCOPED_TRACE(c.what);
    // One handler serves all the cases, so the reports of the case before have to go.
    m_handler.reports.clear();
    dmp_database& script = open();
    m_engine.tables_locked = false;
    if (c.create_emp) {
      const table emp = emp_table(c.emp_indexes);
      // Runs outside written(), so the table's own text is not compared. The returned recordset is
      // dropped at once, yet the transaction stays open and create_relationships() has to close
      // it.
      script.create_table(L"EMP", emp.columns, emp.indexes);
    }
    EXPECT_EQ(written([&] { script.create_relationships(c.relationships); }), lines(c.expected));
    // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(m_handler.reports.size(), c.reported.size());
    for (size_t i = 0; i < c.reported.size(); ++i) {
      EXPECT_EQ(m_handler.reports[i].context, c.reported[i]);
      EXPECT_EQ(m_handler.reports[i].kind, tk_continuable);
      // Only the fixed beginning is compared; the rest of the message is left open.
      EXPECT_TRUE(m_handler.reports[i].message.starts_with(
          "Cannot create foreign key.\nUnsupported foreign key rule: "))
          << m_handler.reports[i].message;
    }
    EXPECT_EQ(script.get_item_failures(), c.reported.size());
    // The section's locks stay open until the end of the script.
    EXPECT_EQ(m_engine.tables_locked, !c.relationships.empty());
  }
}

TEST_F(ScriptKeysTest, ForeignKeysWithoutLocks) {
  dump_options options;
  options.b_loc_wri = false;
  dmp_database& script = open(options);
  // Leaving out the locks changes nothing else: the key checks are still switched off and on, and
  // the child index is still added.
  EXPECT_EQ(written([&] { script.create_relationships({fk(L"FK_DEPT", L"EMP", L"DEPT")}); }),
            lines({"", kSetOff, kAddIndex, kFkDept, kSetOn}));
  EXPECT_FALSE(m_engine.tables_locked);
}

TEST_F(ScriptKeysTest, ForeignKeysUseTheFinalNames) {
  dmp_database& script = open();
  udb_names_map& names = script.get_names_map();
  names.add_tn_mapping(L"EMP", L"EMPLOYEES");
  t_names_map columns;
  columns.add(L"DEPTNO", L"DEPT_NO");
  // The column names are filed under the final table name, EMPLOYEES, not under EMP.
  names.add_fn_map(L"EMPLOYEES", columns);
  names.add_fn_map(L"DEPT", columns);
  // The key says "emp" while the mapping was made for "EMP", so the table is looked up without
  // regard to case. The constraint's own name stays as given.
  EXPECT_EQ(written([&] { script.create_relationships({fk(L"FK_DEPT", L"emp", L"DEPT")}); }),
            lines({"", kSetOff, "LOCK TABLES `EMPLOYEES` WRITE;",
                   "ALTER TABLE `EMPLOYEES` ADD INDEX (`DEPT_NO`);",
                   "LOCK TABLES `EMPLOYEES` WRITE, `DEPT` WRITE;",
                   "ALTER TABLE `EMPLOYEES` ADD CONSTRAINT `FK_DEPT` FOREIGN KEY(`DEPT_NO`) "
                   "REFERENCES `DEPT`(`DEPT_NO`);",
                   kSetOn}));

  // The stored indexes are found under the final name.
  const table emp = emp_table({udb_index(L"EMP_D", false, false, false, {L"DEPTNO"})});
  // Creating the table under its final name stores EMP_D for EMPLOYEES and sets the column names
  // of that table anew.
  script.create_table(L"EMPLOYEES", emp.columns, emp.indexes);
  const std::string section =
      written([&] { script.create_relationships({fk(L"FK_DEPT", L"EMP", L"DEPT")}); });
  // The key still says EMP, so finding EMP_D means that the name was mapped before the indexes
  // were searched.
  EXPECT_EQ(section.find("ADD INDEX"), std::string::npos) << section;
  // The child column is now DEPTNO, as create_table() has just written it, while DEPT keeps its
  // earlier mapping to DEPT_NO.
  EXPECT_NE(section.find("FOREIGN KEY(`DEPTNO`) REFERENCES `DEPT`(`DEPT_NO`)"), std::string::npos)
      << section;
}

TEST_F(ScriptKeysTest, TheOldDialectOnlyLogs) {
  dump_options options;
  options.b_new_ver = false;
  dmp_database& script = open(options);
  // Set by hand to show that the call returns before it would close an open lock: the flag must
  // still be true afterwards.
  m_engine.tables_locked = true;
  test_support::log_capture log(3);
  EXPECT_EQ(written([&] { script.create_relationships({fk(L"FK_DEPT", L"EMP", L"DEPT")}); }), "");
  EXPECT_TRUE(log.has_line("This version of MySQL (00031401) doesn't support Foreign Keys"))
      << log.text();
  EXPECT_TRUE(m_engine.tables_locked);
  // No LOCK line was ever written, so the flag is put back before the fixture destroys the script,
  // which uses the same engine.
  m_engine.tables_locked = false;
}

// --- Drops ------------------------------------------------------------------------

TEST_F(ScriptKeysTest, DropStatementsKeepNamesWhole) {
  // One script serves all the cases, since written() returns only what each drop adds.
  dmp_database& script = open();
  const std::wstring long_name(70, L'k');
  struct drop_case {
    const char* what;
    std::function<void()> drop;
    std::string expected;
  };
  // A drop has to use the exact name the object has, so nothing is shortened and a backquote
  // inside a name is doubled. A primary key is dropped without its name. These statements take no
  // lock, although the default options ask for locks elsewhere.
  const drop_case cases[] = {
      {"foreign key", [&] { script.delete_fk(fk(L"FK_DEPT", L"EMP", L"DEPT")); },
       "ALTER TABLE `EMP` DROP FOREIGN KEY `FK_DEPT`;\r\n"},
      {"foreign key with backquotes", [&] { script.delete_fk(fk(L"F`K", L"E`MP", L"DEPT")); },
       "ALTER TABLE `E``MP` DROP FOREIGN KEY `F``K`;\r\n"},
      {"long foreign key name", [&] { script.delete_fk(fk(long_name, L"EMP", L"DEPT")); },
       "ALTER TABLE `EMP` DROP FOREIGN KEY `" + std::string(70, 'k') + "`;\r\n"},
      {"primary key",
       [&] { script.delete_idx(L"T", udb_index(L"PK_T", true, true, false, {L"ID"})); },
       "ALTER TABLE `T` DROP PRIMARY KEY;\r\n"},
      {"index",
       [&] { script.delete_idx(L"T", udb_index(L"EMP_UK", true, false, false, {L"ENAME"})); },
       "ALTER TABLE `T` DROP INDEX `EMP_UK`;\r\n"},
      {"index with backquotes",
       [&] { script.delete_idx(L"T`1", udb_index(L"I`X", false, false, false, {L"A"})); },
       "ALTER TABLE `T``1` DROP INDEX `I``X`;\r\n"},
  };
  for (const drop_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(written(c.drop), c.expected);
  }
}

// --- Views ------------------------------------------------------------------------

TEST_F(ScriptKeysTest, Views) {
  dmp_database& script = open();
  test_support::log_capture log(2);
  // A query must begin with the word select, in any case: a leading space, a WITH or a text
  // shorter than the word gets it skipped. The query of v4 does begin with it but cannot be
  // converted, which counts as a failure instead.
  const udb_database::query_list views = {
      {L"v", L"SELECT 1 AS a"},
      {L" v2", L" select 1"},
      {L"v3", L"WITH x AS (SELECT 1 AS a) SELECT a FROM x"},
      {L"a/b", L"select 2 AS b"},
      {L"a_b", L"select 3 AS c"},
      {L"v4", L"select datediff(mm, a, b) from t"},
      {L"sel", L"selec"},
  };
  // The name a/b would become a_b, which a later view of the same list already bears. The whole
  // list is therefore taken into account before the first statement: the changed name gets the
  // counter and the real a_b keeps its own.
  EXPECT_EQ(written([&] { script.create_views(views); }),
            lines({"CREATE OR REPLACE VIEW `v` AS SELECT 1 AS a;",
                   "CREATE OR REPLACE VIEW `a_b00000` AS select 2 AS b;",
                   "CREATE OR REPLACE VIEW `a_b` AS select 3 AS c;"}));
  EXPECT_EQ(script.get_names_map().get_tn_mapped_name(L"a/b", true), L"a_b00000");
  // Only a name that was changed is recorded, so v and a_b have no entry.
  EXPECT_EQ(script.get_names_map().get_table_map().size(), 1u);
  // The three skipped queries are only logged; v4 alone reaches the handler and the failure count.
  ASSERT_EQ(m_handler.reports.size(), 1u);
  EXPECT_EQ(m_handler.reports[0].context, "View 'v4'");
  EXPECT_EQ(m_handler.reports[0].kind, tk_continuable);
  EXPECT_EQ(script.get_item_failures(), 1u);
  // " select 1", the WITH query and the short text.
  size_t skipped = 0;
  // Each search starts one character past the last hit, so that every line is counted once.
  for (size_t at = log.text().find("Skip non-select query"); at != std::string::npos;
       at = log.text().find("Skip non-select query", at + 1))
    ++skipped;
  EXPECT_EQ(skipped, 3u);
}

TEST_F(ScriptKeysTest, ViewsCloseAnOpenLockFirst) {
  dmp_database& script = open();
  const table dept = dmp_test::dept_table();
  script.create_table(L"DEPT", dept.columns, dept.indexes);
  // The rest of the test proves something only if the table really left its lock open.
  ASSERT_TRUE(m_engine.tables_locked);
  // A view's query may read tables that are not locked, which the server refuses under LOCK
  // TABLES, so the lock has to be closed before the first view.
  EXPECT_EQ(written([&] {
              script.create_views({{L"v", L"SELECT 1 AS a"}});
            }),
            lines({"COMMIT;", "UNLOCK TABLES;", "SET autocommit=1;",
                   "CREATE OR REPLACE VIEW `v` AS SELECT 1 AS a;"}));
  EXPECT_FALSE(m_engine.tables_locked);
}

// --- Write failures ---------------------------------------------------------------

TEST_F(ScriptKeysTest, AWriteFailureThrowsKindOne) {
  struct failure_case {
    const char* what;
    // Takes the script as an argument because every case opens a new one, unlike the drops above,
    // which capture theirs.
    std::function<void(dmp_database&)> write;
  };
  const failure_case cases[] = {
      {"create_index",
       [](dmp_database& s) {
         s.create_index(L"T", 0, udb_index(L"PK_T", true, true, false, {L"ID"}));
       }},
      {"create_relationships",
       [](dmp_database& s) { s.create_relationships({fk(L"FK_DEPT", L"EMP", L"DEPT")}); }},
      {"delete_fk", [](dmp_database& s) { s.delete_fk(fk(L"FK_DEPT", L"EMP", L"DEPT")); }},
      {"delete_idx",
       [](dmp_database& s) { s.delete_idx(L"T", udb_index(L"PK_T", true, true, false, {L"ID"})); }},
      {"create_views",
       [](dmp_database& s) {
         s.create_views({{L"v", L"SELECT 1"}});
       }},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lifts the limit left by the case before, so that the new script can write its opening text.
    m_sink->fail_after = UINT64_MAX;
    dmp_database& script = open();
    // Sends the opening text to the sink while it still accepts bytes, so that the failure falls
    // in the call under test.
    script.get_output().flush();
    // With the limit at the bytes already taken, the next byte fails.
    m_sink->fail_after = m_sink->count;
    // The test does not flush here, so the failure has to come out of the call itself and not wait
    // for close().
    const auto e = test_support::thrown_by([&] { c.write(script); });
    ASSERT_TRUE(e) << "a failed write was not reported";
    // A refused key or view is tk_continuable and goes to the handler. A failed write concerns the
    // whole script, so it is thrown to the caller.
    EXPECT_EQ(e->get_kind(), tk_error);
    EXPECT_STREQ(e->what(), "Cannot write script file '/out/keys.sql': No space left on device");
    // Destroyed while the sink still refuses bytes, so that nothing it has left to write can land
    // in the next case's output.
    m_script.reset();
    m_engine.tables_locked = false;
  }
}

}  // namespace
