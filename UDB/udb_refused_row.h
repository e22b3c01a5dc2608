// A row a recordset read whole but refuses (its damage shows in what it
// holds): the row is left out, and the rows after it follow. A reader
// throws it from get_item1, its place already past the row.
#pragma once

#include <string>

#include "TK/tk_exception.h"

class udb_refused_row : public tk_exception {
 public:
  explicit udb_refused_row(const std::string& message) : tk_exception(message, tk_continuable) {}

  // A row the source reads a second time, byte for byte, where it cannot
  // hold two: the first is kept, and the second costs nothing.
  static udb_refused_row repeat() {
    udb_refused_row row("The row repeats an earlier row byte for byte.");
    row.m_repeat = true;
    return row;
  }
  bool is_repeat() const { return m_repeat; }

 private:
  bool m_repeat = false;
};
