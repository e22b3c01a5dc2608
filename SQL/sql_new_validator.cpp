// The name rules of MySQL 4.1.0 and later.
#include "SQL/sql_new_validator.h"

#include <algorithm>

#include "TK/tk_log.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "platform/text_compare.h"

namespace {

// Checks and repairs names for newer MySQL servers. The base constructor gets the length limit,
// sql_new_validator picks the set of illegal characters, and the derived constructors fill in the
// taken names, plus PRIMARY as a restricted name for indexes. is_acceptable and is_duplicated are
// separate questions over separate lists, so a caller needs both to know that a name can be used.
// get_safe_name cleans the characters first and leaves shortening and numbering to the base.
constexpr uint32_t kMaxName = 64;
// Counts a prefix of kIllegal, so the order of that array matters: a character inserted among the
// first eight becomes illegal in column and index names and pushes another one out.
constexpr size_t kColumnCharacters = 8;

// Illegal in table names; the first eight also in column and index names.
constexpr wchar_t kIllegal[] = {L'`', L'"', L'\'', L'^', L'*', L'\\', L';',
                                L'+', L'|', L':',  L'<', L'>', L'?',  L'/'};

// The server's name for the primary key.
const wchar_t kPrimary[] = L"PRIMARY";

// Trims both ends, and only the plain space, not tabs. For " ab " the first kept position is 1 and
// the last is 2, so two characters remain; a name of spaces only becomes empty.
std::wstring without_end_spaces(const std::wstring& name) {
  const size_t first = name.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return name.substr(first, name.find_last_not_of(L' ') - first + 1);
}

}  // namespace

sql_new_validator::sql_new_validator(bool table_set) : udb_validator(kMaxName) {
  tk_log_message(tk_log_trace, "sql_new_validator::ctor");
  const size_t count = table_set ? std::size(kIllegal) : kColumnCharacters;
  m_illegal_characters.assign(kIllegal, kIllegal + count);
}

bool sql_new_validator::is_acceptable(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"sql_new_validator::is_acceptable(%s)", name.c_str());
  // The empty test must come first, because front and back below need at least one character.
  if (name.empty() || name.size() > m_max_length) {
    tk_log_message(tk_log_detail, "Invalid length");
    return false;
  }
  if (name.front() == L' ' || name.back() == L' ') {
    tk_log_message(tk_log_detail, "ID cannot starts or ends with ' '");
    return false;
  }
  if (!std::all_of(name.begin(), name.end(), sql_is_identifier_character)) {
    tk_log_message(tk_log_trace, "The name contains a character MySQL does not allow");
    return false;
  }
  // A plain or table validator adds nothing to this list in the code here; an index validator adds
  // PRIMARY.
  if (sql_is_among(name, m_restricted_names, "The name is restricted")) return false;
  for (const wchar_t illegal : m_illegal_characters) {
    if (name.find(illegal) != std::wstring::npos) {
      tk_log_wmessage(tk_log_trace, L"The name contains illegal: %c", illegal);
      return false;
    }
  }
  return true;
}

bool sql_new_validator::is_duplicated(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"udb_validator::is_duplicated(%s)", name.c_str());
  return sql_is_among(name, m_existing_names, "Name is duplicated");
}

std::wstring sql_new_validator::get_safe_name(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"sql_new_validator::get_safe_name(%s)", name.c_str());
  std::wstring safe = without_end_spaces(name);
  // Replaces one character by one, so the length does not change, and spaces inside the name stay.
  // "a/b" becomes "a_b" with the table set but is kept with the column set.
  for (wchar_t& c : safe) {
    if (!sql_is_identifier_character(c) ||
        std::find(m_illegal_characters.begin(), m_illegal_characters.end(), c) !=
            m_illegal_characters.end())
      c = L'_';
  }
  // Runs on the cleaned name, the same text the base then gets, and before the base starts looking
  // for a free number.
  sql_require_numbering_can_help(*this, safe);
  return udb_validator::get_safe_name(safe);
}

sql_new_tn_validator::sql_new_tn_validator(const std::vector<std::wstring>& names,
                                           const std::vector<std::wstring>& more)
    : sql_new_validator(true) {
  tk_log_message(tk_log_trace, "sql_new_tn_validator::ctor");
  // Both lists end up in the same set of taken names, so a clash with either one counts. No fold
  // is set here, unlike for columns and indexes.
  for (const std::wstring& name : names) add_existing_name(name);
  for (const std::wstring& name : more) add_existing_name(name);
}

sql_new_fn_validator::sql_new_fn_validator(const udb_record& record) : sql_new_validator(false) {
  tk_log_message(tk_log_trace, "sql_new_fn_validator::ctor");
  // Set before the first name is added, so that taken names and candidates fall under the same
  // comparison.
  set_name_fold(platform::fold_server_collation);
  tk_log_message(tk_log_trace, "Record size=%d", static_cast<int>(record.size()));
  for (size_t i = 0; i < record.size(); ++i) {
    tk_log_message(tk_log_detail, "Process record[%d]", static_cast<int>(i));
    // Empty slots in the record are skipped, so the number of taken names may be smaller than the
    // logged size.
    if (record[i] != nullptr) add_existing_name(record[i]->get_name());
  }
  tk_log_message(tk_log_trace, "sql_new_fn_validator::ctor - end");
}

sql_new_fn_validator::sql_new_fn_validator(const udb_schema& schema) : sql_new_validator(false) {
  tk_log_message(tk_log_trace, "sql_new_fn_validator::ctor");
  set_name_fold(platform::fold_server_collation);
  tk_log_message(tk_log_trace, "Schema size=%d", static_cast<int>(schema.size()));
  for (size_t i = 0; i < schema.size(); ++i) {
    tk_log_message(tk_log_detail, "Process schema[%d]", static_cast<int>(i));
    // The counterpart of the record constructor: same fold and same skipping of nulls, but the
    // name is read from the column description.
    if (schema[i] != nullptr) add_existing_name(schema[i]->name);
  }
  tk_log_message(tk_log_trace, "sql_new_fn_validator::ctor - end");
}

sql_new_in_validator::sql_new_in_validator(const udb_indexes& indexes) : sql_new_validator(false) {
  tk_log_message(tk_log_trace, "sql_new_in_validator::ctor");
  set_name_fold(platform::fold_server_collation);
  // Restricted rather than existing, so is_acceptable turns the name down while is_duplicated does
  // not report it.
  m_restricted_names.push_back(kPrimary);
  for (const udb_index& index : indexes) add_existing_name(index.name);
}
