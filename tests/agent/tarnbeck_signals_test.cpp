// A script run stopped by SIGINT, SIGTERM or SIGHUP in the middle of a
// table leaves nothing that passes for a whole script: no file at the
// destination (or the earlier one as it was), no temporary file, a report
// of the cut table and the tables not started, and the exit code a shell
// gives a process the signal ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/stop_signals.h"
#include "agent/tarnbeck_main.h"
#include "tests/agent/agent_dumps.h"
#include "tests/agent/cut_dumps.h"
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
  // Ended by the second signal: its line is the last word.
  const std::string last_line = "SIGTERM after SIGINT: the run ends at once.\n";
  if (result.exit_code == -1) {
    EXPECT_TRUE(
        result.err.size() >= last_line.size() &&
        result.err.compare(result.err.size() - last_line.size(), last_line.size(), last_line) == 0)
        << result.err;
  }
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

// A signal near the end of a run: before the script is in place it stops
// the run (130, no script, the earlier one kept); after, it is answered and
// the run's result stands (0, the whole script in place). Where the signal
// lands between the two is the machine's timing; either outcome must be
// whole.
TEST(ScriptRunSignals, ASignalNearTheEndStopsTheRunOrIsAnswered) {
  static const std::string dump = many_rows_dump(2000, 2);
  const std::string earlier = "-- the script of an earlier run\n";
  const struct {
    const char* moment;
    std::string line;  // the signal follows this line on standard output
  } cases[] = {
      {"after the last row", "Converting table TAIL2 (1 records)\n"},
      {"after the totals", "Converted 3 tables: 2002 rows written, 0 rows failed.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    test_support::temp_dir folder;
    test_support::temp_dir config;
    test_support::write_file(folder.file("exp.dmp"), dump);
    test_support::write_file(folder.file("tables.txt"), "TAIL1\nBIG\nTAIL2\n");
    test_support::write_file(folder.file("int.sql"), earlier);
    tarnbeck_process run(folder.path(), kScriptArgs, config.path(), {{}, 120});
    while (run.out_so_far().find(c.line) == std::string::npos && !run.ended())
      std::this_thread::yield();
    const bool sent = !run.ended() && kill(run.pid(), SIGINT) == 0;
    const run_result result = run.wait();
    EXPECT_EQ(names_beginning(folder.path(), "int.sql."), std::vector<std::string>());
    if (result.exit_code == 130) {
      EXPECT_EQ(std::string(c.moment), "after the last row") << "stopped after the totals";
      EXPECT_EQ(result.err,
                "Stopped by SIGINT after table 'TAIL2': no script was written to 'int.sql' (a "
                "file there before is left as it was).\n");
      EXPECT_EQ(test_support::read_file(folder.file("int.sql")), earlier);
      continue;
    }
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // A signal that came after the process had begun to end goes unanswered.
    if (sent && !result.err.empty()) {
      EXPECT_EQ(result.err, "The conversion was complete when SIGINT arrived.\n");
    }
    EXPECT_EQ(script_rows(test_support::read_file(folder.file("int.sql"))),
              (std::map<std::string, uint64_t>{{"BIG", 2000}, {"TAIL1", 1}, {"TAIL2", 1}}));
  }
}

// Standard error of this process, written to a file while the object lives.
class captured_errors {
 public:
  explicit captured_errors(const std::string& path) : m_saved(dup(STDERR_FILENO)), m_path(path) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~captured_errors() { restore(); }
  std::string text() {
    restore();
    return test_support::read_file(m_path);
  }

 private:
  void restore() {
    if (m_saved < 0) return;
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
  }
  int m_saved;
  std::string m_path;
};

// Once the run is over the handlers stay: a signal, however late, gets its
// one line and leaves the result and the process as they are.
TEST(ScriptRunSignals, ASignalAfterTheRunIsAnsweredAndChangesNothing) {
  test_support::temp_dir folder;
  test_support::write_file(folder.file("exp.dmp"), three_table_dump());
  const std::string source = "--src=" + folder.file("exp.dmp");
  const std::string dest = "--dest=" + folder.file("out.sql");
  std::vector<std::string> words = {"tarnbeck", "--dump", "--silent", source, dest};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  std::ostringstream out;
  std::ostringstream err;
  const int code = tarnbeck_main(static_cast<int>(argv.size()), argv.data(), out, err);
  ASSERT_EQ(code, 0) << err.str();
  const std::string script = test_support::read_file(folder.file("out.sql"));
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    captured_errors errors(folder.file("stderr"));
    raise(number);
    EXPECT_EQ(errors.text(), std::string("The conversion was complete when ") +
                                 stop_signal_name(number) + " arrived.\n");
  }
  EXPECT_EQ(test_support::read_file(folder.file("out.sql")), script);
}

}  // namespace
}  // namespace agent_test
