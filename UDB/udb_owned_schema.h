// A column list that owns its definitions.
//
// A table's schema only points at definitions the table deletes. A list
// that must outlive the table it came from, or that is edited without
// touching the table (the table editor's columns, the columns a run creates
// after the user's edits), holds copies of its own here and lends them out
// as a udb_schema. Repointing the lent list's entries (as column edits do)
// leaves the copies owned here.
#pragma once

#include <memory>
#include <vector>

#include "UDB/t_ftd.h"
#include "UDB/udb_schema.h"

class udb_owned_schema {
 public:
  udb_owned_schema() = default;
  // Copies every definition and the list's settings; a missing definition
  // becomes an empty one.
  explicit udb_owned_schema(const udb_schema& source);
  // The moved-from list is left empty.
  udb_owned_schema(udb_owned_schema&& that) noexcept;
  udb_owned_schema& operator=(udb_owned_schema&& that) noexcept;
  udb_owned_schema(const udb_owned_schema&) = delete;
  udb_owned_schema& operator=(const udb_owned_schema&) = delete;

  // Appends a definition, taking it over.
  void push_back(std::unique_ptr<t_ftd> definition);

  udb_schema& schema() { return m_schema; }
  const udb_schema& schema() const { return m_schema; }

 private:
  std::vector<std::unique_ptr<t_ftd>> m_definitions;
  udb_schema m_schema;
};
