// A program that stands in for a system tool while a test runs: a script
// of that name, first on PATH, that records the arguments of its last
// call and exits with 0.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace test_support {

class recording_stub {
 public:
  explicit recording_stub(const std::string& name)
      : m_arguments(m_bin.file("arguments")), m_path("PATH", path_with_stub(name)) {}

  // The arguments of its last call.
  std::vector<std::string> arguments() const {
    std::vector<std::string> words;
    const std::string got = read_file(m_arguments);
    for (size_t start = 0, end; (end = got.find('\0', start)) != std::string::npos; start = end + 1)
      words.push_back(got.substr(start, end - start));
    return words;
  }

 private:
  // Writes the script, then gives the PATH that finds it first.
  std::string path_with_stub(const std::string& name) {
    const std::string script = m_bin.file(name);
    write_file(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + m_arguments + "'\n");
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    return m_bin.path() + ":" + (path ? path : "/usr/bin:/bin");
  }

  temp_dir m_bin;
  std::string m_arguments;
  scoped_env m_path;
};

}  // namespace test_support
