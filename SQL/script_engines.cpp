// The storage engines a script may name.
#include "SQL/script_engines.h"

#include "platform/text_compare.h"

// Left out: engines no current server has (BerkeleyDB, ISAM), demonstration
// and cluster engines (EXAMPLE, ndbcluster), engines whose tables are not
// created by a plain CREATE TABLE or hold no rows of their own (SEQUENCE,
// PERFORMANCE_SCHEMA, MRG_MyISAM over other tables, FEDERATED, CONNECT and
// SPIDER, whose rows live elsewhere, read-only S3).
const std::vector<std::string>& script_engine_names() {
  static const std::vector<std::string> names = {
      "InnoDB", "MyISAM",    "Aria",    "MEMORY",  "ARCHIVE",
      "CSV",    "BLACKHOLE", "ROCKSDB", "Mroonga", "Columnstore",
  };
  return names;
}

bool is_script_engine(std::string_view name) {
  for (const std::string& known : script_engine_names()) {
    if (platform::equal_no_case_ascii(name, known)) return true;
  }
  return false;
}
