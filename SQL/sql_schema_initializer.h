// The column definitions of a CREATE TABLE statement.
//
// The builder renames columns that MySQL would refuse (and later columns
// that equal an earlier final name), copies every column definition under
// its final name into its own schema, which keeps the row within the
// server's limits by turning long text columns into unlimited text, and
// writes one definition per column: name, type, character set, NOT NULL,
// DEFAULT, AUTO_INCREMENT and COMMENT. Text in a primary or unique key
// gets the BINARY attribute (its character set's binary collation): the
// server's default collations ignore case and accents and would refuse as
// duplicates key values that the source kept apart, such as 'abc' and
// 'ABC'. A column that references a key column takes its comparison
// (t_ftd::key_comparison, see sql_text_comparison.h). Other text columns
// keep the collation the settings give. A definition never holds a clause
// the server refuses for its type: character sets go only on character
// types, defaults never on TEXT, BLOB or geometry columns, and comments are
// escaped and cut to the server's 1,024 characters.
//
// Both destinations use it the same way: construct, get_init_chunks, then
// (when the table has indexes or an auto-increment column) an
// sql_indexes_initializer over get_schema, get_mapped_pairs and
// get_key_rule. The source
// schema and indexes must outlive the builder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_key_rule.h"
#include "SQL/sql_schema.h"
#include "UDB/t_names_map.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_validator.h"

class udb_properties;

// The column properties of one table, as its type mapping holds them.
class sql_column_properties {
 public:
  virtual ~sql_column_properties() = default;
  // The properties of the column of that final name; null for none.
  virtual const udb_properties* find_mutator2(const std::wstring& name) const = 0;
};

class sql_schema_initializer {
 public:
  // auto_name is the caller's: get_init_chunks sets it to the final name
  // of the AUTO_INCREMENT column (empty for none). storage_engine is the
  // table's storage engine; for InnoDB the builder also keeps the row
  // within InnoDB's in-row limit.
  sql_schema_initializer(const std::wstring& table, const udb_schema& columns,
                         const udb_indexes& indexes, std::wstring& auto_name,
                         const std::wstring& storage_engine);
  ~sql_schema_initializer();
  sql_schema_initializer(const sql_schema_initializer&) = delete;
  sql_schema_initializer& operator=(const sql_schema_initializer&) = delete;

  // Appends one column definition per column, in column order. properties
  // may be null (no column has properties of its own).
  void get_init_chunks(std::vector<std::wstring>& chunks,
                       const sql_column_properties* properties = nullptr);

  // The columns under their final names, as the definitions write them.
  const sql_schema& get_schema() const { return m_schema; }
  // The character set each column's definition names, in column order;
  // empty for a column without one. Filled by get_init_chunks.
  const std::vector<std::wstring>& get_charsets() const { return m_charsets; }
  // What a foreign key compares of each column, in column order: the type
  // with its key attribute and character set, a character type's length
  // left out (a reference may differ in length, not in type, sign,
  // character set or collation). Filled by get_init_chunks.
  const std::vector<std::wstring>& get_reference_types() const { return m_reference_types; }
  // Whether each column's definition says NOT NULL, in column order.
  // Filled by get_init_chunks.
  const std::vector<bool>& get_not_null() const { return m_not_null; }
  // What keys over the columns take, by the types and character sets the
  // definitions write, in the table's storage engine. Filled by
  // get_init_chunks.
  const sql_key_rule& get_key_rule() const { return m_key_rule; }
  // Whether any column's definition has a DEFAULT clause. Filled by
  // get_init_chunks.
  bool writes_defaults() const { return m_writes_defaults; }
  // Source name to final name, for every renamed column.
  const t_names_map& get_mapped_pairs() const { return m_validator->get_mapped_pairs(); }

 private:
  std::wstring column_definition(size_t index, const std::wstring& source_name,
                                 const sql_column_properties* properties);
  // " BINARY" for a character type in a primary or unique key, unless the
  // type text already names BINARY or a collation; else empty.
  std::wstring key_text_clause(const std::wstring& source_name,
                               const std::wstring& type_text) const;
  // The type text with the column's key comparison after it, unless the
  // text names a comparison of its own or is no character type.
  static std::wstring with_key_comparison(const t_ftd& column, std::wstring type_text);
  // What the column, written as type_text in the character set (empty:
  // none of its own), takes in a key.
  static sql_key_part key_part(const std::wstring& type_text, const std::wstring& charset);
  // The character set the column's definition names; empty for none.
  std::wstring column_charset(const t_ftd& column, const std::wstring& type_text,
                              const sql_column_properties* properties) const;
  std::wstring not_null_clause(const t_ftd& column, const std::wstring& source_name) const;
  std::wstring default_clause(const t_ftd& column, const std::wstring& type_text) const;
  std::wstring auto_increment_clause(const t_ftd& column);
  // Turns the largest unindexed text columns into unlimited text while the
  // row is above InnoDB's in-row limit.
  void fit_innodb_row();
  // Whether an index (only a primary or unique one when unique_only) has
  // the column, named without regard to case.
  bool is_indexed(const std::wstring& source_name, bool unique_only) const;

  std::wstring m_table;
  const udb_indexes& m_indexes;
  std::wstring& m_auto_name;
  std::unique_ptr<udb_validator> m_validator;
  std::vector<std::unique_ptr<t_ftd>> m_copies;
  std::vector<std::wstring> m_source_names;  // of each copy
  std::vector<std::wstring> m_charsets;
  std::vector<std::wstring> m_reference_types;  // of each copy's definition
  bool m_writes_defaults = false;
  std::vector<bool> m_not_null;  // of each copy's definition
  std::wstring m_storage_engine;
  sql_key_rule m_key_rule;
  sql_schema m_schema;
};
