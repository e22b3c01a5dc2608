// The values of the columns that took the type of the numeric key they
// reference (key_comparisons_run.cpp), checked on every row before it is
// written: a value the new type cannot hold exactly goes as NULL with a
// report, or, where the column takes no NULL, refuses its row. Both
// destinations get only values their column holds, so none is rounded.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"

class key_number_values {
 public:
  key_number_values() = default;
  // The retyped columns of one table, as the table is created with them
  // (the definitions must outlive this); the indexes tell which of them a
  // primary key makes NOT NULL.
  key_number_values(const std::vector<const t_ftd*>& columns, const udb_indexes& indexes);

  bool empty() const { return m_columns.empty(); }
  // Makes each value of the row that its column cannot hold exactly NULL,
  // telling nulled its report; throws the row's error (kind 0) for a
  // column that takes no NULL.
  void hold(udb_record& row, const std::function<void(const tk_exception&)>& nulled) const;

 private:
  struct column {
    const t_ftd* definition;
    bool nullable;
    mutable size_t position;  // where the row held the column last
  };
  std::vector<column> m_columns;
};
