// A live run refused before it changes anything: mode 0 drops the database
// only once the dump, the settings and the table list are known to be
// usable, so each refusal leaves the database's table and row in place.
// Every engine a script may name gives a script that replays on the test
// server, where the server has that engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SQL/script_engines.h"
#include "tests/agent/agent_dumps.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

// Starts tarnbeck against the test server with arguments that must stop it early, then asks the
// server whether the old row is still there. The fixture keeps dumps and table lists in the folder
// the run works in, so the arguments use bare file names, and it points the run's settings at a
// second folder. The admin connection sets up the database and inspects it after each run. A
// second test needs no live run: it writes one script per engine name and replays it through the
// client wherever the server has that engine.
class RefusedLiveRun : public test_support::mariadb_test {
 protected:
  // The connection options come from the fixture's settings, so the run reaches the same server
  // that admin() inspects. The source is left out because each case names its own.
  std::vector<std::string> live_args(const std::string& database) const {
    return {"--dest=" + database,          "--mode=0",
            "--mysqlh=" + settings().host, "--port=" + std::to_string(settings().port),
            "--mysqlu=" + settings().user, "--mysqlp=" + settings().password};
  }
  run_result run(const std::vector<std::string>& args) const {
    return run_tarnbeck(m_dir.path(), args, m_config.path());
  }
  std::string file(const std::string& name) const { return m_dir.file(name); }

 private:
  test_support::temp_dir m_dir;
  // Given to the run as XDG_CONFIG_HOME, so settings stored by whoever runs the tests do not shape
  // the run.
  test_support::temp_dir m_config;
};

TEST_F(RefusedLiveRun, LeavesTheDatabaseWithItsTableAndRow) {
  // The process id keeps two test processes on one server from using the same database.
  const std::string database = own_database("keepdb_" + std::to_string(getpid()));
  admin().exec("CREATE DATABASE `" + database + "`");
  admin().exec("CREATE TABLE `" + database + "`.`precious` (A INT)");
  admin().exec("INSERT INTO `" + database + "`.`precious` VALUES (7)");
  test_support::write_file(file("exp.dmp"), three_table_dump());
  test_support::write_file(file("cut.dmp"), dump_cut_before_its_first_table());
  test_support::write_file(file("notes.txt"), "not a dump at all\n");
  test_support::write_file(file("absent.txt"), "STORES\r\nNOPE\r\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string cause;  // a part of the report
  } cases[] = {
      {"unknown engine",
       {"--src=exp.dmp", "--engine=NoSuchEngine"},
       "Unknown storage engine 'NoSuchEngine'. The MySQL server can store tables with: "},
      {"no table in the dump",
       {"--src=cut.dmp"},
       "The dump holds no table to convert, so the destination is left as it was. The dump "
       "file ends at byte "},
      {"no dump", {"--src=notes.txt"}, "The file 'notes.txt' is not an Oracle export dump"},
      {"unknown character set",
       {"--src=exp.dmp", "--charset=nosuchset"},
       "Unknown character set 'nosuchset'."},
      {"table list naming no table of the dump",
       {"--src=exp.dmp", "--tab_file=absent.txt"},
       "None of the tables to convert is in the dump: 'STORES', 'NOPE'. The destination is "
       "left as it was."},
  };
  // The cases share one database, so a row lost in one case also shows up in the cases after it;
  // the first failure is the one to look at.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = live_args(database);
    args.insert(args.end(), c.args.begin(), c.args.end());
    const run_result result = run(args);
    EXPECT_EQ(result.exit_code, 255);
    // rfind from position 0 can match only at the very start, so the report must open with this
    // heading. The cause is looked for anywhere after it.
    EXPECT_EQ(result.err.rfind("Error:\n", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.cause), std::string::npos) << result.err;
    // GROUP_CONCAT folds the column into one value: a missing row gives NULL and a doubled one
    // "7,7", so both fail the comparison.
    EXPECT_EQ(admin().value("SELECT GROUP_CONCAT(A) FROM `" + database + "`.`precious`"), "7");
  }
}

using ScriptEngines = test_support::mariadb_client_test;

TEST_F(ScriptEngines, EachListedEngineGivesAScriptThatReplays) {
  test_support::temp_dir folder;
  test_support::temp_dir config;
  test_support::write_file(folder.file("exp.dmp"), engine_neutral_dump());
  std::vector<std::string> offered;
  // The server's default engine is listed as DEFAULT and not as YES, so both values are needed to
  // get every usable engine.
  for (const auto& row : admin().rows("SELECT ENGINE FROM information_schema.ENGINES WHERE "
                                      "SUPPORT IN ('YES', 'DEFAULT')"))
    offered.push_back(row[0].value_or(""));
  int replayed = 0;
  for (const std::string& engine : script_engine_names()) {
    SCOPED_TRACE(engine);
    bool on_server = false;
    for (const std::string& name : offered) on_server = on_server || name == engine;
    const std::string script = folder.file(engine + ".sql");
    const run_result run =
        run_tarnbeck(folder.path(),
                     {"--dump", "--src=exp.dmp", "--dest=" + engine + ".sql", "--engine=" + engine},
                     config.path());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(test_support::read_file(script).find("ENGINE=" + engine), std::string::npos);
    // The script is written and checked even for an engine the server lacks; only the replay is
    // left out.
    if (!on_server) continue;
    // The counter also keeps the names apart: for process 123 the first two databases end in 123_0
    // and 123_1.
    const std::string database = own_database("script_engine_" + std::to_string(getpid()) + "_" +
                                              std::to_string(replayed++));
    admin().exec("CREATE DATABASE `" + database + "`");
    std::string output;
    EXPECT_EQ(test_support::replay_script(client(), settings(), script, database, output), 0)
        << output;
    // A server may put another engine in place of the one asked for, depending on its SQL mode, so
    // the test asks which engine the table really got.
    EXPECT_EQ(admin().value("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                            database + "' AND TABLE_NAME='CODES'"),
              engine);
  }
  // Without this floor the test would pass on a server where nothing was replayed.
  EXPECT_GE(replayed, 3) << "the test server offers too few of the listed engines";
}

}  // namespace
}  // namespace agent_test
