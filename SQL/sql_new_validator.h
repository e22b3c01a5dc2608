// Names that MySQL servers from 4.1.0 on accept: at most 64 characters of
// U+0001 to U+FFFF, no space at either end, none of a few characters that
// the destination's statements or file names cannot carry.
//
// One validator per name space: tables (sql_new_tn_validator), columns of
// one table (sql_new_fn_validator), indexes of one table
// (sql_new_in_validator); a database name uses a plain sql_new_validator
// with the table characters. Column and index names are taken when they
// equal a taken name without regard to case or accents, as the server
// compares them; an index may not be named PRIMARY, the server's name for
// the primary key. Table and database names compare without regard to case.
#pragma once

#include <string>
#include <vector>

#include "SQL/sql_name_rules.h"
#include "UDB/udb_validator.h"

class udb_indexes;
class udb_record;
class udb_schema;

class sql_new_validator : public udb_validator {
 public:
  // table_set: the 14 characters illegal in table names, otherwise the 8
  // illegal in column and index names.
  explicit sql_new_validator(bool table_set);

  bool is_acceptable(const std::wstring& name) override;
  bool is_duplicated(const std::wstring& name) override;
  // Spaces at both ends removed, characters outside U+0001 to U+FFFF and
  // illegal ones made "_", then cut and numbered as the base does.
  std::wstring get_safe_name(const std::wstring& name) override;
};

class sql_new_tn_validator : public sql_new_validator {
 public:
  // Both lists are taken names, in order.
  sql_new_tn_validator(const std::vector<std::wstring>& names,
                       const std::vector<std::wstring>& more);
};

class sql_new_fn_validator : public sql_new_validator {
 public:
  // The names of the record's fields are taken.
  explicit sql_new_fn_validator(const udb_record& record);
  // The names of the schema's columns are taken.
  explicit sql_new_fn_validator(const udb_schema& schema);
};

class sql_new_in_validator : public sql_new_validator {
 public:
  // The names of the indexes are taken.
  explicit sql_new_in_validator(const udb_indexes& indexes);
};
