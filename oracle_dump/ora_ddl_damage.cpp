// Damaged NOT NULL clauses and ALTER TABLE constraints.
#include "oracle_dump/ora_ddl_damage.h"

#include <utf8.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "oracle_dump/ora_shifted_head.h"
#include "oracle_dump/ora_table_desc.h"
#include "platform/c_locale_numbers.h"

namespace {

std::string without_quotes(const std::string& word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
    return word.substr(1, word.size() - 2);
  return word;
}

// Whether word has the length of expected and differs from it in one byte.
bool one_byte_off(std::string_view word, std::string_view expected) {
  if (word.size() != expected.size()) return false;
  int differing = 0;
  for (size_t i = 0; i < word.size(); ++i) differing += word[i] != expected[i] ? 1 : 0;
  return differing == 1;
}

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\0'; }

// The words of an ALTER TABLE text: a parenthesised group, a quoted name
// (with a point and a second quoted name after it, an owner's name) or a
// bare word, each one word.
std::vector<std::string> statement_words(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at == text.size()) break;
    const size_t start = at;
    if (text[at] == '(') {
      int depth = 0;
      bool quoted = false;
      for (; at < text.size(); ++at) {
        if (text[at] == '"') quoted = !quoted;
        if (quoted) continue;
        if (text[at] == '(') ++depth;
        if (text[at] == ')' && --depth == 0) break;
      }
      if (at < text.size()) ++at;
    } else if (text[at] == '"') {
      for (;;) {
        const size_t close = text.find('"', at + 1);
        at = close == std::string_view::npos ? text.size() : close + 1;
        if (at + 1 >= text.size() || text[at] != '.' || text[at + 1] != '"') break;
        ++at;
      }
    } else {
      while (at < text.size() && !is_blank(text[at]) && text[at] != '(') ++at;
    }
    words.emplace_back(text.substr(start, at - start));
  }
  return words;
}

bool is_quoted_name(const std::string& word) {
  return word.size() >= 3 && word.front() == '"' && word.back() == '"';
}

// A parenthesised list of quoted names, each a column of the table (when
// its columns are known). Some dumps end a key's statement before its list
// (the key was never read from them): no list is no damage.
bool readable_column_list(const std::string& word, const std::set<std::string>* columns) {
  if (word.empty()) return true;
  if (word.size() < 2 || word.front() != '(' || word.back() != ')') return false;
  std::string_view inner(word);
  inner = inner.substr(1, inner.size() - 2);
  size_t at = 0;
  for (;;) {
    while (at < inner.size() && inner[at] == ' ') ++at;
    if (at == inner.size() || inner[at] != '"') return false;
    const size_t close = inner.find('"', at + 1);
    if (close == std::string_view::npos || close == at + 1) return false;
    if (columns != nullptr &&
        columns->count(std::string(inner.substr(at + 1, close - at - 1))) == 0)
      return false;
    at = close + 1;
    while (at < inner.size() && inner[at] == ' ') ++at;
    if (at == inner.size()) return true;
    if (inner[at] != ',') return false;
    ++at;
  }
}

// Whether the words from `at` on read as what a dump writes after a
// foreign key's referenced columns: its ON DELETE rule and its state. A
// word of neither is damage, which would otherwise drop the rule in
// silence.
bool readable_foreign_key_tail(const std::vector<std::string>& words, size_t at) {
  static constexpr std::string_view kStateWords[] = {"ENABLE", "DISABLE", "VALIDATE",  "NOVALIDATE",
                                                     "RELY",   "NORELY",  "DEFERRABLE"};
  const auto is = [&words](size_t index, std::string_view expected) {
    return index < words.size() && words[index] == expected;
  };
  while (at < words.size()) {
    if (is(at, "ON") && is(at + 1, "DELETE") && is(at + 2, "CASCADE")) {
      at += 3;
    } else if (is(at, "ON") && is(at + 1, "DELETE") &&
               ((is(at + 2, "SET") && is(at + 3, "NULL")) ||
                (is(at + 2, "NO") && is(at + 3, "ACTION")))) {
      at += 4;
    } else if ((is(at, "NOT") && is(at + 1, "DEFERRABLE")) ||
               (is(at, "INITIALLY") && (is(at + 1, "IMMEDIATE") || is(at + 1, "DEFERRED")))) {
      at += 2;
    } else if (std::find(std::begin(kStateWords), std::end(kStateWords), words[at]) !=
               std::end(kStateWords)) {
      ++at;
    } else {
      return false;
    }
  }
  return true;
}

constexpr std::string_view kConstraintWords[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN",
                                                 "CHECK"};

bool near_constraint_word(const std::string& word) {
  for (std::string_view expected : kConstraintWords)
    if (one_byte_off(word, expected)) return true;
  return false;
}

// The ALTER TABLE statements a dump writes besides ADD: MODIFY DEFAULT
// (read by the default checks), the setting text after it, and the
// statements that switch a constraint on or off, which change no
// definition. One byte changed in their first words still tells them; any
// other text is a statement that no longer reads as one.
bool passed_over_form(std::string_view text) {
  static constexpr std::string_view kForms[] = {"MODIFY ", "ENABLE ", "DISABLE "};
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  for (std::string_view form : kForms) {
    const std::string_view head = text.substr(0, form.size());
    if (head == form || one_byte_off(head, form)) return true;
  }
  return false;
}

// ENABLE or DISABLE names what it acts on: a state alone ("ENABLE
// NOVALIDATE") is what damage left of a clause that named it.
bool state_alone(const std::vector<std::string>& words) {
  if (words[0] != "ENABLE" && words[0] != "DISABLE") return false;
  return words.size() == 1 || words[1] == "VALIDATE" || words[1] == "NOVALIDATE";
}

}  // namespace

std::string ora_damaged_not_null(const std::string& body) {
  for (const std::string& item : ora_table_desc::body_items(body)) {
    const std::vector<std::string> words = ora_table_desc::column_words(item);
    for (size_t j = 1; j < words.size(); ++j) {
      const std::string& word = words[j];
      const bool damaged = (j >= 2 && word == "NULL" && words[j - 1] != "NOT") ||
                           (word == "NOT" && (j + 1 == words.size() || words[j + 1] != "NULL")) ||
                           one_byte_off(word, "NOT NULL");
      if (damaged) return without_quotes(words[0]);
    }
  }
  return std::string();
}

std::string ora_damaged_precision(const std::string& body) {
  constexpr std::string_view kNumber = "NUMBER(";
  for (const std::string& item : ora_table_desc::body_items(body)) {
    const std::vector<std::string> words = ora_table_desc::column_words(item);
    if (words.size() < 2 || !words[1].starts_with(kNumber)) continue;
    const size_t digits = words[1].find_first_not_of(' ', kNumber.size());
    if (digits == std::string::npos || words[1][digits] < '0' || words[1][digits] > '9') continue;
    if (platform::c_atoi(words[1].c_str() + digits) == 0) return without_quotes(words[0]);
  }
  return std::string();
}

std::set<std::string> ora_column_names(const std::string& body) {
  std::set<std::string> names;
  for (const std::string& item : ora_table_desc::body_items(body)) {
    const std::vector<std::string> words = ora_table_desc::column_words(item);
    if (!words.empty()) names.insert(without_quotes(words[0]));
  }
  return names;
}

std::string ora_damaged_body_key(const std::string& body, const std::set<std::string>& columns) {
  for (const std::string& item : ora_table_desc::body_items(body)) {
    const std::vector<std::string> words = statement_words(item);
    if (words.empty()) continue;
    const bool named = words[0] == "CONSTRAINT";
    const std::string kind = named && words.size() > 2 ? words[2] : words[0];
    const bool key = kind == "PRIMARY" || kind == "UNIQUE" || one_byte_off(kind, "PRIMARY") ||
                     one_byte_off(kind, "UNIQUE");
    // A column's own item begins with its quoted name.
    if (!key || (!named && kind != words[0])) continue;
    if (ora_damaged_constraint("ADD " + item, columns))
      return named && words.size() > 1 ? without_quotes(words[1]) : kind;
  }
  return std::string();
}

// Whether the text of an ALTER TABLE statement that adds a primary or
// unique key holds the words of another statement that ran on into it, as
// a block repeated or swapped over its line leaves them: a second ADD or
// key, or an ALTER TABLE. Its index clause may hold no such words (quotes
// are not trusted: the run-on text may open one).
bool run_on_key_statement(std::string_view text) {
  const auto count = [text](std::string_view what) {
    size_t found = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
      ++found;
    return found;
  };
  return count("ADD ") > 1 || count("ALTER TABLE") != 0 ||
         count("PRIMARY KEY") + count("UNIQUE (") + count("FOREIGN KEY") > 1;
}

bool ora_damaged_constraint(std::string_view text, const std::set<std::string>& columns) {
  const std::vector<std::string> words = statement_words(text);
  if (words.empty()) return false;
  if (words[0] != "ADD")
    return one_byte_off(words[0], "ADD") || !passed_over_form(text) || state_alone(words);
  const std::set<std::string>* known = columns.empty() ? nullptr : &columns;
  size_t at = 1;
  auto word = [&words](size_t index) {
    return index < words.size() ? words[index] : std::string();
  };
  if (word(at) == "CONSTRAINT") {
    if (!is_quoted_name(word(at + 1))) return true;
    at += 2;
  } else if (!word(at).empty() && near_constraint_word(word(at))) {
    return true;
  }
  const std::string kind = word(at);
  if (kind == "PRIMARY")
    return word(at + 1) != "KEY" || !readable_column_list(word(at + 2), known) ||
           run_on_key_statement(text);
  if (kind == "UNIQUE")
    return !readable_column_list(word(at + 1), known) || run_on_key_statement(text);
  if (kind == "FOREIGN")
    return word(at + 1) != "KEY" || !readable_column_list(word(at + 2), known) ||
           (!word(at + 3).empty() && word(at + 3) != "REFERENCES") ||
           (!word(at + 4).empty() &&
            (!is_quoted_name(word(at + 4)) || !readable_column_list(word(at + 5), nullptr) ||
             !readable_foreign_key_tail(words, at + 6)));
  if (kind == "CHECK") return word(at + 1).empty() || word(at + 1).front() != '(';
  // ADD adds a constraint of one of the kinds above, and nothing else.
  return true;
}

bool ora_enables_constraint(std::string_view text) {
  static constexpr std::string_view kEnable = "ENABLE CONSTRAINT ";
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text.remove_prefix(first);
  if (text.starts_with(kEnable)) return true;
  const size_t zero = text.find('\0');
  return zero != 0 && zero != std::string_view::npos && kEnable.starts_with(text.substr(0, zero));
}

std::string ora_constraint_kind(std::string_view text) {
  const std::vector<std::string> words = statement_words(text);
  const auto has = [&words](std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  if (has("PRIMARY")) return "The primary key";
  if (has("FOREIGN") || has("REFERENCES")) return "A foreign key";
  if (has("UNIQUE")) return "A unique key";
  return "A constraint";
}

bool ora_foreign_key_target(std::string_view text, std::string& key, std::string& table) {
  const std::vector<std::string> words = statement_words(text);
  size_t at = 1;
  key.clear();
  if (words.size() > 2 && words[0] == "ADD" && words[1] == "CONSTRAINT") {
    key = without_quotes(words[2]);
    at = 3;
  }
  if (words.size() < at + 5 || words[0] != "ADD" || words[at] != "FOREIGN" ||
      words[at + 3] != "REFERENCES" || !is_quoted_name(words[at + 4]))
    return false;
  table = words[at + 4];
  return true;
}

std::string ora_foreign_key_form(std::string_view text) {
  std::string key;
  std::string table;
  if (!ora_foreign_key_target(text, key, table)) return {};
  const std::vector<std::string> words = statement_words(text);
  std::string form;
  for (size_t at = key.empty() ? 1 : 3; at < words.size(); ++at)
    form += (form.empty() ? "" : " ") + words[at];
  return form;
}

std::string ora_key_constraint_name(std::string_view text) {
  const std::vector<std::string> words = statement_words(text);
  if (words.size() < 4 || words[0] != "ADD" || words[1] != "CONSTRAINT" ||
      !is_quoted_name(words[2]) || (words[3] != "PRIMARY" && words[3] != "UNIQUE"))
    return {};
  return without_quotes(words[2]);
}

bool ora_adds_key(std::string_view text) {
  const std::vector<std::string> words = statement_words(text);
  size_t kind = 1;
  if (words.size() >= 4 && words[0] == "ADD" && words[1] == "CONSTRAINT" &&
      is_quoted_name(words[2]))
    kind = 3;
  if (words.size() <= kind || words[0] != "ADD") return false;
  return words[kind] == "PRIMARY" || words[kind] == "UNIQUE";
}

ora_index_list ora_read_index_list(std::string_view text, const std::set<std::string>& columns) {
  const std::vector<std::string> words = statement_words(text);
  if (words.empty() || words[0].size() < 2 || words[0].front() != '(' ||
      words[0].back() != ')')
    return {};
  const std::string_view list = std::string_view(words[0]).substr(1, words[0].size() - 2);
  ora_index_list read{ora_index_list::columns, ""};
  // The parts between commas outside quotes and parentheses.
  size_t start = 0;
  int depth = 0;
  bool quoted = false;
  for (size_t at = 0; at <= list.size(); ++at) {
    if (at < list.size()) {
      const char c = list[at];
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c != ',' || depth != 0) continue;
    }
    std::string part(list.substr(start, at - start));
    while (!part.empty() && is_blank(part.back())) part.pop_back();
    while (!part.empty() && is_blank(part.front())) part.erase(0, 1);
    start = at + 1;
    if (is_quoted_name(part) && part.find('"', 1) == part.size() - 1) {
      if (!columns.empty() && columns.count(without_quotes(part)) == 0) return {};
    } else if (part.find('(') != std::string::npos) {
      if (read.kind == ora_index_list::columns) read = {ora_index_list::expression, part};
    } else if (part.size() > 5 && part.compare(part.size() - 5, 5, " DESC") == 0 &&
               is_quoted_name(part.substr(0, part.size() - 5))) {
      if (read.kind == ora_index_list::columns) read = {ora_index_list::expression, part};
    } else {
      return {};
    }
  }
  return depth == 0 && !quoted ? read : ora_index_list{};
}

size_t ora_alter_after_zeros(std::string_view text, std::string& name) {
  static constexpr std::string_view kHead = "ALTER TABLE \"";
  static constexpr size_t kLeastLeft = std::string_view("R TABLE \"").size();
  const size_t zero = text.find('\0');
  const size_t resume = zero == std::string_view::npos ? zero : text.find_first_not_of('\0', zero);
  if (resume == std::string_view::npos) return resume;
  const std::string_view rest = text.substr(resume);
  for (size_t lost = 0; lost < kHead.size(); ++lost) {
    const std::string_view left = kHead.substr(lost);
    if (!rest.starts_with(left)) continue;
    const size_t close = rest.find('"', left.size());
    if (close == std::string_view::npos) break;
    // With less of the head left, the body after the name tells the
    // statement: only an ALTER TABLE adds or modifies after a name.
    const std::string_view body = rest.substr(close + 1);
    if (left.size() < kLeastLeft && !body.starts_with(" ADD ") && !body.starts_with(" MODIFY "))
      continue;
    name = rest.substr(left.size(), close - left.size());
    return resume;
  }
  return std::string_view::npos;
}

// The heads of the statements after a table's rows that convert something.
constexpr std::string_view kConvertedHeads[] = {"ALTER TABLE \"", "CREATE INDEX \"",
                                                "CREATE UNIQUE INDEX \""};

size_t ora_alter_in_line(std::string_view line, std::string& table, std::string& constraint) {
  static constexpr std::string_view kHead = "ALTER TABLE \"";
  static constexpr std::string_view kConstraint = "CONSTRAINT \"";
  static constexpr size_t kLongestName = 128;
  // The body of the statement: what it does after its table's name.
  size_t close = std::string_view::npos;
  for (const std::string_view body : {"\" ADD ", "\" MODIFY "})
    close = std::min(close, line.find(body, 1));
  if (close == std::string_view::npos) return close;
  // Its name runs back to the quote before it, if damage left one.
  const size_t open = line.rfind('"', close - 1);
  const size_t name = open == std::string_view::npos ? 0 : open + 1;
  table = close - name <= kLongestName ? line.substr(name, close - name) : std::string_view();
  constraint.clear();
  std::string_view body = line.substr(close + 1);
  body.remove_prefix(std::min(body.find_first_not_of(' ', body.find(' ', 1)), body.size()));
  if (body.starts_with(kConstraint)) {
    body.remove_prefix(kConstraint.size());
    constraint = body.substr(0, body.find('"'));
  }
  // The statement begins where what is left of its head does.
  const size_t head_end = open == std::string_view::npos ? 0 : open + 1;
  for (std::string_view left = kHead; !left.empty(); left.remove_prefix(1))
    if (head_end >= left.size() && line.substr(head_end - left.size(), left.size()) == left)
      return head_end - left.size();
  return name;
}

bool ora_converted_head_left(std::string_view left) {
  constexpr size_t kLeast = 2;
  if (left.size() < kLeast) return false;
  return std::any_of(std::begin(kConvertedHeads), std::end(kConvertedHeads),
                     [left](std::string_view head) { return head.starts_with(left); });
}

size_t ora_run_on_statement(std::string_view clauses) {
  size_t first = std::string_view::npos;
  for (const std::string_view head : {"CREATE ", "ALTER TABLE ", "INSERT INTO ", "TABLE \""})
    first = std::min(first, clauses.find(head));
  // An index statement whose head was lost: its name, then ON and its
  // table's, which no clause of an index holds.
  const size_t on = clauses.find("\" ON \"");
  if (on != std::string_view::npos && on > 0) {
    const size_t open = clauses.rfind('"', on - 1);
    if (open != std::string_view::npos) first = std::min(first, open);
  }
  return first;
}

size_t ora_insert_head_changes(std::string_view line) {
  constexpr std::string_view kHead = "INSERT INTO \"";
  static_assert(kHead.size() == ora_insert_head_size);
  size_t changes = kHead.size() - std::min(kHead.size(), line.size());
  for (size_t i = 0; i < kHead.size() && i < line.size(); ++i)
    changes += line[i] != kHead[i] ? 1 : 0;
  return changes;
}

bool ora_damaged_insert(std::string_view line) {
  // More changes than that leave too little of an INSERT to tell.
  constexpr size_t kMostChanges = 3;
  const size_t changes = ora_insert_head_changes(line);
  if (changes == 0 || changes > kMostChanges) return false;
  return changes == 1 || line.find("\") VALUES (:1") != std::string_view::npos;
}

namespace {

// The bytes of line that head takes where the line begins with it but for
// one changed byte, or with 1 to 3 bytes taken out or put in at one place
// (a shift); 0 where it does not, or begins with the head itself.
size_t near_head_length(std::string_view line, std::string_view head) {
  if (line.substr(0, head.size()) == head) return 0;
  if (one_byte_off(line.substr(0, head.size()), head)) return head.size();
  return ora_shifted_head_length(line, head);
}

}  // namespace

ora_statement_head ora_near_statement_head(std::string_view line) {
  static constexpr std::pair<std::string_view, ora_statement_head::kind_t> kHeads[] = {
      {"ALTER TABLE \"", ora_statement_head::alter},
      {"CREATE INDEX \"", ora_statement_head::index},
      {"CREATE UNIQUE INDEX \"", ora_statement_head::index}};
  for (const auto& [head, kind] : kHeads)
    if (const size_t length = near_head_length(line, head)) return {kind, length};
  // Bytes taken out at the end of an ALTER TABLE head, which the table's
  // name then follows with its closing quote and no blank: the rest of the
  // head stands whole.
  constexpr size_t kMostTakenOut = 3;
  const std::string_view alter = kHeads[0].first;
  if (line.starts_with(alter)) return {};
  for (size_t taken = 1; taken <= kMostTakenOut; ++taken) {
    const std::string_view rest = line.substr(std::min(line.size(), alter.size() - taken));
    const size_t quote = rest.find('"');
    if (line.starts_with(alter.substr(0, alter.size() - taken)) &&
        quote != std::string_view::npos &&
        rest.substr(0, quote).find(' ') == std::string_view::npos)
      return {ora_statement_head::alter, alter.size() - taken, true};
  }
  return {};
}

bool ora_default_remains(std::string_view text) {
  if (text.find("\" DEFAULT ") != std::string_view::npos) return true;
  if (!text.ends_with(')')) return false;
  for (const std::string_view clause : {"STORAGE", "TABLESPACE", "LOGGING", "STORE AS"})
    if (text.find(clause) != std::string_view::npos) return false;
  return true;
}

bool ora_compile_line(std::string_view line) {
  // At least the first letter of the object's kind: "ALTER T" may be an
  // ALTER TABLE statement's.
  constexpr size_t kShortest = 7;
  if (line.size() < kShortest) return false;
  for (const std::string_view head :
       {"ALTER SESSION ", "ALTER PROCEDURE \"", "ALTER FUNCTION \"", "ALTER PACKAGE \""})
    if (line.starts_with(head) || head.starts_with(line)) return true;
  return false;
}

bool ora_quoted_name_zeroed(std::string_view quoted) {
  constexpr size_t kLongestName = 128;
  if (quoted.size() < 3 || quoted.front() != '"' || quoted.back() != '"') return false;
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  if (inner.size() > kLongestName || inner.find('\0') == std::string_view::npos) return false;
  return std::all_of(inner.begin(), inner.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == 0 || (byte >= 0x20 && byte != '"' && byte != 0x7F);
  });
}

bool ora_name_too_long(std::string_view name, size_t longest) {
  if (name.size() <= longest) return false;
  if (utf8::is_valid(name.begin(), name.end()))
    return static_cast<size_t>(utf8::distance(name.begin(), name.end())) > longest;
  const auto high = static_cast<size_t>(
      std::count_if(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; }));
  return name.size() - high + (high + 1) / 2 > longest;
}

bool ora_near_quiet_head(std::string_view line) {
  static constexpr std::string_view kHeads[] = {
      "METRIC",     "ANALSTATS ", "ANALCOMPUTE ", "ANALYZE ", "GRANT ",     "COMMENT ON ",
      "CALTER ",    "AUDIT ",     "REVOKE ",      "TABLE \"", "ENDTABLE\n", "EXIT\n",
      "PROCACTION", "EXECUTE ",   "BEGINTYPE ",   "ENDTYPE"};
  for (const std::string_view head : kHeads)
    if (line.starts_with(head) || near_head_length(line, head) != 0) return true;
  return false;
}

namespace {

// How many characters of shorter the longer begins with, and how many
// more it ends with: the two ends the names share.
template <typename Text>
std::pair<size_t, size_t> shared_ends(Text shorter, Text longer) {
  size_t prefix = 0;
  while (prefix < shorter.size() && shorter[prefix] == longer[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter.size() - prefix &&
         shorter[shorter.size() - 1 - suffix] == longer[longer.size() - 1 - suffix])
    ++suffix;
  return {prefix, suffix};
}

template <typename Text>
bool near_name(Text name, Text other) {
  const Text shorter = name.size() <= other.size() ? name : other;
  const Text longer = name.size() <= other.size() ? other : name;
  constexpr size_t kMostShifted = 3;
  const size_t shifted = longer.size() - shorter.size();
  if (shifted > kMostShifted) return false;
  const auto [prefix, suffix] = shared_ends(shorter, longer);
  // One character changed, or characters put in at one place of the
  // shorter.
  return shifted == 0 ? prefix + suffix + 1 == shorter.size() : prefix + suffix == shorter.size();
}

}  // namespace

bool ora_near_name(std::string_view name, std::string_view other) { return near_name(name, other); }

bool ora_damage_in_first(std::string_view name, std::string_view other) {
  const bool name_shorter = name.size() <= other.size();
  const auto [prefix, suffix] = name_shorter ? shared_ends(name, other) : shared_ends(other, name);
  const std::string_view differs = name.substr(prefix, name.size() - prefix - suffix);
  const std::string_view other_differs = other.substr(prefix, other.size() - prefix - suffix);
  return std::any_of(differs.begin(), differs.end(),
                     [](char c) { return !ora_identifier_char(c); }) &&
         std::all_of(other_differs.begin(), other_differs.end(), ora_identifier_char);
}

bool ora_near_name(std::wstring_view name, std::wstring_view other) {
  return near_name(name, other);
}

bool ora_name_with_block(std::string_view name, std::string_view other) {
  if (name.size() <= other.size()) return false;
  const auto [prefix, suffix] = shared_ends(other, name);
  if (prefix + suffix != other.size()) return false;
  const std::string_view block = name.substr(prefix, name.size() - other.size());
  return !ora_bare_identifier(block);
}

bool ora_table_clauses_follow(std::string_view text) {
  static constexpr std::string_view kClauses[] = {"PCTFREE",
                                                  "PCTUSED",
                                                  "INITRANS",
                                                  "MAXTRANS",
                                                  "STORAGE",
                                                  "TABLESPACE",
                                                  "LOGGING",
                                                  "NOLOGGING",
                                                  "COMPRESS",
                                                  "NOCOMPRESS",
                                                  "ORGANIZATION",
                                                  "LOB",
                                                  "PARTITION",
                                                  "SUBPARTITION",
                                                  "SEGMENT",
                                                  "CLUSTER",
                                                  "NESTED",
                                                  "VARRAY",
                                                  "COLUMN",
                                                  "CACHE",
                                                  "NOCACHE",
                                                  "PARALLEL",
                                                  "NOPARALLEL",
                                                  "MONITORING",
                                                  "NOMONITORING",
                                                  "ROW",
                                                  "ENABLE",
                                                  "DISABLE",
                                                  "OBJECT",
                                                  "OIDINDEX",
                                                  "XMLTYPE",
                                                  "INMEMORY",
                                                  "NO",
                                                  "FLASHBACK",
                                                  "RESULT_CACHE",
                                                  "ROWDEPENDENCIES",
                                                  "NOROWDEPENDENCIES",
                                                  "ON",
                                                  "USAGE",
                                                  "INCLUDING",
                                                  "OVERFLOW",
                                                  "PCTTHRESHOLD",
                                                  "MAPPING",
                                                  "EXTERNAL"};
  size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  size_t end = at;
  while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == '_')) ++end;
  // Nothing, or no word: left to the parsers of the line. But digits or a
  // comma are the rest of a column's type or of the list, which a changed
  // byte closed early.
  if (end == at)
    return at == text.size() ||
           !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == ',');
  const std::string_view word = text.substr(at, end - at);
  return std::any_of(std::begin(kClauses), std::end(kClauses), [&](std::string_view clause) {
    return word == clause || ora_near_name(word, clause);
  });
}

ora_default_form ora_default_statement(std::string_view text) {
  constexpr std::string_view kModifyDefault = "MODIFY DEFAULT\n";
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const std::string_view head = text.substr(0, kModifyDefault.size());
  if (head == kModifyDefault) return ora_default_form::whole;
  return one_byte_off(head, kModifyDefault) ? ora_default_form::damaged : ora_default_form::none;
}

bool ora_readable_default(std::string_view setting, const std::set<std::string>& columns) {
  constexpr std::string_view kAlter = "ALTER TABLE ";
  constexpr std::string_view kModify = " MODIFY (\"";
  constexpr std::string_view kDefault = "\" DEFAULT ";
  if (setting.substr(0, kAlter.size()) != kAlter || setting.empty() || setting.back() != ')')
    return false;
  const size_t modify = setting.find(kModify);
  if (modify == std::string_view::npos) return false;
  const size_t name = modify + kModify.size();
  const size_t after = setting.find(kDefault, name);
  if (after == std::string_view::npos || after == name) return false;
  return columns.empty() || columns.count(std::string(setting.substr(name, after - name))) != 0;
}
