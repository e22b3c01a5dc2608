// A script run stopped by SIGINT, SIGTERM or SIGHUP in the middle of a
// table leaves nothing that passes for a whole script: no file at the
// destination (or the earlier one as it was), no temporary file, a report
// of the cut table and the tables not started, and the exit code a shell
// gives a process the signal ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/agent/signal_runs.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/sanitized_share.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::vector<std::string> kScriptArgs = {"--dump", "--src=exp.dmp", "--dest=int.sql",
                                              "--tab_file=tables.txt"};

struct signal_case {
  int number;
  const char* name;
  int exit_code;
  bool earlier_script;  // a file stands at the destination before the run
};

TEST(ScriptRunSignals, StopTheRunAndLeaveNoScript) {
  const signal_case cases[] = {
      {SIGINT, "SIGINT", 130, false},
      {SIGTERM, "SIGTERM", 143, true},
      {SIGHUP, "SIGHUP", 129, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (!test_support::in_sanitized_share(i)) continue;
    const signal_case& c = cases[i];
    SCOPED_TRACE(c.name);
    test_support::temp_dir folder;
    test_support::temp_dir config;
    write_signal_inputs(folder);
    const std::string earlier = "-- the script of an earlier run\n";
    if (c.earlier_script) test_support::write_file(folder.file("int.sql"), earlier);

    tarnbeck_process run(folder.path(), kScriptArgs, config.path(), {{}, 120});
    ASSERT_TRUE(wait_for_file_growth(folder.path(), "int.sql."))
        << "no temporary script grew: " << run.wait().err;
    kill(run.pid(), c.number);
    const run_result result = run.wait();

    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    const std::regex report(std::string("Stopped by ") + c.name +
                            " during the conversion of table 'BIG' at record #[1-9][0-9]*: no "
                            "script was written to 'int\\.sql' \\(a file there before is left as "
                            "it was\\)\\. 1 table was not started: 'TAIL2'\\.\n");
    EXPECT_TRUE(std::regex_match(result.err, report)) << result.err;
    EXPECT_EQ(names_beginning(folder.path(), "int.sql."), std::vector<std::string>())
        << "a temporary file was left";
    // The position cache was written whole before the rows.
    EXPECT_EQ(names_beginning(folder.path(), "exp.wpc"), std::vector<std::string>{"exp.wpc"});
    if (c.earlier_script)
      EXPECT_EQ(test_support::read_file(folder.file("int.sql")), earlier);
    else
      EXPECT_EQ(names_beginning(folder.path(), "int.sql"), std::vector<std::string>());
  }
}

TEST(ScriptRunSignals, ASecondSignalEndsTheProcessAtOnceWithoutATemporaryFile) {
  test_support::temp_dir folder;
  test_support::temp_dir config;
  write_signal_inputs(folder);
  tarnbeck_process run(folder.path(), kScriptArgs, config.path(), {{}, 120});
  ASSERT_TRUE(wait_for_file_growth(folder.path(), "int.sql.")) << run.wait().err;
  // Two different signals: two of one kind may arrive as one.
  kill(run.pid(), SIGINT);
  kill(run.pid(), SIGTERM);
  const run_result result = run.wait();
  // Ended by the signal itself, or (when the first had already finished
  // the run's clean-up) by the first's exit code.
  EXPECT_TRUE(result.exit_code == -1 || result.exit_code == 130) << result.exit_code;
  EXPECT_EQ(names_beginning(folder.path(), "int.sql"), std::vector<std::string>());
  EXPECT_EQ(names_beginning(folder.path(), "exp.wpc."), std::vector<std::string>());
}

// Stops that come while the position cache is being written (the first
// moment the test sees its temporary file; else the first rows, once it was
// written) leave no temporary cache file: one signal lets the write end
// and the run stop, a second one ends the process at once.
TEST(ScriptRunSignals, AStopWhileTheCacheIsWrittenLeavesNoTemporaryCache) {
  static const std::string dump = many_tables_dump();
  for (const bool second_signal : {false, true}) {
    SCOPED_TRACE(second_signal ? "two signals" : "one signal");
    test_support::temp_dir folder;
    test_support::temp_dir config;
    test_support::write_file(folder.file("exp.dmp"), dump);
    tarnbeck_process run(folder.path(), {"--dump", "--src=exp.dmp", "--dest=int.sql"},
                         config.path(), {{}, 120});
    const bool in_write = wait_for_file(folder.path(), {"exp.wpc.", "int.sql."}) == "exp.wpc.";
    kill(run.pid(), SIGINT);
    if (second_signal) kill(run.pid(), SIGTERM);
    const run_result result = run.wait();
    std::cout << "[ stopped ] " << (in_write ? "while the cache was written" : "at the rows")
              << "\n";
    EXPECT_TRUE(result.exit_code == 130 || (second_signal && result.exit_code == -1))
        << result.exit_code << result.err;
    EXPECT_EQ(names_beginning(folder.path(), "exp.wpc."), std::vector<std::string>());
    EXPECT_EQ(names_beginning(folder.path(), "int.sql"), std::vector<std::string>());
  }
}

}  // namespace
}  // namespace agent_test
