// The clauses of a column definition, checked word by word.
#include "oracle_dump/ora_column_clauses.h"

#include <initializer_list>
#include <string_view>

#include "oracle_dump/t_orcale_ftd.h"

namespace {

std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  for (const std::string_view each : words) {
    if (word == each) return true;
  }
  return false;
}

// The letters a word begins with: CHECK of CHECK ("A">0).
std::string_view leading_letters(std::string_view word) {
  size_t length = 0;
  while (length < word.size() &&
         ((word[length] >= 'A' && word[length] <= 'Z') || word[length] == '_'))
    ++length;
  return word.substr(0, length);
}

// A field of an interval type: YEAR, DAY or SECOND, alone or with its
// precision in parentheses.
bool is_interval_field(std::string_view word, std::string_view field) {
  if (word.substr(0, field.size()) != field) return false;
  std::string_view rest = word.substr(field.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty()) return true;
  if (rest.size() < 3 || rest.front() != '(' || rest.back() != ')') return false;
  for (const char c : rest.substr(1, rest.size() - 2)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The words of an interval type after INTERVAL: YEAR TO MONTH or DAY TO
// SECOND; the count of words taken, 0 when they are not there.
size_t interval_fields(const std::vector<std::string>& words, size_t at) {
  if (at + 2 >= words.size() || words[at + 1] != "TO") return 0;
  if (is_interval_field(words[at], "YEAR") && words[at + 2] == "MONTH") return 3;
  if (is_interval_field(words[at], "DAY") && is_interval_field(words[at + 2], "SECOND")) return 3;
  return 0;
}

// WITH TIME ZONE or WITH LOCAL TIME ZONE; the count of words taken.
size_t time_zone(const std::vector<std::string>& words, size_t at) {
  const size_t local = at + 1 < words.size() && words[at + 1] == "LOCAL" ? 1 : 0;
  const size_t time = at + 1 + local;
  if (time + 1 >= words.size() || words[time] != "TIME" || words[time + 1] != "ZONE") return 0;
  return 3 + local;
}

// The words of the clauses above.
constexpr std::string_view kKeywords[] = {
    "NOT",        "NULL",    "ENABLE", "DISABLE",   "VALIDATE",  "NOVALIDATE",
    "RELY",       "NORELY",  "SORT",   "VISIBLE",   "INVISIBLE", "DEFERRABLE",
    "UNIQUE",     "PRIMARY", "KEY",    "INITIALLY", "IMMEDIATE", "DEFERRED",
    "CONSTRAINT", "WITH",    "LOCAL",  "TIME",      "ZONE"};

// The keyword word is, with one byte changed, or with its first or last
// byte turned into a blank; empty when none.
std::string_view keyword_of(std::string_view word) {
  for (const std::string_view keyword : kKeywords) {
    if (word.size() == keyword.size()) {
      size_t changed = 0;
      for (size_t i = 0; i < word.size(); ++i) changed += word[i] != keyword[i] ? 1 : 0;
      if (changed <= 1) return keyword;
    } else if (word.size() + 1 == keyword.size() &&
               (keyword.substr(1) == word || keyword.substr(0, word.size()) == word)) {
      return keyword;
    }
  }
  return std::string_view();
}

// The keyword that an inner byte turned into a blank split into first and
// second; empty when none.
std::string_view split_keyword(std::string_view first, std::string_view second) {
  for (const std::string_view keyword : kKeywords) {
    if (first.size() + second.size() + 1 != keyword.size()) continue;
    if (keyword.substr(0, first.size()) == first && keyword.substr(first.size() + 1) == second)
      return keyword;
  }
  return std::string_view();
}

// The two keywords a blank between them that became another byte joined
// into word; false when it is no such join.
bool joined_keywords(std::string_view word, std::string_view& first, std::string_view& second) {
  for (const std::string_view keyword : kKeywords) {
    if (word.size() <= keyword.size() + 1 || word.substr(0, keyword.size()) != keyword) continue;
    const std::string_view rest = word.substr(keyword.size() + 1);
    for (const std::string_view next : kKeywords) {
      if (rest == next) {
        first = keyword;
        second = next;
        return true;
      }
    }
  }
  return false;
}

// The clause words as they were written: a keyword with one byte changed
// changes no column (a damaged NOT NULL is reported where the statement
// is read), so it reads as that keyword; quoted names and other words stay.
std::vector<std::string> clause_tokens(const std::vector<std::string>& words, size_t at) {
  std::vector<std::string> tokens;
  for (; at < words.size(); ++at) {
    if (ora_quoted_name(words[at])) {
      tokens.push_back(words[at]);
      continue;
    }
    const std::string word = upper_ascii(words[at]);
    std::string_view first;
    std::string_view second;
    if (const std::string_view keyword = keyword_of(word); !keyword.empty()) {
      tokens.emplace_back(keyword);
    } else if (at + 1 < words.size() &&
               !(first = split_keyword(word, upper_ascii(words[at + 1]))).empty()) {
      tokens.emplace_back(first);
      ++at;
    } else if (joined_keywords(word, first, second)) {
      tokens.emplace_back(first);
      tokens.emplace_back(second);
    } else {
      tokens.push_back(word);
    }
  }
  return tokens;
}

}  // namespace

bool ora_split_joined_clause(std::string& type_word, std::string& clause) {
  const size_t close = type_word.find(')');
  if (close == std::string::npos || close + 2 >= type_word.size()) return false;
  const std::string rest = type_word.substr(close + 2);
  if (keyword_of(upper_ascii(rest)).empty()) return false;
  clause = rest;
  type_word.resize(close + 1);
  return true;
}

bool ora_quoted_name(const std::string& word) {
  return word.size() >= 3 && word.front() == '"' && word.back() == '"' &&
         word.find('"', 1) == word.size() - 1;
}

bool ora_column_clauses_sound(const std::vector<std::string>& words, size_t from,
                              int32_t ora_type) {
  size_t at = from;
  if (ora_type == ora_code::interval) {
    const size_t taken = interval_fields(words, at);
    if (taken == 0) return false;
    at += taken;
  }
  const std::vector<std::string> tokens = clause_tokens(words, at);
  for (size_t i = 0; i < tokens.size();) {
    const std::string& token = tokens[i];
    const std::string_view next = i + 1 < tokens.size() ? tokens[i + 1] : std::string_view();
    size_t taken = 0;
    if (is_one_of(token, {"NULL", "ENABLE", "DISABLE", "VALIDATE", "NOVALIDATE", "RELY", "NORELY",
                          "SORT", "VISIBLE", "INVISIBLE", "DEFERRABLE", "UNIQUE"})) {
      taken = 1;
    } else if (token == "NOT") {
      taken = is_one_of(next, {"NULL", "DEFERRABLE"}) ? 2 : 0;
    } else if (token == "PRIMARY") {
      taken = next == "KEY" ? 2 : 0;
    } else if (token == "INITIALLY") {
      taken = is_one_of(next, {"IMMEDIATE", "DEFERRED"}) ? 2 : 0;
    } else if (token == "CONSTRAINT") {
      taken = ora_quoted_name(std::string(next)) ? 2 : 0;
    } else if (token == "WITH" && ora_type == ora_code::timestamp) {
      taken = time_zone(tokens, i);
    } else if (is_one_of(leading_letters(token), {"DEFAULT", "CHECK", "REFERENCES", "GENERATED",
                                                  "AS", "ENCRYPT", "COLLATE", "USING"})) {
      return true;
    }
    if (taken == 0) return false;
    i += taken;
  }
  return true;
}
