// The view rewriter: one pass per kind of change over a working copy.
//
// Every step sees the text as spans: quoted literals ('...' and "..."),
// backquoted identifiers and plain SQL. Names are replaced outside
// literals; brackets and function names only in plain SQL, so a string
// constant or a column called `getdate` keeps what it says.
#include "SQL/sql_view_text.h"

#include <string_view>
#include <vector>

#include "SQL/sql_view_converter.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "platform/text_compare.h"

namespace sql_view_converter {

namespace {

enum class span { plain, literal, identifier };

// What each character of the text belongs to; the quotes belong to their
// span. A quote left open runs to the end of the text.
std::vector<span> classify(const std::wstring& text) {
  std::vector<span> kinds(text.size(), span::plain);
  wchar_t open = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (open == 0 && (c == L'\'' || c == L'"' || c == L'`')) {
      open = c;
    } else if (open != 0 && c == open) {
      kinds[i] = open == L'`' ? span::identifier : span::literal;
      open = 0;
      continue;
    }
    if (open != 0) kinds[i] = open == L'`' ? span::identifier : span::literal;
  }
  return kinds;
}

// A copy in which everything but plain SQL is blanked out, so that
// searches and comma counts see only the SQL around literals.
std::wstring plain_only(const std::wstring& text) {
  const std::vector<span> kinds = classify(text);
  std::wstring masked = text;
  for (size_t i = 0; i < masked.size(); ++i)
    if (kinds[i] != span::plain) masked[i] = L' ';
  return masked;
}

std::wstring replace_names(const std::wstring& text, const udb_names_map& names) {
  const std::vector<span> kinds = classify(text);
  std::wstring result;
  size_t start = 0;
  while (start < text.size()) {
    const bool literal = kinds[start] == span::literal;
    size_t end = start;
    while (end < text.size() && (kinds[end] == span::literal) == literal) ++end;
    const std::wstring piece = text.substr(start, end - start);
    result += literal ? piece : names.do_global_replace1(piece, L"`", L"`");
    start = end;
  }
  return result;
}

std::wstring brackets_to_backquotes(std::wstring text) {
  const std::vector<span> kinds = classify(text);
  for (size_t i = 0; i < text.size(); ++i)
    if (kinds[i] == span::plain && (text[i] == L'[' || text[i] == L']')) text[i] = L'`';
  return text;
}

bool is_word_character(wchar_t c) {
  return platform::is_alnum_locale(c) || c == L'_' || c == L'$' || c == L'#';
}

wchar_t ascii_lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

bool equal_ascii_no_case(std::wstring_view text, std::wstring_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (ascii_lower(text[i]) != word[i]) return false;
  return true;
}

// The position of the opening parenthesis of a call of the function whose
// name (lower case) stands at position as a whole word of plain SQL, or
// npos when there is no such call there.
size_t call_parenthesis(const std::wstring& masked, size_t position, std::wstring_view word) {
  if (!equal_ascii_no_case(std::wstring_view(masked).substr(position, word.size()), word))
    return std::wstring::npos;
  if (position > 0 && (is_word_character(masked[position - 1]) || masked[position - 1] == L'.'))
    return std::wstring::npos;
  size_t at = position + word.size();
  if (at < masked.size() && is_word_character(masked[at])) return std::wstring::npos;
  while (at < masked.size() && masked[at] == L' ') ++at;
  return at < masked.size() && masked[at] == L'(' ? at : std::wstring::npos;
}

// The arguments of the call whose parenthesis opens at open, as ranges of
// the text; empty when the call is not closed.
struct argument {
  size_t begin;
  size_t end;
};
std::vector<argument> call_arguments(const std::wstring& masked, size_t open, size_t* close) {
  std::vector<argument> arguments;
  int depth = 0;
  size_t begin = open + 1;
  for (size_t at = open + 1; at < masked.size(); ++at) {
    const wchar_t c = masked[at];
    if (c == L'(') {
      ++depth;
    } else if (c == L')' && depth > 0) {
      --depth;
    } else if (c == L')') {
      arguments.push_back({begin, at});
      *close = at;
      return arguments;
    } else if (c == L',' && depth == 0) {
      arguments.push_back({begin, at});
      begin = at + 1;
    }
  }
  return {};
}

std::wstring trimmed(const std::wstring& text, const argument& range) {
  size_t begin = range.begin;
  size_t end = range.end;
  while (begin < end && text[begin] == L' ') ++begin;
  while (end > begin && text[end - 1] == L' ') --end;
  return text.substr(begin, end - begin);
}

// DATEDIFF(unit, start, end) counts unit boundaries from start to end;
// MySQL's DATEDIFF(end, start) counts days. Only a day unit keeps its
// meaning; a call without a unit is MySQL's already.
void rewrite_datediff(std::wstring& text, const std::wstring& masked, size_t open) {
  size_t close = 0;
  const std::vector<argument> arguments = call_arguments(masked, open, &close);
  if (arguments.size() != 3) return;
  const std::wstring unit = trimmed(text, arguments[0]);
  bool days = false;
  for (const std::wstring_view day : {L"dd", L"d", L"day"}) days |= equal_ascii_no_case(unit, day);
  if (!days)
    throw tk_exception(
        tk_ucs2_to_utf8(L"View text cannot be converted: DATEDIFF(" + unit + L", \u2026)"),
        tk_continuable);
  const std::wstring swapped = trimmed(text, arguments[2]) + L", " + trimmed(text, arguments[1]);
  text.replace(open + 1, close - open - 1, swapped);
}

struct function_rule {
  std::wstring_view word;         // lower case
  std::wstring_view replacement;  // empty: the datediff rule
  bool two_arguments;             // only a call with exactly one comma
};

constexpr function_rule kRules[] = {
    {L"isnull", L"ifnull", true}, {L"getdate", L"now", false},     {L"len", L"char_length", false},
    {L"datediff", L"", false},    {L"dateadd", L"date_add", true}, {L"replicate", L"repeat", true},
};

std::wstring rename_functions(std::wstring text) {
  for (const function_rule& rule : kRules) {
    size_t from = 0;
    for (;;) {
      const std::wstring masked = plain_only(text);
      size_t found = std::wstring::npos;
      size_t open = std::wstring::npos;
      for (size_t at = from; at + rule.word.size() <= masked.size(); ++at) {
        open = call_parenthesis(masked, at, rule.word);
        if (open != std::wstring::npos) {
          found = at;
          break;
        }
      }
      if (found == std::wstring::npos) break;
      if (rule.replacement.empty()) {
        rewrite_datediff(text, masked, open);
        from = open + 1;
        continue;
      }
      const bool applies =
          !rule.two_arguments || check_isnull_for_replace(masked, static_cast<long>(found));
      if (applies) {
        text.replace(found, rule.word.size(), rule.replacement);
        from = found + rule.replacement.size();
      } else {
        from = found + rule.word.size();
      }
    }
  }
  return text;
}

}  // namespace

bool is_select_query(const std::wstring& text) {
  return text.size() >= 6 && equal_ascii_no_case(std::wstring_view(text).substr(0, 6), L"select");
}

std::wstring refine_view_in(const std::wstring& text, const udb_names_map& names) {
  std::wstring result = collapse_blanks(text);
  // Brackets first: a bracketed name is then a backquoted one, which the
  // name replacement renames without quoting it twice.
  result = brackets_to_backquotes(result);
  tk_log_wmessage(tk_log_trace, L"After replacing []: result=%s", result.c_str());
  result = replace_names(result, names);
  tk_log_wmessage(tk_log_trace, L"After do_global_replace: result=%s", result.c_str());
  result = rename_functions(result);
  return result + L";";
}

}  // namespace sql_view_converter
