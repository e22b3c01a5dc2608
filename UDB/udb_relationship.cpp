// Foreign-key records.
#include "UDB/udb_relationship.h"

#include "TK/tk_unicode.h"

udb_relationship::udb_relationship(const std::wstring& fk_name, const std::wstring& second_name,
                                   const std::wstring& fk_table, const std::wstring& pk_table,
                                   const std::vector<std::wstring>& fk_fields,
                                   const std::vector<std::wstring>& pk_fields,
                                   const std::wstring& properties)
    : fk_name(fk_name),
      second_name(second_name),
      fk_table(fk_table),
      pk_table(pk_table),
      properties(properties),
      fk_fields(fk_fields),
      pk_fields(pk_fields) {}

namespace {

std::string key_of_table(const udb_relationship& key) {
  const std::string what =
      key.fk_name.empty() ? "A foreign key" : "Foreign key '" + tk_ucs2_to_utf8(key.fk_name) + "'";
  return what + " of table '" + tk_ucs2_to_utf8(key.fk_table) + "'";
}

std::string key_lost(const udb_relationship& key, const char* parent) {
  return key_of_table(key) + " is left out: it references table '" + tk_ucs2_to_utf8(key.pk_table) +
         "', " + parent + ".";
}

}  // namespace

std::string udb_key_in_doubt(const udb_relationship& key) {
  return key_of_table(key) + " may not be made as the dump defines it: table '" +
         tk_ucs2_to_utf8(key.pk_table) + "', which it references, is damaged.";
}

std::string udb_key_lost_with_parent(const udb_relationship& key) {
  return key_lost(key, "which is left out");
}

std::string udb_key_lost_without_parent(const udb_relationship& key) {
  return key_lost(key, "which the dump does not define");
}
