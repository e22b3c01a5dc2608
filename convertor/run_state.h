// What one conversion run holds while it goes: both ends, the table-name
// validator, and the tables it created (for the foreign keys at the end).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SQL/sql_exception.h"
#include "UDB/udb_database.h"
#include "UDB/udb_validator.h"
#include "convertor/wrenfeld_convertor.h"

struct wrenfeld_convertor::run_state {
  udb_database* source = nullptr;
  std::unique_ptr<udb_database> destination;
  std::unique_ptr<udb_validator> validator;
  // Source name -> final name of every table this run created (not one it
  // found and kept).
  std::map<std::wstring, std::wstring> created_tables;
  // Source names of the entries not reached yet.
  std::set<std::wstring> pending_tables;
  // Source names of the entries visited whose conversion failed: a
  // foreign key that reaches one is lost with it.
  std::set<std::wstring> failed_tables;
  // The table being filled (empty between tables), the run's written rows
  // before it and its rows as the dump states them; whether the keys are being made.
  std::wstring filling;
  std::wstring last_table;  // the last table filled to its end (or to a damaged row)
  uint64_t rows_before = 0;
  std::optional<uint64_t> source_rows;
  bool in_foreign_keys = false;
};

// The server went away while the foreign keys were made: the source names
// of the keys from the one being made on, of all the run was making.
struct run_keys_lost {
  std::vector<std::wstring> not_created;
  size_t total = 0;
};

// The server went away: nothing more can be written, so the run ends with
// one message instead of a failure for every row left.
struct lost_connection {
  std::wstring table;
  uint64_t record;
};

inline void throw_if_connection_lost(const tk_exception& failure, const std::wstring& table,
                                     uint64_t record) {
  if (sql_is_connection_lost(failure)) throw lost_connection{table, record};
}
