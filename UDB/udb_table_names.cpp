// Table names with a hashed index.
#include "UDB/udb_table_names.h"

#include "UDB/udb_name_set.h"

namespace {

// Names equal ignoring case fold to the same text.
std::wstring folded(const std::wstring& name) {
  return udb_folded_name(name, platform::upper_locale);
}

}  // namespace

udb_table_names& udb_table_names::operator=(const std::vector<std::wstring>& names) {
  m_names = names;
  m_positions.clear();
  for (size_t k = 0; k < m_names.size(); ++k) index(k);
  return *this;
}

void udb_table_names::push_back(const std::wstring& name) {
  m_names.push_back(name);
  index(m_names.size() - 1);
}

void udb_table_names::erase(size_t position) {
  m_names.erase(m_names.begin() + static_cast<std::ptrdiff_t>(position));
  // Positions after it move: the index is made again.
  m_positions.clear();
  for (size_t k = 0; k < m_names.size(); ++k) index(k);
}

void udb_table_names::clear() {
  m_names.clear();
  m_positions.clear();
}

long udb_table_names::find(const std::wstring& name, bool case_sensitive) const {
  const auto found = m_positions.find(folded(name));
  if (found == m_positions.end()) return -1;
  for (const size_t position : found->second)
    if (!case_sensitive || m_names[position] == name) return static_cast<long>(position);
  return -1;
}

void udb_table_names::index(size_t position) {
  m_positions[folded(m_names[position])].push_back(position);
}
