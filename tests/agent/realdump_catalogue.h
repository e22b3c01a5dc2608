// What the tests over ../shared/realdumps share: the dump files its
// catalogue lists, the per-table counts of a tarnbeck run's progress, and
// the reports on its standard error.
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

// The "Error:" reports of tarnbeck's standard error, each with its lines.
std::vector<std::string> error_reports(const std::string& err);
// Whether a report is of a foreign key the run could not create (a child
// column whose MySQL type differs from its parent's, for instance).
bool is_key_report(const std::string& report);
// Whether a report is of an index built on an expression, which no MySQL
// index can take and a healthy dump may hold.
bool is_expression_index_report(const std::string& report);
// The standard error without the reports of foreign keys.
std::string without_key_reports(const std::string& err);

}  // namespace agent_test
