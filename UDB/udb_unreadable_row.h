// A row a recordset cannot frame: where it ends, and so where any row after
// it starts, cannot be known. The table's rows end before it; a reader
// throws it from get_item1.
#pragma once

#include "TK/tk_exception.h"

class udb_unreadable_row : public tk_exception {
 public:
  explicit udb_unreadable_row(const std::string& message) : tk_exception(message, tk_continuable) {}
};
