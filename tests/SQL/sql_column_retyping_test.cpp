// The retyping statement of one column: the definition CREATE TABLE wrote
// for it, with only the type changed, whatever else the table holds.
#include "SQL/sql_column_retyping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_engine.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_schema.h"
#include "tests/support/log_capture.h"
#include "values/ole_date.h"

namespace {

// Builds a small source table in memory and compares the ALTER TABLE text that
// sql_retyping_statement returns for one of its columns. Each test adds columns through the
// fixture, changes them through the returned reference, then passes the schema, the indexes and a
// zero-based column position. The schema holds plain pointers, so the columns stay owned by the
// fixture for as long as the schema is used.
class ColumnRetyping : public ::testing::Test {
 protected:
  // The version is set before any test body runs, so the expected texts do not depend on what a
  // new engine starts with.
  ColumnRetyping() { m_engine.server_version = 0x50000; }

  // The reference stays valid while more columns are added: growing m_owned moves the pointers,
  // not the columns they own.
  t_ftd& add(const std::wstring& name, VARTYPE type, int32_t size = 8) {
    m_owned.push_back(std::make_unique<t_ftd>(size, name, type, false, false, ole_variant(),
                                              t_ftd_trusted_date, std::wstring()));
    m_columns.push_back(m_owned.back().get());
    return *m_owned.back();
  }

  sql_engine m_engine;
  // Declared before m_columns, so it is destroyed after the schema that points into it.
  std::vector<std::unique_ptr<t_ftd>> m_owned;
  udb_schema m_columns;
  udb_indexes m_indexes;
};

TEST_F(ColumnRetyping, TheStatementKeepsTheColumnsDefinition) {
  struct retyping_case {
    const char* what;
    bool not_null;
    ole_variant fallback;
    std::wstring comment;
    const char* key;      // "primary", "unique" or ""
    std::wstring native;  // the type the column was created with
    std::wstring type;
    std::wstring expected;  // after "ALTER TABLE `T` MODIFY "
  };
  // An empty variant stands for no default, so those cases expect no DEFAULT clause.
  const ole_variant none;
  const ole_variant day(ole_date("2001-02-03"));
  const retyping_case cases[] = {
      {"nullable stays nullable", false, none, L"", "", L"", L"DATE", L"`D` DATE"},
      {"NOT NULL stays", true, none, L"", "", L"", L"DATE", L"`D` DATE NOT NULL"},
      {"a default stays", false, day, L"", "", L"", L"DATE", L"`D` DATE DEFAULT '2001-02-03'"},
      {"NOT NULL, default and comment", true, day, L"hired", "", L"", L"DATE",
       L"`D` DATE NOT NULL DEFAULT '2001-02-03' COMMENT 'hired'"},
      {"a primary key column is NOT NULL", false, none, L"", "primary", L"", L"TIME",
       L"`D` TIME NOT NULL"},
      {"text gets the run's character set", false, none, L"", "", L"", L"CHAR(19)",
       L"`D` CHAR(19) CHARACTER SET utf8"},
      {"text in a unique key compares as bytes", false, none, L"", "unique", L"", L"CHAR(19)",
       L"`D` CHAR(19) BINARY CHARACTER SET utf8"},
      {"the type the edits chose is replaced", true, none, L"", "", L"DATETIME", L"DATE",
       L"`D` DATE NOT NULL"},
  };
  for (const retyping_case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three are emptied together: a kept schema entry would point to a destroyed column, and a
    // kept index would make the next case's D a key column.
    m_owned.clear();
    m_columns.clear();
    m_indexes.clear();
    // K takes position 0, which puts D at position 1, the one passed below.
    add(L"K", VT_I4, 0);
    t_ftd& date = add(L"D", VT_DATE);
    date.b_not_null = c.not_null;
    date.default_value = c.fallback;
    date.comment = c.comment;
    date.native_type = c.native;
    const std::string key = c.key;
    // "unique" gives the flags true, false and "primary" gives true, true; an empty key leaves the
    // table without indexes.
    if (!key.empty()) m_indexes.push_back(udb_index(L"K1", true, key == "primary", false, {L"D"}));
    EXPECT_EQ(sql_retyping_statement(L"T", m_columns, m_indexes, 1, c.type),
              L"ALTER TABLE `T` MODIFY " + c.expected);
  }
}

// The column is named as the table was created: "d" after "D" is renamed
// there, and a missing definition before it takes no place.
TEST_F(ColumnRetyping, TheColumnKeepsItsCreatedNameAndPlace) {
  add(L"D", VT_DATE);
  // The empty entry still counts as a position, so d is retyped as 2, yet its generated suffix is
  // 00000.
  m_columns.push_back(nullptr);
  add(L"d", VT_DATE).b_not_null = true;
  EXPECT_EQ(sql_retyping_statement(L"T", m_columns, m_indexes, 0, L"DATE"),
            L"ALTER TABLE `T` MODIFY `D` DATE");
  EXPECT_EQ(sql_retyping_statement(L"T", m_columns, m_indexes, 2, L"DATE"),
            L"ALTER TABLE `T` MODIFY `d00000` DATE NOT NULL");
  // Position 1 is the empty entry and 3 is one past the last; both give an empty statement.
  EXPECT_EQ(sql_retyping_statement(L"T", m_columns, m_indexes, 1, L"DATE"), L"");
  EXPECT_EQ(sql_retyping_statement(L"T", m_columns, m_indexes, 3, L"DATE"), L"");
}

// What the table's creation reported about its other columns is not
// reported again for every retyped column.
TEST_F(ColumnRetyping, OtherColumnsAreNotReportedAgain) {
  t_ftd& long_text = add(L"L", VT_BSTR, 21845);
  long_text.default_value = ole_variant(L"x");
  // One character over the 1024 that the message below names.
  long_text.comment = std::wstring(1025, L'c');
  // MySQL allows one AUTO_INCREMENT column per table, so a second one gives the table's creation
  // something to report.
  add(L"A", VT_I4, 0).b_auto_number = true;
  add(L"B", VT_I8, 0).b_auto_number = true;
  add(L"D", VT_DATE);
  test_support::log_capture log(3);
  EXPECT_EQ(sql_retyping_statement(L"T", m_columns, m_indexes, 3, L"DATE"),
            L"ALTER TABLE `T` MODIFY `D` DATE");
  const std::string text = log.text();
  for (const char* repeated : {"takes no default value", "cut to 1024 characters",
                               "is not AUTO_INCREMENT", "converted into LONG TEXT"})
    EXPECT_EQ(text.find(repeated), std::string::npos) << repeated << "\n" << text;
}

}  // namespace
