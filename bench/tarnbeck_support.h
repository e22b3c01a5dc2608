// tarnbeck run in the benchmark's own process, as its console starts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench_support {

// tarnbeck's console text and exit code.
struct tarnbeck_run {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// Runs tarnbeck's entry function on the options (without the program name).
tarnbeck_run run_tarnbeck(const std::vector<std::string>& options);

// The sum of the "(N records)" of tarnbeck's progress lines.
uint64_t converted_rows(const std::string& progress);

// Empty when the run ended well, without a word on stderr, and converted
// rows rows; otherwise what went wrong, for SkipWithError.
std::string tarnbeck_failure(const tarnbeck_run& run, uint64_t rows);

}  // namespace bench_support
