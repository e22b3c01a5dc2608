// Comparing two scripts of one dump.
#include "tests/agent/script_diff.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

namespace agent_test {
namespace {

struct table_text {
  std::vector<std::string> definition;  // the lines of its CREATE TABLE
  std::vector<std::string> types;       // its column types, in order
  std::vector<std::string> rows;        // its rows, "(...)" as written
};

struct script_text {
  std::map<std::string, table_text> tables;
  std::vector<std::string> keys;  // ALTER TABLE ... ADD and CREATE INDEX lines
};

std::string table_of(const std::string& line, const std::string& prefix) {
  const size_t open = line.find('`', prefix.size() - 1);
  const size_t close = open == std::string::npos ? open : line.find('`', open + 1);
  return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// Where the text quoted at `at` (its opening quote) ends: after its
// closing quote, past doubled quotes and backslash escapes; one past the
// line's end when the line ends inside it.
size_t quoted_end(const std::string& line, size_t at) {
  for (size_t i = at + 1; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '\'') {
      if (i + 1 < line.size() && line[i + 1] == '\'') {
        ++i;
      } else {
        return i + 1;
      }
    }
  }
  return line.size() + 1;
}

// Whether a line of a statement ends inside a quoted text.
bool ends_quoted(const std::string& line) {
  for (size_t i = line.find('\''); i < line.size(); i = line.find('\'', i)) {
    i = quoted_end(line, i);
    if (i > line.size()) return true;
  }
  return false;
}

// The rows of a VALUES list from its first "(", each as written from its
// "(" to its ")": "(a, b)" of "VALUES (a, b);", both of "VALUES(a), (b);".
void add_rows(const std::string& line, size_t at, std::vector<std::string>& rows) {
  while (at < line.size() && line[at] == '(') {
    int depth = 0;
    size_t i = at;
    for (; i < line.size(); ++i) {
      if (line[i] == '\'') {
        i = quoted_end(line, i) - 1;
      } else if (line[i] == '(') {
        ++depth;
      } else if (line[i] == ')' && --depth == 0) {
        break;
      }
    }
    rows.push_back(line.substr(at, i + 1 - at));
    at = i + 1;
    if (at >= line.size() || line.compare(at, 2, ", ") != 0) break;
    at += 2;
  }
}

// The values of a row "(a, 'b', f(c, d))" as written (texts with their
// quotes).
std::vector<std::string> values_of(const std::string& row) {
  std::vector<std::string> values;
  size_t start = 1;
  int depth = 0;
  for (size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '\'') {
      i = quoted_end(row, i) - 1;
    } else if (row[i] == '(') {
      ++depth;
    } else if (row[i] == ')' && depth > 0) {
      --depth;
    } else if ((row[i] == ',' || row[i] == ')') && depth == 0) {
      values.push_back(row.substr(start, i - start));
      if (row[i] == ')') break;
      start = i + 1;
      while (start < row.size() && row[start] == ' ') ++start;
      i = start - 1;
    }
  }
  return values;
}

script_text parse(const std::string& script) {
  script_text parsed;
  std::istringstream lines(script);
  std::string line;
  std::string defining;
  std::string inserting;
  while (std::getline(lines, line)) {
    if (line.rfind("CREATE TABLE `", 0) == 0) {
      defining = table_of(line, "CREATE TABLE `");
      parsed.tables[defining].definition.push_back(line);
      continue;
    }
    if (!defining.empty()) {
      parsed.tables[defining].definition.push_back(line);
      if (line.rfind(")", 0) == 0) {
        defining.clear();
      } else if (line.rfind("  `", 0) == 0) {
        const size_t type = line.find("` ");
        if (type != std::string::npos)
          parsed.tables[defining].types.push_back(line.substr(type + 2));
      }
      continue;
    }
    // A statement of many rows holds them on its own line; a row written
    // alone has its VALUES on the next. A text may hold line breaks.
    if (line.rfind("INSERT INTO `", 0) == 0 || line.rfind("VALUES (", 0) == 0) {
      std::string more;
      while (ends_quoted(line) && std::getline(lines, more)) line += "\n" + more;
    }
    if (line.rfind("INSERT INTO `", 0) == 0) {
      inserting = table_of(line, "INSERT INTO `");
      const size_t values = line.find(") VALUES(");
      if (values != std::string::npos)
        add_rows(line, values + std::string(") VALUES").size(), parsed.tables[inserting].rows);
      continue;
    }
    if (line.rfind("VALUES (", 0) == 0 && !inserting.empty()) {
      add_rows(line, std::string("VALUES ").size(), parsed.tables[inserting].rows);
      continue;
    }
    if (line.rfind("ALTER TABLE", 0) == 0 || line.rfind("CREATE ", 0) == 0)
      parsed.keys.push_back(line);
  }
  return parsed;
}

size_t count_of(const std::vector<std::string>& lines, const std::string& text) {
  size_t count = 0;
  for (const std::string& line : lines)
    for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1))
      ++count;
  return count;
}

// The number in parentheses after the type's name: DECIMAL(7,2) gives 7
// and 2, VARCHAR(14) gives 14.
std::vector<long> type_numbers(const std::string& type) {
  std::vector<long> numbers;
  const size_t open = type.find('(');
  if (open == std::string::npos) return numbers;
  const char* at = type.c_str() + open + 1;
  for (;;) {
    char* end = nullptr;
    numbers.push_back(std::strtol(at, &end, 10));
    if (end == at || *end != ',') break;
    at = end + 1;
  }
  return numbers;
}

// Whether a value as written fits the MySQL column type (the kinds the
// conversion writes; other types are taken to hold anything).
bool fits(const std::string& value, const std::string& type) {
  if (value == "NULL") return true;
  const std::vector<long> numbers = type_numbers(type);
  if (type.rfind("DECIMAL", 0) == 0 && numbers.size() == 2) {
    const std::string digits = value.substr(value[0] == '-' ? 1 : 0);
    const size_t point = digits.find('.');
    const long whole = static_cast<long>(point == std::string::npos ? digits.size() : point);
    const long scale =
        point == std::string::npos ? 0 : static_cast<long>(digits.size() - point - 1);
    return whole <= numbers[0] - numbers[1] && scale <= numbers[1];
  }
  struct range {
    const char* name;
    double low;
    double high;
  };
  static const range kIntegers[] = {{"TINYINT", -128, 127},
                                    {"SMALLINT", -32768, 32767},
                                    {"MEDIUMINT", -8388608, 8388607},
                                    {"INT", -2147483648.0, 2147483647.0},
                                    {"BIGINT", -9.2233720368547758e18, 9.2233720368547758e18}};
  for (const range& r : kIntegers)
    if (type.rfind(r.name, 0) == 0 &&
        (type.size() == std::string(r.name).size() || type[std::string(r.name).size()] == ' ')) {
      const double number = std::strtod(value.c_str(), nullptr);
      return number >= r.low && number <= r.high;
    }
  if (type.rfind("DATETIME", 0) == 0 || type.rfind("DATE", 0) == 0) {
    if (value.size() < 11 || value[0] != '\'') return false;
    const int year = std::atoi(value.c_str() + 1);
    const int month = std::atoi(value.c_str() + 6);
    const int day = std::atoi(value.c_str() + 9);
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
  }
  return true;
}

script_change worse(script_change a, script_change b) {
  return static_cast<int>(a) == 0 ? b
         : static_cast<int>(b) == 0
             ? a
             : static_cast<script_change>(std::min(static_cast<int>(a), static_cast<int>(b)));
}

script_change compare_rows(const table_text& whole, const table_text& other) {
  if (other.rows.size() < whole.rows.size()) return script_change::rows_lost;
  if (other.rows.size() > whole.rows.size()) return script_change::rows_added;
  script_change change = script_change::none;
  for (size_t i = 0; i < whole.rows.size(); ++i) {
    if (whole.rows[i] == other.rows[i]) continue;
    const std::vector<std::string> before = values_of(whole.rows[i]);
    const std::vector<std::string> after = values_of(other.rows[i]);
    for (size_t v = 0; v < before.size() && v < after.size(); ++v) {
      if (before[v] == after[v]) continue;
      if (after[v] == "NULL") {
        change = worse(change, script_change::value_nulled);
      } else if (v < other.types.size() && !fits(after[v], other.types[v])) {
        change = worse(change, script_change::value_beyond);
      } else {
        change = worse(change, script_change::value_changed);
      }
    }
  }
  return change;
}

// The other table's definition with each column that the whole dump's
// script makes DATE and the other DATETIME made DATE again, where a value
// of the column gained a time of day: a date column takes its type from
// its values, so the type follows a value changed within its column.
std::vector<std::string> with_dates_retyped(const table_text& whole, const table_text& other) {
  std::vector<std::string> definition = other.definition;
  const auto timed = [](const std::string& value) { return value.size() > 13; };
  size_t column = 0;
  for (std::string& line : definition) {
    if (line.rfind("  `", 0) != 0) continue;
    const size_t at = column++;
    const size_t type = line.find("` DATETIME");
    if (type == std::string::npos || at >= whole.types.size() ||
        whole.types[at].rfind("DATE", 0) != 0 || whole.types[at].rfind("DATETIME", 0) == 0)
      continue;
    for (size_t row = 0; row < whole.rows.size() && row < other.rows.size(); ++row) {
      const std::vector<std::string> before = values_of(whole.rows[row]);
      const std::vector<std::string> after = values_of(other.rows[row]);
      if (at < before.size() && at < after.size() && timed(after[at]) && !timed(before[at])) {
        line.replace(type, std::string("` DATETIME").size(), "` DATE");
        break;
      }
    }
  }
  return definition;
}

// The lines with every name between backquotes made the same, without the
// comma that ends a line, in order: what a changed name leaves alike (a
// changed index name may move its line among the keys).
std::vector<std::string> without_names(const std::vector<std::string>& lines) {
  std::vector<std::string> masked;
  for (const std::string& line : lines) {
    std::string text;
    bool quoted = false;
    for (const char c : line) {
      if (c == '`') {
        quoted = !quoted;
        text += quoted ? "`N" : "`";
      } else if (!quoted) {
        text += c;
      }
    }
    while (!text.empty() && (text.back() == ',' || text.back() == '\r')) text.pop_back();
    masked.push_back(text);
  }
  std::sort(masked.begin(), masked.end());
  return masked;
}

// Whether the other script holds a table the whole one does not, alike to
// table but for its names: the table's name was changed.
bool renamed(const table_text& table, const script_text& whole, const script_text& other) {
  for (const auto& [name, candidate] : other.tables)
    if (whole.tables.count(name) == 0 &&
        without_names(candidate.definition) == without_names(table.definition) &&
        candidate.rows.size() >= table.rows.size())
      return true;
  return false;
}

// The definition without UNIQUE keys on the primary key's own columns:
// an index of the key whose name no longer matches the key's is written as
// such a key, and loses nothing.
std::vector<std::string> without_primary_copies(std::vector<std::string> lines) {
  const auto columns = [](const std::string& line) {
    const size_t open = line.find('(');
    std::string list = open == std::string::npos ? std::string() : line.substr(open);
    while (!list.empty() && (list.back() == ',' || list.back() == '\r')) list.pop_back();
    return list;
  };
  std::string primary;
  for (const std::string& line : lines)
    if (line.find("PRIMARY KEY (") != std::string::npos) primary = columns(line);
  if (primary.empty()) return lines;
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const std::string& line) {
                               return line.find("  UNIQUE `") == 0 && columns(line) == primary;
                             }),
              lines.end());
  return lines;
}

// The table a key's or an index's line is of: ALTER TABLE `T` ... or
// CREATE ... INDEX `I` ON `T` ...
std::string key_table(const std::string& line) {
  const size_t on = line.find(" ON `");
  if (line.rfind("CREATE ", 0) == 0 && on != std::string::npos)
    return table_of(line.substr(on + 1), "ON `");
  return table_of(line, "ALTER TABLE `");
}

// The lines of one list that the other lacks, counted as a multiset.
std::vector<std::string> missing_lines(std::vector<std::string> from, std::vector<std::string> in) {
  std::sort(from.begin(), from.end());
  std::sort(in.begin(), in.end());
  std::vector<std::string> missing;
  std::set_difference(from.begin(), from.end(), in.begin(), in.end(), std::back_inserter(missing));
  return missing;
}

// The names between backquotes in a line outside parentheses: a key's or
// an index's own name, its table's, the table a foreign key references;
// not the columns.
std::set<std::string> object_names(const std::string& line) {
  std::set<std::string> names;
  int depth = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '(') ++depth;
    if (line[at] == ')') --depth;
    if (line[at] != '`') continue;
    const size_t close = line.find('`', at + 1);
    if (close == std::string::npos) break;
    if (depth == 0) names.insert(line.substr(at + 1, close - at - 1));
    at = close;
  }
  return names;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

const char* change_name(script_change change) {
  switch (change) {
    case script_change::none:
      return "none";
    case script_change::rows_lost:
      return "rows lost";
    case script_change::rows_added:
      return "rows added";
    case script_change::not_null_lost:
      return "NOT NULL lost";
    case script_change::key_lost:
      return "key lost";
    case script_change::definition:
      return "definition changed";
    case script_change::name_changed:
      return "name changed";
    case script_change::value_nulled:
      return "value NULLed";
    case script_change::value_beyond:
      return "value beyond its column";
    case script_change::value_changed:
      return "value changed within its column";
  }
  return "?";
}

script_change classify_change(const std::string& whole, const std::string& other) {
  const script_text before = parse(whole);
  const script_text after = parse(other);
  script_change change = script_change::none;
  for (const auto& [name, table] : before.tables) {
    const auto found = after.tables.find(name);
    if (found == after.tables.end()) {
      change = worse(change, renamed(table, before, after) ? script_change::name_changed
                                                           : script_change::rows_lost);
      continue;
    }
    const table_text& changed = found->second;
    const std::vector<std::string> changed_definition = with_dates_retyped(table, changed);
    const std::vector<std::string> changed_shape =
        without_names(without_primary_copies(changed_definition));
    const std::vector<std::string> shape = without_names(without_primary_copies(table.definition));
    if (count_of(changed_shape, "NOT NULL") < count_of(shape, "NOT NULL"))
      change = worse(change, script_change::not_null_lost);
    else if (count_of(changed_shape, "KEY") < count_of(shape, "KEY"))
      change = worse(change, script_change::key_lost);
    else if (changed_shape != shape)
      change = worse(change, script_change::definition);
    else if (changed_definition != table.definition)
      change = worse(change, script_change::name_changed);
    change = worse(change, compare_rows(table, changed));
  }
  if (count_of(without_names(after.keys), "KEY") < count_of(without_names(before.keys), "KEY") ||
      after.keys.size() < before.keys.size())
    change = worse(change, script_change::key_lost);
  else if (without_names(after.keys) != without_names(before.keys))
    change = worse(change, script_change::definition);
  else if (after.keys != before.keys)
    change = worse(change, script_change::name_changed);
  return change;
}

std::vector<changed_table> changed_tables(const std::string& whole, const std::string& other) {
  const script_text before = parse(whole);
  const script_text after = parse(other);
  std::map<std::string, std::set<std::string>> changed;
  const auto note = [&](const std::string& table, const std::vector<std::string>& lines) {
    std::set<std::string>& names = changed[table];
    names.insert(table);
    // A key's or an index's own name tells it; a column's does not.
    for (const std::string& line : lines)
      if (line.find("KEY") != std::string::npos || line.find("INDEX") != std::string::npos)
        names.merge(object_names(line));
  };
  for (const auto& [name, table] : before.tables) {
    const auto found = after.tables.find(name);
    if (found == after.tables.end()) {
      note(name, {});
      continue;
    }
    const std::vector<std::string> definition = with_dates_retyped(table, found->second);
    if (definition != table.definition) {
      note(name, missing_lines(table.definition, definition));
      note(name, missing_lines(definition, table.definition));
    }
    const script_change rows = compare_rows(table, found->second);
    if (rows != script_change::none && rows != script_change::value_changed) note(name, {});
  }
  for (const auto& [name, table] : after.tables)
    if (before.tables.count(name) == 0) note(name, {});
  for (const std::string& line : missing_lines(before.keys, after.keys))
    note(key_table(line), {line});
  for (const std::string& line : missing_lines(after.keys, before.keys))
    note(key_table(line), {line});
  std::vector<changed_table> entries;
  for (auto& [table, names] : changed) entries.push_back({table, std::move(names)});
  return entries;
}

bool names_object(const std::string& reports, const std::string& name) {
  // A table the script names OWNER.NAME (another owner's of the same
  // name) is named by its plain name too.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && names_object(reports, name.substr(dot + 1))) return true;
  const std::string text = lower(reports);
  const std::string wanted = lower(name);
  for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
    const size_t end = at + wanted.size();
    const char before = at == 0 ? '\n' : text[at - 1];
    const char after = end == text.size() ? '\n' : text[end];
    // 'NAME', 'OWNER.NAME', `NAME`, or NAME: or NAME, record #N: at the
    // start of a report.
    if ((before == '\'' || before == '.' || before == '`') && (after == '\'' || after == '`'))
      return true;
    if (before == '\n' && (after == ':' || text.compare(end, 9, ", record ") == 0)) return true;
  }
  return false;
}

}  // namespace agent_test
