// Every real dump of ../shared/realdumps converted both ways: live into one
// database and as a script replayed by the command-line client into a
// second, which must hold the same database. For every table the column
// definitions (information_schema.COLUMNS), the indexes (STATISTICS: names,
// uniqueness, kind, columns in order and prefixes), the foreign keys
// (KEY_COLUMN_USAGE column pairs, their rules REFERENTIAL_CONSTRAINTS) and
// the multiset of rows, every cell and NULL included, are compared, and
// both runs report the same keys they could not create; each difference is
// listed by dump, table and column.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;

// Differences shown per dump: beyond them only their number is given, so
// that one systematic fault does not bury the others.
constexpr size_t kShownDifferences = 40;
// Rows quoted for one table whose rows differ, in each direction.
constexpr size_t kShownRows = 2;
// Characters of a row quoted in a difference.
constexpr size_t kRowExcerpt = 160;
// A conversion that takes longer than this has hung.
constexpr int kRunSeconds = 600;

// A database name of this process, so that two test runs sharing the
// server never drop each other's databases.
std::string process_name(const std::string& name) { return name + "_" + std::to_string(getpid()); }

std::string backquoted(const std::string& name) {
  std::string quoted = "`";
  for (char c : name) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + "`";
}

// The column properties both routes must agree on, in the order of the
// select below.
const std::vector<std::string> kColumnFields = {"ORDINAL_POSITION",   "COLUMN_TYPE",
                                                "IS_NULLABLE",        "COLUMN_DEFAULT",
                                                "CHARACTER_SET_NAME", "COLLATION_NAME"};

using cell = std::optional<std::string>;

// What one database holds, as far as the comparison looks.
struct database_image {
  // Table -> column -> the kColumnFields values.
  std::map<std::string, std::map<std::string, std::vector<cell>>> columns;
  // Table -> column names in their order.
  std::map<std::string, std::vector<std::string>> column_order;
  // Table -> index name -> "non-unique 0 BTREE: A, B(10)".
  std::map<std::string, std::map<std::string, std::string>> indexes;
  // Table -> foreign key name -> "A, B -> PARENT(X, Y) ON DELETE RULE ON
  // UPDATE RULE".
  std::map<std::string, std::map<std::string, std::string>> keys;
};

std::string shown(const cell& value) { return value ? "'" + *value + "'" : "NULL"; }

database_image read_image(test_support::mariadb_connection& server, const std::string& database) {
  database_image image;
  const std::string schema = "TABLE_SCHEMA='" + database + "'";
  for (const auto& row :
       server.rows("SELECT TABLE_NAME FROM information_schema.TABLES WHERE " + schema)) {
    image.columns[row[0].value_or("")];
  }
  std::string fields;
  for (const std::string& field : kColumnFields) fields += ", " + field;
  for (const auto& row : server.rows("SELECT TABLE_NAME, COLUMN_NAME" + fields +
                                     " FROM information_schema.COLUMNS WHERE " + schema +
                                     " ORDER BY TABLE_NAME, ORDINAL_POSITION")) {
    const std::string table = row[0].value_or("");
    const std::string column = row[1].value_or("");
    image.columns[table][column] = std::vector<cell>(row.begin() + 2, row.end());
    image.column_order[table].push_back(column);
  }
  for (const auto& row :
       server.rows("SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, COLUMN_NAME, SUB_PART, INDEX_TYPE"
                   " FROM information_schema.STATISTICS WHERE " +
                   schema + " ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX")) {
    std::string& index = image.indexes[row[0].value_or("")][row[1].value_or("")];
    if (index.empty()) {
      index = "non-unique " + row[2].value_or("?") + " " + row[5].value_or("?") + ":";
    } else {
      index += ",";
    }
    index += " " + row[3].value_or("NULL");
    if (row[4]) index += "(" + *row[4] + ")";
  }
  // Each key's columns, then the parent and its columns.
  std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>> sides;
  for (const auto& row :
       server.rows("SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_TABLE_NAME, "
                   "REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE " +
                   schema +
                   " AND REFERENCED_TABLE_NAME IS NOT NULL ORDER BY TABLE_NAME, CONSTRAINT_NAME, "
                   "ORDINAL_POSITION")) {
    auto& [child, parent] = sides[row[0].value_or("")][row[1].value_or("")];
    child += (child.empty() ? "" : ", ") + row[2].value_or("NULL");
    parent += (parent.empty() ? row[3].value_or("NULL") + "(" : ", ") + row[4].value_or("NULL");
  }
  for (const auto& [table, keys] : sides)
    for (const auto& [name, key] : keys)
      image.keys[table][name] = key.first + " -> " + key.second + ")";
  // And what deleting or updating a parent row does.
  for (const auto& row :
       server.rows("SELECT TABLE_NAME, CONSTRAINT_NAME, DELETE_RULE, UPDATE_RULE FROM "
                   "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='" +
                   database + "'"))
    image.keys[row[0].value_or("")][row[1].value_or("")] +=
        " ON DELETE " + row[2].value_or("NULL") + " ON UPDATE " + row[3].value_or("NULL");
  return image;
}

// One row as text: every cell quoted with its quotes and backslashes
// escaped, so that no two different rows give the same text, and NULL
// unquoted.
std::string row_text(const std::vector<cell>& row) {
  std::string text;
  for (const cell& value : row) {
    if (!text.empty()) text += ", ";
    if (!value) {
      text += "NULL";
      continue;
    }
    text += '\'';
    for (char c : *value) {
      if (c == '\'' || c == '\\') text += '\\';
      text += c;
    }
    text += '\'';
  }
  return text;
}

// A row for a failure message: short, with control characters and bytes
// outside ASCII written as \xNN.
std::string excerpt(const std::string& row) {
  std::string text;
  for (size_t i = 0; i < row.size() && text.size() < kRowExcerpt; ++i) {
    const unsigned char c = static_cast<unsigned char>(row[i]);
    if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  if (text.size() >= kRowExcerpt) text += "...";
  return "(" + text + ")";
}

// Figures over every dump compared, for the summary at the end.
struct compared_counts {
  uint64_t dumps = 0;
  uint64_t tables = 0;
  uint64_t columns = 0;
  uint64_t rows = 0;
  uint64_t keys = 0;
  uint64_t differences = 0;
};

compared_counts g_totals;

class BothRoutes : public test_support::mariadb_test,
                   public ::testing::WithParamInterface<std::string> {
 protected:
  static void TearDownTestSuite() {
    if (g_totals.dumps == 0) return;
    std::cout << "[ compared ] " << g_totals.dumps << " dumps: " << g_totals.tables << " tables, "
              << g_totals.columns << " columns, " << g_totals.rows << " rows, " << g_totals.keys
              << " foreign keys; " << g_totals.differences << " differences\n";
  }

  void SetUp() override {
    if (!std::filesystem::is_directory(kDumps))
      GTEST_SKIP() << "no real dumps at " << kDumps << ": the comparison of both routes skipped";
#if defined(__SANITIZE_ADDRESS__)
    // Two whole conversions and a replay of every real dump run many times
    // slower sanitized; the sanitized stage reads every real dump in the
    // other real-dump tests, and the comparison runs in the plain build.
    GTEST_SKIP() << "the comparison of both routes runs in the unsanitized build";
#endif
    mariadb_test::SetUp();
  }

  void differ(const std::string& table, const std::string& what) {
    m_differences.push_back(GetParam() + ", table " + table + ": " + what);
  }

  void compare_columns(const std::string& table, const database_image& live,
                       const database_image& script) {
    const auto& live_columns = live.columns.at(table);
    const auto& script_columns = script.columns.at(table);
    for (const auto& [column, values] : live_columns) {
      const auto other = script_columns.find(column);
      if (other == script_columns.end()) {
        differ(table, "column " + column + " only in the live database");
        continue;
      }
      ++m_counts.columns;
      for (size_t i = 0; i < kColumnFields.size(); ++i) {
        if (values[i] != other->second[i])
          differ(table, "column " + column + ": " + kColumnFields[i] + " live " + shown(values[i]) +
                            ", script " + shown(other->second[i]));
      }
    }
    for (const auto& [column, values] : script_columns) {
      if (live_columns.count(column) == 0)
        differ(table, "column " + column + " only in the replayed script");
    }
  }

  // Indexes or foreign keys (what) of one table, by name and shape.
  void compare_named(const std::string& table, const std::string& what,
                     const std::map<std::string, std::map<std::string, std::string>>& live,
                     const std::map<std::string, std::map<std::string, std::string>>& script) {
    static const std::map<std::string, std::string> kNone;
    const auto live_found = live.find(table);
    const auto script_found = script.find(table);
    const auto& live_named = live_found != live.end() ? live_found->second : kNone;
    const auto& script_named = script_found != script.end() ? script_found->second : kNone;
    for (const auto& [name, shape] : live_named) {
      const auto other = script_named.find(name);
      if (other == script_named.end()) {
        differ(table, what + " " + name + " (" + shape + ") only in the live database");
      } else if (other->second != shape) {
        differ(table, what + " " + name + ": live (" + shape + "), script (" + other->second + ")");
      }
    }
    for (const auto& [name, shape] : script_named) {
      if (live_named.count(name) == 0)
        differ(table, what + " " + name + " (" + shape + ") only in the replayed script");
    }
  }

  // The table's rows as sorted texts, over the columns both routes hold,
  // in the live table's column order.
  std::vector<std::string> sorted_rows(const std::string& database, const std::string& table,
                                       const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns)
      list += (list.empty() ? "" : ", ") + backquoted(column);
    std::vector<std::string> texts;
    for (const auto& row :
         admin().rows("SELECT " + list + " FROM " + backquoted(database) + "." + backquoted(table)))
      texts.push_back(row_text(row));
    std::sort(texts.begin(), texts.end());
    return texts;
  }

  void compare_rows(const std::string& table, const std::string& live_database,
                    const database_image& live, const std::string& script_database,
                    const database_image& script) {
    std::vector<std::string> columns;
    for (const std::string& column : live.column_order.at(table)) {
      if (script.columns.at(table).count(column) != 0) columns.push_back(column);
    }
    if (columns.empty()) return;
    const std::vector<std::string> live_rows = sorted_rows(live_database, table, columns);
    const std::vector<std::string> script_rows = sorted_rows(script_database, table, columns);
    m_counts.rows += live_rows.size();
    if (live_rows == script_rows) return;
    std::vector<std::string> only_live;
    std::vector<std::string> only_script;
    std::set_difference(live_rows.begin(), live_rows.end(), script_rows.begin(), script_rows.end(),
                        std::back_inserter(only_live));
    std::set_difference(script_rows.begin(), script_rows.end(), live_rows.begin(), live_rows.end(),
                        std::back_inserter(only_script));
    std::string what = "rows: " + std::to_string(live_rows.size()) + " live, " +
                       std::to_string(script_rows.size()) + " script; " +
                       std::to_string(only_live.size()) + " only live, " +
                       std::to_string(only_script.size()) + " only script";
    for (size_t i = 0; i < only_live.size() && i < kShownRows; ++i)
      what += "\n    live   " + excerpt(only_live[i]);
    for (size_t i = 0; i < only_script.size() && i < kShownRows; ++i)
      what += "\n    script " + excerpt(only_script[i]);
    differ(table, what);
  }

  void compare(const std::string& live_database, const std::string& script_database) {
    const database_image live = read_image(admin(), live_database);
    const database_image script = read_image(admin(), script_database);
    for (const auto& [table, columns] : live.columns) {
      if (script.columns.count(table) == 0) {
        differ(table, "only in the live database");
        continue;
      }
      ++m_counts.tables;
      compare_columns(table, live, script);
      compare_named(table, "index", live.indexes, script.indexes);
      compare_named(table, "foreign key", live.keys, script.keys);
      if (const auto keys = live.keys.find(table); keys != live.keys.end())
        m_counts.keys += keys->second.size();
      compare_rows(table, live_database, live, script_database, script);
    }
    for (const auto& [table, columns] : script.columns) {
      if (live.columns.count(table) == 0) differ(table, "only in the replayed script");
    }
  }

  // The reports of keys a run could not create, in order.
  static std::vector<std::string> key_reports(const std::string& err) {
    std::vector<std::string> found;
    for (const std::string& report : error_reports(err))
      if (is_key_report(report) || is_expression_index_report(report)) found.push_back(report);
    std::sort(found.begin(), found.end());
    return found;
  }

  // Both routes refuse the same keys, for the same reasons.
  void compare_key_reports(const std::string& live_err, const std::string& script_err) {
    const std::vector<std::string> live = key_reports(live_err);
    const std::vector<std::string> script = key_reports(script_err);
    std::vector<std::string> only;
    std::set_difference(live.begin(), live.end(), script.begin(), script.end(),
                        std::back_inserter(only));
    for (const std::string& report : only)
      m_differences.push_back(GetParam() + ": reported only live: " + excerpt(report));
    only.clear();
    std::set_difference(script.begin(), script.end(), live.begin(), live.end(),
                        std::back_inserter(only));
    for (const std::string& report : only)
      m_differences.push_back(GetParam() + ": reported only by the script: " + excerpt(report));
  }

  void report() {
    std::cout << "[ compared ] " << GetParam() << ": " << m_counts.tables << " tables, "
              << m_counts.columns << " columns, " << m_counts.rows << " rows, " << m_counts.keys
              << " foreign keys\n";
    ++g_totals.dumps;
    g_totals.tables += m_counts.tables;
    g_totals.columns += m_counts.columns;
    g_totals.rows += m_counts.rows;
    g_totals.keys += m_counts.keys;
    g_totals.differences += m_differences.size();
    if (m_differences.empty()) return;
    std::string list;
    for (size_t i = 0; i < m_differences.size() && i < kShownDifferences; ++i)
      list += "  " + m_differences[i] + "\n";
    if (m_differences.size() > kShownDifferences)
      list += "  ... and " + std::to_string(m_differences.size() - kShownDifferences) + " more\n";
    ADD_FAILURE() << m_differences.size() << " differences between the live database and the "
                  << "replayed script of " << GetParam() << ":\n"
                  << list;
  }

  test_support::temp_dir m_live_dir;
  test_support::temp_dir m_script_dir;
  test_support::temp_dir m_live_config;
  test_support::temp_dir m_script_config;
  std::vector<std::string> m_differences;
  compared_counts m_counts;
};

// Both routes run at once (the live run in its own process), each on its
// own copy of the dump, so that a dump costs about one conversion's time.
TEST_P(BothRoutes, LiveAndReplayedScriptHoldTheSameDatabase) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  const std::string dump = GetParam();
  std::filesystem::copy_file(kDumps + "/" + dump, m_live_dir.file(dump));
  std::filesystem::copy_file(kDumps + "/" + dump, m_script_dir.file(dump));

  const std::string live = own_database(process_name("agent_both_live"));
  const std::string replayed = own_database(process_name("agent_both_script"));
  run_setup limited;
  limited.time_limit = kRunSeconds;
  tarnbeck_process direct(
      m_live_dir.path(),
      {"--src=" + dump, "--dest=" + live, "--mode=0", "--mysqlh=" + settings().host,
       "--port=" + std::to_string(settings().port), "--mysqlu=" + settings().user,
       "--mysqlp=" + settings().password},
      m_live_config.path(), limited);
  const run_result script =
      run_tarnbeck(m_script_dir.path(), {"--dump", "--src=" + dump, "--dest=out.sql"},
                   m_script_config.path(), limited);
  // A dump with no table to convert is refused by both routes alike, before
  // either destination changes: there is nothing to compare.
  if (script.exit_code == 255) {
    const run_result refused = direct.wait();
    EXPECT_EQ(refused.exit_code, 255) << refused.out << refused.err;
    EXPECT_FALSE(std::filesystem::exists(m_script_dir.file("out.sql")));
    return;
  }
  // Two real dumps are cut short: both routes convert what there is and
  // end as failed in part, which the comparison does not mind.
  EXPECT_TRUE(script.exit_code == 0 || script.exit_code == 1) << script.out << script.err;
  admin().exec("CREATE DATABASE " + backquoted(replayed));
  std::string output;
  EXPECT_EQ(test_support::replay_script(client, settings(), m_script_dir.file("out.sql"), replayed,
                                        output),
            0)
      << output;
  const run_result direct_result = direct.wait();
  EXPECT_TRUE(direct_result.exit_code == 0 || direct_result.exit_code == 1)
      << direct_result.out << direct_result.err;
  ASSERT_FALSE(direct_result.timed_out);

  compare(live, replayed);
  compare_key_reports(direct_result.err, script.err);
  report();
}

// A test name for a dump file: its letters and digits.
std::string dump_test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BothRoutes, ::testing::ValuesIn(catalogued_dumps(kDumps)),
                         dump_test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BothRoutes);

}  // namespace
}  // namespace agent_test
