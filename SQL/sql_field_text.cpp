// Field texts of row statements.
#include "SQL/sql_field_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "SQL/sql_literal.h"
#include "SQL/sql_literal_append.h"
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

// Appends the literal of a float or double printed as sql_value_text prints
// it: bare when a plain number, quoted ("'nan'", "'inf'") when not.
template <typename Real>
void append_real(std::string& out, Real value, int digits) {
  char text[64];
  char* end = text;
  if (std::isnan(value)) {
    end = std::copy_n("nan", 3, text);
  } else {
    end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits).ptr;
  }
  const std::string_view printed(text, static_cast<size_t>(end - text));
  const bool bare = sql_is_plain_number(printed);
  if (!bare) out += '\'';
  out += printed;
  if (!bare) out += '\'';
}

// Appends the literal of a number as the literal writer gives it for the
// value's own type; false for the types it leaves to that writer (and for a
// malformed DECIMAL, which has no text).
bool append_number(std::string& out, const ole_variant& value, VARTYPE type) {
  const VARIANT& src = value.src;
  switch (type) {
    case VT_R4:
      append_real(out, src.fltVal, kFloatDigits);
      return true;
    case VT_R8:
      append_real(out, src.dblVal, kDoubleDigits);
      return true;
    case VT_I1:
      ole_append_integer_text(out, int{src.cVal});
      return true;
    case VT_I2:
      ole_append_integer_text(out, src.iVal);
      return true;
    case VT_UI1:
      ole_append_integer_text(out, unsigned{src.bVal});
      return true;
    case VT_UI2:
      ole_append_integer_text(out, src.uiVal);
      return true;
    case VT_I4:
      ole_append_integer_text(out, src.lVal);
      return true;
    case VT_UI4:
    case VT_UINT:
      ole_append_integer_text(out, src.ulVal);
      return true;
    case VT_I8:
      ole_append_integer_text(out, value.i8);
      return true;
    case VT_UI8:
      ole_append_integer_text(out, value.ui8);
      return true;
    case VT_BOOL:
      out += src.boolVal == VARIANT_TRUE ? '1' : '0';
      return true;
    case VT_DECIMAL:
      return ole_append_decimal_text(out, src.decVal);
    default:
      return false;
  }
}

// The common values of a plain text column, appended as text_column_literal
// gives them; false, appending nothing, for the others.
bool append_text_column_literal(std::string& out, const udb_field& field, VARTYPE type) {
  if (type == VT_BSTR) {
    const std::wstring& text = field.src.bstrVal.str();
    if (text.empty()) {
      out += "''";
      return true;
    }
    const std::wstring_view guid = ole_guid_in_text(text);
    sql_append_quoted_utf8(out, guid.empty() ? std::wstring_view(text) : guid);
    return true;
  }
  if (is_null_type(type)) {
    out += "NULL";
    return true;
  }
  return append_number(out, field, type);
}

// The common values of another column, appended as other_column_literal
// gives them; false, appending nothing, for the others.
bool append_other_column_literal(std::string& out, const udb_field& field, const t_ftd& column,
                                 VARTYPE type) {
  if (is_null_type(type)) {
    if (column.b_not_null && column.vartype != VT_BLOB && column.vartype != kByteArray)
      return false;
    out += "NULL";
    return true;
  }
  if (type == VT_DATE) {
    // Text in a numeric column takes another way.
    if (ole_vartype_is_numeric(column.vartype) || !field.date.reads_back_unchanged()) return false;
    char text[ole_date::max_text_size + 2];
    text[0] = '\'';
    char* end = field.date.put_text(text + 1, 6);
    *end++ = '\'';
    out.append(text, static_cast<size_t>(end - text));
    return true;
  }
  if (!ole_vartype_is_numeric(type)) return false;
  check_integer_range(field, column, type);
  return append_number(out, field, type);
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
  if (udb_custom_conversion::is_acceptable2(&field)) {
    tk_log_message(tk_log_detail, "udb_custom_conversion::is_acceptable");
    platform::append_wide_as_utf8(out, udb_custom_conversion::handle2(&field));
    return;
  }
  if (column.vartype == VT_BSTR) {
    if (t_ftd_is_spatial(column.dw_reserved) || !append_text_column_literal(out, field, type))
      out += text_column_literal(field, column);
    return;
  }
  if (!append_other_column_literal(out, field, column, type))
    out += other_column_literal(field, column);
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
