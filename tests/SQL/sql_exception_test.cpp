// The MySQL exceptions: codes, kinds and where their text comes from.
#include "SQL/sql_exception.h"

#include <gtest/gtest.h>

#include "SQL/sql_engine.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"

namespace {

TEST(SqlException, CodeIsTheErrorNumberAboveTheMysqlBase) {
  const struct {
    unsigned number;
    int code;
  } cases[] = {
      {1045, 0x400415}, {2003, 0x4007D3}, {1062, 0x400426}, {0, 0x400000}, {0x10005, 0x400005},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const sql_exception e("text", c.number);
    EXPECT_EQ(e.get_code(), c.code);
    EXPECT_EQ(e.get_kind(), tk_continuable);
    EXPECT_STREQ(e.what(), "text");
  }
}

TEST(SqlException, TracesItsTextAndCode) {
  test_support::log_capture log(2);
  const sql_exception e("Duplicate entry", 1062);
  EXPECT_TRUE(log.has_line("sql_exception::sql_exception( msg=Duplicate entry)"));
  EXPECT_TRUE(log.has_line("Got MySQL error code=4195366"));
}

TEST(SqlException, WithoutAnEngineIsAnInternalError) {
  const auto error = test_support::thrown_by<tk_mail_assertion>([] { sql_exception e; });
  ASSERT_TRUE(error) << "no exception";
  EXPECT_STREQ(error->what(), make_err_meggase("tk_singl", 64).c_str());
}

TEST(SqlException, TakesTheEnginesConnectionError) {
  sql_engine engine;
  // A structure that never connected has no error yet.
  const sql_exception e;
  EXPECT_STREQ(e.what(), "Unknown exception");
  EXPECT_EQ(e.get_code(), 0x400000);
}

TEST(SqlException, PreparedStatementFailure) {
  const sql_prep_stmt_failed_exception e;
  EXPECT_STREQ(e.what(), "Failed to execute prepared statement");
  EXPECT_EQ(e.get_code(), 0x400BB9);
  EXPECT_EQ(e.get_kind(), tk_error);
}

}  // namespace
