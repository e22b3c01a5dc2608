// Composite keys whose columns a Data Pump dump declares in neither table
// order nor each other's order, converted by whole tarnbeck runs, live and
// as a replayed script: each foreign key
// column references the column the dump pairs it with, so the server takes
// a child row that matches its parent and refuses one that does not.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/agent/agent_dumps.h"
#include "tests/agent/keyed_dump_runs.h"
#include "tests/agent/tarnbeck_runner.h"

namespace agent_test {
namespace {

class CompositeKeys : public keyed_dump_runs {
 protected:
  // "COLUMN -> REFERENCED" (or the column alone) of a key, in key order.
  std::vector<std::string> key_columns(const std::string& database, const std::string& table,
                                       const std::string& key) {
    std::vector<std::string> found;
    for (const auto& row : admin().rows(
             "SELECT COLUMN_NAME, REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
             "WHERE TABLE_SCHEMA='" +
             database + "' AND TABLE_NAME='" + table + "' AND CONSTRAINT_NAME='" + key +
             "' ORDER BY ORDINAL_POSITION"))
      found.push_back(row[0].value_or("") + (row[1] ? " -> " + *row[1] : ""));
    return found;
  }

  bool takes(const std::string& database, const std::string& values) {
    try {
      admin().exec("INSERT INTO `" + database + "`.`MEMBERS` VALUES " + values);
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }
};

TEST_F(CompositeKeys, EachColumnReferencesTheOneTheDumpPairsItWith) {
  test_support::write_file(m_dir.file("keys.dmp"), composite_keys_pump_dump());
  for (const bool script : {false, true}) {
    SCOPED_TRACE(script ? "replayed script" : "live");
    run_result result;
    const std::string database =
        convert(script ? "agent_pairs_script" : "agent_pairs_live", script, {}, result);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(key_columns(database, "GROUPS", "PRIMARY"),
              (std::vector<std::string>{"SNAME", "GOWNER"}));
    EXPECT_EQ(key_columns(database, "MEMBERS", "FK_MEMBERS"),
              (std::vector<std::string>{"MOWNER -> GOWNER", "GNAME -> SNAME"}));
    // MEMBERS is (ID, GNAME, MOWNER); GROUPS holds ('OWN2', 'B').
    EXPECT_TRUE(takes(database, "(2, 'B', 'OWN2')"));
    EXPECT_FALSE(takes(database, "(3, 'OWN2', 'B')"));
    EXPECT_FALSE(takes(database, "(4, 'B', 'OWN1')"));
  }
}

}  // namespace
}  // namespace agent_test
