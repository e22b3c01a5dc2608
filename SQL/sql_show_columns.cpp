// Column definitions refined from SHOW COLUMNS.
#include "SQL/sql_show_columns.h"

#include <cstdint>
#include <stdexcept>

#include "SQL/sql_charset_width.h"
#include "SQL/sql_variant.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"

namespace {

// Reads digits at pos into value (saturating); false when there are none.
bool read_number(const std::wstring& text, size_t& pos, int32_t& value) {
  const size_t start = pos;
  int64_t number = 0;
  while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9') {
    if (number < INT32_MAX) number = number * 10 + (text[pos] - L'0');
    ++pos;
  }
  value = number > INT32_MAX ? INT32_MAX : static_cast<int32_t>(number);
  return pos > start;
}

// "varchar(N" at the start of the type text.
bool match_varchar(const std::wstring& type, int32_t& size) {
  static const std::wstring prefix = L"varchar(";
  if (type.compare(0, prefix.size(), prefix) != 0) return false;
  size_t pos = prefix.size();
  return read_number(type, pos, size);
}

// "float(P,S" at the start of the type text.
bool match_float(const std::wstring& type, int32_t& precision, int32_t& scale) {
  static const std::wstring prefix = L"float(";
  if (type.compare(0, prefix.size(), prefix) != 0) return false;
  size_t pos = prefix.size();
  if (!read_number(type, pos, precision) || pos >= type.size() || type[pos] != L',') return false;
  ++pos;
  return read_number(type, pos, scale);
}

bool ends_with(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool equal_ascii_no_case(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const wchar_t x = a[i] >= L'a' && a[i] <= L'z' ? a[i] - L'a' + L'A' : a[i];
    const wchar_t y = b[i] >= L'a' && b[i] <= L'z' ? b[i] - L'a' + L'A' : b[i];
    if (x != y) return false;
  }
  return true;
}

// CURRENT_TIMESTAMP as MySQL writes it, or current_timestamp() and
// current_timestamp(n) as MariaDB does, in any letter case.
}  // namespace

bool sql_is_current_timestamp(const std::wstring& text) {
  static const std::wstring word = L"CURRENT_TIMESTAMP";
  if (text.size() < word.size() || !equal_ascii_no_case(text.substr(0, word.size()), word))
    return false;
  if (text.size() == word.size()) return true;
  size_t pos = word.size();
  if (text[pos] != L'(') return false;
  ++pos;
  int32_t digits = 0;
  read_number(text, pos, digits);
  return pos + 1 == text.size() && text[pos] == L')';
}

namespace {

bool is_zero_date(const std::wstring& text) {
  return text.empty() || text == L"0000-00-00" || text == L"0000-00-00 00:00:00" ||
         text == L"00000000000000";
}

// The refined type of a column from its SHOW COLUMNS type text.
void refine_type(t_ftd& column, const std::wstring& type) {
  int32_t first = 0;
  int32_t second = 0;
  if (match_varchar(type, first)) {
    tk_log_message(tk_log_trace, "Refining type/size for varchar(%d)", static_cast<int>(first));
    column.vartype = VT_BSTR;
    column.size = first;
  } else if (match_float(type, first, second)) {
    tk_log_message(tk_log_trace, "Refining type for FLOAT(%d,%d)", static_cast<int>(first),
                   static_cast<int>(second));
    if (first != 0 && second != 0 && first > second) {
      column.vartype = VT_DECIMAL;
      column.precision = first;
      column.scale = second;
    }
  } else if (ends_with(type, L"text") || ends_with(type, L"TEXT")) {
    tk_log_message(tk_log_trace, "Change type from BLOB to TEXT");
    column.vartype = VT_BSTR;
  }
}

// The column's default from its SHOW COLUMNS default cell (null: none).
void refine_default(t_ftd& column, const udb_field& cell) {
  const bool none = sql_is_null_cell(cell);
  const std::wstring text = none ? std::wstring() : cell.to_wstring();
  tk_log_wmessage(tk_log_trace, L"Got default value: %s", text.c_str());
  if (!column.b_not_null && text.empty()) return;
  tk_log_message(tk_log_trace, "Default value's type: %08X", static_cast<unsigned>(column.vartype));
  switch (column.vartype) {
    case VT_DATE:
      if (is_zero_date(text)) {
        tk_log_message(tk_log_trace, "Skip empty def.values for date column");
        column.b_not_null = false;
      } else if (sql_is_current_timestamp(text)) {
        tk_log_message(tk_log_trace, "Special processing for CURRENT_TIMESTAMP");
        column.dw_reserved = t_ftd_now_default;
      }
      return;
    case VT_BOOL:
      tk_log_message(tk_log_trace, "Special processing for boolean");
      if (equal_ascii_no_case(text, L"b'0'")) column.default_value = ole_variant(false);
      if (equal_ascii_no_case(text, L"b'1'")) column.default_value = ole_variant(true);
      return;
    default:
      break;
  }
  // A NOT NULL column without a default keeps none: a NULL written into
  // it must reach the server as NULL.
  if (none) return;
  if (column.vartype == VT_BSTR) {
    column.default_value = ole_variant(text);
    return;
  }
  try {
    column.default_value = get_variant(column.vartype, text.c_str());
  } catch (const tk_exception& e) {
    tk_log_wmessage(tk_log_trace, L"Default '%s' is not kept: %S", text.c_str(), e.what());
  } catch (const std::logic_error& e) {
    // A number text out of range or cut short.
    tk_log_wmessage(tk_log_trace, L"Default '%s' is not kept: %S", text.c_str(), e.what());
  }
}

}  // namespace

std::optional<std::wstring> sql_described_type_text(enum_field_types type, unsigned charset,
                                                    unsigned long length, unsigned decimals) {
  constexpr unsigned kNoFixedDecimals = 31;  // a FLOAT or DOUBLE declared without digits
  switch (type) {
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING: {
      if (charset == sql_binary_charset_number) return std::wstring();
      const std::optional<unsigned long> characters = sql_result_characters(length, charset);
      if (!characters) return std::nullopt;
      return L"varchar(" + std::to_wstring(*characters) + L")";
    }
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
      return charset == sql_binary_charset_number ? std::wstring() : std::wstring(L"text");
    case MYSQL_TYPE_FLOAT:
      if (decimals < kNoFixedDecimals) return std::nullopt;
      return std::wstring();
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return std::nullopt;
    default:
      return std::wstring();
  }
}

bool sql_is_null_cell(const udb_field& field) {
  return field.get_type() == VT_NULL || field.get_type() == VT_EMPTY;
}

void sql_refine_column(t_ftd& column, const std::wstring& type, const udb_field& default_cell) {
  refine_type(column, type);
  refine_default(column, default_cell);
}
