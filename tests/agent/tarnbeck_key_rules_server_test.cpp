// Foreign keys as the dump declares them, converted by whole tarnbeck runs
// from a classic and a Data Pump dump, live and in a replayed script: each
// keeps its delete rule (CASCADE, SET NULL, or the server's default), and
// deleting a parent row cascades, sets NULL or is refused as in the dump's
// own database. A NUMBER column that references a NUMBER(10) key, and a
// NUMBER(10) one that references a NUMBER key, take their key's MySQL type,
// so both keys exist, as does a key that references such a column in turn;
// a child value the new type cannot hold exactly is reported and goes as
// NULL.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/agent/agent_dumps.h"
#include "tests/agent/keyed_dump_runs.h"
#include "tests/support/sanitized_share.h"

namespace agent_test {
namespace {

class KeyRules : public keyed_dump_runs, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    keyed_dump_runs::SetUp();
    if (IsSkipped()) return;
    test_support::write_file(m_dir.file("keys.dmp"), key_rules_dump(GetParam()));
  }

  std::string convert(bool script, run_result& result) {
    return keyed_dump_runs::convert(
        std::string(script ? "agent_rules_script" : "agent_rules_live") +
            (GetParam() ? "_pump" : "_classic"),
        script, {}, result);
  }

  // "NAME RULE" of every foreign key.
  std::vector<std::string> rules(const std::string& database) {
    std::vector<std::string> found;
    for (const auto& row :
         admin().rows("SELECT CONSTRAINT_NAME, DELETE_RULE FROM "
                      "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='" +
                      database + "' ORDER BY CONSTRAINT_NAME"))
      found.push_back(row[0].value_or("") + " " + row[1].value_or(""));
    return found;
  }

  std::string type_of(const std::string& database, const std::string& table,
                      const std::string& column) {
    return admin()
        .value("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
               database + "' AND TABLE_NAME='" + table + "' AND COLUMN_NAME='" + column + "'")
        .value_or("none");
  }

  // "ID:PID" of each row.
  std::vector<std::string> rows(const std::string& database, const std::string& table) {
    std::vector<std::string> found;
    for (const auto& row :
         admin().rows("SELECT ID, PID FROM `" + database + "`.`" + table + "` ORDER BY ID"))
      found.push_back(row[0].value_or("NULL") + ":" + row[1].value_or("NULL"));
    return found;
  }

  bool deletes(const std::string& database, int id) {
    try {
      admin().exec("DELETE FROM `" + database + "`.`P` WHERE ID = " + std::to_string(id));
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }
};

TEST_P(KeyRules, EveryKeyArrivesWithItsRuleAndItsKeysType) {
  for (const bool script : {false, true}) {
    // Under the sanitizers: the classic dump live, the Data Pump one as a
    // script.
    if (!test_support::in_sanitized_share((GetParam() ? 2 : 0) + (script ? 1 : 0))) continue;
    SCOPED_TRACE(script ? "replayed script" : "live");
    run_result result;
    const std::string database = convert(script, result);
    EXPECT_EQ(result.err,
              "Error:\nCNUM, record #2: Column 'PID' cannot hold the value 2.5: NULL is written "
              "in its place.\n");
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(rules(database), (std::vector<std::string>{
                                   "FK_CBIG RESTRICT", "FK_CNUM RESTRICT", "FK_C_CASCADE CASCADE",
                                   "FK_C_NONE RESTRICT", "FK_C_SET_NULL SET NULL",
                                   "FK_LEAF RESTRICT", "FK_MID RESTRICT"}));
    // The children of numbers have their key's type, along a chain of keys
    // too, and every other value as it was.
    const std::string bigint = type_of(database, "PBIG", "ID");
    EXPECT_EQ(type_of(database, "CNUM", "PID"), bigint);
    EXPECT_EQ(type_of(database, "CBIG", "PID"), "double");
    EXPECT_EQ(type_of(database, "PNUM", "ID"), "double");
    EXPECT_EQ(type_of(database, "MID", "PID"), bigint);
    EXPECT_EQ(type_of(database, "LEAF", "PID"), bigint);
    EXPECT_EQ(rows(database, "CNUM"), (std::vector<std::string>{"1:1", "2:NULL"}));
    EXPECT_EQ(rows(database, "CBIG"), (std::vector<std::string>{"1:1", "2:2"}));
    // Deleting a parent row does what the dump's database did.
    EXPECT_TRUE(deletes(database, 1));
    EXPECT_TRUE(rows(database, "C_CASCADE").empty());
    EXPECT_TRUE(deletes(database, 2));
    EXPECT_EQ(rows(database, "C_SET_NULL"), std::vector<std::string>{"1:NULL"});
    EXPECT_FALSE(deletes(database, 3));
    EXPECT_EQ(rows(database, "C_NONE"), std::vector<std::string>{"1:3"});
  }
}

INSTANTIATE_TEST_SUITE_P(Dumps, KeyRules, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "DataPump" : "Classic");
                         });

}  // namespace
}  // namespace agent_test
