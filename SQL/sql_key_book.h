// What a destination knows of the tables its run created, so that both
// destinations settle a foreign key alike before the server sees it: the
// indexes each table holds, its key rule (sql_key_rule.h), what a
// reference compares of each column, and which columns take no NULL.
//
// A key the server would refuse is refused here with its reason: a side
// whose columns no index begins with and the server cannot index, column
// counts or types that differ, or a SET NULL rule over a column that takes
// no NULL. A table the run did not create is not judged.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "SQL/sql_key_rule.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_relationship.h"

class sql_schema_initializer;
class udb_names_map;

class sql_key_book {
 public:
  // Records a table the run created (final name) from its column builder,
  // after get_init_chunks, and the indexes its statement holds.
  void add_table(const std::wstring& table, const sql_schema_initializer& columns,
                 const udb_indexes& written);
  // Records an index the run added to a table (final column names).
  void add_index(const std::wstring& table, const std::vector<std::wstring>& final_columns);

  bool knows(const std::wstring& table) const { return m_tables.count(table) != 0; }
  // Whether an index of a known table begins with the (source-named)
  // columns.
  bool has_index(const std::wstring& table, const std::vector<std::wstring>& columns,
                 const udb_names_map& names) const;

  // Why the server would refuse the key between the (final-named) tables
  // with the rule text; empty when it would take it.
  std::wstring refusal(const std::wstring& child, const std::wstring& parent,
                       const udb_relationship& relationship, const std::wstring& rule,
                       const udb_names_map& names) const;

 private:
  struct table_facts {
    udb_indexes indexes;
    sql_key_rule rule;
    // Final column names -> what a foreign key compares of each (type,
    // key attribute, character set).
    std::map<std::wstring, std::wstring> reference_types;
    std::set<std::wstring> not_null;
  };

  std::wstring unindexable(const std::wstring& table, const std::vector<std::wstring>& columns,
                           const udb_names_map& names) const;
  std::wstring reference_mismatch(const std::wstring& child, const std::wstring& parent,
                                  const udb_relationship& relationship,
                                  const udb_names_map& names) const;
  std::wstring rule_mismatch(const std::wstring& child, const udb_relationship& relationship,
                             const std::wstring& rule, const udb_names_map& names) const;

  std::map<std::wstring, table_facts> m_tables;
};
