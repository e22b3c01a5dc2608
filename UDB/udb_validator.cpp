// Name validation and safe-name generation.
#include "UDB/udb_validator.h"

#include <algorithm>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"

namespace {

constexpr unsigned kCounterDigits = 5;
constexpr unsigned kCounterValues = 100000;
// A numbered candidate stays below 256 characters even without a limit.
constexpr size_t kMaxCandidate = 255;

// The base followed by the counter as five digits with leading zeros.
std::wstring with_counter(const std::wstring& base, unsigned counter) {
  std::wstring candidate = base + std::wstring(kCounterDigits, L'0');
  for (size_t at = candidate.size(); counter != 0; counter /= 10)
    candidate[--at] = static_cast<wchar_t>(L'0' + counter % 10);
  return candidate;
}

}  // namespace

udb_validator::udb_validator(uint32_t max_length) : m_max_length(max_length) {
  tk_log_message(tk_log_trace, "udb_validator::ctor");
}

void udb_validator::add_existing_name(const std::wstring& name) {
  tk_log_wmessage(tk_log_detail, L"udb_validator::add_existing_name(%s)", name.c_str());
  m_existing_names.push_back(name);
}

void udb_validator::add_mapped_pair(const std::wstring& source, const std::wstring& safe) {
  tk_log_wmessage(tk_log_detail, L"udb_validator::add_mapped_pair(%s,%s)", source.c_str(),
                  safe.c_str());
  m_mapped_pairs.add(source, safe);
}

void udb_validator::set_name_fold(udb_name_set::fold_function fold) {
  m_restricted_names.set_fold(fold);
  m_existing_names.set_fold(fold);
}

void udb_validator::add_restricted_name(const std::wstring& name) {
  tk_log_wmessage(tk_log_detail, L"udb_validator::add_restricted_name(%s)", name.c_str());
  m_restricted_names.push_back(name);
}

bool udb_validator::is_acceptable(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"udb_validator::is_acceptable(%s)", name.c_str());
  if (m_max_length != 0 && name.size() > m_max_length) {
    tk_log_message(tk_log_detail, "The name is too long");
    return false;
  }
  if (m_restricted_names.contains(name)) {
    tk_log_message(tk_log_trace, "The name is restricted");
    return false;
  }
  for (const wchar_t illegal : m_illegal_characters) {
    if (name.find(illegal) != std::wstring::npos) {
      tk_log_wmessage(tk_log_trace, L"The name contains illegal: %c", illegal);
      return false;
    }
  }
  return true;
}

bool udb_validator::is_duplicated(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"udb_validator::is_duplicated(%s)", name.c_str());
  const std::wstring* existing = m_existing_names.find(name);
  if (existing == nullptr) return false;
  tk_log_wmessage(tk_log_detail, L"Processing %s", existing->c_str());
  tk_log_message(tk_log_trace, "Name is duplicated");
  return true;
}

// The part of a name that a counter follows: short enough that base and
// counter stay within the limit, even when the limit leaves no room for a
// base at all.
std::wstring udb_validator::counter_base(std::wstring name) const {
  if (m_max_length != 0 && name.size() + kCounterDigits > m_max_length) {
    const size_t keep = m_max_length > kCounterDigits + 1 ? m_max_length - kCounterDigits - 1 : 0;
    name.resize(std::min(name.size(), keep));
  }
  if (name.size() + kCounterDigits > kMaxCandidate) name.resize(kMaxCandidate - kCounterDigits);
  return name;
}

std::wstring udb_validator::get_safe_name(const std::wstring& name) {
  tk_log_wmessage(tk_log_detail, L"udb_validator::get_safe_name(%s)", name.c_str());
  std::wstring safe = name;
  if (m_max_length != 0 && safe.size() > m_max_length) safe.resize(m_max_length - 1);
  for (const wchar_t illegal : m_illegal_characters)
    std::replace(safe.begin(), safe.end(), illegal, L'_');
  if (is_free(safe)) return safe;

  const std::wstring base = counter_base(safe);
  for (unsigned counter = 0; counter < kCounterValues; ++counter) {
    std::wstring candidate = with_counter(base, counter);
    if (is_free(candidate)) return candidate;
  }
  // Only a validator whose rules refuse every candidate gets here.
  throw tk_mail_assertion("udb_vali", 54);
}
