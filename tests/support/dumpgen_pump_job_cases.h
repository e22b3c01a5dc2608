// dumpgen: the damaged Data Pump dumps that must never lose a table or a
// row without a report, each with the faults that opening it reports and
// the failure that reading its tables ends with. The reader's tests and
// the end-to-end tests of tarnbeck share them.
#pragma once

#include <string>
#include <vector>

namespace dumpgen {

struct pump_job_case {
  std::string name;
  std::string bytes;
  std::vector<std::string> faults;  // what opening reports, in order
  std::string read_failure;         // what reading a table throws, or ""
  std::vector<std::string> tables;  // the tables the dump lists (never the job table)
};

// A complete dump first: DEPT (3 rows), EMP (2 rows) and the job table
// "SYS"."SYS_EXPORT_SCHEMA_01" counting both; then the damaged ones.
std::vector<pump_job_case> pump_job_cases();

}  // namespace dumpgen
