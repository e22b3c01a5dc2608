// The run's foreign-key step: which of the dump's keys reach the
// destination, under which names, and what a refused one does to the
// outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/conversion_fakes.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/log_capture.h"

namespace convertor_test {
namespace {

const udb_relationship kDeptKey(L"FK_DEPTNO", L"", L"EMP", L"DEPT", {L"DEPTNO"}, {L"DEPTNO"}, L"");
const udb_relationship kManagerKey(L"FK_MGR", L"", L"EMP", L"EMP", {L"MGR"}, {L"EMPNO"}, L"");

class ForeignKeysRun : public settings_home {
 protected:
  ForeignKeysRun() : job(wrenfeld_settings::agent) {
    job.links = &links;
    job.src = L"/nonexistent/SCOTT.dmp";
    job.dest = L"SCOTT";
    job.engine.server_version = 0x50000;
    wrenfeld_convertor::local_clock = fixed_clock;
  }
  ~ForeignKeysRun() override { wrenfeld_convertor::local_clock = nullptr; }

  void use_dump(std::vector<udb_relationship> keys = {kDeptKey, kManagerKey}) {
    source_table employees = emp();
    employees.columns.push_back(column(L"MGR", VT_I4));
    for (auto& row : employees.rows) row.push_back(ole_variant());
    auto source = std::make_unique<fake_source>(std::vector<source_table>{dept(), employees});
    source->add_relationships(keys);
    job.run_source = std::move(source);
  }
  const destination_state& database() { return links.engine.databases.at(L"SCOTT"); }

  test_support::log_capture log{1};
  fake_links links;
  recording_handler handler;
  wrenfeld_convertor job;
};

TEST_F(ForeignKeysRun, KeysBetweenTablesTheRunCreatedReachTheDestination) {
  struct key_case {
    const char* name;
    std::vector<std::wstring> selected;
    int mode;
    bool tab_def;
    std::vector<std::wstring> existing;  // tables the destination already holds
    std::vector<std::wstring> expected;
    std::vector<std::string> skipped;  // log lines
  };
  const std::wstring dept_key = L"FK_DEPTNO: EMP(DEPTNO) -> DEPT(DEPTNO)";
  const std::wstring manager_key = L"FK_MGR: EMP(MGR) -> EMP(EMPNO)";
  const key_case cases[] = {
      {"every table", {L"DEPT", L"EMP"}, 0, false, {}, {dept_key, manager_key}, {}},
      {"definitions only", {L"DEPT", L"EMP"}, 0, true, {}, {dept_key, manager_key}, {}},
      {"parent not selected",
       {L"EMP"},
       0,
       false,
       {},
       {manager_key},
       {"Foreign key 'FK_DEPTNO' skipped: table 'DEPT' was not created"}},
      {"parent kept by skip mode",
       {L"DEPT", L"EMP"},
       2,
       false,
       {L"DEPT"},
       {manager_key},
       {"Foreign key 'FK_DEPTNO' skipped: table 'DEPT' was not created"}},
      {"both kept by merge",
       {L"DEPT", L"EMP"},
       3,
       false,
       {L"DEPT", L"EMP"},
       {},
       {"Foreign key 'FK_DEPTNO' skipped: table 'EMP' was not created",
        "Foreign key 'FK_MGR' skipped: table 'EMP' was not created"}},
      {"overwritten tables are created",
       {L"DEPT", L"EMP"},
       1,
       false,
       {L"DEPT", L"EMP"},
       {dept_key, manager_key},
       {}},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_links fresh;
    job.links = &fresh;
    for (const std::wstring& table : c.existing) {
      stored_table existing;
      existing.columns = {L"X"};
      fresh.engine.databases[L"SCOTT"].tables[table] = existing;
    }
    use_dump();
    job.mode = c.mode;
    job.tab_def = c.tab_def;
    job.selected_tables = c.selected;
    job.profile_tables.clear();
    const size_t logged_before = log.text().size();
    job();
    const std::string logged = log.text().substr(logged_before);
    EXPECT_EQ(fresh.engine.databases.at(L"SCOTT").foreign_keys, c.expected);
    for (const std::string& line : c.skipped)
      EXPECT_NE(logged.find(line + "\r\n"), std::string::npos) << line;
    EXPECT_NE(logged.find("Converting foreign keys\r\n"), std::string::npos);
    EXPECT_TRUE(handler.reports.empty());
    EXPECT_EQ(job.get_outcome(), run_outcome::completed);
  }
}

TEST_F(ForeignKeysRun, KeysFollowTheUsersRenamesAndSkipALeftOutColumn) {
  use_dump();
  sql_native_type number;
  number.type_name = L"INT";
  auto& edits = *job.get_table_mutator2(L"EMP", L"EMPLOYEES");
  edits.update_field(L"DEPTNO", L"DEPT_NO", number);
  edits.update_field(L"MGR", L"MGR", number)->status = udb_mutator_deleted;
  job.selected_tables = {L"DEPT", L"EMP"};
  job();
  EXPECT_EQ(database().foreign_keys,
            (std::vector<std::wstring>{L"FK_DEPTNO: EMPLOYEES(DEPT_NO) -> DEPT(DEPTNO)"}));
  EXPECT_TRUE(
      log.has_line("Foreign key 'FK_MGR' skipped: column 'MGR' of table 'EMP' was left out"));
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
}

// A text column that references a text key is created comparing as the
// key's column (BINARY), only for a key the run will create, and never
// over the user's own type for it.
TEST_F(ForeignKeysRun, AReferencingTextColumnComparesAsItsKey) {
  struct comparison_case {
    const char* what;
    std::vector<std::wstring> selected;
    bool skip_indexes;
    bool child_edited;
    std::vector<std::wstring> expected;  // of CHILD's ID, CODE, NUM
  };
  const std::vector<std::wstring> binary_code = {L"", L" BINARY", L""};
  const std::vector<std::wstring> none = {L"", L"", L""};
  const comparison_case cases[] = {
      {"parent created after the child", {L"CHILD", L"PARENT", L"NUMS"}, false, false, binary_code},
      {"parent created before the child", {L"PARENT", L"CHILD"}, false, false, binary_code},
      {"parent not converted", {L"CHILD", L"NUMS"}, false, false, none},
      {"keys left out", {L"CHILD", L"PARENT"}, true, false, none},
      {"child column retyped by the user", {L"CHILD", L"PARENT"}, false, true, none},
  };
  for (const comparison_case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_links fresh;
    job.links = &fresh;
    source_table parent{L"PARENT", {column(L"CODE", VT_BSTR)}};
    parent.columns[0].size = 10;
    parent.indexes.push_back(udb_index(L"PK_PARENT", true, true, false, {L"CODE"}));
    source_table numbers{L"NUMS", {column(L"ID", VT_I4)}};
    numbers.indexes.push_back(udb_index(L"PK_NUMS", true, true, false, {L"ID"}));
    source_table child{L"CHILD",
                       {column(L"ID", VT_I4), column(L"CODE", VT_BSTR), column(L"NUM", VT_I4)}};
    child.columns[1].size = 10;
    auto source = std::make_unique<fake_source>(std::vector<source_table>{child, parent, numbers});
    source->add_relationships({{L"FK_CODE", L"", L"CHILD", L"PARENT", {L"CODE"}, {L"CODE"}, L""},
                               {L"FK_NUM", L"", L"CHILD", L"NUMS", {L"NUM"}, {L"ID"}, L""}});
    job.run_source = std::move(source);
    job.selected_tables = c.selected;
    job.profile_tables.clear();
    job.skip_idx = c.skip_indexes;
    job.sql_db_mutator::reset();
    if (c.child_edited) {
      sql_native_type text;
      text.type_name = L"VARCHAR";
      text.length = 12;
      job.get_table_mutator2(L"CHILD", L"CHILD")->update_field(L"CODE", L"CODE", text);
    }
    job();
    EXPECT_EQ(fresh.engine.databases.at(L"SCOTT").tables.at(L"CHILD").key_comparisons, c.expected);
  }
}

TEST_F(ForeignKeysRun, ARefusedKeyEndsTheRunAsFailedInPartAndAbortEndsIt) {
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort);
    fake_links fresh;
    fresh.engine.databases[L"SCOTT"].refused_keys = {L"FK_DEPTNO"};
    job.links = &fresh;
    handler.reports.clear();
    handler.abort = abort;
    use_dump();
    job.selected_tables = {L"DEPT", L"EMP"};
    job();
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0].context, "Foreign key 'FK_DEPTNO'");
    EXPECT_EQ(fresh.engine.databases.at(L"SCOTT").foreign_keys.size(), abort ? 0u : 1u);
    EXPECT_EQ(job.get_outcome(), abort ? run_outcome::aborted : run_outcome::completed_with_errors);
    // Every table is whole; the keys are what the abort left out.
    EXPECT_EQ(job.get_stop_point().in_foreign_keys, abort);
    EXPECT_EQ(job.get_stop_point().table, L"");
    EXPECT_EQ(job.get_stop_point().tables_left, 0u);
    if (abort) {
      EXPECT_TRUE(
          log.has_line("The conversion was aborted. The foreign keys were not all "
                       "created. The rows written stay in the database."));
    }
  }
}

TEST_F(ForeignKeysRun, ADumpWithoutKeysHasNoForeignKeyStep) {
  use_dump({});
  job.selected_tables = {L"DEPT", L"EMP"};
  job();
  EXPECT_FALSE(log.has_line("Converting foreign keys"));
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
}

}  // namespace
}  // namespace convertor_test

namespace convertor_test {
namespace {

// "REFERENCES DEPT" without columns: the parent's primary key. A parent
// without one cannot be referenced, and the user is told.
TEST_F(ForeignKeysRun, AKeyWithoutParentColumnsReferencesThePrimaryKey) {
  source_table no_key = bonus();
  no_key.indexes.clear();
  auto source = std::make_unique<fake_source>(std::vector<source_table>{dept(), emp(), no_key});
  source->add_relationships({{L"FK_DEPT", L"", L"EMP", L"DEPT", {L"DEPTNO"}, {}, L""},
                             {L"FK_BONUS", L"", L"EMP", L"BONUS", {L"ENAME"}, {}, L""}});
  job.run_source = std::move(source);
  job.selected_tables = {L"DEPT", L"EMP", L"BONUS"};
  job();
  EXPECT_EQ(database().foreign_keys,
            (std::vector<std::wstring>{L"FK_DEPT: EMP(DEPTNO) -> DEPT(DEPTNO)"}));
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].context, "Foreign key 'FK_BONUS'");
  EXPECT_EQ(handler.reports[0].message,
            "Cannot create foreign key: it names no columns of table 'BONUS', which has no "
            "primary key.");
  EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
}

}  // namespace
}  // namespace convertor_test
