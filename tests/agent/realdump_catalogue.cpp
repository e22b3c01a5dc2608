// The real dumps' catalogue, tarnbeck's progress counts and reports.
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

std::vector<std::string> error_reports(const std::string& err) {
  std::vector<std::string> reports;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find("\nError:\n", at);
    end = end == std::string::npos ? err.size() : end + 1;
    reports.push_back(err.substr(at, end - at));
    at = end;
  }
  return reports;
}

bool is_key_report(const std::string& report) {
  return report.find(": Cannot create foreign key") != std::string::npos;
}

bool is_expression_index_report(const std::string& report) {
  return report.rfind("Index '", 0) == 0 &&
         report.find(", and only indexes on columns are converted.") != std::string::npos;
}

std::string without_key_reports(const std::string& err) {
  std::string kept;
  for (const std::string& report : error_reports(err))
    if (!is_key_report(report)) kept += report;
  return kept;
}

}  // namespace agent_test
