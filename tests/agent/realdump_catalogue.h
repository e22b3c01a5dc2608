// What the tests over ../shared/realdumps share: the dump files its
// catalogue lists, and the per-table counts of a tarnbeck run's progress.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace agent_test {

// The dump files that folder's CATALOGUE.md lists, in its order; empty
// when there is no catalogue.
std::vector<std::string> catalogued_dumps(const std::string& folder);

// Table name -> count from tarnbeck's "Converting table NAME (N records)".
std::map<std::string, uint64_t> progress_counts(const std::string& out);

}  // namespace agent_test
