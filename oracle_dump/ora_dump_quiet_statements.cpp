// Damage that stands among statements the run never converts.
//
// Within a table's section a classic dump writes its statements in a fixed
// order: the definition, the defaults, the rows, the grants, the indexes
// and their statistics, the keys, then the table's statistics and last the
// comments on its columns. Between two grants of a table there are only
// grants; between a statistics statement of the table and a later one, or a
// comment, only statistics and comments; between two comments only
// comments; after the last of them comes the next table's marker. Where
// damage begins after such a statement had begun, and the first statement
// after it is one of the same table that the order lets follow with nothing
// converted between (or the text that carries on after the damage is one),
// nothing converted can have stood in the damage.
#include <string>
#include <string_view>

#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_statements.h"

namespace {

// How far after the damage the next statement is looked for.
constexpr int64_t kMaxResync = 64 * 1024;
// The head of a statement line read to tell its kind and table.
constexpr size_t kHead = 512;

// The quoted name at the start of text, without its quotes; empty when
// there is none.
std::string_view quoted_name(std::string_view text) {
  if (text.empty() || text.front() != '"') return {};
  const size_t close = text.find('"', 1);
  if (close == std::string_view::npos || close < 2) return {};
  return text.substr(1, close - 1);
}

// Whether the line head begins a statement: a keyword of capital letters
// (at least four) followed by a blank, a quote or the line's end. Data
// that looks like one only makes the damage count as before.
bool begins_statement(std::string_view head) {
  size_t letters = 0;
  while (letters < head.size() && head[letters] >= 'A' && head[letters] <= 'Z') ++letters;
  if (letters < 4) return false;
  return letters == head.size() || head[letters] == ' ' || head[letters] == '\n' ||
         head[letters] == '"' || head[letters] == '\0';
}

// Whether the head begins a statement that is converted, or opens or
// closes a table's section.
bool begins_converted(std::string_view head) {
  for (const std::string_view keyword :
       {"CREATE ", "ALTER ", "INSERT ", "TABLE ", "CONNECT ", "ENDTABLE"})
    if (head.starts_with(keyword)) return true;
  return false;
}

// The line after the first line of head, without its line feed; empty
// where head holds no second line.
std::string_view second_line(std::string_view head) {
  const size_t feed = head.find('\n');
  if (feed == std::string_view::npos) return {};
  const std::string_view rest = head.substr(feed + 1);
  return rest.substr(0, rest.find('\n'));
}

// Whether the marker line at the start of head is followed by the
// definition of a table.
bool heads_definition(std::string_view head) {
  return second_line(head).starts_with("CREATE TABLE \"");
}

// Whether the marker line at the start of head, after the text before,
// opens the foreign keys: a foreign key follows it, and before it stands
// one line, not the end of ENDTABLE. A marker follows either the end line
// of the section before or the title line of its part, so that line is
// the end of the title of the foreign keys' part, which the tables' parts
// precede with nothing converted between.
bool opens_foreign_keys(std::string_view before, std::string_view head) {
  static constexpr std::string_view kEndLine = "ENDTABLE\n";
  if (before.size() < 2 || before.find('\n') != before.size() - 1 || kEndLine.ends_with(before))
    return false;
  const std::string_view next = second_line(head);
  return next.starts_with("ALTER TABLE \"") && next.find(" FOREIGN KEY ") != std::string_view::npos;
}

}  // namespace

ora_dump_statements::quiet_statement ora_dump_statements::classify_quiet(std::string_view head) {
  quiet_statement statement;
  std::string_view rest;
  if (head.starts_with("ANALSTATS T") || head.starts_with("ANALSTATS C")) {
    // ANALSTATS TR "NAME": the statistics of the table or its columns.
    const size_t blank = head.find(' ', 10);
    if (blank == std::string_view::npos) return statement;
    statement.kind = quiet_kind::statistics;
    rest = head.substr(blank + 1);
  } else if (head.starts_with("COMMENT ON COLUMN ") || head.starts_with("COMMENT ON TABLE ")) {
    statement.kind = quiet_kind::comment;
    rest = head.substr(head.find(' ', 11) + 1);
  } else if (head.starts_with("GRANT ")) {
    const size_t on = head.find(" ON \"");
    const size_t line_end = head.find('\n');
    if (on == std::string_view::npos || on > line_end) return statement;
    statement.kind = quiet_kind::grant;
    rest = head.substr(on + 4);
  } else {
    return statement;
  }
  const std::string_view name = quoted_name(rest);
  if (name.empty() || name.find('\n') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    statement.kind = quiet_kind::none;
    return statement;
  }
  statement.table = name;
  return statement;
}

void ora_dump_statements::note_statement_line(int64_t position) {
  m_lines.read_at(position, kHead, m_text);
  // Zero bytes in the line are damage: what stands before them tells the
  // statement, else the statement before it may account for the damage.
  const size_t zero = m_text.find('\0');
  const bool damaged = zero < m_text.find('\n');
  const quiet_statement statement =
      classify_quiet(std::string_view(m_text).substr(0, damaged ? zero : m_text.size()));
  if (damaged && statement.kind == quiet_kind::none) return;
  m_quiet = statement;
  // A repeated table's section (whose statements are dropped) keeps the
  // same order.
  const bool in_section =
      m_section.open && !m_section_ended && m_section.name == m_quiet.table;
  if (m_quiet.kind == quiet_kind::none || !in_section) {
    m_quiet = quiet_statement{};
    return;
  }
  m_quiet.start = position;
}

bool ora_dump_statements::may_follow(quiet_kind before, quiet_kind after) {
  switch (before) {
    case quiet_kind::statistics:
      return after == quiet_kind::statistics || after == quiet_kind::comment;
    case quiet_kind::comment:
      return after == quiet_kind::comment;
    case quiet_kind::grant:
      return after == quiet_kind::grant;
    case quiet_kind::none:
      break;
  }
  return false;
}

bool ora_dump_statements::within_quiet_statements(int64_t position) {
  if (m_quiet.start < 0 || position <= m_quiet.start) return false;
  // Past the zero bytes at the position.
  int64_t after = position;
  for (;;) {
    m_lines.read_at(after, 4096, m_text);
    const size_t data = m_text.find_first_not_of('\0');
    if (data != std::string::npos) {
      after += static_cast<int64_t>(data);
      break;
    }
    if (m_text.size() < 4096) return false;
    after += 4096;
    if (after - position > kMaxResync) return false;
  }
  // The first line after them that begins a statement.
  std::string tail;
  m_lines.read_at(after, kMaxResync, tail);
  // A statement may also begin right after the zero bytes, which took the
  // line feed before it; else what stands there is the rest of a line.
  for (size_t start = 0; start < tail.size();) {
    const std::string_view head = std::string_view(tail).substr(start, kHead);
    if (begins_statement(head) && (start > 0 || begins_converted(head) ||
                                   classify_quiet(head).kind != quiet_kind::none)) {
      const quiet_statement next = classify_quiet(head);
      if (next.table == m_quiet.table && may_follow(m_quiet.kind, next.kind)) return true;
      // The next table's marker, with the table's section still open where
      // the damage begins: after the table's statistics only they and its
      // comments close its section, and the text before the marker carries
      // no other damage. A marker that heads no definition heads a later
      // section (a foreign key, a trigger) of a table before: whole
      // sections, a foreign key's among them, may have stood in the damage,
      // unless it is the first of the foreign keys.
      if (head.starts_with("TABLE \"") && m_quiet.kind != quiet_kind::grant && m_section.open &&
          !m_section_ended) {
        const std::string_view before = std::string_view(tail).substr(0, start);
        return (heads_definition(head) || opens_foreign_keys(before, head)) &&
               before.find(std::string_view("\0\0\0", 3)) == std::string_view::npos;
      }
      // Else the text that carries on after the damage must be a statement
      // of the table that may follow, with no other damage after it.
      return carried_on_by_quiet(std::string_view(tail).substr(0, start));
    }
    const size_t feed = tail.find('\n', start);
    if (feed == std::string::npos) break;
    start = feed + 1;
  }
  return false;
}

bool ora_dump_statements::carried_on_by_quiet(std::string_view text) {
  const std::string quoted = "\"" + m_quiet.table + "\"";
  const std::pair<quiet_kind, std::string> marks[] = {
      {quiet_kind::statistics, "SET_TABLE_STATS(NULL,'" + quoted + "'"},
      {quiet_kind::statistics, "SET_COLUMN_STATS(NULL,'" + quoted + "'"},
      {quiet_kind::comment, "COMMENT ON COLUMN " + quoted + "."},
      {quiet_kind::comment, "COMMENT ON TABLE " + quoted + " "},
      {quiet_kind::grant, " ON " + quoted + " TO "},
  };
  size_t last = std::string_view::npos;
  for (const auto& [kind, mark] : marks) {
    if (!may_follow(m_quiet.kind, kind)) continue;
    const size_t found = text.rfind(mark);
    if (found != std::string_view::npos && (last == std::string_view::npos || found > last))
      last = found;
  }
  if (last == std::string_view::npos) return false;
  // Zero bytes after it would be damage of their own; the text of the
  // statistics ends with an empty piece (two zero bytes) alone.
  return text.find(std::string_view("\0\0\0", 3), last) == std::string_view::npos;
}

bool ora_dump_statements::quiet_line_damage(int64_t position, int64_t line_end) {
  constexpr size_t kQuietHead = 16;
  m_lines.read_at(position, kQuietHead, m_text);
  if (!ora_near_quiet_head(m_text)) return false;
  // The damage ends with the line, or with the text it carries.
  return statement_begins(line_end + 1) || carried_text_end(line_end + 1) >= 0;
}
