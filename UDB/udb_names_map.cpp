// Table and column renames, and the rewriting of SQL text with them.
#include "UDB/udb_names_map.h"

#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "platform/text_compare.h"

namespace {

bool names_match(const std::wstring& left, const std::wstring& right, bool exact) {
  return exact ? left == right : platform::equal_no_case_locale(left, right);
}

// The entry whose source name is the name itself, else (unless exact) the
// first whose source name matches it without regard to case; the given name
// without one. The exact entry wins so that "EMP" and a renamed "emp" each
// find their own.
std::wstring mapped_name(const t_names_map& map, const std::wstring& name, bool exact) {
  for (const auto& [source, target] : map) {
    if (source == name) {
      tk_log_wmessage(tk_log_detail, L"Got mapped name: %s", target.c_str());
      return target;
    }
  }
  if (exact) return name;
  for (const auto& [source, target] : map) {
    tk_log_wmessage(tk_log_detail, L"Comparing with (%s,%s)", source.c_str(), target.c_str());
    if (names_match(source, name, exact)) {
      tk_log_wmessage(tk_log_detail, L"Got mapped name: %s", target.c_str());
      return target;
    }
  }
  return name;
}

// Characters of identifiers: an occurrence touching one of them is part of
// a longer name ("emp" in "emp_hist" or "emp$x").
bool is_word_character(wchar_t character) {
  return platform::is_alnum_locale(character) || character == L'_' || character == L'$' ||
         character == L'#';
}

bool is_whole_word(const std::wstring& text, size_t at, size_t length) {
  if (at > 0 && is_word_character(text[at - 1])) return false;
  const size_t end = at + length;
  return end >= text.size() || !is_word_character(text[end]);
}

std::wstring quoted(const std::wstring& name, const std::wstring& open_quote,
                    const std::wstring& close_quote) {
  std::wstring result = name;
  if (!result.starts_with(open_quote)) result.insert(0, open_quote);
  if (!result.ends_with(close_quote)) result += close_quote;
  return result;
}

// The name without the quotes it may carry.
std::wstring unquoted(const std::wstring& name, const std::wstring& open_quote,
                      const std::wstring& close_quote) {
  std::wstring result = name;
  if (!open_quote.empty() && result.starts_with(open_quote)) result.erase(0, open_quote.size());
  if (!close_quote.empty() && result.ends_with(close_quote))
    result.erase(result.size() - close_quote.size());
  return result;
}

// Whether the text already quotes the occurrence: quoting it again would
// give "``emp_1``", which is no name at all.
bool is_enclosed(const std::wstring& text, size_t at, size_t length, const std::wstring& open_quote,
                 const std::wstring& close_quote) {
  if (open_quote.empty() || close_quote.empty() || at < open_quote.size()) return false;
  return text.compare(at - open_quote.size(), open_quote.size(), open_quote) == 0 &&
         text.compare(at + length, close_quote.size(), close_quote) == 0;
}

}  // namespace

void udb_names_map::add_tn_mapping(const std::wstring& source, const std::wstring& new_name) {
  tk_log_wmessage(tk_log_trace, L"udb_names_map::add_tn_mapping(%s,%s)", source.c_str(),
                  new_name.c_str());
  m_table_map.add(source, new_name);
}

void udb_names_map::add_fn_map(const std::wstring& table, const t_names_map& columns) {
  tk_log_wmessage(tk_log_trace, L"udb_names_map::add_fn_map(%s)", table.c_str());
  m_field_maps.insert_or_assign(table, columns);
}

std::wstring udb_names_map::get_tn_mapped_name(const std::wstring& name, bool exact) const {
  tk_log_wmessage(tk_log_detail, L"udb_names_map::get_tn_mapped_name(%s)", name.c_str());
  return mapped_name(m_table_map, name, exact);
}

std::wstring udb_names_map::get_fn_mapped_name(const std::wstring& table,
                                               const std::wstring& column, bool exact) const {
  tk_log_wmessage(tk_log_detail, L"udb_names_map::get_fn_mapped_name(%s,%s)", table.c_str(),
                  column.c_str());
  const auto columns = m_field_maps.find(table);
  if (columns == m_field_maps.end()) {
    tk_log_wmessage(tk_log_detail, L"Table '%s' not found", table.c_str());
    return column;
  }
  return mapped_name(columns->second, column, exact);
}

std::wstring udb_names_map::get_fn_orig_name(const std::wstring& table,
                                             const std::wstring& new_name) const {
  const auto columns = m_field_maps.find(table);
  if (columns == m_field_maps.end()) {
    tk_log_wmessage(tk_log_detail, L"Table '%s' not found", table.c_str());
    return new_name;
  }
  for (const auto& [source, target] : columns->second) {
    if (target == new_name) {
      tk_log_wmessage(tk_log_detail, L"Got orignal name: %s", source.c_str());
      return source;
    }
  }
  return new_name;
}

std::wstring udb_names_map::do_global_replace1(const std::wstring& text,
                                               const std::wstring& open_quote,
                                               const std::wstring& close_quote) const {
  tk_log_wmessage(tk_log_trace, L"udb_names_map::do_global_replace1(%s)", text.c_str());
  std::wstring result = do_global_replace2(m_table_map, text, open_quote, close_quote);
  for (const auto& [table, columns] : m_field_maps)
    result = do_global_replace2(columns, result, open_quote, close_quote);
  return result;
}

std::wstring udb_names_map::do_global_replace2(const t_names_map& map, const std::wstring& text,
                                               const std::wstring& open_quote,
                                               const std::wstring& close_quote) {
  tk_log_wmessage(tk_log_trace, L"udb_names_map::do_global_replace2(%s)", text.c_str());
  std::wstring result = text;
  for (const auto& [source, target] : map) {
    // An empty name would be found everywhere without ever moving on.
    if (source.empty()) continue;
    const std::wstring replacement = quoted(target, open_quote, close_quote);
    const std::wstring bare = unquoted(target, open_quote, close_quote);
    tk_log_wmessage(tk_log_detail, L"Testing pair ('%s','%s')", source.c_str(),
                    replacement.c_str());
    size_t from = 0;
    for (;;) {
      const ptrdiff_t found = tk_wstring::find_no_case(result.data(), result.size(), from,
                                                       source.data(), source.size());
      if (found < 0) break;
      const auto at = static_cast<size_t>(found);
      tk_log_wmessage(tk_log_detail, L"'%s' was found at pos=%llu", source.c_str(),
                      static_cast<unsigned long long>(at));
      if (!is_whole_word(result, at, source.size())) {
        from = at + 1;
        continue;
      }
      const std::wstring& inserted =
          is_enclosed(result, at, source.size(), open_quote, close_quote) ? bare : replacement;
      result.replace(at, source.size(), inserted);
      from = at + inserted.size();
    }
  }
  return result;
}
