// A row a recordset read whole but refuses (its damage shows in what it
// holds): the row is left out, and the rows after it follow. A reader
// throws it from get_item1, its place already past the row.
#pragma once

#include <string>

#include "TK/tk_exception.h"

class udb_refused_row : public tk_exception {
 public:
  explicit udb_refused_row(const std::string& message) : tk_exception(message, tk_continuable) {}
};
