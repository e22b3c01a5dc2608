// The name rules of MySQL servers before 4.1.0.
#include "SQL/sql_old_validator.h"

#include <algorithm>

#include "TK/tk_log.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "platform/text_compare.h"

namespace {

// Checks and repairs names for older MySQL servers, which take only a narrow set of characters and
// no reserved words. The base class constructor loads the reserved words as restricted names, and
// the derived ones add the taken names of their name space. get_safe_name first makes the
// characters fit, then lets the base shorten and number the result. The database variant wraps
// both the check and the repair to rule out a leading digit as well.
constexpr uint32_t kMaxName = 64;
const wchar_t kPrimary[] = L"PRIMARY";

// clang-format off
const wchar_t* const kReservedWords[] = {
    L"add", L"all", L"alter", L"and", L"as", L"asc", L"between", L"bigint", L"binary", L"blob",
    L"both", L"by", L"cascade", L"case", L"char", L"character", L"change", L"column", L"columns",
    L"constraint", L"create", L"cross", L"current_date", L"current_time", L"current_timestamp",
    L"database", L"databases", L"day_hour", L"day_minute", L"day_second", L"dec", L"decimal",
    L"default", L"delayed", L"delete", L"desc", L"describe", L"distinct", L"distinctrow",
    L"double", L"drop", L"else", L"escaped", L"enclosed", L"explain", L"exists", L"fields",
    L"float", L"float4", L"float8", L"foreign", L"from", L"for", L"grant", L"group", L"having",
    L"high_priority", L"hour_minute", L"hour_second", L"ignore", L"in", L"index", L"infile",
    L"inner", L"insert", L"insert_id", L"int", L"int1", L"int2", L"int3", L"int4", L"int8",
    L"integer", L"interval", L"into", L"if", L"is", L"join", L"key", L"keys", L"kill",
    L"last_insert_id", L"leading", L"left", L"like", L"lines", L"limit", L"load", L"lock",
    L"long", L"longblob", L"longtext", L"low_priority", L"match", L"mediumblob", L"mediumtext",
    L"mediumint", L"middleint", L"minute_second", L"natural", L"numeric", L"not", L"null", L"on",
    L"optimize", L"option", L"optionally", L"or", L"order", L"outer", L"outfile", L"partial",
    L"precision", L"primary", L"procedure", L"privileges", L"read", L"real", L"regexp",
    L"rename", L"replace", L"restrict", L"returns", L"revoke", L"rlike", L"select", L"set",
    L"show", L"smallint", L"soname", L"sql_big_tables", L"sql_big_selects",
    L"sql_low_priority_updates", L"sql_log_off", L"sql_log_update", L"sql_select_limit",
    L"sql_small_result", L"sql_big_result", L"sql_warnings", L"straight_join", L"starting",
    L"table", L"tables", L"terminated", L"then", L"tinyblob", L"tinytext", L"tinyint",
    L"trailing", L"to", L"usage", L"use", L"using", L"unique", L"unlock", L"unsigned",
    L"update", L"values", L"varchar", L"varying", L"varbinary", L"with", L"write", L"when",
    L"where", L"year_month", L"zerofill",
};
// clang-format on

bool is_decimal_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The range test comes before the locale test, so a character outside the identifier range is
// refused even if the locale calls it a letter. Which letters pass can therefore depend on the
// locale.
bool is_name_character(wchar_t c) {
  return c == L'_' || c == L'$' || (sql_is_identifier_character(c) && platform::is_alnum_locale(c));
}

}  // namespace

sql_old_validator::sql_old_validator() : udb_validator(kMaxName) {
  tk_log_message(tk_log_trace, "sql_old_validator::ctor");
  // Assigns the whole list, so anything a derived class restricts must be added afterwards; base
  // constructors run first, which makes the push_back in sql_old_in_validator work.
  m_restricted_names = std::vector<std::wstring>(std::begin(kReservedWords), std::end(kReservedWords));
}

bool sql_old_validator::is_acceptable(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"sql_old_validator::is_acceptable(%s)", name.c_str());
  if (name.size() > m_max_length) {
    tk_log_message(tk_log_detail, "The name is too long");
    return false;
  }
  // Reserved words consist of valid characters, so the character test below would let them
  // through; this is the only step that stops them.
  if (sql_is_among(name, m_restricted_names, "The name is restricted")) return false;
  const auto invalid = std::find_if_not(name.begin(), name.end(), is_name_character);
  if (invalid != name.end()) {
    tk_log_wmessage(tk_log_trace, L"Name contains invalid symbol: '%c'", *invalid);
    return false;
  }
  // Also turns down the empty name, since all_of is true for an empty range.
  // sql_old_dn_validator::is_acceptable relies on this before it calls front.
  if (std::all_of(name.begin(), name.end(), is_decimal_digit)) {
    tk_log_message(tk_log_trace, "Name consists of digits only");
    return false;
  }
  return true;
}

// Looks only at the taken names; a reserved word is a matter for is_acceptable.
bool sql_old_validator::is_duplicated(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"udb_validator::is_duplicated(%s)", name.c_str());
  return sql_is_among(name, m_existing_names, "Name is duplicated");
}

std::wstring sql_old_validator::get_safe_name(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"sql_old_validator::get_safe_name(%s)", name.c_str());
  std::wstring safe = name;
  // One character replaces one, so "my table" becomes "my_table" at the same length. A reserved
  // word passes through unchanged and is left to the numbering in the base.
  for (wchar_t& c : safe) {
    if (!is_name_character(c)) c = L'_';
  }
  // No counter can make an empty name or digits acceptable.
  if (safe.empty()) safe = L"_";
  // Needs the empty case handled first, because all_of is true for an empty name and there would
  // be no first character to replace. "123" becomes "_23", while "12a" is left alone.
  if (std::all_of(safe.begin(), safe.end(), is_decimal_digit)) safe[0] = L'_';
  // Comes after all repairs, so it judges the same text that the base goes on to number.
  sql_require_numbering_can_help(*this, safe);
  return udb_validator::get_safe_name(safe);
}

sql_old_tn_validator::sql_old_tn_validator(const std::vector<std::wstring>& names,
                                           const std::vector<std::wstring>& more) {
  tk_log_message(tk_log_trace, "sql_old_tn_validator::ctor");
  // Names from both lists are taken alike. No fold is set for tables, in contrast to the column
  // and index variants.
  for (const std::wstring& name : names) add_existing_name(name);
  for (const std::wstring& name : more) add_existing_name(name);
}

sql_old_fn_validator::sql_old_fn_validator(const udb_record& record) {
  tk_log_message(tk_log_trace, "sql_old_fn_validator::ctor( const udb_schema& )");
  set_name_fold(platform::fold_server_collation);
  for (const udb_field* field : record) {
    // Record slots may be null and are skipped; only real fields take a name.
    if (field != nullptr) add_existing_name(field->get_name());
  }
}

sql_old_fn_validator::sql_old_fn_validator(const udb_schema& schema) {
  tk_log_message(tk_log_trace, "sql_old_fn_validator::ctor( const udb_schema& )");
  // The fold is in place before the first column name is added, as in the record constructor.
  set_name_fold(platform::fold_server_collation);
  for (const t_ftd* column : schema) {
    if (column != nullptr) add_existing_name(column->name);
  }
}

sql_old_in_validator::sql_old_in_validator(const udb_indexes& indexes) {
  tk_log_message(tk_log_trace, "sql_old_in_validator::ctor");
  set_name_fold(platform::fold_server_collation);
  // Appended to the reserved words already loaded by the base constructor, not put in their place.
  m_restricted_names.push_back(kPrimary);
  for (const udb_index& index : indexes) add_existing_name(index.name);
}

// Adds no taken names, so is_duplicated has nothing from this constructor to compare with.
sql_old_dn_validator::sql_old_dn_validator() {
  tk_log_message(tk_log_trace, "sql_old_dn_validator::ctor");
}

bool sql_old_dn_validator::is_acceptable(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"sql_old_dn_validator::is_acceptable(%s)", name.c_str());
  // The order matters: the old rules refuse an empty name, and the short circuit then keeps front
  // from being called on it.
  return sql_old_validator::is_acceptable(name) && !is_decimal_digit(name.front());
}

std::wstring sql_old_dn_validator::get_safe_name(const std::wstring& name) {
  std::wstring safe = name;
  // Replaces the digit instead of putting "_" in front, so the name does not grow: "2db" becomes
  // "_db". An empty name is passed on, and the old rules turn it into "_".
  if (!safe.empty() && is_decimal_digit(safe.front())) safe.front() = L'_';
  return sql_old_validator::get_safe_name(safe);
}
