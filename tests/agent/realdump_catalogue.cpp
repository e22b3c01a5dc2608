// The real dumps' catalogue and tarnbeck's progress counts.
#include "tests/agent/realdump_catalogue.h"

#include <fstream>
#include <regex>

namespace agent_test {

std::vector<std::string> catalogued_dumps(const std::string& folder) {
  std::ifstream catalogue(folder + "/CATALOGUE.md");
  std::vector<std::string> files;
  const std::regex row(R"(^\| *[0-9]+ *\| *([^ |]+) *\|)");
  std::string line;
  while (std::getline(catalogue, line)) {
    std::smatch match;
    if (std::regex_search(line, match, row)) files.push_back(match[1]);
  }
  return files;
}

std::map<std::string, uint64_t> progress_counts(const std::string& out) {
  std::map<std::string, uint64_t> counts;
  const std::regex line(R"(Converting table (.*) \(([0-9]+) records\)\n)");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    counts[(*it)[1]] = std::stoull((*it)[2]);
  return counts;
}

}  // namespace agent_test
