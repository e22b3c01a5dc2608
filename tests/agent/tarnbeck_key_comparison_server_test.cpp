// Columns that reference a text key, converted by whole tarnbeck runs: the
// key's column is created BINARY, the referencing column compares alike,
// so the server takes every foreign key of the dump and then refuses a
// child value that differs from its parent's only in case, on the live
// route and in a replayed script. Two keys on one column share one index;
// a referencing column the user retyped keeps the user's type, and its keys
// are refused with their reason.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/agent/agent_dumps.h"
#include "tests/agent/keyed_dump_runs.h"
#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"

namespace agent_test {
namespace {

class ReferencedTextKeys : public keyed_dump_runs {
 protected:
  void SetUp() override {
    keyed_dump_runs::SetUp();
    if (IsSkipped()) return;
    test_support::write_file(m_dir.file("keys.dmp"), referenced_text_keys_dump());
  }

  std::vector<std::string> keys(const std::string& database) {
    std::vector<std::string> found;
    for (const auto& row :
         admin().rows("SELECT CONSTRAINT_NAME FROM information_schema.REFERENTIAL_CONSTRAINTS "
                      "WHERE CONSTRAINT_SCHEMA='" +
                      database + "' ORDER BY CONSTRAINT_NAME"))
      found.push_back(row[0].value_or(""));
    return found;
  }

  // "type collation" of a column.
  std::string column(const std::string& database, const std::string& table,
                     const std::string& name) {
    const auto rows = admin().rows(
        "SELECT COLUMN_TYPE, COLLATION_NAME FROM information_schema.COLUMNS WHERE "
        "TABLE_SCHEMA='" +
        database + "' AND TABLE_NAME='" + table + "' AND COLUMN_NAME='" + name + "'");
    if (rows.size() != 1) return "no column " + table + "." + name;
    return rows[0][0].value_or("") + " " + rows[0][1].value_or("NULL");
  }

  // Whether the server takes the row.
  bool takes(const std::string& database, const std::string& table, const std::string& values) {
    try {
      admin().exec("INSERT INTO `" + database + "`.`" + table + "` VALUES " + values);
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }
};

TEST_F(ReferencedTextKeys, EveryKeyArrivesAndComparesAsItsParent) {
  for (const bool script : {false, true}) {
    SCOPED_TRACE(script ? "replayed script" : "live");
    run_result result;
    const std::string database =
        convert(script ? "agent_cmp_script" : "agent_cmp_live", script, {}, result);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(keys(database), (std::vector<std::string>{"FK_CCHAR", "FK_CVAR_ALT", "FK_CVAR_P"}));
    // The parents' key columns compare as bytes; their children alike.
    const std::string parent_text = column(database, "PCODE", "CODE");
    const std::string parent_fixed = column(database, "PCHAR", "CODE");
    EXPECT_NE(parent_text.find("_bin"), std::string::npos) << parent_text;
    EXPECT_NE(parent_fixed.find("_bin"), std::string::npos) << parent_fixed;
    EXPECT_EQ(column(database, "CVAR", "CODE"), parent_text);
    EXPECT_EQ(column(database, "CCHAR", "CODE"), parent_fixed);
    // As in the dump's own database: 'ABC' is no 'abc', 'ab1' no 'AB1'.
    EXPECT_FALSE(takes(database, "CVAR", "(2, 'ABC')"));
    EXPECT_FALSE(takes(database, "CCHAR", "(2, 'ab1')"));
    EXPECT_TRUE(takes(database, "CVAR", "(3, 'abc')"));
    EXPECT_TRUE(takes(database, "CCHAR", "(3, 'AB1')"));
    // Both keys on CVAR.CODE use one index.
    EXPECT_EQ(admin().value("SELECT COUNT(DISTINCT INDEX_NAME) FROM information_schema.STATISTICS "
                            "WHERE TABLE_SCHEMA='" +
                            database + "' AND TABLE_NAME='CVAR' AND COLUMN_NAME='CODE'"),
              "1");
  }
}

// Edit Table and a profile's type mapping both store the user's type for
// the column: the column keeps it, and the keys over it are refused.
TEST_F(ReferencedTextKeys, AReferencingColumnTheUserRetypedKeepsTheUsersType) {
  // A loaded profile brings the server settings too.
  test_support::write_file(
      m_dir.file("retype.zvt"),
      "[MySQL settings]\r\ndirect mode=1\r\nhost=" + settings().host +
          "\r\nuser=" + settings().user + "\r\npassword=" + settings().password +
          "\r\nport=" + std::to_string(settings().port) +
          "\r\n[Type Mappings]\r\ntables:\r\n  - name: CVAR\r\n    fields:\r\n"
          "      - name: CODE\r\n        type: VARCHAR\r\n        length: 12\r\n");
  for (const bool script : {false, true}) {
    SCOPED_TRACE(script ? "replayed script" : "live");
    run_result result;
    const std::string database = convert(script ? "agent_cmp_edit_script" : "agent_cmp_edit_live",
                                         script, {"--profile=retype.zvt"}, result);
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    const std::vector<std::string> reports = error_reports(result.err);
    ASSERT_EQ(reports.size(), 2u) << result.err;
    for (const char* key : {"FK_CVAR_P", "FK_CVAR_ALT"}) {
      const std::string context =
          std::string("Foreign key '") + key + "': Cannot create foreign key";
      EXPECT_TRUE(reports[0].find(context) != std::string::npos ||
                  reports[1].find(context) != std::string::npos)
          << result.err;
    }
    EXPECT_EQ(keys(database), std::vector<std::string>{"FK_CCHAR"});
    const std::string retyped = column(database, "CVAR", "CODE");
    EXPECT_EQ(retyped.rfind("varchar(12) ", 0), 0u) << retyped;
    EXPECT_EQ(retyped.find("_bin"), std::string::npos) << retyped;
  }
}

}  // namespace
}  // namespace agent_test
