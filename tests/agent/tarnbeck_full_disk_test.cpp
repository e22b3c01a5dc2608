// A script or a log on a full disk: a small tmpfs, mounted where the tests
// run as root (skipped otherwise). The failure is reported once, with the
// path and the system's reason, and the totals line still closes the run.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/agent/agent_dumps.h"
#include "tests/agent/signal_runs.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

// A tmpfs of 256 KiB on a folder of its own, unmounted at the end.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    m_disk = m_dir.file("disk");
    std::filesystem::create_directory(m_disk);
    if (::mount("tmpfs", m_disk.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "a tmpfs cannot be mounted here";
    m_mounted = true;
    // About a megabyte of script.
    test_support::write_file(m_dir.file("exp.dmp"), many_rows_dump(40000, 1));
  }
  void TearDown() override {
    if (m_mounted) ::umount(m_disk.c_str());
  }
  run_result run(const std::vector<std::string>& args) const {
    return run_tarnbeck(m_dir.path(), args, m_config.path());
  }

  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
  std::string m_disk;
  bool m_mounted = false;
};

TEST_F(FullDisk, AScriptThatDoesNotFitIsReportedOnceWithTheTotals) {
  const run_result result = run({"--dump", "--src=exp.dmp", "--dest=disk/out.sql"});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.err,
            "Error:\nCannot write script file 'disk/out.sql': No space left on device\n");
  EXPECT_NE(result.out.find("\nConverted "), std::string::npos) << result.out;
  EXPECT_EQ(names_beginning(m_disk, "out.sql"), std::vector<std::string>()) << "a file was left";
}

TEST_F(FullDisk, ALogThatDoesNotFitIsReportedOnceAndTheRunGoesOn) {
  // The disk is filled first, so that the log's first line does not fit.
  test_support::write_file(m_disk + "/filler", std::string(256 * 1024, 'x'));
  const run_result result =
      run({"--dump", "--src=exp.dmp", "--dest=out.sql", "--logfile=disk/run.log"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "Cannot write the log file 'disk/run.log': No space left on device\n");
  EXPECT_TRUE(std::filesystem::exists(m_dir.file("out.sql")));
}

}  // namespace
}  // namespace agent_test
