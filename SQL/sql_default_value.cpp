// Column defaults.
#include "SQL/sql_default_value.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>

#include "SQL/sql_literal.h"
#include "SQL/sql_native_type.h"
#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "platform/c_locale_numbers.h"
#include "platform/text_compare.h"
#include "platform/utf.h"
#include "values/ole_date.h"
#include "values/ole_guid_extractor.h"

namespace {

const wchar_t kCurrentTimestampText[] = L"to_char(sysdate,'yyyy-mm-dd hh24:mi:ss')";
const wchar_t* const kSysdateDefaults[] = {L"getdate()", L"sysdate()", L"sysdate"};

struct int_range {
  VARTYPE type;
  int64_t low;
  int64_t high;
};

// The values each integer column type holds (VT_BOOL is TINYINT(1)).
constexpr int_range kIntRanges[] = {
    {VT_I1, INT8_MIN, INT8_MAX},    {VT_UI1, 0, UINT8_MAX},  {VT_BOOL, INT8_MIN, INT8_MAX},
    {VT_I2, INT16_MIN, INT16_MAX},  {VT_UI2, 0, UINT16_MAX}, {VT_I4, INT32_MIN, INT32_MAX},
    {VT_INT, INT32_MIN, INT32_MAX}, {VT_UI4, 0, UINT32_MAX}, {VT_UINT, 0, UINT32_MAX},
};

const int_range* int_range_of(VARTYPE type) {
  for (const int_range& range : kIntRanges) {
    if (range.type == type) return &range;
  }
  return nullptr;
}

bool is_blank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

std::wstring trimmed(const std::wstring& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && is_blank(text[first])) ++first;
  while (last > first && is_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// A text default that fits the column, quoted; none for a column type that
// takes no default or a text longer than the column.
std::wstring text_default(const std::wstring& content, const sql_column_choice& choice) {
  if (!choice.takes_default) {
    tk_log_wmessage(tk_log_trace, L"No default value for %s", choice.full.c_str());
    return {};
  }
  if (choice.text_limit >= 0 && static_cast<int64_t>(content.size()) > choice.text_limit) {
    tk_log_message(tk_log_trace, "Default value is longer than the column");
    return {};
  }
  if (choice.bmp_only &&
      std::any_of(content.begin(), content.end(), [](wchar_t c) { return c > 0xFFFF; })) {
    tk_log_message(tk_log_trace, "Default value has characters the column's charset lacks");
    return {};
  }
  return sql_quote_text(content);
}

std::wstring bstr_default(const std::wstring& def, const sql_column_choice& choice) {
  tk_log_wmessage(tk_log_detail, L"Got BSTR def value: %s", def.c_str());
  const std::wstring guid = ole_guid_extractor(def).get_wguid();
  return text_default(guid.empty() ? def : guid, choice);
}

// The default when the integer written back is the text itself and the
// column's type holds it.
std::wstring integer_default(const std::wstring& def, VARTYPE type) {
  const std::string narrow = platform::wide_to_utf8(def);
  if (type == VT_I8 || type == VT_UI8) {
    const int64_t value = platform::c_atoi64(narrow.c_str());
    const std::wstring back =
        type == VT_I8 ? std::to_wstring(value) : std::to_wstring(static_cast<uint64_t>(value));
    if (back != def) return {};
    tk_log_message(tk_log_detail, type == VT_I8 ? "__int64 default value is correct"
                                                : "unsigned __int64 default value is correct");
    return def;
  }
  const int32_t value = platform::c_atoi(narrow.c_str());
  if (std::to_wstring(value) != def) return {};
  const int_range* range = int_range_of(type);
  if (range != nullptr && (value < range->low || value > range->high)) {
    tk_log_message(tk_log_trace, "Default value is out of the column's range");
    return {};
  }
  tk_log_message(tk_log_detail, "Int/long default value is correct");
  return def;
}

// Whether a positional number ([+-]digits[.digits], no exponent) fits
// DECIMAL(precision, scale) once the server rounds it to scale places,
// counted on its digits: a double cannot tell 38 nines from 10^38. Empty
// for a text of another form.
std::optional<bool> decimal_fits(const std::wstring& text, int32_t precision, int32_t scale) {
  if (text.find_first_of(L"eE") != std::wstring::npos) return std::nullopt;
  size_t at = !text.empty() && (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
  const size_t point = text.find(L'.');
  const std::wstring whole = text.substr(at, point == std::wstring::npos ? point : point - at);
  const std::wstring fraction = point == std::wstring::npos ? L"" : text.substr(point + 1);
  const size_t first = whole.find_first_not_of(L'0');
  const size_t whole_digits = first == std::wstring::npos ? 0 : whole.size() - first;
  const auto room = static_cast<size_t>(std::max(0, precision - scale));
  if (whole_digits != room) return whole_digits < room;
  // As many whole digits as the column has: rounding must not carry into
  // one more.
  const auto places = static_cast<size_t>(std::max(0, scale));
  const std::wstring kept =
      (first == std::wstring::npos ? L"" : whole.substr(first)) + fraction.substr(0, places);
  const bool rounds_up = fraction.size() > places && fraction[places] >= L'5';
  return !rounds_up || kept.find_first_not_of(L'9') != std::wstring::npos;
}

// A floating default only when the whole text is a plain number that the
// column's type holds; it is then written as it stands.
std::wstring floating_default(const std::wstring& def, VARTYPE type,
                              const sql_column_choice& choice) {
  const std::wstring text = trimmed(def);
  if (!sql_is_plain_number(text)) return {};
  if (choice.decimal_precision > 0) {
    const std::optional<bool> fits =
        decimal_fits(text, choice.decimal_precision, choice.decimal_scale);
    if (fits.has_value()) {
      if (*fits) return text;
      tk_log_message(tk_log_trace, "Default value is out of the column's range");
      return {};
    }
  }
  const double value = std::fabs(platform::c_atof(platform::wide_to_utf8(text).c_str()));
  double limit = HUGE_VAL;
  if (type == VT_R4) limit = FLT_MAX;
  if (choice.decimal_precision > 0) {
    // What rounds to the next power of ten no longer fits.
    limit = std::pow(10.0, choice.decimal_precision - choice.decimal_scale) -
            0.5 * std::pow(10.0, -choice.decimal_scale);
  }
  if (!std::isfinite(value) || value >= limit) {
    tk_log_message(tk_log_trace, "Default value is out of the column's range");
    return {};
  }
  return text;
}

std::wstring date_default(const t_ftd& column, const std::wstring& def,
                          const sql_column_choice& choice) {
  tk_log_message(tk_log_trace, "Got DATE def value");
  for (const wchar_t* sysdate : kSysdateDefaults) {
    if (platform::equal_no_case_locale(def, sysdate)) {
      tk_log_message(tk_log_detail, "Special processing for getdate()");
      if (choice.now_default.empty())
        tk_log_wmessage(tk_log_trace, L"%s takes no current moment", choice.full.c_str());
      return choice.now_default;
    }
  }
  ole_date date(def);
  if (date.is_valid() && date.type != ole_date::invalid) {
    if ((column.dw_reserved & t_ftd_date_kind) == t_ftd_pure_date) date.type = ole_date::pure_date;
    if ((column.dw_reserved & t_ftd_date_kind) == t_ftd_pure_time) date.type = ole_date::pure_time;
  }
  const std::wstring text = date.to_wstring(6);
  tk_log_wmessage(tk_log_trace, L"After canonization: %s", text.c_str());
  if (text.empty()) return {};
  return text_default(text, choice);
}

}  // namespace

std::wstring make_mysql_def_val(const t_ftd* column) {
  TK_ASSERT(column != nullptr, "sql_util", 53);
  const std::wstring def = column->default_value.to_wstring();
  const VARTYPE type = column->vartype;
  tk_log_wmessage(tk_log_detail, L"make_mysql_def_val(%d,%s)", static_cast<int>(type), def.c_str());
  if (def == kCurrentTimestampText) {
    tk_log_message(tk_log_user, "Cannot set def.value as current timetsamp for varchar column");
    return {};
  }
  if (type == VT_DATE) {
    switch (column->dw_reserved) {
      case t_ftd_now_default:
        tk_log_message(tk_log_trace, "Got NOW() def.value");
        return sql_choose_column_type(*column).now_default;
      case t_ftd_current_date_default:
        return L"CURRENT_DATE()";
      case t_ftd_current_time_default:
        return L"CURRENT_TIME()";
      default:
        break;
    }
  }
  if (type == VT_BSTR && !def.empty()) return bstr_default(def, sql_choose_column_type(*column));
  if (def.empty()) {
    tk_log_message(tk_log_detail, "Got empty def value");
    return {};
  }
  if (platform::equal_no_case_locale(def, L"newid()")) {
    tk_log_message(tk_log_detail, "newid() is not supported");
    return {};
  }
  switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
    case VT_I8:
    case VT_UI8:
      return integer_default(def, type);
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
      return floating_default(def, type, sql_choose_column_type(*column));
    case VT_DATE:
      return date_default(*column, def, sql_choose_column_type(*column));
    default:
      return {};
  }
}
