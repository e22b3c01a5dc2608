// The live database's foreign keys and views against the private MariaDB
// server: the statements sent and their order, what the server then holds,
// and how failed records and views are reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "SQL/sql_fk_rule.h"
#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "tests/SQL/sql_live_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/mariadb_test.h"

namespace {

using test_support::log_capture;

// One report the error handler received.
struct report {
  std::string context;
  std::string text;
  int kind;
};

// Records every report; answers Abort when told to.
class recording_handler : public error_handler {
 public:
  void handle(const tk_exception& failure, bool no_stop) override {
    reports.push_back({context, failure.what(), failure.get_kind()});
    if (abort && !no_stop) throw tk_final_exception();
  }
  std::vector<report> reports;
  bool abort = false;
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

udb_relationship fk(const std::wstring& name, const std::wstring& child, const std::wstring& parent,
                    const std::wstring& rule = L"", const std::wstring& child_column = L"DEPTNO",
                    const std::wstring& parent_column = L"DEPTNO") {
  return udb_relationship(name, L"", child, parent, {child_column}, {parent_column}, rule);
}

class SqlDatabaseKeys : public sql_live::live_test {
 protected:
  void make(const std::string& definition) {
    admin().exec("CREATE TABLE " + m_database + "." + definition + " ENGINE=InnoDB");
  }

  // The statements of the engine's connection from the index on that the
  // keys are made of: foreign-key checks and ALTER TABLE.
  std::vector<std::string> key_statements(size_t from) {
    std::vector<std::string> found;
    const std::vector<std::string> all = sent();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].rfind("SET FOREIGN_KEY_CHECKS", 0) == 0 || all[i].rfind("ALTER TABLE", 0) == 0)
        found.push_back(all[i]);
    return found;
  }

  // Constraint name to delete rule, for the test's database.
  std::vector<std::pair<std::string, std::string>> constraints() {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& row : admin().rows(
             "SELECT CONSTRAINT_NAME, DELETE_RULE FROM information_schema.REFERENTIAL_CONSTRAINTS "
             "WHERE CONSTRAINT_SCHEMA='" +
             m_database + "' ORDER BY CONSTRAINT_NAME"))
      found.emplace_back(row[0].value_or(""), row[1].value_or(""));
    return found;
  }

  std::optional<std::string> session_checks() {
    return test_support::mariadb_value(m_engine.get_connection(), "SELECT @@foreign_key_checks");
  }
};

// How the supporting indexes and the rule come out for the tables as they
// stand: an index counts when it starts with the key's columns.
TEST_F(SqlDatabaseKeys, ConstraintIsAddedAfterTheIndexesItNeeds) {
  struct key_case {
    const char* label;
    const char* emp;
    const char* dept;
    const wchar_t* rule;
    std::vector<std::string> statements;  // between the checks
    const char* delete_rule;
  };
  const std::string constraint =
      "ALTER TABLE `EMP` ADD CONSTRAINT `FK_DEPT` FOREIGN KEY(`DEPTNO`) REFERENCES "
      "`DEPT`(`DEPTNO`)";
  const std::vector<key_case> cases = {
      {"neither indexed",
       "EMP (EMPNO INT, DEPTNO INT)",
       "DEPT (DEPTNO INT, DNAME VARCHAR(14))",
       L"",
       {"ALTER TABLE `EMP` ADD INDEX (`DEPTNO`)", "ALTER TABLE `DEPT` ADD INDEX (`DEPTNO`)",
        constraint},
       "RESTRICT"},
      {"both start with the column",
       "EMP (EMPNO INT, DEPTNO INT, X INT, INDEX (DEPTNO, X))",
       "DEPT (DEPTNO INT PRIMARY KEY, DNAME VARCHAR(14))",
       L"on  delete cascade",
       {constraint + " ON DELETE CASCADE"},
       "CASCADE"},
      {"the column second in an index",
       "EMP (EMPNO INT, DEPTNO INT, X INT, INDEX (X, DEPTNO))",
       "DEPT (DEPTNO INT UNIQUE, DNAME VARCHAR(14))",
       L"ON UPDATE SET NULL",
       {"ALTER TABLE `EMP` ADD INDEX (`DEPTNO`)", constraint + " ON UPDATE SET NULL"},
       "RESTRICT"},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.label);
    admin().exec("DROP TABLE IF EXISTS " + qualified("EMP") + ", " + qualified("DEPT"));
    make(c.emp);
    make(c.dept);
    auto database = open();
    const log_capture log;
    const size_t before = sent().size();
    database->create_relationships({fk(L"FK_DEPT", L"EMP", L"DEPT", c.rule)});

    std::vector<std::string> expected = {"SET FOREIGN_KEY_CHECKS = 0"};
    expected.insert(expected.end(), c.statements.begin(), c.statements.end());
    expected.push_back("SET FOREIGN_KEY_CHECKS = 1");
    EXPECT_EQ(key_statements(before), expected);
    EXPECT_EQ(constraints(),
              (std::vector<std::pair<std::string, std::string>>{{"FK_DEPT", c.delete_rule}}));
    EXPECT_EQ(session_checks(), "1");
    EXPECT_EQ(database->get_item_failures(), 0u);
    // The run writes this line once for both destinations.
    EXPECT_EQ(count_of(log.text(), "Converting foreign keys"), 0u);
  }
}

// Renamed tables and columns are found under their server names.
TEST_F(SqlDatabaseKeys, SourceNamesAreMappedToServerNames) {
  make("EMP_1 (EMPNO INT, DEPT_NO INT)");
  make("DEPT (DEPTNO INT PRIMARY KEY)");
  auto database = open();
  database->get_names_map().add_tn_mapping(L"emp", L"EMP_1");
  t_names_map columns;
  columns.add(L"DEPTNO", L"DEPT_NO");
  database->get_names_map().add_fn_map(L"EMP_1", columns);
  const size_t before = sent().size();

  database->create_relationships({fk(L"FK_DEPT", L"emp", L"DEPT")});
  EXPECT_EQ(key_statements(before),
            (std::vector<std::string>{
                "SET FOREIGN_KEY_CHECKS = 0", "ALTER TABLE `EMP_1` ADD INDEX (`DEPT_NO`)",
                "ALTER TABLE `EMP_1` ADD CONSTRAINT `FK_DEPT` FOREIGN KEY(`DEPT_NO`) REFERENCES "
                "`DEPT`(`DEPTNO`)",
                "SET FOREIGN_KEY_CHECKS = 1"}));
  EXPECT_EQ(constraints().size(), 1u);
}

// A name used once in the call is not used again, whatever its case.
TEST_F(SqlDatabaseKeys, RepeatedNamesGetGeneratedOnes) {
  make("EMP (EMPNO INT, DEPTNO INT, MGR INT, BOSS INT)");
  make("DEPT (DEPTNO INT PRIMARY KEY)");
  make("BOSS (ID INT PRIMARY KEY)");
  auto database = open();
  recording_handler handler;
  database->create_relationships({fk(L"FK_X", L"EMP", L"DEPT"),
                                  fk(L"FK_X", L"EMP", L"BOSS", L"", L"MGR", L"ID"),
                                  fk(L"fk_x", L"EMP", L"BOSS", L"", L"BOSS", L"ID"),
                                  fk(L"FK_X00000", L"BOSS", L"DEPT", L"", L"ID", L"DEPTNO")});
  EXPECT_TRUE(handler.reports.empty());
  std::vector<std::string> names;
  for (const auto& [name, rule] : constraints()) names.push_back(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FK_X", "FK_X00000", "FK_X0000000000", "fk_x00001"}));
}

// Each failed record is reported with why it failed, and the next one is
// still created.
TEST_F(SqlDatabaseKeys, FailedRecordsAreReportedWithTheirCause) {
  make("EMP (EMPNO INT, DEPTNO INT, CODE INT)");
  make("DEPT (DEPTNO INT PRIMARY KEY, CODE VARCHAR(10) UNIQUE)");
  auto database = open();
  recording_handler handler;
  const log_capture log;
  const size_t before = sent().size();

  database->create_relationships({
      fk(L"FK_A", L"NOPE", L"DEPT"),
      fk(L"FK_P", L"EMP", L"GONE"),
      fk(L"FK_R", L"EMP", L"DEPT", L"ON DELETE EXPLODE"),
      fk(L"", L"EMP", L"DEPT", L"", L"CODE", L"CODE"),  // INT referencing VARCHAR
      fk(L"FK_B", L"EMP", L"DEPT"),
  });

  // A cause the run names is told as it is; the server's follows a request
  // to contact support.
  const std::string failure = "Cannot create foreign key.\n";
  ASSERT_EQ(handler.reports.size(), 4u);
  const struct {
    const char* context;
    const char* cause;
  } expected[] = {
      {"Foreign key 'FK_A'", "Table 'NOPE' not exists"},
      {"Foreign key 'FK_P'", "Table 'GONE' not exists"},
      {"Foreign key 'FK_R'", "Unsupported foreign key rule: ON DELETE EXPLODE"},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(handler.reports[i].context, expected[i].context);
    EXPECT_EQ(handler.reports[i].text, failure + expected[i].cause);
    EXPECT_EQ(handler.reports[i].kind, 0);
  }
  // The server's refusal, under the child table's name for a record
  // without one, carries the server's own text.
  const report& refused = handler.reports[3];
  EXPECT_EQ(refused.context, "EMP");
  EXPECT_EQ(refused.kind, 0);
  const std::string unknown =
      "Cannot create foreign key. Contact to the product's support for the solution.\n";
  ASSERT_EQ(refused.text.rfind(unknown, 0), 0u) << refused.text;
  const std::string cause = refused.text.substr(unknown.size());
  EXPECT_NE(cause.find("onstraint"), std::string::npos) << cause;

  EXPECT_EQ(count_of(log.text(), "Error while creating FK:"), 4u);
  EXPECT_EQ(database->get_item_failures(), 4u);
  // Nothing of the refused rule reached the server.
  for (const std::string& statement : key_statements(before))
    EXPECT_EQ(statement.find("EXPLODE"), std::string::npos) << statement;
  EXPECT_EQ(constraints(),
            (std::vector<std::pair<std::string, std::string>>{{"FK_B", "RESTRICT"}}));
  EXPECT_EQ(session_checks(), "1");
}

// Abort answered to a report leaves at once, and the session is not left
// with foreign-key checks off.
TEST_F(SqlDatabaseKeys, AbortLeavesAtOnceWithChecksOn) {
  make("EMP (EMPNO INT, DEPTNO INT)");
  make("DEPT (DEPTNO INT PRIMARY KEY)");
  auto database = open();
  recording_handler handler;
  handler.abort = true;
  EXPECT_EQ(session_checks(), "0");  // as the engine's session starts

  EXPECT_THROW(
      database->create_relationships({fk(L"FK_A", L"NOPE", L"DEPT"), fk(L"FK_B", L"EMP", L"DEPT")}),
      tk_final_exception);
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].context, "Foreign key 'FK_A'");
  EXPECT_TRUE(constraints().empty());
  EXPECT_EQ(session_checks(), "1");
}

// An old server and the append mode create nothing and say why once.
TEST_F(SqlDatabaseKeys, OldServerAndAppendModeCreateNothing) {
  make("EMP (EMPNO INT, DEPTNO INT)");
  make("DEPT (DEPTNO INT PRIMARY KEY)");
  const struct {
    uint32_t version;
    int mode;
    const char* line;
  } cases[] = {
      {0x3172B, 0xA8, "This version of MySQL doesn't support Foreign Keys"},
      {0, 8, "Foreign keys are not converted in append mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto database = open(c.mode);
    const uint32_t real_version = m_engine.server_version;
    if (c.version != 0) m_engine.server_version = c.version;
    recording_handler handler;
    const log_capture log;
    const size_t before = sent().size();
    database->create_relationships({fk(L"FK_A", L"NOPE", L"DEPT"), fk(L"FK_B", L"EMP", L"DEPT")});
    m_engine.server_version = real_version;
    EXPECT_TRUE(key_statements(before).empty());
    EXPECT_EQ(sent().size(), before);
    EXPECT_TRUE(handler.reports.empty());
    EXPECT_EQ(count_of(log.text(), c.line), 1u);
    EXPECT_TRUE(constraints().empty());
  }
}

TEST_F(SqlDatabaseKeys, ViewsAreCreatedSkippedOrReported) {
  auto database = open();
  recording_handler handler;
  const log_capture log;
  database->create_views({
      {L"v", L"SELECT 1 AS a"},
      {L"blank", L" select 1"},
      {L"with", L"WITH x AS (SELECT 1 AS a) SELECT a FROM x"},
      {L"w", L"SELECT * FROM no_such_table"},
      {L"m", L"SELECT DATEDIFF(month, '2020-01-01', '2020-03-01') AS n"},
      {L"after", L"select 2 AS b"},
      {L"v/1", L"Select 3 AS c"},
  });

  EXPECT_EQ(admin().value("SELECT * FROM " + qualified("v")), "1");
  EXPECT_EQ(admin().value("SELECT * FROM " + qualified("after")), "2");
  EXPECT_EQ(admin().value("SELECT * FROM " + qualified("v_1")), "3");
  EXPECT_EQ(database->get_names_map().get_tn_mapped_name(L"v/1", true), L"v_1");
  const auto views =
      admin().rows("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA='" +
                   m_database + "' ORDER BY TABLE_NAME");
  std::vector<std::string> names;
  for (const auto& row : views) names.push_back(row[0].value_or(""));
  EXPECT_EQ(names, (std::vector<std::string>{"after", "v", "v_1"}));

  EXPECT_EQ(count_of(log.text(), "Skip non-select query"), 2u);
  // Each refused view with the refusal's own text: the server's, or the
  // rewriter's for a text MySQL cannot express.
  ASSERT_EQ(handler.reports.size(), 2u);
  EXPECT_EQ(handler.reports[0].context, "View 'w'");
  EXPECT_NE(handler.reports[0].text.find("no_such_table"), std::string::npos)
      << handler.reports[0].text;
  EXPECT_EQ(handler.reports[0].kind, 0);
  EXPECT_EQ(handler.reports[1].context, "View 'm'");
  EXPECT_EQ(handler.reports[1].text.rfind("View text cannot be converted: DATEDIFF(month", 0), 0u)
      << handler.reports[1].text;
  EXPECT_EQ(sent_starting("CREATE OR REPLACE VIEW `m`"), 0u);
  EXPECT_EQ(database->get_item_failures(), 2u);
}

}  // namespace
