// Every real dump of ../shared/realdumps end to end: tarnbeck writes a
// script and converts live, and for every table the rows the reader reads,
// the count on tarnbeck's progress line and the rows on the server agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_recordset.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

// A database name of this process, so that two test runs sharing the
// server never drop each other's databases.
std::string process_name(const std::string& name) { return name + "_" + std::to_string(getpid()); }

const std::string kDumps = REALDUMPS_DIR;

// Source table name -> rows, as the reader reads them; keys: the foreign
// keys the reader collected between two tables of the dump.
std::map<std::string, uint64_t> reader_counts(const std::string& path, size_t& keys) {
  std::map<std::string, uint64_t> counts;
  ora_dump_reader reader;
  std::unique_ptr<ora_dump_file> dump = reader.open(path);

  for (const std::wstring& name : dump->get_table_names()) {
    std::unique_ptr<udb_recordset> table = dump->get_table(name, 1);
    uint64_t rows = 0;
    if (table && !table->get_schema().empty()) {
      for (table->reset(); !table->is_eof(); table->next()) {
        if (table->get_item1() == nullptr) break;
        ++rows;
      }
    }
    counts[tk_ucs2_to_utf8(name)] = rows;
  }
  // A classic dump's keys are known once its tables were read.
  keys = 0;
  for (const udb_relationship& key : dump->get_relationships())
    if (dump->is_table_exist(key.fk_table) && dump->is_table_exist(key.pk_table)) ++keys;
  return counts;
}

class RealDumps : public test_support::mariadb_test,
                  public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(kDumps))
      GTEST_SKIP() << "no real dumps at " << kDumps << ": end-to-end runs skipped";
    mariadb_test::SetUp();
  }

  // Table name on the server -> COUNT(*).
  std::map<std::string, uint64_t> server_counts(const std::string& database) {
    std::map<std::string, uint64_t> counts;
    for (const auto& row : admin().rows("SHOW TABLES FROM `" + database + "`")) {
      const std::string table = row[0].value_or("");
      counts[table] = std::stoull(
          admin().value("SELECT COUNT(*) FROM `" + database + "`.`" + table + "`").value_or("0"));
    }
    return counts;
  }

  size_t server_keys(const std::string& database) {
    return std::stoul(admin()
                          .value("SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                                 "WHERE CONSTRAINT_SCHEMA='" +
                                 database + "'")
                          .value_or("0"));
  }

  run_result tarnbeck(const std::vector<std::string>& args) {
    return run_tarnbeck(m_dir.path(), args, m_config.path());
  }

  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

// The reports of a run's standard error other than the cut report: each
// must be a foreign key the run could not create. Their number.
size_t refused_keys(const std::string& what, std::string err, const std::string& cut_report) {
  if (!cut_report.empty() && err.rfind(cut_report, 0) == 0) err.erase(0, cut_report.size());
  const std::vector<std::string> reports = error_reports(err);
  for (const std::string& report : reports)
    EXPECT_TRUE(is_key_report(report)) << what << ": " << report;
  return reports.size();
}

// Tables the reader reads and the server holds: the progress line and the
// server must give the reader's count for each (a renamed table is looked
// up by its name without regard to case).
void expect_counts(const std::string& what, const std::map<std::string, uint64_t>& reader,
                   const std::map<std::string, uint64_t>& progress,
                   const std::map<std::string, uint64_t>& server) {
  for (const auto& [name, rows] : reader) {
    const auto line = progress.find(name);
    if (line == progress.end()) continue;  // skipped (no columns)
    EXPECT_EQ(line->second, rows) << what << " " << name;
    const auto held = server.find(name);
    EXPECT_TRUE(held != server.end()) << what << " " << name << " not on the server";
    if (held != server.end()) {
      EXPECT_EQ(held->second, rows) << what << " " << name;
    }
  }
}

TEST_P(RealDumps, ScriptAndLiveRunsKeepEveryRow) {
  const std::string client = test_support::find_mariadb_client();
  if (client.empty()) GTEST_SKIP() << "no mariadb or mysql client installed";
  const std::string dump = GetParam();
  const std::string path = m_dir.file(dump);
  std::filesystem::copy_file(kDumps + "/" + dump, path);
  std::map<std::string, uint64_t> reader;
  size_t keys = 0;
  try {
    reader = reader_counts(path, keys);
  } catch (const tk_exception& error) {
    FAIL() << "reader: " << error.what();
  }

  if (dump == "hdb__standardData_V080106F.dmp") {
    // Its export log lists 28 tables with 709 rows in all.
    uint64_t total = 0;
    for (const auto& [name, rows] : reader) total += rows;
    EXPECT_EQ(reader.size(), 28u);
    EXPECT_EQ(total, 709u);
  }

  // Two real dumps end inside their last statements: every row is read,
  // and the run reports the cut and ends as failed in part.
  const bool cut = dump == "dongkoo__demo.dmp" || dump == "underseal__EXPDAT.DMP";
  // One holds an index on an expression, which is left out.
  const bool expression_index = dump == "jjsir__emp.dmp";
  const std::string cut_report =
      cut ? "Error:\nThe dump file ends at byte " +
                std::to_string(std::filesystem::file_size(path)) +
                " before its end: it was cut short, and what followed is lost.\n"
      : expression_index
          ? "Error:\nIndex 'JUP' of table 'EMP' is left out: it is built on UPPER(\"ENAME\"), and "
            "only indexes on columns are converted.\n"
          : "";
  // Every foreign key between the dump's tables is created, or refused
  // with its reason (a child column whose MySQL type differs from its
  // parent's, a key the table could not hold); nothing else goes wrong.
  const run_result script = tarnbeck({"--dump", "--src=" + dump, "--dest=out.sql"});
  // A dump with no table to convert is refused before any script is begun.
  if (reader.empty()) {
    EXPECT_EQ(script.exit_code, 255) << script.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("out.sql")));
    return;
  }
  EXPECT_EQ(script.err.rfind(cut_report, 0), 0u) << script.err;
  const size_t script_refused = refused_keys("script", script.err, cut_report);
  EXPECT_EQ(script.exit_code, !cut_report.empty() || script_refused > 0 ? 1 : 0) << script.out;
  if (reader.empty()) {
    EXPECT_NE(script.out.find("Converting Oracle dump file (0 tables)\n"), std::string::npos);
  }
  const std::string replayed = own_database(process_name("agent_real_script"));
  admin().exec("CREATE DATABASE `" + replayed + "`");
  std::string output;
  EXPECT_EQ(
      test_support::replay_script(client, settings(), m_dir.file("out.sql"), replayed, output), 0)
      << output;
  expect_counts("script", reader, progress_counts(script.out), server_counts(replayed));
  const size_t script_keys = server_keys(replayed);
  EXPECT_EQ(script_keys + script_refused, keys) << "script";

  const std::string live = own_database(process_name("agent_real_live"));
  const run_result direct =
      tarnbeck({"--src=" + dump, "--dest=" + live, "--mysqlh=" + settings().host,
                "--port=" + std::to_string(settings().port), "--mysqlu=" + settings().user,
                "--mysqlp=" + settings().password});
  EXPECT_EQ(direct.err.rfind(cut_report, 0), 0u) << direct.err;
  const size_t live_refused = refused_keys("live", direct.err, cut_report);
  EXPECT_EQ(direct.exit_code, !cut_report.empty() || live_refused > 0 ? 1 : 0) << direct.out;
  expect_counts("live", reader, progress_counts(direct.out), server_counts(live));
  const size_t live_keys = server_keys(live);
  EXPECT_EQ(live_keys + live_refused, keys) << "live";
  if (keys > 0)
    std::cout << "[ foreign keys ] " << dump << ": collected " << keys << "; script created "
              << script_keys << ", refused " << script_refused << "; live created " << live_keys
              << ", refused " << live_refused << "\n";
}

// A test name for a dump file: its letters and digits.
std::string dump_test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RealDumps, ::testing::ValuesIn(catalogued_dumps(kDumps)),
                         dump_test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealDumps);

}  // namespace
}  // namespace agent_test
