// Scripts written by the script destination and replayed by the mariadb
// client into the test server: the engine they are written for (one row
// per statement) and the script's opening.
#pragma once

#include <memory>
#include <string>

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"
#include "tests/support/mariadb_test.h"

namespace dmp_test {

class script_replay_test : public test_support::mariadb_client_test {
 protected:
  void SetUp() override {
    mariadb_client_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_engine = std::make_unique<sql_engine>();
    m_engine->fast_insert = false;
  }
  void TearDown() override {
    m_engine.reset();
    mariadb_client_test::TearDown();
  }

  // A script that creates its database db first.
  std::unique_ptr<dmp_database> open_script(const std::string& path, const std::string& db) {
    dump_options options;
    options.b_ins_db = true;
    options.db_name = db;
    return std::make_unique<dmp_database>(*m_engine, std::wstring(path.begin(), path.end()),
                                          options);
  }

  std::unique_ptr<sql_engine> m_engine;
};

}  // namespace dmp_test
