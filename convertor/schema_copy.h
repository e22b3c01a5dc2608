// A column list that owns copies of another list's column definitions.
//
// udb_schema only points at definitions that someone else deletes. A list
// that must outlive the table it came from, or that is edited without
// touching the table (the table editor's columns, the columns a run
// creates after the user's edits), holds copies of its own.
#pragma once

#include <memory>
#include <vector>

#include "UDB/udb_schema.h"

class schema_copy : public udb_schema {
 public:
  // Copies every definition, field by field, and the list's settings; a
  // missing definition becomes an empty one.
  explicit schema_copy(const udb_schema& source);
  // Takes over the definitions; the moved-from list is left empty.
  schema_copy(schema_copy&& that);
  schema_copy& operator=(schema_copy&&) = delete;
  ~schema_copy() override = default;

 private:
  std::vector<std::unique_ptr<t_ftd>> m_columns;
};
