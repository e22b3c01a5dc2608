// What the sweeps over changed copies of the real dumps share: each copy is
// converted in one folder, its catalogue and script of the copy before
// removed first.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/temp_dir.h"

namespace agent_test {

class flip_sweep_fixture : public ::testing::Test {
 protected:
  explicit flip_sweep_fixture(std::string sweep) : m_sweep(std::move(sweep)) {}

  void SetUp() override {
    if (!std::filesystem::is_directory(REALDUMPS_DIR))
      GTEST_SKIP() << "no real dumps at " << REALDUMPS_DIR << ": the " << m_sweep << " is skipped";
  }

  // Converts the copy into a script; the script is empty when none was left.
  run_result convert(const std::string& bytes, std::string& script) {
    test_support::write_file(m_dir.file("flip.dmp"), bytes);
    std::filesystem::remove(m_dir.file("flip.wpc"));
    std::filesystem::remove(m_dir.file("flip.sql"));
    run_setup setup;
    setup.time_limit = 300;
    run_result result = run_tarnbeck(m_dir.path(), {"--dump", "--src=flip.dmp", "--dest=flip.sql"},
                                     m_config.path(), setup);
    const std::string path = m_dir.file("flip.sql");
    script = std::filesystem::exists(path) ? test_support::read_file(path) : std::string();
    return result;
  }

 private:
  std::string m_sweep;
  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

}  // namespace agent_test
