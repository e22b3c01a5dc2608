// The table names of a database in their order, with a hashed index: a
// lookup costs the same however many tables there are.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class udb_table_names {
 public:
  udb_table_names() = default;
  udb_table_names& operator=(const std::vector<std::wstring>& names);

  void push_back(const std::wstring& name);
  void erase(size_t position);
  void clear();

  size_t size() const { return m_names.size(); }
  bool empty() const { return m_names.empty(); }
  const std::wstring& operator[](size_t position) const { return m_names[position]; }
  const std::vector<std::wstring>& names() const { return m_names; }

  // Position of the first name equal to name (exactly, or ignoring case as
  // the locale folds it); -1 when absent.
  long find(const std::wstring& name, bool case_sensitive) const;

 private:
  void index(size_t position);

  std::vector<std::wstring> m_names;
  // Positions by folded name, each list ascending.
  std::unordered_map<std::wstring, std::vector<size_t>> m_positions;
};
