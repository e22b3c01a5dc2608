// The read-ahead reader on the engine's unbuffered connection: cache loads,
// a connection left clean after every way out, statements without rows and
// a read that fails midway.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SQL/sql_engine.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_tmp_recordset.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/mariadb_test.h"

namespace {

using test_support::mariadb_exec;
using test_support::mariadb_value;

// The sizes of the cache loads, from the reader's traces.
std::vector<int> cache_loads(const std::string& log) {
  std::vector<int> loads;
  std::istringstream lines(log);
  std::string line;
  const std::string marker = "records.size()=";
  while (std::getline(lines, line)) {
    if (line.rfind(marker, 0) == 0) loads.push_back(std::stoi(line.substr(marker.size())));
  }
  return loads;
}

class SqlTmpRecordsetServer : public test_support::mariadb_test {
 protected:
  void SetUp() override {
    test_support::mariadb_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_engine = std::make_unique<sql_engine>();
    m_engine->connect(settings().host, settings().user, settings().password,
                      static_cast<int>(settings().port));
    // Sequence tables need a current database.
    ASSERT_TRUE(m_engine->is_db_exist(L"mysql"));
  }
  void TearDown() override {
    m_engine.reset();
    test_support::mariadb_test::TearDown();
  }

  MYSQL* connection() { return m_engine->get_connection(); }
  std::unique_ptr<sql_tmp_recordset> select(const std::string& statement) {
    mariadb_exec(connection(), statement);
    return std::make_unique<sql_tmp_recordset>(mysql_use_result(connection()), connection());
  }

 private:
  std::unique_ptr<sql_engine> m_engine;
};

TEST_F(SqlTmpRecordsetServer, ReadsAheadAThousandRowsAtATime) {
  test_support::log_capture log(1);
  auto rows = select("SELECT seq FROM seq_1_to_2500");
  ASSERT_EQ(rows->get_field_count(), 1u);
  uint64_t expected = 1;
  for (rows->reset(); !rows->is_eof(); rows->next()) {
    ASSERT_EQ(rows->get_item1()->at(0)->to_string(), std::to_string(expected));
    ++expected;
  }
  EXPECT_EQ(expected, 2501u);
  EXPECT_EQ(cache_loads(log.text()), (std::vector<int>{1000, 1000, 500, 0}));
  EXPECT_EQ(rows->get_item1(), nullptr);
  // Read to the end: the connection is free while the reader still exists.
  EXPECT_EQ(mariadb_value(connection(), "SELECT 7"), "7");
}

TEST_F(SqlTmpRecordsetServer, DeletingAHalfReadResultFreesTheConnection) {
  auto rows = select("SELECT seq FROM seq_1_to_2500");
  rows->reset();
  rows->next();
  rows.reset();
  EXPECT_EQ(mariadb_value(connection(), "SELECT 7"), "7");
}

TEST_F(SqlTmpRecordsetServer, RunsItsOwnStatement) {
  sql_tmp_recordset rows(connection(), "SELECT 'a' AS x, 2 AS y");
  ASSERT_EQ(rows.get_field_count(), 2u);
  EXPECT_STREQ(rows.get_fields()[1].name, "y");
  rows.initialize();
  rows.reset();
  ASSERT_FALSE(rows.is_eof());
  EXPECT_EQ(rows.get_item1()->at(0)->to_wstring(), L"a");
  EXPECT_EQ(rows.get_item1()->at(1)->to_long(), 2);
  rows.next();
  EXPECT_TRUE(rows.is_eof());
}

TEST_F(SqlTmpRecordsetServer, StatementsWithoutRowsAndRefusedOnes) {
  {
    sql_tmp_recordset rows(connection(), "SET @wf_x = 1");
    EXPECT_EQ(rows.get_fields(), nullptr);
    EXPECT_TRUE(rows.is_eof());
  }
  const auto e = test_support::thrown_by<sql_exception>(
      [&] { sql_tmp_recordset rows(connection(), "SELEKT 1"); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_EQ(e->get_code(), 0x400428);  // 1064, a syntax error
  EXPECT_EQ(mariadb_value(connection(), "SELECT 7"), "7");
}

TEST_F(SqlTmpRecordsetServer, MisuseIsAnInternalError) {
  auto rows = select("SELECT 1");
  udb_record row;
  const auto appended =
      test_support::thrown_by<tk_mail_assertion>([&] { rows->append_record(row); });
  ASSERT_TRUE(appended) << "appended";
  EXPECT_STREQ(appended->what(), make_err_meggase("sql_recs", 392).c_str());
  const auto unbuilt =
      test_support::thrown_by<tk_mail_assertion>([&] { sql_tmp_recordset none(nullptr); });
  ASSERT_TRUE(unbuilt) << "built without a result";
  EXPECT_STREQ(unbuilt->what(), make_err_meggase("sql_recs", 399).c_str());
}

TEST_F(SqlTmpRecordsetServer, LostConnectionMidwayIsAnErrorNotTheEnd) {
  const unsigned long thread = mysql_thread_id(connection());
  auto rows = select("SELECT seq FROM seq_1_to_10000000");
  rows->reset();
  ASSERT_FALSE(rows->is_eof());
  admin().exec("KILL CONNECTION " + std::to_string(thread));
  uint64_t read = 0;
  const auto e = test_support::thrown_by<sql_exception>([&] {
    for (; !rows->is_eof(); rows->next()) ++read;
  });
  ASSERT_TRUE(e) << "the rows ended after " << read;
  EXPECT_EQ(e->get_code(), 0x4007DD) << e->what();  // 2013, lost connection
  EXPECT_LT(read, 10000000u);
}

}  // namespace
