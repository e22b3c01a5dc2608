// Referential actions: a small grammar instead of free text in DDL.
#include "SQL/sql_fk_rule.h"

#include <sstream>
#include <vector>

#include "TK/tk_unicode.h"

tk_exception sql_fk_refusal(const std::string& cause) {
  return tk_exception("Cannot create foreign key.\n" + cause, tk_continuable);
}

tk_exception sql_fk_server_refusal(const std::string& server_text) {
  return tk_exception(
      "Cannot create foreign key. Contact to the product's support for the solution.\n" +
          server_text,
      tk_continuable);
}

std::string sql_report_name(const std::wstring& name) {
  try {
    return tk_ucs2_to_utf8(name);
  } catch (const tk_exception&) {
    std::string text;
    for (const wchar_t c : name) {
      try {
        text += tk_ucs2_to_utf8(std::wstring(1, c));
      } catch (const tk_exception&) {
        text += '?';
      }
    }
    return text;
  }
}

std::string sql_fk_context(const udb_relationship& relationship) {
  if (relationship.fk_name.empty()) return sql_report_name(relationship.fk_table);
  return "Foreign key '" + sql_report_name(relationship.fk_name) + "'";
}

namespace {

std::vector<std::wstring> upper_words(const std::wstring& text) {
  std::vector<std::wstring> words;
  std::wistringstream stream(text);
  std::wstring word;
  while (stream >> word) {
    for (wchar_t& c : word)
      if (c >= L'a' && c <= L'z') c = c - L'a' + L'A';
    words.push_back(word);
  }
  return words;
}

}  // namespace

std::wstring sql_checked_fk_rule(const std::wstring& rule) {
  const std::vector<std::wstring> words = upper_words(rule);
  size_t at = 0;
  // The next word, or an empty one past the end.
  const auto next = [&]() { return at < words.size() ? words[at++] : std::wstring(); };
  const auto refused = [&rule]() {
    return tk_exception("Unsupported foreign key rule: " + sql_report_name(rule), tk_continuable);
  };
  std::wstring result;
  bool seen_delete = false;
  bool seen_update = false;
  while (at < words.size()) {
    if (next() != L"ON") throw refused();
    const std::wstring event = next();
    bool& seen = event == L"DELETE" ? seen_delete : seen_update;
    if ((event != L"DELETE" && event != L"UPDATE") || seen) throw refused();
    seen = true;
    std::wstring action = next();
    if (action == L"SET" || action == L"NO") {
      const std::wstring second = next();
      if (second != (action == L"SET" ? L"NULL" : L"ACTION")) throw refused();
      action += L" " + second;
    } else if (action != L"CASCADE" && action != L"RESTRICT") {
      throw refused();
    }
    if (!result.empty()) result += L' ';
    result += L"ON " + event + L" " + action;
  }
  return result;
}
