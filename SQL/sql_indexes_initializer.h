// The key clauses of a CREATE TABLE statement: PRIMARY KEY, UNIQUE and
// INDEX, and an extra INDEX for an auto-increment column that no key
// names.
//
// Index names are made acceptable to MySQL and key columns take the final
// column names. A key the server would refuse is left out alone, with a
// log line: one without columns, one of more than 16 columns, and one the
// table's key rule (sql_key_rule.h) says the server cannot index (over a
// missing, text, binary or spatial column, or longer than its storage
// engine's limit; on servers before 4.1 also one of more than 256
// characters). At most 63 keys are considered (15 on servers before 4.1).
#pragma once

#include <string>
#include <vector>

#include "SQL/sql_key_rule.h"
#include "UDB/t_names_map.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_schema.h"

class sql_indexes_initializer {
 public:
  // schema: the columns under their final names (the column builder's);
  // names_map: source column name to final name; keys: the table's key
  // rule (the column builder's). Schema and rule must outlive the builder.
  sql_indexes_initializer(const udb_schema& schema, const udb_indexes& indexes,
                          const std::wstring& auto_name, const t_names_map& names_map,
                          const sql_key_rule& keys);

  // Appends the key clauses, the auto-increment column's INDEX last.
  void get_init_chunks(std::vector<std::wstring>& chunks);

  // The indexes under their final names, with final column names.
  const udb_indexes& get_indexes() const { return m_indexes; }
  // After get_init_chunks: the indexes the statement holds, and the ones
  // left out (final names).
  const udb_indexes& get_written() const { return m_written; }
  const udb_indexes& get_left_out() const { return m_left_out; }

 private:
  // The clause of one index, or empty when the index is left out. Clears
  // auto_needs_index when the index names the auto-increment column.
  std::wstring key_clause(const udb_index& index, bool& auto_needs_index) const;
  // Whether the server takes the index, with a log line when it does not.
  bool server_takes(const udb_index& index) const;
  std::wstring auto_index_clause() const;

  udb_indexes m_indexes;
  udb_indexes m_written;
  udb_indexes m_left_out;
  std::wstring m_auto_name;
  const udb_schema& m_schema;
  const sql_key_rule& m_keys;
};
