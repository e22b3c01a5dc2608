// A whole script run of the agent, as a black box: the progress lines, the
// table list, silence, the log file and the stored script options.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/agent/agent_fixture.h"

namespace agent_test {
namespace {

// Converts a dump to a script and checks what the run leaves behind: both output streams, the exit
// status, the script, the log and the settings folder. Most tests start from these arguments and
// add a single option through with(); the bundled sample names its own files. The dump exp.dmp has
// to be in the fixture's folder before a test starts, as no test here writes it. Across the tests,
// exit status 0 stands for a complete run, 1 for one that left out tables asked for, and 255 for a
// refusal.
const std::vector<std::string> kScriptRun = {"--dump", "--src=exp.dmp", "--dest=exp.sql"};

// Takes the list by value, so kScriptRun stays as it is for the next test.
std::vector<std::string> with(std::vector<std::string> args, const std::string& more) {
  args.push_back(more);
  return args;
}

// Splits at line feeds and drops one carriage return before each, so both kinds of line end give
// the same lines. For example "a\r\n\nb" gives "a", "" and "b". A line feed at the very end adds
// no empty line, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed runs to the end of the text; start then moves past the size
    // and the loop ends.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

using ScriptRun = agent_folder;

// Without a list every table of the dump is converted, in the order of
// its catalogue (by name).
TEST_F(ScriptRun, ProgressLinesOnStandardOutput) {
  const run_result result = run(kScriptRun);
  EXPECT_EQ(result.out, kThreeTableProgress);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(test_support::read_file(file("exp.sql")).find("CREATE TABLE `BONUS`"),
            std::string::npos);
}

TEST_F(ScriptRun, DefinitionsOnlyLinesHaveNoCount) {
  // The same dump has 4 rows in DEPT and 14 in EMP, yet the totals must be 0 because only
  // definitions are written.
  const run_result result = run(with(kScriptRun, "--tab_def"));
  EXPECT_EQ(result.out,
            "Reading file exp.dmp\n"
            "Converting Oracle dump file (3 tables)\n"
            "Converting table BONUS\n"
            "Converting table DEPT\n"
            "Converting table EMP\n"
            "Converted 3 tables: 0 rows written, 0 rows failed.\n");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(ScriptRun, TableListNamesTheDumpLacksAreNotes) {
  // Far beyond the 64 characters MySQL allows in a table name; the note must still give it whole.
  const std::string long_name(300, 'L');
  // Four names and two blank lines. The run announces 4 tables, so blank lines are not counted,
  // while names the dump lacks are.
  const std::string body = "DEPT\r\n\r\nNOPE\r\n\xC3\x84RGER\r\n\r\n" + long_name + "\r\n";
  const std::string expected_err =
      "Table 'NOPE' is not in the dump\nTable '\xC3\x84RGER' is not in the dump\nTable '" +
      long_name + "' is not in the dump\n";
  for (const bool mark : {true, false}) {
    // The list is tried with and without a UTF-8 byte order mark. If the mark were taken as part
    // of the first name, DEPT would not be found.
    test_support::write_file(file("tables.txt"), (mark ? "\xEF\xBB\xBF" : "") + body);
    const run_result result = run(with(kScriptRun, "--tab_file=tables.txt"));
    EXPECT_EQ(result.out,
              "Reading file exp.dmp\n"
              "Converting Oracle dump file (4 tables)\n"
              "Converting table DEPT (4 records)\n"
              "Converted 1 table: 4 rows written, 0 rows failed.\n")
        << mark;
    // The notes follow the order of the list and come without the "Error:" heading of a refusal.
    EXPECT_EQ(result.err, expected_err) << mark;
    // Tables asked for and not converted: the run is not complete.
    EXPECT_EQ(result.exit_code, 1) << mark;
  }
}

// A run refused before it starts the new script leaves the earlier one
// exactly as it was.
TEST_F(ScriptRun, ARefusedRunLeavesTheEarlierScript) {
  // Nothing below means anything unless this run wrote a script, so a failure here ends the test.
  ASSERT_EQ(run(kScriptRun).exit_code, 0);
  const std::string earlier = test_support::read_file(file("exp.sql"));
  test_support::write_file(file("absent.txt"), "STORES\r\n");
  test_support::write_file(file("cut.dmp"), dump_cut_before_its_first_table());
  const struct {
    const char* what;
    std::string arg;
    std::string err;  // how the report begins
  } cases[] = {
      {"unknown engine", "--engine=NoSuchEngine",
       "Error:\nUnknown storage engine 'NoSuchEngine'. A script can name one of: InnoDB, "},
      {"table list naming no table of the dump", "--tab_file=absent.txt",
       "Error:\nNone of the tables to convert is in the dump: 'STORES'. The destination is left "
       "as it was.\n"},
      {"no table in the dump", "--src=cut.dmp",
       "Error:\nThe dump holds no table to convert, so the destination is left as it was. The "
       "dump file ends at byte "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The added option comes last. The cut.dmp case therefore names a source twice and needs the
    // later one to win.
    const run_result result = run(with(kScriptRun, c.arg));
    EXPECT_EQ(result.exit_code, 255);
    // Only the beginning is compared, because some reports go on with a list of engines or a byte
    // position.
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole scripts.
    EXPECT_TRUE(test_support::read_file(file("exp.sql")) == earlier);
  }
}

TEST_F(ScriptRun, ATableListLineSelectsByNameIgnoringCase) {
  // The list has EMP before DEPT, the reverse of the catalogue's order, so the progress lines
  // below also show that the list decides the order.
  test_support::write_file(file("tables.txt"), "emp\r\nDept\r\n");
  const run_result result = run(with(kScriptRun, "--tab_file=tables.txt"));
  EXPECT_EQ(result.out,
            "Reading file exp.dmp\n"
            "Converting Oracle dump file (2 tables)\n"
            "Converting table EMP (14 records)\n"
            "Converting table DEPT (4 records)\n"
            "Converted 2 tables: 18 rows written, 0 rows failed.\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string script = test_support::read_file(file("exp.sql"));
  EXPECT_NE(script.find("CREATE TABLE `EMP`"), std::string::npos);
  EXPECT_NE(script.find("CREATE TABLE `DEPT`"), std::string::npos);
  // The script must use the dump's spelling of the name and not the one in the list.
  EXPECT_EQ(script.find("`emp`"), std::string::npos);
}

TEST_F(ScriptRun, SilentPrintsNothingAndWritesTheSameScript) {
  const run_result loud = run(kScriptRun);
  // Has to be read before the second run, which writes to the same file. The comparison also needs
  // a script that holds nothing that changes from run to run, such as a time.
  const std::string script = test_support::read_file(file("exp.sql"));
  const run_result silent = run(with(kScriptRun, "--silent"));
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "");
  EXPECT_EQ(silent.exit_code, loud.exit_code);
  EXPECT_EQ(test_support::read_file(file("exp.sql")), script);
}

TEST_F(ScriptRun, TheLogFileHoldsTheRunsUserLines) {
  const run_result result = run(with(kScriptRun, "--logfile=run.log"));
  ASSERT_EQ(result.exit_code, 0);
  const std::vector<std::string> lines = lines_of(test_support::read_file(file("run.log")));
  // front() and back() need a line to exist, and two lines make sure that the start and the end
  // are not one and the same.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front().rfind("Conversion started on ", 0), 0u) << lines.front();
  EXPECT_EQ(lines.back().rfind("Conversion ended on ", 0), 0u) << lines.back();
  EXPECT_NE(test_support::read_file(file("run.log")).find("Converting table EMP"),
            std::string::npos);
}

TEST_F(ScriptRun, StoredScriptOptionsShapeTheScriptAndAreLeftAsTheyWere) {
  const std::string folder = config_home() + "/Harrowmede/Tessolan-to-MySQL";
  // The settings must be in place below the run's XDG_CONFIG_HOME before the run starts.
  std::filesystem::create_directories(folder);
  platform::settings_map values;
  // With the value 1 the script has bare line feeds; without stored settings it has CR LF, as the
  // next test checks.
  values["dmp_line_br"] = {platform::settings_value::kind::dword, 1, {}};
  // With the value 0 no line of the script may start with a comment sign.
  values["dmp_ins_com"] = {platform::settings_value::kind::dword, 0, {}};
  values["host"] = {platform::settings_value::kind::text, 0, "elsewhere"};
  const std::string settings = platform::settings_store::format(values);
  test_support::write_file(folder + "/settings", settings);

  const run_result result = run(kScriptRun);
  ASSERT_EQ(result.exit_code, 0) << result.out;
  const std::string script = test_support::read_file(file("exp.sql"));
  EXPECT_EQ(script.find('\r'), std::string::npos);
  for (const std::string& line : lines_of(script)) EXPECT_NE(line.rfind('#', 0), 0u) << line;
  // The run reads these options but must not write them back, not even in another order or layout.
  EXPECT_EQ(test_support::read_file(folder + "/settings"), settings);
}

TEST_F(ScriptRun, WithoutStoredSettingsNoSettingsFileAppears) {
  ASSERT_EQ(run(kScriptRun).exit_code, 0);
  // Neither a file nor an empty folder may be left in the settings place.
  EXPECT_TRUE(std::filesystem::is_empty(config_home()));
  EXPECT_NE(test_support::read_file(file("exp.sql")).find("\r\n"), std::string::npos);
}

// The bundled sample is what its generator writes, and converts cleanly.
TEST_F(ScriptRun, TheBundledSampleMatchesItsGeneratorAndConverts) {
  EXPECT_EQ(test_support::read_file(SAMPLE_DUMP), sample_dump())
      << "regenerate tests/fixtures/sample.dmp with make_sample_dump";
  // The conversion uses the generator's bytes and not the stored file, so it is tested even when
  // the two differ.
  test_support::write_file(file("sample.dmp"), sample_dump());
  const run_result result = run({"--dump", "--src=sample.dmp", "--dest=sample.sql"});
  EXPECT_EQ(result.out,
            "Reading file sample.dmp\n"
            "Converting Oracle dump file (2 tables)\n"
            "Converting table ORDERS (3 records)\n"
            "Converting table PRODUCT (4 records)\n"
            "Converted 2 tables: 7 rows written, 0 rows failed.\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace agent_test
