// What the scan checks of the lines between the statements it converts:
// in the text part of a classic dump every statement is a line of text,
// and after a table's definition, its marker, an index or a key the next
// line begins a statement. A block of the dump overwritten (by zero bytes
// above all) leaves a line with zero bytes in it, or no statement where
// one must begin: whatever statements stood there are lost, and that is
// reported, since nothing else would tell. A name in a statement that the
// export session's character set cannot read is damage too.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_ledger.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_statements.h"
#include "oracle_dump/ora_table_desc.h"

namespace {

// A statement line is read this far for its line feed; a CREATE TABLE
// line of a thousand columns is far shorter.
constexpr int64_t kMaxStatementLine = int64_t{1} << 20;
// The text an ANALSTATS, CALTER or COMMENT statement carries is one piece
// of text after a 2-byte length, or pieces after the marker FD FF up to
// one of length 0; either ends with a line feed.
constexpr int64_t kMaxCarriedText = int64_t{1} << 20;
// The end of the dump is looked for in pieces of this size.
constexpr size_t kPiece = 64 * 1024;
// The first bytes of a line read for its keyword.
constexpr size_t kKeywordHead = 24;
// The heads of the statements the run converts something of.
constexpr std::string_view kAlterHead = "ALTER TABLE \"";
constexpr std::string_view kConvertedStatements[] = {
    kAlterHead, "CREATE TABLE \"", "CREATE INDEX \"", "CREATE UNIQUE INDEX \"", "INSERT INTO \""};
// How an INSERT statement's line ends: the column list, then the values
// bound by number.
constexpr std::string_view kInsertValues = ") VALUES (:1";

// A control character but the zero byte, which ends a statement's text.
bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte > 0 && byte < 0x20) || byte == 0x7F;
}

// "U+001D" for the byte 0x1D.
std::string code_point_text(char c) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  return std::string("U+00") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

// How far before them what is left of an INSERT statement is looked for.
constexpr int64_t kInsertTailLook = 960;

// The table an INSERT statement's remains name: what is left begins with
// the rest of "INSERT INTO " and then the table's whole quoted name,
// which its column list follows. A name the damage cut names nothing, nor
// does a column of the list.
std::string inserted_table(std::string_view left) {
  static constexpr std::string_view kHead = "INSERT INTO ";
  const size_t open = left.find('"');
  if (open == std::string_view::npos || !kHead.ends_with(left.substr(0, open))) return {};
  const size_t close = left.find('"', open + 1);
  if (close == std::string_view::npos || close == open + 1 || left.substr(close + 1, 2) != " (")
    return {};
  return std::string(left.substr(open + 1, close - open - 1));
}

}  // namespace

int64_t ora_dump_statements::first_zero_in_line(int64_t position, int64_t& line_end) {
  const int64_t saved = m_lines.position();
  m_lines.seek(position);
  line_end = m_lines.find_ahead('\n', kMaxStatementLine);
  const int64_t zero =
      m_lines.find_ahead('\0', line_end < 0 ? kMaxStatementLine : line_end - position);
  m_lines.seek(saved);
  return zero >= 0 && (line_end < 0 || zero < line_end) ? zero : -1;
}

void ora_dump_statements::check_header_end(int64_t header_end) {
  m_lines.seek(header_end);
  if (!m_lines.skip_past('\n')) return;
  const int64_t first_line = m_lines.position();
  if (statement_begins(first_line) || zeros_to_end(first_line)) return;
  int64_t first_statement = first_line;
  while (!statement_begins(first_statement)) {
    if (!m_lines.skip_past('\n')) break;
    first_statement = m_lines.position();
  }
  m_lines.seek(header_end);
  const bool found = m_lines.skip_past(kInsertValues);
  const int64_t values_end = m_lines.position();
  int64_t line_end = -1;
  if (found) line_end = m_lines.find_ahead('\n', kMaxStatementLine);
  if (!found || line_end < 0 || line_end >= first_statement) {
    m_lines.seek(header_end);
    return;
  }
  const std::string left = insert_remains(header_end, values_end);
  const int64_t rows_at = line_end + 1;
  // Its table's definition went with the statements before it.
  const std::string table = inserted_table(left);
  if (!table.empty())
    note_table_lost_before_rows(table, rows_at, left);
  else
    note_rows_without_insert(rows_at, left);
  m_lines.seek(header_end);
}

void ora_dump_statements::note_rows_without_insert(int64_t rows_at, const std::string& left) {
  m_rows_without_insert.push_back({rows_at, left, m_orphan_rows.size()});
  m_orphan_rows.push_back("The rows at byte " + std::to_string(rows_at) +
                          " are left out: the INSERT statement before them is damaged; what is "
                          "left of it reads '" +
                          left + "'.");
}

std::string ora_dump_statements::insert_remains(int64_t floor, int64_t values_end) {
  // Its table's name and column list, back to the damage before them.
  const int64_t values_at = values_end - static_cast<int64_t>(kInsertValues.size());
  const int64_t from = std::max(floor, values_at - kInsertTailLook);
  m_lines.read_at(from, static_cast<size_t>(values_at + 1 - from), m_text);
  const auto damage = std::find_if(m_text.rbegin(), m_text.rend(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x7F;
  });
  return std::string(damage.base(), m_text.end());
}

void ora_dump_statements::note_table_lost_before_rows(const std::string& table, int64_t rows_at,
                                                      const std::string& left) {
  m_orphan_rows.push_back(std::string());
  tell_table_lost_before_rows(m_orphan_rows.size() - 1, table, rows_at, left);
}

void ora_dump_statements::tell_table_lost_before_rows(size_t report, const std::string& table,
                                                      int64_t rows_at, const std::string& left) {
  m_orphan_rows[report] = "Table '" + shown_name(table) + "' is left out with its rows at byte " +
                          std::to_string(rows_at) +
                          ": the statements before them are damaged; what is left of its "
                          "INSERT statement reads '" +
                          left + "'.";
  m_skipped.insert(table);
  m_damaged_tables.insert(table);
}

void ora_dump_statements::name_rows_without_insert() {
  for (const rows_without_insert& rows : m_rows_without_insert) {
    const std::string tail = rows.left.substr(0, rows.left.find('"'));
    if (tail.empty()) continue;
    const std::string* named = nullptr;
    size_t candidates = 0;
    for (const auto& [owner_and_name, marked] : m_marked_undefined) {
      const std::string& name = owner_and_name.second;
      if (!name.ends_with(tail) || defines(owner_and_name.first, name)) continue;
      named = &name;
      ++candidates;
    }
    if (candidates == 1) tell_table_lost_before_rows(rows.report, *named, rows.rows_at, rows.left);
  }
}

void ora_dump_statements::note_insert_after_zeros(int64_t after) {
  // The rest of the zero bytes' line.
  m_lines.seek(after);
  const int64_t line_end = m_lines.find_ahead('\n', kMaxStatementLine);
  if (line_end < 0) return;
  m_lines.read_at(after, static_cast<size_t>(line_end - after), m_text);
  const size_t values = m_text.find(kInsertValues);
  if (values == std::string::npos) return;
  const std::string left =
      insert_remains(after, after + static_cast<int64_t>(values + kInsertValues.size()));
  const std::string table = inserted_table(left);
  // The INSERT of a table defined before them begins rows the run knows.
  if (table.empty())
    note_rows_without_insert(line_end + 1, left);
  else if (!defines(m_owner, table))
    note_table_lost_before_rows(table, line_end + 1, left);
}

bool ora_dump_statements::statement_begins(int64_t position) {
  const int64_t saved = m_lines.position();
  const bool begins = ora_dump_ledger(m_lines, m_reader.get_file_length()).statement_at(position);
  m_lines.seek(saved);
  return begins;
}

int64_t ora_dump_statements::carried_text_end(int64_t position) {
  const int64_t saved = m_lines.position();
  const int64_t end =
      ora_dump_ledger(m_lines, m_reader.get_file_length()).carried_text_end(position);
  m_lines.seek(saved);
  return end;
}

bool ora_dump_statements::repeats_insert(int64_t first, int64_t position) {
  const int64_t saved = m_lines.position();
  // The INSERTs of a partitioned table's partitions differ in their lines:
  // their rows are never walked.
  m_lines.read_at(first, kPiece, m_text);
  m_lines.read_at(position, kPiece, m_copy);
  const size_t line = std::min(m_text.find('\n'), m_text.size() - 1) + 1;
  bool same = !m_text.empty() && m_copy.compare(0, line, m_text, 0, line) == 0;
  // The first one's rows run up to the statement after them.
  const int64_t rows_end =
      same ? ora_dump_ledger(m_lines, m_reader.get_file_length()).next_statement(first) : 0;
  same = same && rows_end <= position;
  for (int64_t at = first; same && at < rows_end; at += static_cast<int64_t>(kPiece)) {
    const auto length = static_cast<size_t>(std::min<int64_t>(kPiece, rows_end - at));
    m_lines.read_at(at, length, m_text);
    m_lines.read_at(position + (at - first), length, m_copy);
    same = m_text.size() == length && m_text == m_copy;
  }
  m_lines.seek(saved);
  return same;
}

int64_t ora_dump_statements::end_of_zeros(int64_t position) {
  for (int64_t at = position;; at += static_cast<int64_t>(kPiece)) {
    m_lines.read_at(at, kPiece, m_text);
    const size_t other = m_text.find_first_not_of('\0');
    if (other != std::string::npos) return at + static_cast<int64_t>(other);
    if (m_text.size() < kPiece) return -1;
  }
}

bool ora_dump_statements::zeros_to_end(int64_t position) { return end_of_zeros(position) < 0; }

int64_t ora_dump_statements::damage_zero_in_line(int64_t position) {
  int64_t line_end = -1;
  const int64_t zero = first_zero_in_line(position, line_end);
  return zero >= 0 && !zeros_to_end(zero) ? zero : -1;
}

bool ora_dump_statements::damaged_line(int64_t position) {
  const int64_t zero = damage_zero_in_line(position);
  if (zero < 0) return false;
  note_damaged_statements(zero);
  return true;
}

void ora_dump_statements::check_other_alter(int64_t position) {
  // A zero byte or two there are the length of a text that two blocks
  // swapped brought into the line, which ends with them.
  constexpr int64_t kShortestRun = 4;
  const int64_t zero = damage_zero_in_line(position);
  const int64_t after = zero < 0 ? -1 : end_of_zeros(zero);
  if (zero < 0 || after - zero < kShortestRun) {
    check_damaged_statement(position);
    return;
  }
  m_lines.read_at(position, static_cast<size_t>(std::min<int64_t>(zero - position, kKeywordHead)),
                  m_text);
  // The text a stored procedure's or a trigger's statement carries ends
  // with an empty piece; what follows it is the kind's own ALTER line.
  static constexpr char kAfterProcedure[] = "\0\0\nALTER SESSION ";
  static constexpr char kAfterTrigger[] = "\0\0\nALTER TRIGGER \"";
  const bool within_part =
      ora_compile_line(m_text)
          ? zeros_within_compile_lines(after) ||
                zeros_end_in_text_before(after, {kAfterProcedure, sizeof kAfterProcedure - 1})
          : m_text.starts_with("ALTER TR") &&
                zeros_end_in_text_before(after, {kAfterTrigger, sizeof kAfterTrigger - 1});
  if (within_part) {
    if (m_pending_damage == zero) m_pending_damage = -1;
    return;
  }
  note_damaged_statements(zero);
}

bool ora_dump_statements::zeros_end_in_text_before(int64_t after, std::string_view end_line) {
  m_lines.read_at(after, kPiece, m_text);
  const size_t end = m_text.find(end_line);
  if (end == std::string::npos) return false;
  const std::string_view text(m_text.data(), end);
  for (const std::string_view boundary :
       {std::string_view("\nENDTABLE\n"), std::string_view("\nTABLE \""),
        std::string_view("\nMETRIC"), std::string_view("\0\0\0", 3)})
    if (text.find(boundary) != std::string_view::npos) return false;
  return true;
}

bool ora_dump_statements::zeros_within_compile_lines(int64_t after) {
  constexpr size_t kLook = 1024;
  m_lines.read_at(after, kLook, m_text);
  const size_t feed = m_text.find('\n');
  if (feed == std::string::npos) return false;
  const std::string_view rest(m_text.data(), feed);
  // What carries on is a compile line, or the end of one, and a statement
  // begins after it.
  const bool compile_line =
      ora_compile_line(rest) || rest.find("\" COMPILE ") != std::string_view::npos;
  return compile_line && rest.find('\0') == std::string_view::npos &&
         statement_begins(after + static_cast<int64_t>(feed) + 1);
}

void ora_dump_statements::note_damaged_statements(int64_t position) {
  m_pending_damage = -1;
  if (m_final_part || position == m_damaged_at) return;
  // Zero bytes from here to the end are the dump's end cut off, which the
  // check of its end reports.
  const int64_t after_zeros = end_of_zeros(position);
  if (after_zeros < 0) return;
  // Damage among grants, statistics or comments costs nothing converted.
  if (within_quiet_statements(position)) return;
  m_damaged_at = position;
  m_damaged_report = m_damaged_clauses.size();
  m_damaged_clauses.push_back(
      "The statements at byte " + std::to_string(position) + section_where() +
      " are damaged: what they held (a table's definition or rows, a key, an index or a column "
      "default) is left out.");
  // Zero bytes there may have run on into an INSERT.
  if (after_zeros == position) return;
  const int64_t saved = m_lines.position();
  note_insert_after_zeros(after_zeros);
  m_lines.seek(saved);
}

bool ora_dump_statements::in_table_section() const {
  return m_section.open && !m_section.ignored && !m_section_ended;
}

const std::string* ora_dump_statements::section_table() const {
  if (in_table_section()) return &m_section.name;
  // The marker of a table defined before heads its foreign keys.
  if (!m_marker.empty()) return &m_marker;
  return nullptr;
}

std::string ora_dump_statements::section_where() {
  const std::string* table = section_table();
  return table != nullptr ? " in the section of table '" + shown_name(*table) + "'" : std::string();
}

void ora_dump_statements::check_statement_line(int64_t position) {
  if (position != m_statement_due) return;
  m_statement_due = -1;
  const int first = m_lines.peek();
  // The end of the dump is a cut, reported as such; the text of a METRIC
  // line may run on over lines that begin with a blank or are empty. After
  // a statement the run converts, a line led by a blank is damage.
  if (first < 0 || first == '\n' || (first == ' ' && m_due_after_text)) return;
  int64_t line_end = -1;
  const int64_t zero = first_zero_in_line(position, line_end);
  if (zero >= 0 && unnamed_marker_line(position, line_end)) return;
  if (zero < 0) {
    if (line_end < 0) return;  // the end of the dump: a cut
    // A line led by a statement's keyword is its parser's to check. One
    // led by another word (an ALTER run on into other words, a keyword
    // with a letter changed) lost the statement that stood there, unless it
    // was one that converts nothing.
    m_lines.read_at(position, kKeywordHead, m_text);
    if (ora_statement_word_of(m_text) != ora_statement_word::none) return;
    if (quiet_line_damage(position, line_end)) return;
    // The definition of the table its marker announced.
    if (first >= 'A' && first <= 'Z' && m_undefined && !m_undefined->empty()) {
      note_lost_definition();
      return;
    }
  }
  tk_log_message(tk_log_trace, "No statement where one must begin at %lld",
                 static_cast<long long>(position));
  // The parser of the line may know better what it lost.
  m_pending_damage = zero >= 0 ? zero : position;
  m_reports_then = m_damaged_clauses.size() + m_orphan_rows.size();
}

void ora_dump_statements::check_damaged_unique(int64_t position) {
  const size_t reports = m_damaged_clauses.size() + m_orphan_rows.size();
  check_damaged_statement(position);
  if (m_damaged_clauses.size() + m_orphan_rows.size() != reports) return;
  // A line the dump ends in is a cut, reported as such.
  int64_t line_end = -1;
  first_zero_in_line(position, line_end);
  if (line_end >= 0) note_damaged_statements(position);
}

void ora_dump_statements::flush_damage() {
  if (m_pending_damage < 0) return;
  const int64_t position = m_pending_damage;
  m_pending_damage = -1;
  if (m_damaged_clauses.size() + m_orphan_rows.size() == m_reports_then)
    note_damaged_statements(position);
}

void ora_dump_statements::check_text_line(int64_t position, bool statement_follows) {
  int64_t line_end = -1;
  const int64_t zero = first_zero_in_line(position, line_end);
  if (zero >= 0) {
    note_damaged_statements(zero);
    return;
  }
  if (statement_follows && line_end >= 0) expect_statement(line_end + 1, true);
}

bool ora_dump_statements::unnamed_marker_line(int64_t position, int64_t line_end) {
  static constexpr std::string_view kMarker = "TABLE ";
  if (line_end < 0) return false;
  m_lines.read_at(position, static_cast<size_t>(line_end - position), m_text);
  return m_text.starts_with(kMarker) &&
         ora_quoted_name_zeroed(std::string_view(m_text).substr(kMarker.size()));
}

void ora_dump_statements::note_cut_marker(int64_t position, const std::string& prefix) {
  constexpr size_t kShortestPrefix = 3;
  close_section(position);
  m_marker.clear();
  m_undefined.reset();
  if (prefix.size() < kShortestPrefix) return;
  const std::string* marked = nullptr;
  for (const auto& entry : m_owner_names) {
    const std::string& name = entry.first.second;
    if (entry.first.first != m_owner || !name.starts_with(prefix)) continue;
    if (marked != nullptr) return;  // two tables' names begin so
    marked = &name;
  }
  if (marked != nullptr) m_marker = *marked;
}

void ora_dump_statements::note_unnamed_marker(int64_t position) {
  close_section(position);
  m_marker.clear();
  m_undefined.reset();
  int64_t line_end = -1;
  first_zero_in_line(position, line_end);
  if (line_end >= 0) expect_statement(line_end + 1, true);
}

void ora_dump_statements::note_marker_run_on(int64_t position) {
  // The bytes that may stand in place of the line feed: one changed, or
  // a few put in.
  constexpr size_t kChangedFeed = 4;
  constexpr int64_t kLook = 1024;
  static constexpr std::string_view kMarker = "TABLE \"";
  int64_t line_end = -1;
  first_zero_in_line(position, line_end);
  if (line_end < 0) return;  // the end of the dump: a cut
  m_lines.read_at(position, static_cast<size_t>(std::min(line_end - position, kLook)), m_text);
  const size_t close =
      m_text.starts_with(kMarker) ? m_text.find('"', kMarker.size()) : std::string::npos;
  if (close == std::string::npos) return;
  const size_t after_name = close + 1;
  const size_t run_on = ora_run_on_statement(std::string_view(m_text).substr(after_name));
  if (run_on == std::string::npos || run_on > kChangedFeed) {
    // Or the head of the ALTER TABLE statement after it was lost.
    note_alter_in_line(position);
    return;
  }
  const int64_t at = position + static_cast<int64_t>(after_name + run_on);
  const std::string_view rest = std::string_view(m_text).substr(after_name + run_on);
  // Only a statement that converts something is lost: a marker run into
  // the next one, or a trigger's statement, costs nothing.
  if (std::none_of(std::begin(kConvertedStatements), std::end(kConvertedStatements),
                   [&](std::string_view head) { return rest.starts_with(head); }))
    return;
  if (!rest.starts_with(kAlterHead)) {
    note_damaged_statements(at);
    return;
  }
  const size_t name_end = rest.find('"', kAlterHead.size());
  note_damaged_alter(
      at, name_end == std::string_view::npos
              ? std::string()
              : std::string(rest.substr(kAlterHead.size(), name_end - kAlterHead.size())));
}

bool ora_dump_statements::skip_carried_text(int64_t position) {
  const int64_t start = m_lines.position();
  int64_t line_end = -1;
  if (damaged_line(position)) return false;
  first_zero_in_line(position, line_end);
  if (line_end < 0) return true;  // the end of the dump: a cut
  // A CALTER statement's text adds a constraint (a check) to a table: its
  // name is kept for the constraints the dump enables at its end.
  static constexpr std::string_view kCalter = "CALTER ";
  m_lines.read_at(position, kCalter.size(), m_text);
  const bool adds_constraint = m_text == kCalter;
  std::string constraint_text;
  int64_t at = line_end + 1;
  m_lines.read_at(at, 2, m_text);
  const bool pieces = m_text == "\xFD\xFF";
  if (pieces) at += 2;
  bool whole = false;
  for (int64_t carried = 0; carried <= kMaxCarriedText;) {
    m_lines.read_at(at, 2, m_text);
    if (m_text.size() < 2) return true;  // the end of the dump: a cut
    const int64_t length = static_cast<uint8_t>(m_text[0]) |
                           static_cast<int64_t>(static_cast<uint8_t>(m_text[1])) << 8;
    at += 2;
    if (length == 0 && pieces) {
      whole = true;
      break;
    }
    if (at + length > m_reader.get_file_length()) return true;  // the end of the dump: a cut
    // Zero bytes inside a piece cost its statistics or comment alone.
    if (length == 0) break;
    if (adds_constraint) {
      m_lines.read_at(at, static_cast<size_t>(length), m_text);
      constraint_text += m_text;
    }
    at += length;
    carried += length;
    if (!pieces) {
      whole = true;
      break;
    }
  }
  m_lines.read_at(at, 1, m_text);
  if (m_text.empty()) return true;
  const bool line_feed = m_text == "\n";
  // A length changed, or bytes shifted or repeated in the text, may still
  // land on a line feed: only where its pieces hold text and the next
  // statement begins after that feed is the text whole.
  // Unless, in a table's section, zero bytes in the line after it keep
  // that line from beginning a statement: the text is whole, and that line
  // is damage of its own, which may have taken the table's key.
  if (whole && line_feed && carried_text_end(line_end + 1) != at + 1 &&
      !(in_table_section() && damage_zero_in_line(at + 1) >= 0)) {
    whole = false;
    // The text reads whole, and the line after it is no statement: where
    // an ALTER TABLE statement ran on into it, what it set is lost. (One
    // led by a statement's keyword, or by a damaged one, is its parser's to
    // check.)
    m_lines.read_at(at + 1, kKeywordHead, m_text);
    if (ora_statement_word_of(m_text) == ora_statement_word::none &&
        ora_near_statement_head(m_text).kind == ora_statement_head::none &&
        note_alter_in_line(at + 1)) {
      m_lines.seek(start);
      return false;
    }
  }
  note_constraint_names(constraint_text);
  if (!whole || !line_feed) {
    m_lines.seek(start);
    // A changed byte of a length is passed over as before; zero bytes in
    // place of the text may have run over the statements after it.
    const int64_t text_start = line_end + 1;
    m_lines.seek(text_start);
    const int64_t text_end = m_lines.find_ahead('\n', kMaxCarriedText);
    m_lines.read_at(text_start,
                    static_cast<size_t>((text_end < 0 ? kMaxCarriedText : text_end) - text_start),
                    m_text);
    m_lines.seek(start);
    const size_t zeros = m_text.find(std::string(3, '\0'));
    if (zeros == std::string::npos) {
      if (!pieces && text_end > text_start && m_text.ends_with("; END;"))
        check_line_after_call(text_end + 1);
      return false;
    }
    const int64_t zeros_at = text_start + static_cast<int64_t>(zeros);
    if (within_column_statistics(position, line_end, zeros_at)) return true;
    note_damaged_statements(zeros_at);
    return false;
  }
  m_lines.seek(at + 1);
  expect_statement(at + 1, true);
  return true;
}

void ora_dump_statements::check_line_after_call(int64_t position) {
  m_lines.read_at(position, kKeywordHead, m_text);
  if (ora_statement_word_of(m_text) == ora_statement_word::none &&
      ora_near_statement_head(m_text).kind == ora_statement_head::none &&
      !statement_begins(position) && !repeated_block_seam(position))
    note_damaged_statements(position);
}

bool ora_dump_statements::repeated_block_seam(int64_t position) {
  constexpr int64_t kLongestBlock = 4096;
  constexpr int64_t kSeamLook = 16;
  constexpr size_t kShortestBlock = 32;
  const int64_t from = std::max<int64_t>(0, position - kLongestBlock);
  std::string window;
  m_lines.read_at(from, static_cast<size_t>(position - from + kSeamLook + kLongestBlock), window);
  const std::string_view bytes(window);
  for (int64_t k = 1; k <= kSeamLook; ++k) {
    const size_t seam = static_cast<size_t>(position - from + k);
    if (seam + kShortestBlock > bytes.size()) break;
    const std::string_view head = bytes.substr(seam, kShortestBlock);
    // The block that ends at the seam and begins again right after it.
    for (size_t block = bytes.substr(0, seam).rfind(head); block != std::string_view::npos;
         block = block == 0 ? std::string_view::npos : bytes.substr(0, block).rfind(head)) {
      const size_t length = seam - block;
      if (bytes.substr(block, length) == bytes.substr(seam, length)) return true;
    }
  }
  return false;
}

bool ora_dump_statements::note_alter_in_line(int64_t position) {
  constexpr int64_t kLongestLine = 1 << 16;
  int64_t line_end = -1;
  first_zero_in_line(position, line_end);
  if (line_end < 0) return false;  // the end of the dump: a cut
  m_lines.read_at(position, static_cast<size_t>(std::min(line_end - position, kLongestLine)),
                  m_text);
  std::string table;
  std::string constraint;
  const size_t at = ora_alter_in_line(m_text, table, constraint);
  if (at == std::string::npos) return false;
  // A copy of a statement read before (a block repeated) costs nothing.
  if (!constraint.empty() && m_constraint_names.count(constraint) != 0) return false;
  note_damaged_alter(position + static_cast<int64_t>(at), table);
  return true;
}

bool ora_dump_statements::within_column_statistics(int64_t position, int64_t line_end,
                                                   int64_t zeros_at) {
  // The table the statistics are of: ANALSTATS TR "NAME".
  static constexpr std::string_view kTableStatistics = "ANALSTATS T";
  m_lines.read_at(position, static_cast<size_t>(std::min<int64_t>(line_end - position, 512)),
                  m_text);
  const size_t open = m_text.find('"');
  const size_t close = open == std::string::npos ? open : m_text.find('"', open + 1);
  if (m_text.compare(0, kTableStatistics.size(), kTableStatistics) != 0 ||
      close == std::string::npos)
    return false;
  // The end of a column's call on the same table (zero bytes may have
  // taken the start of its name): _STATS(NULL,'"TABLE"','"COLUMN"'.
  const std::string call = "_STATS(NULL,'" + m_text.substr(open, close - open + 1) + "','\"";
  const int64_t resume = end_of_zeros(zeros_at);
  if (resume < 0) return false;
  // The rest of the text up to its end, on the same line.
  constexpr std::string_view kTextEnd("\0\0\n", 3);
  m_lines.read_at(resume, 4096, m_text);
  const size_t end = m_text.find(kTextEnd);
  if (end == std::string::npos || m_text.find('\n') < end ||
      m_text.find(call) == std::string::npos || m_text.find(call) > end)
    return false;
  expect_statement(resume + static_cast<int64_t>(end + kTextEnd.size()), true);
  m_lines.seek(m_statement_due);
  return true;
}

size_t ora_dump_statements::column_list_end(const std::string& line) {
  const size_t open = line.find('(');
  if (open == std::string::npos) return std::string::npos;
  int depth = 0;
  bool quoted = false;
  for (size_t at = open; at < line.size(); ++at) {
    const char byte = line[at];
    if (byte == '\0') return std::string::npos;
    if (byte == '"') quoted = !quoted;
    if (quoted) continue;
    if (byte == '(') ++depth;
    if (byte == ')' && --depth == 0) return at;
  }
  return std::string::npos;
}

size_t ora_dump_statements::note_unreadable_name(int64_t position, const std::string& table,
                                                 std::string_view text, std::string_view kind) {
  for (size_t open = text.find('"'); open != std::string_view::npos;) {
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    open = text.find('"', close + 1);
    // No name the export writes holds a control character: one there is a
    // letter damage changed, and the name is written with it.
    const auto control_in = [&](const std::string& shown, char control) {
      m_damaged_clauses.push_back(
          "Table '" + shown_name(table) + "': the name '" + shown + "' in its " +
          std::string(kind) + " statement at byte " + std::to_string(position) +
          " holds the control character " + code_point_text(control) +
          " (shown as '?'): the dump is damaged there, and the name is written with it.");
      return m_damaged_clauses.size() - 1;
    };
    const auto control = std::find_if(name.begin(), name.end(), is_control);
    if (control != name.end()) {
      std::string shown(name);
      std::replace_if(
          shown.begin(), shown.end(), [](char c) { return c == '\0' || is_control(c); }, '?');
      return control_in(shown, *control);
    }
    // Names in plain ASCII read alike in every set the export writes.
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; })) continue;
    std::wstring decoded = ora_table_desc::decode_name(&m_reader, std::string(name));
    // Nor one of the second range of control characters, which a byte a
    // single-byte set leaves undefined decodes to.
    const auto second_range = [](wchar_t c) { return c >= 0x80 && c <= 0x9F; };
    const auto c1 = std::find_if(decoded.begin(), decoded.end(), second_range);
    if (c1 != decoded.end()) {
      const char code = static_cast<char>(*c1);
      std::replace_if(decoded.begin(), decoded.end(), second_range, L'?');
      return control_in(tk_ucs2_to_utf8(decoded), code);
    }
    if (decoded.find(L'\uFFFD') == std::wstring::npos) continue;
    m_damaged_clauses.push_back("Table '" + shown_name(table) + "': the name '" +
                                tk_ucs2_to_utf8(decoded) + "' in its " + std::string(kind) +
                                " statement at byte " + std::to_string(position) +
                                " holds bytes that are not valid in the dump's character set " +
                                m_reader.session_charset_name() +
                                ": the dump is damaged there, and each such byte is written as "
                                "U+FFFD.");
    return m_damaged_clauses.size() - 1;
  }
  return SIZE_MAX;
}
