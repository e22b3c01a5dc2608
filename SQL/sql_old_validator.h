// Names that MySQL servers before 4.1.0 (and old-dialect scripts) accept:
// at most 64 letters, digits, "_" and "$" (letters of U+0001 to U+FFFF),
// not only digits, and none of the old reserved words.
//
// The variants mirror the new rules' name spaces; a database name may not
// start with a digit either. Column and index names compare without regard
// to case or accents, as the server compares them; an index may not be
// named PRIMARY.
#pragma once

#include <string>
#include <vector>

#include "SQL/sql_name_rules.h"
#include "UDB/udb_validator.h"

class udb_indexes;
class udb_record;
class udb_schema;

class sql_old_validator : public udb_validator {
 public:
  // The reserved words are restricted names.
  sql_old_validator();

  bool is_acceptable(const std::wstring& name) override;
  bool is_duplicated(const std::wstring& name) override;
  // Every character that is not a letter, digit, "_" or "$" made "_", the
  // first digit of a name of digits only made "_", the empty name "_";
  // then cut and numbered as the base does.
  std::wstring get_safe_name(const std::wstring& name) override;
};

class sql_old_tn_validator : public sql_old_validator {
 public:
  sql_old_tn_validator(const std::vector<std::wstring>& names,
                       const std::vector<std::wstring>& more);
};

class sql_old_fn_validator : public sql_old_validator {
 public:
  explicit sql_old_fn_validator(const udb_record& record);
  explicit sql_old_fn_validator(const udb_schema& schema);
};

class sql_old_in_validator : public sql_old_validator {
 public:
  explicit sql_old_in_validator(const udb_indexes& indexes);
};

class sql_old_dn_validator : public sql_old_validator {
 public:
  sql_old_dn_validator();

  // The old rules, and no leading digit.
  bool is_acceptable(const std::wstring& name) override;
  // A leading digit made "_", then the old rules.
  std::wstring get_safe_name(const std::wstring& name) override;
};
