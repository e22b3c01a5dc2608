// The database and engine bases: table names, index and statement plumbing,
// fixed internal errors, and database files.
#include "UDB/udb_database.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/udb_engine.h"
#include "platform/utf.h"
#include "tests/UDB/udb_test_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using names = std::vector<std::wstring>;

std::string narrow(const std::wstring& text) { return platform::wide_to_utf8(text); }

using test_support::test_database;

// Records what the base hands to the slots it calls.
class recording_database : public test_database {
 public:
  // Returning no recordset is enough here: the only caller tested, empty_table, is judged by the
  // statement text it passes.
  std::unique_ptr<udb_recordset> query(const std::wstring& statement) override {
    statements.push_back(statement);
    return nullptr;
  }
  void create_index(const std::wstring& table, int option, const udb_index& index) override {
    // Joins the three arguments into one string, so option 3 and index PK on table T give "T/3/PK"
    // and a single list comparison checks arguments and call order together.
    created.push_back(table + L"/" + std::to_wstring(option) + L"/" + index.name);
  }

  names statements;
  names created;
};

TEST(UdbDatabase, TableExistence) {
  const struct {
    bool case_sensitive;
    names tables;
    std::wstring name;
    bool expected;
  } cases[] = {
      {false, {L"emp"}, L"EMP", true},         {true, {L"emp"}, L"EMP", false},
      {true, {L"dept", L"emp"}, L"emp", true}, {false, {L"\u00e9tat"}, L"\u00c9TAT", true},
      {false, {L"emp"}, L"em", false},         {false, {}, L"emp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.name) + (c.case_sensitive ? " exact" : ""));
    // The flag picks the comparison: "emp" answers to "EMP" only when it is false. That folding
    // reaches beyond ASCII, as the accented pair shows, and whole names are compared, so "em" does
    // not find "emp".
    const test_database db(c.case_sensitive, c.tables);
    EXPECT_EQ(db.is_table_exist(c.name), c.expected);
  }
}

TEST(UdbDatabase, EmptyTableListIsTraced) {
  const test_support::log_capture log(2);
  const test_database db;
  // A database built without tables answers false and leaves a trace line; an empty list is not an
  // error.
  EXPECT_FALSE(db.is_table_exist(L"emp"));
  EXPECT_TRUE(log.has_line("Tables list is EMPTY!")) << log.text();
}

TEST(UdbDatabase, DeletingTables) {
  test_database db(false, {L"a", L"b", L"c"});
  // The comparison ignores case here, so "B" removes the entry stored as "b" and the other two
  // keep their order.
  EXPECT_TRUE(db.delete_tab(L"B"));
  EXPECT_EQ(db.get_table_names(), (names{L"a", L"c"}));
  const test_support::log_capture log(2);
  // The entry is already gone: a second delete returns false, traces the reason and leaves the
  // list as it was.
  EXPECT_FALSE(db.delete_tab(L"b"));
  EXPECT_TRUE(log.has_line("Table not found!")) << log.text();
  EXPECT_EQ(db.get_table_names(), (names{L"a", L"c"}));

  test_database exact(true, {L"a", L"A"});
  // Both spellings are present and the one asked for stands second. A comparison that ignored case
  // would stop at "a" and leave the wrong table in the list.
  EXPECT_TRUE(exact.delete_tab(L"A"));
  EXPECT_EQ(exact.get_table_names(), (names{L"a"}));
}

TEST(UdbDatabase, EmptyTableRunsOneDeleteStatement) {
  recording_database db;
  db.empty_table(L"T");
  // The whole list is compared, so a second statement would fail the test as surely as a different
  // text. The table name goes in as given, without quotes.
  EXPECT_EQ(db.statements, (names{L"delete from T"}));
}

TEST(UdbDatabase, UnreachableSlotsAreInternalErrors) {
  test_database db;
  const udb_schema columns;
  const udb_indexes indexes;
  const struct {
    const char* what;
    std::function<void()> call;
    // This number goes into the expected message. empty_table shares 111 with the plain query
    // because it fails inside the query it makes, while the partitioned create_table has its own,
    // 50.
    int line;
  } cases[] = {
      {"base query", [&] { db.query(L"select 1"); }, 111},
      {"empty_table through the base query", [&] { db.empty_table(L"T"); }, 111},
      {"partitioned table", [&] { db.create_table(L"T", names{L"p1"}, columns, indexes); }, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      // Reached only when the call returns normally. ADD_FAILURE records that without leaving the
      // test, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const tk_mail_assertion& e) {
      EXPECT_EQ(std::string(e.what()), make_err_meggase("udb_db", c.line));
      EXPECT_EQ(e.get_kind(), tk_internal);
    }
  }
}

TEST(UdbDatabase, CreateIndexesCallsCreateIndexInOrder) {
  recording_database db;
  {
    // The inner scope confines this capture to the empty-list half of the test.
    const test_support::log_capture log;
    // With no indexes the start, the size and the end are still traced, but create_index is not
    // called.
    db.create_indexes(L"T", 7, udb_indexes());
    EXPECT_TRUE(db.created.empty());
    for (const char* line : {"udb_database::create_indexes(T)", "idxs.size=0",
                             "udb_database::create_indexes - at the END"})
      EXPECT_TRUE(log.has_line(line)) << line << "\n" << log.text();
  }
  udb_indexes indexes;
  indexes.push_back(udb_index(L"PK", true, true));
  indexes.push_back(udb_index(L"I1", false, false));
  db.create_indexes(L"T", 3, indexes);
  // The base makes one create_index call for each entry, in list order, and hands the same table
  // and option to both.
  EXPECT_EQ(db.created, (names{L"T/3/PK", L"T/3/I1"}));
}

TEST(UdbDatabase, GetQueriesEmptiesTheList) {
  test_database db;
  // The list starts with two entries so that clearing it can be told from leaving it untouched.
  names list{L"q1", L"q2"};
  db.get_queries(list);
  EXPECT_TRUE(list.empty());
}

TEST(UdbDatabase, RelationshipsAreAppendedAsCopies) {
  test_database db;
  std::vector<udb_relationship> first(2);
  first[0].fk_name = L"FK1";
  first[1].fk_name = L"FK2";
  db.add_relationships(first);
  // Changes the caller's vector after the call. The stored entry must still read FK1, which holds
  // only if the database took a copy.
  first[0].fk_name = L"changed";
  std::vector<udb_relationship> second(1);
  second[0].fk_name = L"FK3";
  db.add_relationships(second);
  // The argument refers to the very list being extended. Growing a vector can move its elements,
  // so appending straight from it could read freed memory; the three entries must become six, in
  // the same order twice.
  db.add_relationships(db.get_relationships());  // its own list, doubled
  names got;
  for (const auto& r : db.get_relationships()) got.push_back(r.fk_name);
  EXPECT_EQ(got, (names{L"FK1", L"FK2", L"FK3", L"FK1", L"FK2", L"FK3"}));
}

// A zero byte a damaged name brought into a report would end it where it
// is printed: the rest of the report, and what it names, still shows.
TEST(UdbDatabase, ReadFaultsKeepNoZeroByte) {
  test_database db;
  // The length is given because the text has a zero byte inside: built from the pointer alone, the
  // string would end after the A. All 37 bytes count, the zero included.
  db.add_read_fault(std::string("Table 'T': the name 'A\0B' is damaged.", 37));
  // An assertion, not an expectation, since the next line reads element 0.
  ASSERT_EQ(db.get_read_faults().size(), 1u);
  // The zero byte is replaced by a question mark, not dropped, so the text keeps its length and
  // the C string comparison reaches the end.
  EXPECT_STREQ(db.get_read_faults()[0].c_str(), "Table 'T': the name 'A?B' is damaged.");
}

// The base engine: databases are files.
class test_engine : public udb_engine {
 public:
  // Creating and opening are stubs, as the tests below call only is_db_exist and db_delete.
  std::unique_ptr<udb_database> create_db(const std::wstring&) override { return nullptr; }
  std::unique_ptr<udb_database> open_db(const std::wstring&, int, const std::wstring&) override {
    return nullptr;
  }
};

// Googletest builds a new fixture for each test, so every test starts with its own temporary
// folder and leaves nothing for the next.
class UdbEngine : public ::testing::Test {
 protected:
  // The folder helper works with narrow UTF-8 names while the engine takes wide ones, so each path
  // is converted here.
  std::wstring path(const std::string& name) const {
    return platform::utf8_to_wide(m_dir.file(name));
  }

  test_support::temp_dir m_dir;
  test_engine m_engine;
};

TEST_F(UdbEngine, ExistenceMeansARegularFile) {
  test_support::write_file(m_dir.file("db.sql"), "x");
  // Written under its UTF-8 bytes and later looked up through a wide string, which proves that the
  // engine converts names back to the same bytes.
  test_support::write_file(m_dir.file("\xc3\xa9t\xc3\xa9.sql"), "x");
  std::filesystem::create_directory(m_dir.file("folder"));
  const struct {
    const char* name;
    bool expected;
  } cases[] = {
      {"db.sql", true},
      {"\xc3\xa9t\xc3\xa9.sql", true},
      {"folder", false},
      {"missing.sql", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_engine.is_db_exist(path(c.name)), c.expected);
  }
}

TEST_F(UdbEngine, DeleteRemovesTheFile) {
  test_support::write_file(m_dir.file("db.sql"), "x");
  m_engine.db_delete(path("db.sql"));
  // Asks the file system directly, so the result does not depend on is_db_exist being right.
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("db.sql")));
}

TEST_F(UdbEngine, DeleteFailuresCarryTheSystemError) {
  std::filesystem::create_directory(m_dir.file("folder"));
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"missing.sql", ENOENT}, {"folder", EISDIR},  // never removes a directory, even an empty one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      m_engine.db_delete(path(c.name));
      ADD_FAILURE() << "no exception";
    } catch (const tk_exception& e) {
      EXPECT_EQ(e.get_kind(), tk_error);
      EXPECT_EQ(e.get_code(), c.code);
      // The message is exactly the system's text for the code, with no file name or prefix around
      // it.
      EXPECT_EQ(std::string(e.what()), std::strerror(c.code));
    }
  }
  // The folder is empty, so a general remove call would have succeeded on it. It must still be
  // there after the failed delete.
  EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("folder")));
}

}  // namespace
