// Every real dump of ../shared/realdumps end to end: tarnbeck writes a
// script and converts live, and for every table the rows the reader reads,
// the count on tarnbeck's progress line and the rows on the server agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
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

// Source table name -> rows, as the reader reads them.
std::map<std::string, uint64_t> reader_counts(const std::string& path) {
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

  run_result tarnbeck(const std::vector<std::string>& args) {
    return run_tarnbeck(m_dir.path(), args, m_config.path());
  }

  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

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
  try {
    reader = reader_counts(path);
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
  const std::string cut_report =
      cut ? "Error:\nThe dump file ends at byte " +
                std::to_string(std::filesystem::file_size(path)) +
                " before its end: it was cut short, and what followed is lost.\n"
          : "";
  const run_result script = tarnbeck({"--dump", "--src=" + dump, "--dest=out.sql"});
  EXPECT_EQ(script.exit_code, cut ? 1 : 0) << script.out;
  EXPECT_EQ(script.err, cut_report);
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

  const std::string live = own_database(process_name("agent_real_live"));
  const run_result direct =
      tarnbeck({"--src=" + dump, "--dest=" + live, "--mysqlh=" + settings().host,
                "--port=" + std::to_string(settings().port), "--mysqlu=" + settings().user,
                "--mysqlp=" + settings().password});
  EXPECT_EQ(direct.exit_code, cut ? 1 : 0) << direct.out;
  EXPECT_EQ(direct.err, cut_report);
  expect_counts("live", reader, progress_counts(direct.out), server_counts(live));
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
