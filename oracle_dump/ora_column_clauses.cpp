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

// Whether word is a keyword, or one with a single byte changed.
bool near_keyword(std::string_view word) {
  for (const std::string_view keyword : kKeywords) {
    if (word.size() != keyword.size()) continue;
    size_t changed = 0;
    for (size_t i = 0; i < word.size(); ++i) changed += word[i] != keyword[i] ? 1 : 0;
    if (changed <= 1) return true;
  }
  return false;
}

}  // namespace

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
  while (at < words.size()) {
    const std::string word = upper_ascii(words[at]);
    size_t taken = 0;
    if (is_one_of(word, {"NULL", "ENABLE", "DISABLE", "VALIDATE", "NOVALIDATE", "RELY", "NORELY",
                         "SORT", "VISIBLE", "INVISIBLE", "DEFERRABLE", "UNIQUE"})) {
      taken = 1;
    } else if (word == "NOT" && at + 1 < words.size()) {
      taken = is_one_of(upper_ascii(words[at + 1]), {"NULL", "DEFERRABLE"}) ? 2 : 0;
    } else if (word == "PRIMARY" && at + 1 < words.size()) {
      taken = upper_ascii(words[at + 1]) == "KEY" ? 2 : 0;
    } else if (word == "INITIALLY" && at + 1 < words.size()) {
      taken = is_one_of(upper_ascii(words[at + 1]), {"IMMEDIATE", "DEFERRED"}) ? 2 : 0;
    } else if (word == "CONSTRAINT" && at + 1 < words.size()) {
      taken = ora_quoted_name(words[at + 1]) ? 2 : 0;
    } else if (word == "WITH" && ora_type == ora_code::timestamp) {
      taken = time_zone(words, at);
    } else if (is_one_of(leading_letters(word), {"DEFAULT", "CHECK", "REFERENCES", "GENERATED",
                                                 "AS", "ENCRYPT", "COLLATE", "USING"})) {
      return true;
    }
    // A keyword with one changed byte changes no column (a damaged NOT
    // NULL is reported where the statement is read).
    if (taken == 0 && !near_keyword(word)) return false;
    at += taken == 0 ? 1 : taken;
  }
  return true;
}
