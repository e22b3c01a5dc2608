// Rates of the benchmarks by wall time.
#include "bench/throughput_reporter.h"

#include <algorithm>
#include <cstdio>

namespace bench_support {

void throughput_reporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
    const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    double work = 0;
    if (const auto rows = run.counters.find("rows"); rows != run.counters.end())
      work = rows->second.value;
    if (const auto bytes = run.counters.find("bytes"); bytes != run.counters.end())
      work = bytes->second.value / 1e6;
    // Repetitions share the run name.
    if (seconds > 0) m_rates[run.run_name.str()].push_back(work / seconds);
  }
  ConsoleReporter::ReportRuns(runs);
}

std::optional<double> throughput_reporter::rate_of(const std::string& name) const {
  for (const auto& [run, rates] : m_rates) {
    if (run.rfind(name, 0) != 0 || rates.empty()) continue;
    std::vector<double> sorted = rates;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }
  return std::nullopt;
}

void throughput_reporter::print_pair(const std::string& mine, const std::string& reference,
                                     const char* unit) const {
  const std::optional<double> m = rate_of(mine);
  const std::optional<double> r = rate_of(reference);
  if (!m || !r || *r <= 0) return;
  std::printf("%s: %.1f %s; %s: %.1f %s; ratio %.3f\n", mine.c_str(), *m, unit, reference.c_str(),
              *r, unit, *m / *r);
}

}  // namespace bench_support
