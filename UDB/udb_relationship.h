// One foreign key: the referencing (child) table and columns, the
// referenced (parent) table and columns, in matching order.
#pragma once

#include <string>
#include <vector>

class udb_relationship {
 public:
  udb_relationship() = default;
  udb_relationship(const std::wstring& fk_name, const std::wstring& second_name,
                   const std::wstring& fk_table, const std::wstring& pk_table,
                   const std::vector<std::wstring>& fk_fields,
                   const std::vector<std::wstring>& pk_fields, const std::wstring& properties);

  std::wstring fk_name;      // constraint name
  std::wstring second_name;  // set only by a destination's own parser
  std::wstring fk_table;     // the child table
  std::wstring pk_table;     // the parent table
  std::wstring properties;   // rule text written after the REFERENCES clause
  // Whether the source enforced the key. A disabled key promised nothing
  // about the values its columns hold.
  bool enabled = true;
  std::vector<std::wstring> fk_fields;
  std::vector<std::wstring> pk_fields;
};

// The report of a foreign key lost with the table it references, which the
// run leaves out: "Foreign key 'F' of table 'C' is left out: ...".
std::string udb_key_lost_with_parent(const udb_relationship& key);
// The report of a foreign key that references a table the dump does not
// define.
std::string udb_key_lost_without_parent(const udb_relationship& key);
// The report of a foreign key whose referenced table is made, but without
// all the dump defines of it (its keys, say): "Foreign key 'F' of table 'C'
// may not be made as the dump defines it: ...".
std::string udb_key_in_doubt(const udb_relationship& key);
