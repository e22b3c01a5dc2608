// The rows of one table, or of one query, as the conversion reads and
// writes them.
//
// A dump table, a live MySQL table, a query result and a script file all
// derive from it. The base holds what every table has: its name, the query
// text when it is one, its columns, its indexes and which of them is the
// key, the database it belongs to and a row counter. It implements what
// needs only those (adding columns and indexes, retyping a row to the
// columns, cutting the key out of a row, turning a key text into a
// condition) and leaves row access to the derived classes.
//
// Reading: reset, then while !is_eof(): get_item1, next. Writing:
// append_record. The slot order is fixed; the reserved slot does nothing in
// every class. The schema points at definitions the recordset does not own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UDB/t_ftd.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"

class udb_database;
class tk_exception;

// The row error (kind 0) of a value that its column's type cannot hold,
// naming the column and the value: the row is refused, never written with
// a clipped value.
tk_exception udb_value_out_of_range(const ole_variant& value, const t_ftd& column);

// A value as the reports of values name it: its text, but a binary value
// by its first 16 bytes in hex and its length ("0x0102 (2 bytes)").
std::string udb_value_text(const ole_variant& value);

class udb_recordset {
 public:
  // The database is not owned and may be null.
  udb_recordset(udb_database* database, const std::wstring& name, const std::wstring& query,
                bool schema_flag);
  udb_recordset(udb_database* database, const std::wstring& name, bool schema_flag);
  // Keeps a text literal from choosing the bool form above for the query.
  udb_recordset(udb_database* database, const std::wstring& name, const wchar_t* query) = delete;
  // No database, no query.
  explicit udb_recordset(const std::wstring& name = std::wstring());
  udb_recordset(const udb_recordset&) = delete;
  udb_recordset& operator=(const udb_recordset&) = delete;
  virtual ~udb_recordset();

  // Writes one row.
  virtual void append_record(udb_record& row) = 0;
  // Rewrites the row of the key condition; the base only traces.
  virtual void update2(udb_record& row, const std::wstring& key);
  // Rewrites the row that has the row's key; the base only traces.
  virtual void update1(udb_record& row);
  virtual void reserved_slot4() {}
  // The current row, owned by the recordset; null when there is none.
  virtual udb_record* get_item1();
  virtual bool is_eof();
  // Whether the recordset is built over a query text.
  virtual bool is_query() const;
  virtual void move_to(uint32_t position);
  virtual void next();
  virtual void prev();
  // Back before the first row.
  virtual void reset();
  virtual void delete_key(const std::wstring& key);
  virtual void delete_key(const udb_record& row);
  // Copies of the key columns of the row, in key order; null when the row
  // lacks one of them. Throws kind 1 when the table has no key.
  virtual std::unique_ptr<udb_record> get_key(const udb_record& row);
  // The SQL condition for a key text: elements <NAME>value</NAME>, one per
  // key column, with "&lt;", "&gt;" and "&amp;" inside values. Gives
  // "NAME"=value for numeric and binary columns (which must hold a plain
  // number or hexadecimal digits) and "NAME"='value' otherwise (quotes and
  // backslashes doubled), joined by " and ". An element that names no
  // column or a value that does not fit its column throws kind 0.
  virtual std::wstring get_filter_subquery(const std::wstring& key);

  // Adds the column under a name no column has yet: a taken name gets the
  // pieces "_", "1", "_", "2", "_", "3", ... appended until it is free,
  // and the definition is renamed. The definition stays the caller's.
  void add_column(t_ftd* column);
  // Adds an index whose name no index has yet (others are dropped with a
  // trace). A primary index takes the key over; a unique one only while
  // there is no key.
  void add_index(const udb_index& index);
  // Converts every field of the row to the type of its column. Field names
  // go through the database's column renames first (exactly), then match
  // columns without regard to case. A field without a column throws kind
  // 1, leaving earlier fields converted; a value that cannot be converted
  // throws udb_value_out_of_range's error. A plain decimal text
  // ([-]digits[.digits]) for a DECIMAL column stays text, for the server
  // to read exactly.
  void convert_record(udb_record& row);

  const std::wstring& get_name() const { return m_name; }
  const std::wstring& get_query() const { return m_query; }
  udb_schema& get_schema() { return m_schema; }
  const udb_schema& get_schema() const { return m_schema; }
  udb_indexes& get_indexes() { return m_indexes; }
  const udb_indexes& get_indexes() const { return m_indexes; }
  // Position of the key in the indexes; -1 without one.
  int32_t get_key_index() const { return m_key_index; }
  udb_database* get_database() const { return m_database; }
  uint64_t get_row_count() const { return m_row_count; }
  // How many rows the source says the table holds, where it says so;
  // nothing when it does not.
  virtual std::optional<uint64_t> stated_row_count() const { return std::nullopt; }
  // What the source found damaged in the table's definition as it opened
  // the table, each a whole report naming the table; the rows read as
  // they would without it.
  virtual std::vector<std::string> definition_faults() const { return {}; }

  // Told, once the row has gone, of each value of it that a destination
  // wrote as NULL because the value's column cannot hold it; the report
  // names the column and the value. Unset: the reports are only logged.
  std::function<void(const tk_exception& report)> on_value_nulled;
  // Told by a source of what it could not read as the dump holds it: with
  // of_row, as the row is read, of a value of it read as NULL because its
  // bytes are damaged; without, once the table is read, of what concerns
  // a column as a whole. Unset: the reports are only logged.
  std::function<void(const tk_exception& report, bool of_row)> on_read_report;

 protected:
  std::wstring m_query;
  std::wstring m_name;
  int32_t m_key_index = -1;
  udb_schema m_schema;
  udb_indexes m_indexes;
  udb_database* m_database = nullptr;
  std::wstring m_aux_text;                                         // nothing fills it yet
  std::vector<std::pair<std::wstring, std::wstring>> m_aux_pairs;  // nothing fills it yet
  uint64_t m_row_count = 0;                                        // kept by the derived classes

  // convert_record's match of fields to columns, made once per row shape:
  // the field names it was made for, each one's name after the renames,
  // and its column's position (-1 for none).
  std::vector<std::wstring> m_converted_fields;
  std::vector<std::wstring> m_converted_names;
  std::vector<int> m_converted_positions;
  size_t m_converted_schema_size = 0;

 private:
  // The first column of the name, or null.
  const t_ftd* column_named(const std::wstring& name) const;
  // The columns of the row's fields for convert_record.
  const std::vector<int>& converted_columns(const udb_record& row);
  // Appends "=value" or "='value' " for one element of a key text.
  void append_value(std::wstring& result, const std::wstring& name,
                    const std::wstring& value) const;
};
