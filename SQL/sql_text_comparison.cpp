// Comparisons of text columns: a key's, and a reference's to it.
#include "SQL/sql_text_comparison.h"

#include <sstream>

#include "SQL/sql_native_type.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_custom_conversion.h"
#include "platform/text_compare.h"

namespace {

bool contains(const std::wstring& text, const wchar_t* word) {
  return text.find(word) != std::wstring::npos;
}

std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = platform::upper_ascii(c);
  return text;
}

// The comparison the type text names, as written there (" BINARY" or
// " COLLATE <name>"); empty for none.
std::wstring named_comparison(const std::wstring& type_text) {
  const std::wstring text = upper(type_text);
  const size_t collate = text.find(L"COLLATE");
  if (collate != std::wstring::npos) {
    const size_t name = text.find_first_not_of(L' ', collate + 7);
    if (name == std::wstring::npos) return {};
    const size_t end = text.find(L' ', name);
    return L" COLLATE " + type_text.substr(name, end == std::wstring::npos ? end : end - name);
  }
  return contains(text, L"BINARY") ? L" BINARY" : L"";
}

// The comparison the definition gives a character column.
std::wstring comparison(const std::wstring& type_text, bool in_unique_key) {
  const std::wstring named = named_comparison(type_text);
  return named.empty() ? sql_key_text_clause(type_text, in_unique_key) : named;
}

// The reference type without its comparison: what else must match.
std::wstring base_type(const std::wstring& type_text) {
  std::wistringstream words(sql_reference_type(type_text));
  std::wstring base;
  std::wstring word;
  while (words >> word) {
    if (word == L"BINARY") continue;
    if (word == L"COLLATE") {
      words >> word;
      continue;
    }
    if (!base.empty()) base += L' ';
    base += word;
  }
  return base;
}

}  // namespace

std::wstring sql_column_type_text(const t_ftd& column) {
  if (udb_custom_conversion::is_acceptable1(&column))
    return udb_custom_conversion::handle1(&column);
  if (!column.native_type.empty()) return column.native_type;
  return get_sql_native_type2(column, false);
}

bool sql_is_character_type(const std::wstring& type_text) {
  return contains(type_text, L"CHAR") || contains(type_text, L"TEXT");
}

bool sql_names_comparison(const std::wstring& type_text) {
  const std::wstring text = upper(type_text);
  return contains(text, L"BINARY") || contains(text, L"COLLATE");
}

std::wstring sql_key_text_clause(const std::wstring& type_text, bool in_unique_key) {
  if (!in_unique_key || !sql_is_character_type(type_text) || sql_names_comparison(type_text))
    return {};
  return L" BINARY";
}

std::wstring sql_reference_type(const std::wstring& type_text) {
  std::wstring text = upper(type_text);
  const size_t open = text.find(L'(');
  if (open == std::wstring::npos) return text;
  const std::wstring head = text.substr(0, open);
  if (!contains(head, L"CHAR") && !contains(head, L"BINARY")) return text;
  const size_t close = text.find(L')', open);
  if (close == std::wstring::npos) return text;
  return head + text.substr(close + 1);
}

std::wstring sql_reference_comparison(const std::wstring& child_type, bool child_in_unique_key,
                                      const std::wstring& parent_type, bool parent_in_unique_key) {
  if (!sql_is_character_type(child_type) || !sql_is_character_type(parent_type)) return {};
  if (!comparison(child_type, child_in_unique_key).empty()) return {};
  if (base_type(child_type) != base_type(parent_type)) return {};
  return comparison(parent_type, parent_in_unique_key);
}
