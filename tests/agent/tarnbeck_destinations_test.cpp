// What stands at the script's or the log's path: anything but a regular
// file (or a link to one) is refused before the dump is read, and left
// exactly as it was; a link to a regular file is written through.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "tests/agent/agent_fixture.h"
#include "tests/support/special_files.h"

namespace agent_test {
namespace {

using Destinations = agent_folder;

// The report for a refused path: a folder, or a link to one, is refused
// with the system's reason before the job starts; anything else the job
// names by what it is.
std::string refusal(const char* file_role, const char* job_role,
                    const test_support::special_target& target) {
  if (target.name == "folder" || target.name == "link-to-folder")
    return std::string(file_role) + " '" + target.name + "' cannot be written: Is a directory.\n";
  return std::string("Error:\n") + job_role + " '" + target.name + "' is " + target.description +
         ", not a regular file.\n";
}

TEST_F(Destinations, WhatIsNoRegularFileIsRefusedAndLeftAsItWas) {
  const test_support::special_targets made = test_support::make_special_targets(folder());
  if (!made.devices_made) std::cout << "[   NOTE   ] no device node: mknod not permitted\n";
  for (const test_support::special_target& target : made.targets) {
    SCOPED_TRACE(target.name);
    const std::string before = test_support::path_state(file(target.name));
    run_result result = run({"--dump", "--src=exp.dmp", "--dest=" + target.name});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal("Destination file", "Destination", target));
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(test_support::path_state(file(target.name)), before);

    result = run({"--dump", "--src=exp.dmp", "--dest=out.sql", "--logfile=" + target.name});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal("Log file", "Logfile", target));
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(test_support::path_state(file(target.name)), before);
    EXPECT_FALSE(std::filesystem::exists(file("out.sql")));
  }
  EXPECT_FALSE(std::filesystem::exists(file("exp.wpc")));
}

TEST_F(Destinations, ALinkToARegularFileIsWrittenThroughAndStaysALink) {
  test_support::write_file(file("script.sql"), "old script");
  test_support::write_file(file("trace.log"), "old log");
  std::filesystem::create_symlink("script.sql", file("script-link"));
  std::filesystem::create_symlink("trace.log", file("log-link"));
  const run_result result =
      run({"--dump", "--src=exp.dmp", "--dest=script-link", "--logfile=log-link"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  for (const char* link : {"script-link", "log-link"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(file(link))) << link;
  }
  EXPECT_EQ(std::filesystem::read_symlink(file("script-link")), "script.sql");
  EXPECT_EQ(std::filesystem::read_symlink(file("log-link")), "trace.log");
  const std::string script = test_support::read_file(file("script.sql"));
  EXPECT_EQ(script.find("old script"), std::string::npos);
  EXPECT_NE(script.find("INSERT INTO"), std::string::npos);
  const std::string log = test_support::read_file(file("trace.log"));
  EXPECT_EQ(log.find("old log"), std::string::npos);
  EXPECT_NE(log.find("Conversion started"), std::string::npos);
}

}  // namespace
}  // namespace agent_test
