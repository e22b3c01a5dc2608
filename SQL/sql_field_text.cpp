// Field texts of row statements.
#include "SQL/sql_field_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "SQL/sql_literal.h"
#include "SQL/sql_literal_append.h"
#include "SQL/sql_literal_buffer.h"
#include "SQL/sql_value_fit.h"
#include "TK/tk_assert.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_custom_conversion.h"
#include "UDB/udb_field.h"
#include "UDB/udb_recordset.h"
#include "platform/utf.h"
#include "values/ole_guid_extractor.h"
#include "values/ole_number_text.h"

namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;
// Digits after the first of the texts of a float (sql_value_text) and a
// double (ole_variant::to_string).
constexpr int kFloatDigits = 8;
constexpr int kDoubleDigits = 16;

bool is_null_type(VARTYPE type) { return type == VT_EMPTY || type == VT_NULL; }

std::string text_column_literal(const udb_field& field, const t_ftd& column) {
  const VARTYPE type = field.get_type();
  const std::wstring text = sql_value_wtext(field);
  tk_log_wmessage(tk_log_detail, L"Got BSTR value: %s, flags=%d", text.c_str(),
                  static_cast<int>(column.dw_reserved));
  if (t_ftd_is_spatial(column.dw_reserved)) {
    // ST_GeomFromText('') is NULL on MariaDB and an error on MySQL.
    if (is_null_type(type) || text.empty()) return "NULL";
    return "ST_GeomFromText(" + platform::wide_to_utf8(sql_quote_text(text)) + ")";
  }
  return platform::wide_to_utf8(to_mysql_wstr(text, type));
}

// A number that an integer column cannot hold refuses its row: the server
// would clip it (or refuse the whole statement) where the session is not
// strict, as a replayed script's may not be.
inline void check_integer_range(const udb_field& field, const t_ftd& column, VARTYPE type) {
  if (!sql_is_integer_type(column.vartype) || type == column.vartype || is_null_type(type)) return;
  if (!sql_fits_integer_column(field, type, column)) throw udb_value_out_of_range(field, column);
}

std::string other_column_literal(const udb_field& field, const t_ftd& column) {
  const VARTYPE type = field.get_type();
  check_integer_range(field, column, type);
  std::string literal = to_mysql_str(&field);
  // Text in a numeric column: quoted unless it is a plain number. A NULL
  // value stays NULL.
  if (ole_vartype_is_numeric(column.vartype) && !ole_vartype_is_numeric(type) &&
      !is_null_type(type))
    literal = to_mysql_str(sql_value_text(field), column.vartype);
  tk_log_message(tk_log_detail, "Got field: %s, type=%08X", literal.c_str(),
                 static_cast<unsigned>(type));
  const bool no_value =
      is_null_type(type) || literal.empty() || literal == "''" || literal == "\"\"";
  if (!no_value || column.vartype == VT_BLOB || column.vartype == kByteArray) return literal;
  if (!column.b_not_null) {
    tk_log_message(tk_log_detail, "Put NULL-field");
    return "NULL";
  }
  tk_log_message(tk_log_detail, "Put default value");
  const std::string def = sql_value_text(column.default_value);
  if (!def.empty()) return to_mysql_str(def, column.vartype);
  return ole_vartype_is_numeric(type) ? "0" : literal;
}

// Appends a literal of the general way, noting a carriage return in it.
void append_general(sql_literal_buffer& out, const std::string& literal) {
  out.append(literal);
  if (literal.find('\r') != std::string::npos) out.note_carriage_return();
}

// Room for the text of any integer.
constexpr size_t kIntegerRoom = 24;

template <typename Integer>
void put_integer(sql_literal_buffer& out, Integer value) {
  char* at = out.room(kIntegerRoom);
  out.commit(std::to_chars(at, at + kIntegerRoom, value).ptr);
}

// Appends the literal of a float or double printed as sql_value_text prints
// it: bare when a plain number, quoted ("'nan'", "'inf'") when not.
template <typename Real>
void put_real(sql_literal_buffer& out, Real value, int digits) {
  // The printed number and two apostrophes.
  constexpr size_t kRoom = 66;
  char* const at = out.room(kRoom);
  char* end = at;
  if (std::isnan(value)) {
    end = std::copy_n("nan", 3, at);
  } else {
    end = std::to_chars(at, at + kRoom - 2, value, std::chars_format::scientific, digits).ptr;
  }
  const size_t length = static_cast<size_t>(end - at);
  if (!sql_is_plain_number(std::string_view(at, length))) {
    std::memmove(at + 1, at, length);
    *at = '\'';
    end = at + length + 1;
    *end++ = '\'';
  }
  out.commit(end);
}

// Appends the literal of a number as the literal writer gives it for the
// value's own type; false for the types it leaves to that writer (and for a
// malformed DECIMAL, which has no text).
bool put_number(sql_literal_buffer& out, const ole_variant& value, VARTYPE type) {
  const VARIANT& src = value.src;
  switch (type) {
    case VT_R4:
      put_real(out, src.fltVal, kFloatDigits);
      return true;
    case VT_R8:
      put_real(out, src.dblVal, kDoubleDigits);
      return true;
    case VT_I1:
      put_integer(out, int{src.cVal});
      return true;
    case VT_I2:
      put_integer(out, src.iVal);
      return true;
    case VT_UI1:
      put_integer(out, unsigned{src.bVal});
      return true;
    case VT_UI2:
      put_integer(out, src.uiVal);
      return true;
    case VT_I4:
      put_integer(out, src.lVal);
      return true;
    case VT_UI4:
    case VT_UINT:
      put_integer(out, src.ulVal);
      return true;
    case VT_I8:
      put_integer(out, value.i8);
      return true;
    case VT_UI8:
      put_integer(out, value.ui8);
      return true;
    case VT_BOOL:
      out.append(src.boolVal == VARIANT_TRUE ? "1" : "0");
      return true;
    case VT_DECIMAL: {
      char* at = out.room(ole_decimal_text_room);
      char* end = ole_put_decimal_text(at, src.decVal);
      if (end == nullptr) return false;
      out.commit(end);
      return true;
    }
    default:
      return false;
  }
}

// Appends a date that reads back unchanged from its text, between
// apostrophes; false, appending nothing, for the others.
bool put_date(sql_literal_buffer& out, const ole_date& date) {
  if (!date.reads_back_unchanged()) return false;
  char* p = out.room(ole_date::max_text_size + 2);
  *p++ = '\'';
  p = date.put_text(p, 6);
  *p++ = '\'';
  out.commit(p);
  return true;
}

// The common values of a plain text column, appended as text_column_literal
// gives them; false, appending nothing, for the others.
bool put_text_column_literal(sql_literal_buffer& out, const udb_field& field, VARTYPE type) {
  if (type == VT_BSTR) {
    const std::wstring& text = field.src.bstrVal.str();
    if (text.empty()) {
      out.append("''");
      return true;
    }
    const std::wstring_view guid = ole_guid_in_text(text);
    sql_put_quoted_utf8(out, guid.empty() ? std::wstring_view(text) : guid);
    return true;
  }
  if (is_null_type(type)) {
    out.append("NULL");
    return true;
  }
  return put_number(out, field, type);
}

// The common values of another column, appended as other_column_literal
// gives them; false, appending nothing, for the others.
bool put_other_column_literal(sql_literal_buffer& out, const udb_field& field, const t_ftd& column,
                              VARTYPE type) {
  if (is_null_type(type)) {
    if (column.b_not_null && column.vartype != VT_BLOB && column.vartype != kByteArray)
      return false;
    out.append("NULL");
    return true;
  }
  if (type == VT_DATE) {
    // Text in a numeric column takes another way.
    return !ole_vartype_is_numeric(column.vartype) && put_date(out, field.date);
  }
  if (!ole_vartype_is_numeric(type)) return false;
  check_integer_range(field, column, type);
  return put_number(out, field, type);
}

}  // namespace

void append_fld_str(std::string& out, const udb_field* field, const t_ftd* column,
                    bool placeholder_allowed) {
  TK_ASSERT(field != nullptr, "sql_util", 1138);
  TK_ASSERT(column != nullptr, "sql_util", 1139);
  tk_log_message(tk_log_detail, "get_fld_append_str");
  if (placeholder_allowed && sql_is_bound_value(*field)) {
    tk_log_message(tk_log_detail, "fld->get_size()=%d", static_cast<int>(field->get_size()));
    tk_log_message(tk_log_detail, "Returns placeholder for prepared statement");
    out += '?';
    return;
  }
  append_fld_str(out, *field, field->get_type(), *column);
}

void append_fld_str(std::string& out, const udb_field& field, VARTYPE type, const t_ftd& column) {
  sql_literal_buffer buffer(out);
  put_fld_str(buffer, field, type, column);
  buffer.flush();
}

void put_fld_str(sql_literal_buffer& out, const udb_field& field, VARTYPE type,
                 const t_ftd& column) {
  if (udb_custom_conversion::is_acceptable2(&field)) {
    tk_log_message(tk_log_detail, "udb_custom_conversion::is_acceptable");
    const std::wstring text = udb_custom_conversion::handle2(&field);
    platform::append_wide_as_utf8(out.text(), text);
    if (text.find(L'\r') != std::wstring::npos) out.note_carriage_return();
    return;
  }
  if (column.vartype == VT_BSTR) {
    if (t_ftd_is_spatial(column.dw_reserved) || !put_text_column_literal(out, field, type))
      append_general(out, text_column_literal(field, column));
    return;
  }
  if (!put_other_column_literal(out, field, column, type))
    append_general(out, other_column_literal(field, column));
}

bool sql_is_bound_value(const udb_field& field) {
  return !is_null_type(field.get_type()) && field.get_size() > sql_placeholder_threshold;
}

std::string get_fld_append_str(const udb_field* field, const t_ftd* column,
                               bool placeholder_allowed) {
  std::string text;
  append_fld_str(text, field, column, placeholder_allowed);
  return text;
}
