// tarnbeck run in the benchmark's own process.
#include "bench/tarnbeck_support.h"

#include <regex>
#include <sstream>

#include "agent/tarnbeck_main.h"

namespace bench_support {

tarnbeck_run run_tarnbeck(const std::vector<std::string>& options) {
  std::vector<std::string> words = {"tarnbeck"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  tarnbeck_run run;
  run.exit_code = tarnbeck_main(static_cast<int>(words.size()), argv.data(), out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

uint64_t converted_rows(const std::string& progress) {
  static const std::regex line(R"(\(([0-9]+) records\)\n)");
  uint64_t rows = 0;
  for (std::sregex_iterator it(progress.begin(), progress.end(), line), end; it != end; ++it)
    rows += std::stoull((*it)[1]);
  return rows;
}

std::string tarnbeck_failure(const tarnbeck_run& run, uint64_t rows) {
  if (run.exit_code != 0 || !run.err.empty())
    return "tarnbeck ended with " + std::to_string(run.exit_code) + ": " + run.out + run.err;
  if (converted_rows(run.out) != rows) return "tarnbeck did not convert every row: " + run.out;
  return {};
}

}  // namespace bench_support
