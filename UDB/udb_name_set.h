// Names that compare under a fold of their characters (the locale upper
// case unless told otherwise), with a hashed index: whether a name is among
// them costs the same however many there are.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text_compare.h"

// The text that names equal under the fold share: each character folded.
std::wstring udb_folded_name(const std::wstring& name, wchar_t (*fold)(wchar_t));

class udb_name_set {
 public:
  using fold_function = wchar_t (*)(wchar_t);

  explicit udb_name_set(fold_function fold = platform::upper_locale) : m_fold(fold) {}
  udb_name_set& operator=(const std::vector<std::wstring>& names);

  void push_back(const std::wstring& name);
  // Compares by fold from now on, the names already held too.
  void set_fold(fold_function fold);

  bool contains(const std::wstring& name) const { return find(name) != nullptr; }
  // The first name given that equals name, or null.
  const std::wstring* find(const std::wstring& name) const;
  size_t size() const { return m_names.size(); }
  bool empty() const { return m_names.empty(); }

 private:
  fold_function m_fold;
  std::vector<std::wstring> m_names;  // as given, for a change of fold
  // Positions in m_names by folded name, the first one given.
  std::unordered_map<std::wstring, size_t> m_folded;
};
