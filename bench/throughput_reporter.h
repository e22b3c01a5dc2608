// Rates of the benchmarks that do a known amount of work per iteration:
// rows (counter "rows") per second, or megabytes (counter "bytes") per
// second, by wall time; over repetitions, the median of them.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench_support {

class throughput_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // The median rate of the benchmark whose name starts with name.
  std::optional<double> rate_of(const std::string& name) const;

  // "mine: R unit; reference: R unit; ratio X" when both were measured.
  void print_pair(const std::string& mine, const std::string& reference, const char* unit) const;

 private:
  std::map<std::string, std::vector<double>> m_rates;  // by run name
};

}  // namespace bench_support
