// Column defaults.
#include "oracle_dump/ora_default_value.h"

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "oracle_dump/ora_table_desc.h"

namespace {

// [-]digits[.digits]: a DECIMAL default that is kept as its text, since a
// DECIMAL value holds 29 digits and a NUMBER(38) default may have 38.
bool is_positional_decimal(const std::wstring& text) {
  size_t at = !text.empty() && text[0] == L'-' ? 1 : 0;
  const size_t digits_from = at;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] == L'.' && !point) {
      point = true;
    } else if (text[at] < L'0' || text[at] > L'9') {
      return false;
    }
  }
  return at > digits_from + (point ? 1 : 0);
}

}  // namespace

ole_variant get_def_value(ora_dump_reader* reader, VARTYPE type, const std::string& text) {
  tk_log_message(tk_log_detail, "get_def_value(type=0x%08X, src=%s)", type, text.c_str());
  std::string value = tk_trim(text);
  tk_log_message(tk_log_detail, "len=%d", static_cast<int>(value.size()));
  const bool quoted = value.size() >= 2 && value.front() == '\'' && value.back() == '\'';
  if (quoted) {
    tk_log_message(tk_log_detail, "Removing quotes");
    value = value.substr(1, value.size() - 2);
  } else if (type == VT_BSTR) {
    tk_log_message(tk_log_detail, "Incorrect/empty/null default value for VT_BSTR");
    return ole_variant();
  }
  tk_log_message(tk_log_detail, "Before the cycle to replace '' with '");
  std::string unquoted;
  for (size_t i = 0; i < value.size(); ++i) {
    unquoted += value[i];
    if (value[i] == '\'' && i + 1 < value.size() && value[i + 1] == '\'') ++i;
  }
  const std::wstring wide = ora_table_desc::decode_name(reader, unquoted);
  if (quoted) tk_log_wmessage(tk_log_detail, L"After removing quotes: %s", wide.c_str());
  if (type == VT_DECIMAL && is_positional_decimal(wide)) return ole_variant(wide);
  try {
    return ole_variant::from_wstring(wide, type);
  } catch (const ole_type_exception&) {
    return ole_variant();
  } catch (const ole_cast_exception&) {
    return ole_variant();
  }
}
