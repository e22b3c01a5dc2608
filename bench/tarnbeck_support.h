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

}  // namespace bench_support
