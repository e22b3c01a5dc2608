// Whether a value fits the MySQL column it goes into, checked the same way
// by the script and the live table before a row is written.
//
// A value the column cannot hold would be refused by the server (a script
// then stops at that row on replay) or, in a session that is not strict,
// clipped or zeroed without a word. So it never reaches a statement: in a
// nullable column NULL goes in its place and the value is reported; in a
// NOT NULL column its row is refused. The checks cover
//  - DECIMAL columns: digits before the point beyond what the column's
//    precision leaves, or significant digits after it beyond its scale;
//  - integer columns: a value outside the type's range;
//  - FLOAT columns: a value beyond the largest float;
//  - date columns: a text (which is how the readers hand over a date
//    before Christ or beyond 9999) that is no date of the years 1 to 9999;
//  - VARCHAR and CHAR columns: a text of more characters than the column's
//    length (which only a damaged dump or definition gives).
// A NULL in a NOT NULL column, which only a damaged dump holds, refuses
// its row too. The common values cost no allocation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "platform/oleaut_types.h"


// Whether the field, whose type (field.get_type()) is given, fits the
// column. NULL fits every column.
bool sql_value_fits(const udb_field& field, VARTYPE type, const t_ftd& column);

// Whether values of the type are integers (VT_I1 to VT_UI8, VT_INT,
// VT_UINT).
bool sql_is_integer_type(VARTYPE type);

// The range check of an integer column for a value of another type.
bool sql_fits_integer_column(const udb_field& field, VARTYPE type, const t_ftd& column);

// The report (kind 0) of a value its nullable column cannot hold, naming
// the column and the value as read: NULL is written in its place.
tk_exception sql_value_nulled(const udb_field& field, const t_ftd& column);

// The row error (kind 0) of a NULL its NOT NULL column cannot hold.
tk_exception sql_null_refused(const t_ftd& column);

// The values of one row that NULL replaced, with their reports; kept
// between rows so that rows that need none allocate nothing.
class sql_unheld_values {
 public:
  // Makes the field NULL when its column, nullable as told, cannot hold
  // it, noting the report; throws the row error of udb_value_out_of_range
  // when the column takes no NULL, and that of sql_null_refused for a NULL
  // it takes not. Returns the field's type after the
  // check.
  VARTYPE hold(udb_field& field, VARTYPE type, const t_ftd& column, bool nullable) {
    if (surely_held(type, column.vartype) && !(type == VT_BSTR && longer_than_column(field, column)))
      return type;
    return hold_checked(field, type, column, nullable);
  }
  // Forgets the notes of the row before.
  void start_row() { m_count = 0; }
  // The notes of the row, in column order.
  size_t size() const { return m_count; }
  const tk_exception& operator[](size_t i) const { return m_reports[i]; }
  // Hands the notes of the row to listener, or logs them without one.
  void tell(const std::function<void(const tk_exception&)>& listener) const;

 private:
  // A value that no check weighs: one of a text column, or one of its
  // column's own type but a DECIMAL (whose digits may be more than the
  // column's). Nearly every value is one.
  static bool surely_held(VARTYPE type, VARTYPE column_type) {
    if (type == VT_EMPTY || type == VT_NULL) return false;
    return column_type == VT_BSTR || (type == column_type && type != VT_DECIMAL);
  }
  VARTYPE hold_checked(udb_field& field, VARTYPE type, const t_ftd& column, bool nullable);
  // The cheap test before text_fits: more characters than a column with a
  // length has.
  static bool longer_than_column(const udb_field& field, const t_ftd& column) {
    return column.vartype == VT_BSTR && column.size > 0 &&
           field.src.bstrVal.str().size() > static_cast<size_t>(column.size);
  }

  std::vector<tk_exception> m_reports;
  size_t m_count = 0;
};
