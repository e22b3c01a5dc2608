// A live run stopped by a signal in the middle of a table rolls back the
// table's open transaction: the table keeps exactly the rows the report
// names, the table before it is whole, the one after it never created.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/agent/signal_runs.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

using LiveRunSignals = test_support::mariadb_test;

TEST_F(LiveRunSignals, RollBackTheOpenTransactionAndKeepWhatWasCommitted) {
  const std::string database = own_database("signal_live_" + std::to_string(getpid()));
  test_support::temp_dir folder;
  test_support::temp_dir config;
  write_signal_inputs(folder);
  tarnbeck_process run(folder.path(),
                       {"--src=exp.dmp", "--dest=" + database, "--tab_file=tables.txt",
                        "--mysqlh=" + settings().host, "--port=" + std::to_string(settings().port),
                        "--mysqlu=" + settings().user, "--mysqlp=" + settings().password},
                       config.path(), {{}, 240});

  // Once a batch of BIG is committed, the next ones are on their way.
  const std::string count_big = "SELECT COUNT(*) FROM `" + database + "`.BIG";
  bool stored = false;
  for (int attempt = 0; attempt < 6000 && !stored; ++attempt) {
    if (admin().value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='" +
                      database + "' AND table_name='BIG'") == "1")
      stored = admin().value(count_big).value_or("0") != "0";
    if (!stored) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(stored) << "the run stored no rows of BIG: " << run.wait().err;
  kill(run.pid(), SIGINT);
  const run_result result = run.wait();

  EXPECT_EQ(result.exit_code, 130) << result.err;
  const std::regex report(
      "Stopped by SIGINT during the conversion of table 'BIG' at record #([1-9][0-9]*): its open "
      "transaction was rolled back; table 'BIG' keeps ([0-9,]+) rows and the tables before it "
      "are written\\. 1 table was not started: 'TAIL2'\\.\n");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(result.err, parts, report)) << result.err;
  const unsigned long stopped_at = std::stoul(parts[1]);
  std::string kept = parts[2];
  kept.erase(std::remove(kept.begin(), kept.end(), ','), kept.end());
  EXPECT_EQ(admin().value(count_big), kept) << "the report does not say what the table holds";
  // The rows read since the last commit were not sent on: at least the
  // last one is missing.
  EXPECT_LT(std::stoul(kept), stopped_at - 1) << "the open transaction was committed";
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM `" + database + "`.TAIL1"), "1");
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='" +
                          database + "' AND table_name='TAIL2'"),
            "0");
}

}  // namespace
}  // namespace agent_test
