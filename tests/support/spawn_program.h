// Starting a built program of this tree as a user would: in a folder, with
// an edited copy of this process's environment, its standard output and
// standard error written to two files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// This process's environment with each "NAME=value" assignment replacing
// (or adding) its variable and the named variables left out; an
// assignment to a removed name is left out too.
std::vector<std::string> edited_environment(const std::vector<std::string>& assignments,
                                            const std::vector<std::string>& removed = {});

// Starts command[0] with the rest as its arguments; its process id.
// Throws std::runtime_error when it cannot be started.
pid_t spawn_program(const std::vector<std::string>& command, const std::string& folder,
                    const std::vector<std::string>& environment, const std::string& out_path,
                    const std::string& err_path);

}  // namespace test_support
