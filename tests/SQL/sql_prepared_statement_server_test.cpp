// The prepared statement that carries very large values, against the
// private MariaDB server: parameters in pieces, bytes kept exactly, errors
// of every step, and no statement handle left behind.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_client_seams.h"
#include "SQL/sql_exception.h"
#include "UDB/udb_field.h"
#include "UDB/udb_record.h"
#include "platform/utf.h"
#include "tests/SQL/sql_live_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using test_support::log_capture;

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed;
  for (uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

void add(udb_record& row, const std::wstring& name, const ole_variant& value, uint32_t size) {
  row.add_field(std::make_unique<udb_field>(name, size, value));
}

// The values a statement binds: every field of the row, in order.
std::vector<const udb_field*> values_of(const udb_record& row) { return {row.begin(), row.end()}; }

class SqlPreparedStatement : public sql_live::live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    admin().exec("CREATE TABLE " + qualified("P") +
                 " (id INT PRIMARY KEY, a LONGBLOB, b LONGBLOB, t LONGTEXT CHARACTER SET utf8mb4)");
    m_database_object = open();
  }
  // Statement handles open on the server. A close has no answer: a round
  // trip on the engine's connection makes sure the server has done it.
  std::string statement_count() {
    test_support::mariadb_value(m_engine.get_connection(), "SELECT 1");
    const auto rows = admin().rows("SHOW GLOBAL STATUS LIKE 'Prepared_stmt_count'");
    return rows.empty() || !rows[0][1] ? std::string() : *rows[0][1];
  }
  std::unique_ptr<sql_database> m_database_object;
};

TEST_F(SqlPreparedStatement, LargeValuesTravelInPieces) {
  const std::vector<uint8_t> first = pattern(1300000, 1);
  const std::vector<uint8_t> second = pattern(2000000, 2);
  const std::vector<uint8_t> exact = pattern(1048576, 3);
  udb_record row;
  add(row, L"id", ole_variant(1), 4);
  add(row, L"a", ole_variant(first), 0);
  add(row, L"x", ole_variant(exact), 0);
  add(row, L"b", ole_variant(second), 0);
  std::map<unsigned, std::vector<unsigned long>> pieces;
  sql_client_seams seams;
  seams.send_long_data = [&](MYSQL_STMT* statement, unsigned parameter, const char* data,
                             unsigned long length) {
    pieces[parameter].push_back(length);
    return mysql_stmt_send_long_data(statement, parameter, data, length);
  };
  {
    const sql_client_seams_guard guard(seams);
    m_database_object->prepared_statement("INSERT INTO P (id, a, b) VALUES (1, ?, ?)",
                                          values_of(row), 2);
  }
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].size(), 10u);
  EXPECT_EQ(pieces[0].back(), 1300000u - 9u * 131072u);
  EXPECT_EQ(pieces[1].size(), 16u);
  for (unsigned long length : pieces[1]) EXPECT_LE(length, 131072u);
  const auto stored = admin().rows("SELECT a, b, LENGTH(a), LENGTH(b) FROM " + qualified("P"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(*stored[0][2], "1300000");
  EXPECT_EQ(*stored[0][3], "2000000");
  EXPECT_TRUE(*stored[0][0] == std::string(first.begin(), first.end()));
  EXPECT_TRUE(*stored[0][1] == std::string(second.begin(), second.end()));
}

TEST_F(SqlPreparedStatement, NonAsciiTextArrivesByteForByte) {
  std::wstring text;
  const std::wstring cycle = L"aé€\U0001F600ж";
  while (text.size() < 1500000) text += cycle;
  udb_record row;
  add(row, L"id", ole_variant(2), 4);
  add(row, L"t", ole_variant(text), 0);
  m_database_object->prepared_statement("INSERT INTO P (id, t) VALUES (2, ?)", values_of(row), 1);
  const auto stored = admin().rows("SELECT t FROM " + qualified("P") + " WHERE id = 2");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(*stored[0][0] == platform::wide_to_utf8(text));
}

TEST_F(SqlPreparedStatement, FailuresAndStatementHandles) {
  const std::vector<uint8_t> big = pattern(1100000, 4);
  udb_record row;
  add(row, L"a", ole_variant(big), 0);
  const std::string insert = "INSERT INTO P (id, a) VALUES (5, ?)";
  const std::string before = statement_count();
  m_database_object->prepared_statement(insert, values_of(row), 1);
  EXPECT_EQ(statement_count(), before);

  struct failure_case {
    const char* what;
    std::string statement;
    sql_client_seams seams;
    int code;
    int kind;
  };
  sql_client_seams bad_bind;
  bad_bind.bind_param = [](MYSQL_STMT* statement, MYSQL_BIND* binds) {
    binds[0].buffer_type = static_cast<enum_field_types>(20);
    return mysql_stmt_bind_param(statement, binds);
  };
  sql_client_seams bad_send;
  bad_send.send_long_data = [](MYSQL_STMT* statement, unsigned, const char* data,
                               unsigned long length) {
    return mysql_stmt_send_long_data(statement, 99, data, length);
  };
  const failure_case cases[] = {
      {"duplicate key at execute", insert, {}, 0x400426, tk_continuable},
      {"bad SQL at prepare", "INSERT INTO P VALUS (?)", {}, 0x400BB9, tk_error},
      {"bind fails", "INSERT INTO P (id, a) VALUES (6, ?)", bad_bind, 0x400BB9, tk_error},
      {"send fails", "INSERT INTO P (id, a) VALUES (7, ?)", bad_send, 0x400BB9, tk_error},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    const sql_client_seams_guard guard(c.seams);
    try {
      m_database_object->prepared_statement(c.statement, values_of(row), 1);
      ADD_FAILURE() << "no exception";
    } catch (const tk_exception& e) {
      EXPECT_EQ(e.get_code(), c.code);
      EXPECT_EQ(e.get_kind(), c.kind);
      if (c.code == 0x400426) {
        EXPECT_NE(std::string(e.what()).find("Duplicate entry '5'"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(statement_count(), before);
  }
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM " + qualified("P")), "1");
}

}  // namespace
