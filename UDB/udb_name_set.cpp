// Names under a fold, with a hashed index.
#include "UDB/udb_name_set.h"

#include <algorithm>

std::wstring udb_folded_name(const std::wstring& name, wchar_t (*fold)(wchar_t)) {
  std::wstring key(name.size(), L'\0');
  std::transform(name.begin(), name.end(), key.begin(), fold);
  return key;
}

udb_name_set& udb_name_set::operator=(const std::vector<std::wstring>& names) {
  m_names.clear();
  m_folded.clear();
  for (const std::wstring& name : names) push_back(name);
  return *this;
}

void udb_name_set::push_back(const std::wstring& name) {
  m_names.push_back(name);
  m_folded.emplace(udb_folded_name(name, m_fold), m_names.size() - 1);
}

void udb_name_set::set_fold(fold_function fold) {
  m_fold = fold;
  m_folded.clear();
  for (size_t k = 0; k < m_names.size(); ++k)
    m_folded.emplace(udb_folded_name(m_names[k], m_fold), k);
}

const std::wstring* udb_name_set::find(const std::wstring& name) const {
  const auto found = m_folded.find(udb_folded_name(name, m_fold));
  return found == m_folded.end() ? nullptr : &m_names[found->second];
}
