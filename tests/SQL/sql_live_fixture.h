// The fixture of the live-database server tests: a database of the test,
// the engine connected to the private server, and the statements its
// connection sent, from the general log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SQL/sql_database.h"
#include "SQL/sql_engine.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_schema.h"
#include "tests/support/mariadb_test.h"

namespace sql_live {

// Columns and indexes of one source table.
struct source_table {
  std::vector<std::unique_ptr<t_ftd>> owned;
  udb_schema columns;
  udb_indexes indexes;

  t_ftd& add(const std::wstring& name, VARTYPE type, int32_t size = 0);
  void index(const std::wstring& name, const std::vector<std::wstring>& fields, bool unique = false,
             bool primary = false);
};

// A row the writer reported: its record, the failure's code and text.
struct row_report {
  uint64_t record;
  int code;
  std::string text;
  bool operator==(const row_report&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const row_report& r) {
  return out << "#" << r.record << " " << r.code << " " << r.text;
}

class live_test : public test_support::mariadb_general_log_test {
 protected:
  void SetUp() override;

  // The test's database, opened by the engine with the mode.
  std::unique_ptr<sql_database> open(int mode = 0xA8);
  // The Query texts the engine's connection sent so far.
  std::vector<std::string> sent();
  // How many of them start with the text.
  size_t sent_starting(const std::string& start);
  // The CREATE TABLE text the server shows for a table of the database.
  std::string show_create(const std::string& table);
  // The database name quoted for checking statements.
  std::string qualified(const std::string& table) const;

  sql_engine m_engine;
  std::string m_database;
};

}  // namespace sql_live
