// The user's edits of single tables, applied while a table is converted.
//
// A database mutator holds one table mutator per edited table; a table
// mutator holds one field mutator per edited column. An edit may give a
// table or a column a new name, leave a column out, or give a column
// another MySQL type with its length, scale, precision, default and
// character set. The run applies a table's mutator to the column
// definitions before the table is created (modify1), to its indexes
// (modify3) and to every row (modify2). The edits come from the table
// editing dialog or from the "Type Mappings" lines of a profile.
//
// Names are map keys and compare code unit by code unit. A table or column
// without a mutator is left as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UDB/udb_owned_schema.h"
#include "UDB/udb_properties.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "common/map_list.h"

class t_ftd;
class udb_field;
class udb_indexes;
class udb_profile;

// Field mutator states.
constexpr uint32_t udb_mutator_changed = 1;
constexpr uint32_t udb_mutator_deleted = 2;

// The edit of one column. F is the field class of edited rows, N the
// destination's column-type record.
template <typename F, typename N>
class udb_field_mutator : public udb_properties {
 public:
  using field_t = F;
  using native_type_t = N;

  udb_field_mutator(const std::wstring& new_name, const N& native_type, uint32_t status);
  virtual ~udb_field_mutator() = default;

  // The edit as properties: "new_name", "type", "default_value",
  // "character_set", "length", "scale", "precision".
  property_map& serialize();
  // A copy of the column whose native type text is the edited type.
  std::unique_ptr<t_ftd> get_modified_ftd(const t_ftd& column) const;
  // Applies the edit to a column definition: name, value type (unless
  // vartype is VT_NULL), type text, size, flags, default, and precision and
  // scale when either is given.
  void modify1(t_ftd& column) const;
  // Applies the edit to a cell: name, value type, size. A value that cannot
  // take the type throws tk_exception (kind 0).
  void modify2(udb_field& field) const;

  std::wstring new_name;
  VARTYPE vartype = VT_NULL;  // VT_NULL leaves a definition's value type
  uint32_t dw_reserved = 0;   // replaces the column's flag bits
  N native_type;
  uint32_t status;  // udb_mutator_changed or udb_mutator_deleted
};

// The edits of one table. Edited definitions and rows belong to the
// mutator: what modify1 puts into a schema and what modify2 returns stay
// valid until the next call of the same kind or the mutator's end.
template <typename FM>
class udb_table_mutator : public udb_properties {
 public:
  using native_type_t = typename FM::native_type_t;

  explicit udb_table_mutator(const std::wstring& new_name);
  virtual ~udb_table_mutator();
  udb_table_mutator(const udb_table_mutator&) = delete;
  udb_table_mutator& operator=(const udb_table_mutator&) = delete;

  // The field mutator of a source column, or null.
  FM* get_field_mutator(const std::wstring& name) const { return m_fields.find(name); }
  // The field mutator that names a column so in MySQL, or null.
  FM* find_mutator2(const std::wstring& new_name) const { return m_fields.find2(new_name); }

  // Makes or updates the edit of a source column: its new name and type,
  // the value type and length that the type name stands for. A new edit is
  // "changed"; an existing one keeps its status.
  FM* update_field(const std::wstring& old_name, const std::wstring& new_name,
                   const native_type_t& type);

  // Replaces the schema's columns by edited copies, without the deleted
  // ones, and returns the table's new name.
  std::wstring modify1(udb_schema& definitions);
  // Takes deleted columns out of every index and renames the others.
  void modify3(udb_indexes& indexes) const;
  // The row with its cells edited, or the row itself when no column is
  // edited.
  udb_record* modify2(udb_record* row);

  const map_list<FM>& fields() const { return m_fields; }

  std::wstring new_name;

 private:
  map_list<FM> m_fields;
  udb_record m_row;
  udb_owned_schema m_definitions;
};

// All edits of the job. Map and Typ name the dialog's type data files.
template <typename TM, const char* Map, const char* Typ>
class udb_db_mutator : public udb_properties {
 public:
  using native_type_t = typename TM::native_type_t;

  udb_db_mutator() = default;
  virtual ~udb_db_mutator() = default;
  udb_db_mutator(const udb_db_mutator&) = delete;
  udb_db_mutator& operator=(const udb_db_mutator&) = delete;

  // The table's mutator, made when missing; an existing one takes the new
  // name.
  TM* get_table_mutator2(const std::wstring& name, const std::wstring& new_name);
  // The table's mutator, or null.
  TM* get_table_mutator3(const std::wstring& name) const;
  virtual TM* get_table_mutator(const std::wstring& name) const;
  // The mutator that names a table so in MySQL, or null.
  TM* find_mutator2(const std::wstring& new_name) const { return m_tables.find2(new_name); }

  // The MySQL type the destination would give a source column, as the
  // dialog starts from; sets the column's native type text.
  virtual void map_field(t_ftd& column, native_type_t& type) const;

  // Drops every table mutator; the database properties stay.
  void reset() { m_tables.clear(); }

  // Appends the "Type Mappings" lines to the profile. Always true.
  bool store(udb_profile& profile) const;
  // Replaces every table edit by the profile's "Type Mappings" lines.
  // False on a malformed table part, which then adds no table edit.
  bool load(udb_profile& profile);

  // Type names the dialog leaves out of its lists; always empty.
  static const std::set<std::wstring>& get_type_filter();
  static const char* get_map_file_name() { return Map; }
  static const char* get_typ_file_name() { return Typ; }

  const map_list<TM>& tables() const { return m_tables; }

 private:
  map_list<TM> m_tables;
};
