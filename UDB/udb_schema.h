// The columns of one table, in column order.
//
// A schema points at column definitions it does not own: destroying it
// frees only the list, and whoever created the definitions deletes them
// (udb_owned_schema, when they belong to no table). Columns are found by
// name without regard to case (full Unicode folding), the first match
// winning; null entries are passed over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UDB/t_ftd.h"

class udb_schema {
 public:
  using iterator = std::vector<t_ftd*>::iterator;
  using const_iterator = std::vector<t_ftd*>::const_iterator;

  explicit udb_schema(bool flag = true);
  // Copies the list and the settings; each schema keeps its own empty
  // definition for misses.
  udb_schema(const udb_schema& that);
  udb_schema& operator=(const udb_schema& that);
  // The moved-from schema keeps its settings and an empty list.
  udb_schema(udb_schema&& that) noexcept;
  udb_schema& operator=(udb_schema&& that) noexcept;
  virtual ~udb_schema();

  // Appends a column. Virtual: a derived schema sees every column added,
  // through a base reference too.
  virtual void push_back(t_ftd* column) { m_columns.push_back(column); }
  void clear() { m_columns.clear(); }
  void reserve(size_t count) { m_columns.reserve(count); }

  size_t size() const { return m_columns.size(); }
  bool empty() const { return m_columns.empty(); }
  t_ftd* operator[](size_t i) const { return m_columns[i]; }
  // As operator[], throwing std::out_of_range past the end.
  t_ftd* at(size_t i) const { return m_columns.at(i); }
  t_ftd* back() const { return m_columns.back(); }
  // The entry may be repointed, as the iterators' may.
  t_ftd*& operator[](size_t i) { return m_columns[i]; }
  const std::vector<t_ftd*>& columns() const { return m_columns; }
  iterator begin() { return m_columns.begin(); }
  iterator end() { return m_columns.end(); }
  const_iterator begin() const { return m_columns.begin(); }
  const_iterator end() const { return m_columns.end(); }

  // Whether a column has the name.
  bool find_field(const std::wstring& name) const;
  // The schema's own definition of the column: edits change the table. For
  // an absent name, an empty definition that the schema does not hold,
  // lives as long as it and is emptied again on every miss.
  t_ftd& get_field1(const std::wstring& name);
  // As get_field1, for a zero-terminated text (null reads as "").
  t_ftd& get_field2(const wchar_t* name);
  // Position of the column, or -1.
  int get_field_idx(const std::wstring& name) const;
  // The column's declared size, or -1.
  int get_field_size(const std::wstring& name) const;
  // The column's VARTYPE, or VT_NULL.
  VARTYPE get_field_type(const std::wstring& name) const;

  // Settings kept for the derived schemas; nothing here reads them.
  bool b_flag;
  int n_auto_number = 1;  // the last value of an auto-number column, as a reader found it
  int n_reserved = 1;

 private:
  // The first column of the name, or null; no trace.
  t_ftd* locate(const std::wstring& name) const;
  // The emptied definition returned for an absent name.
  t_ftd& absent(const std::wstring& name);

  std::vector<t_ftd*> m_columns;
  std::unique_ptr<t_ftd> m_absent;  // made on the first miss
};
