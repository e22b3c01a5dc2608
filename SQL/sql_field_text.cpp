// Field texts of row statements.
#include "SQL/sql_field_text.h"

#include "SQL/sql_literal.h"
#include "TK/tk_assert.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_custom_conversion.h"
#include "UDB/udb_field.h"
#include "UDB/udb_recordset.h"
#include "platform/c_locale_numbers.h"
#include "platform/utf.h"

namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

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

bool is_integer_type(VARTYPE type) {
  static constexpr VARTYPE kIntegers[] = {VT_I1,  VT_UI1, VT_I2,   VT_UI2, VT_I4,
                                          VT_UI4, VT_INT, VT_UINT, VT_I8,  VT_UI8};
  for (const VARTYPE integer : kIntegers)
    if (type == integer) return true;
  return false;
}

// A number that an integer column cannot hold refuses its row: the server
// would clip it (or refuse the whole statement) where the session is not
// strict, as a replayed script's may not be. A text number beyond the
// widest DECIMAL is weighed through its nearest double, which tells as
// much for a range.
void check_integer_range(const udb_field& field, const t_ftd& column) {
  const VARTYPE type = field.get_type();
  if (!is_integer_type(column.vartype) || type == column.vartype || is_null_type(type)) return;
  ole_variant copy;
  if (type == VT_BSTR) {
    const std::string text = sql_value_text(field);
    if (!sql_is_plain_number(text)) return;
    copy = ole_variant(platform::c_strtod(text.c_str(), nullptr));
  } else if (ole_vartype_is_numeric(type)) {
    copy = field;
  } else {
    return;
  }
  try {
    copy.change_type(column.vartype);
  } catch (const ole_cast_exception&) {
    throw udb_value_out_of_range(field, column);
  }
}

std::string other_column_literal(const udb_field& field, const t_ftd& column) {
  const VARTYPE type = field.get_type();
  check_integer_range(field, column);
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

}  // namespace

bool sql_is_bound_value(const udb_field& field) {
  return !is_null_type(field.get_type()) && field.get_size() > sql_placeholder_threshold;
}

std::string get_fld_append_str(const udb_field* field, const t_ftd* column,
                               bool placeholder_allowed) {
  TK_ASSERT(field != nullptr, "sql_util", 1138);
  TK_ASSERT(column != nullptr, "sql_util", 1139);
  tk_log_message(tk_log_detail, "get_fld_append_str");
  if (placeholder_allowed && sql_is_bound_value(*field)) {
    tk_log_message(tk_log_detail, "fld->get_size()=%d", static_cast<int>(field->get_size()));
    tk_log_message(tk_log_detail, "Returns placeholder for prepared statement");
    return "?";
  }
  if (udb_custom_conversion::is_acceptable2(field)) {
    tk_log_message(tk_log_detail, "udb_custom_conversion::is_acceptable");
    return platform::wide_to_utf8(udb_custom_conversion::handle2(field));
  }
  if (column->vartype == VT_BSTR) return text_column_literal(*field, *column);
  return other_column_literal(*field, *column);
}
