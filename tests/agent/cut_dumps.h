// The three-table dump of agent_dumps.h cut short or changed in one place,
// with what a run over it, named cut.dmp, must report and write: the
// reports after "Error:" in order, its exit code, and the rows its script
// holds per table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/agent/agent_dumps.h"

namespace agent_test {

struct cut_dump_case {
  std::string label;
  std::string bytes;
  std::vector<std::string> reports;
  int exit_code = 1;
  std::map<std::string, uint64_t> rows;  // empty when no script is written
};

// The cases for the dump as the version writes it.
std::vector<cut_dump_case> cut_dump_cases(const classic_version& version);

// The INSERT statements of a script, counted per table.
std::map<std::string, uint64_t> script_rows(const std::string& script);

}  // namespace agent_test
