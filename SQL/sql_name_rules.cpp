// Shared rules of the MySQL name validators.
#include "SQL/sql_name_rules.h"

#include <algorithm>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/udb_validator.h"

namespace {

// As the base validator numbers names: five digits after a base cut so
// that the candidate stays within the limit and below 256 characters.
constexpr size_t kCounterDigits = 5;
constexpr size_t kMaxCandidate = 255;

std::wstring first_numbered(std::wstring name, uint32_t max_length) {
  if (max_length != 0 && name.size() + kCounterDigits > max_length) {
    const size_t keep = max_length > kCounterDigits + 1 ? max_length - kCounterDigits - 1 : 0;
    name.resize(std::min(name.size(), keep));
  }
  if (name.size() + kCounterDigits > kMaxCandidate) name.resize(kMaxCandidate - kCounterDigits);
  return name + std::wstring(kCounterDigits, L'0');
}

}  // namespace

bool sql_is_identifier_character(wchar_t character) {
  return character >= 0x0001 && character <= 0xFFFF;
}

bool sql_is_among(const std::wstring& name, const udb_name_set& names, const char* match_trace) {
  if (!names.contains(name)) return false;
  tk_log_message(tk_log_trace, "%s", match_trace);
  return true;
}

void sql_require_numbering_can_help(udb_validator& validator, std::wstring safe) {
  const uint32_t max_length = validator.get_max_length();
  if (max_length != 0 && safe.size() > max_length) safe.resize(max_length - 1);
  if (validator.is_acceptable(safe) && !validator.is_duplicated(safe)) return;
  if (validator.is_acceptable(first_numbered(safe, max_length))) return;
  tk_log_wmessage(tk_log_trace, L"No numbered form of '%s' is acceptable", safe.c_str());
  throw tk_mail_assertion("udb_vali", 54);
}
