// The walk that accounts for every byte of a classic dump's statements.
#include "oracle_dump/ora_dump_ledger.h"

#include <algorithm>
#include <string_view>

namespace {

// A statement line is looked for this far; a CREATE TABLE line of a
// thousand columns is far shorter.
constexpr int64_t kMaxLine = int64_t{1} << 20;
// The texts a statement carries are no longer than this in all.
constexpr int64_t kMaxCarried = int64_t{1} << 20;
// The end of the file is looked for in pieces of this size.
constexpr size_t kPiece = 64 * 1024;
// The bytes of a gap looked at for the tables whose sections it holds.
constexpr size_t kMaxGapLook = 1 << 20;
// The head of a line read for its keyword.
constexpr size_t kHead = 24;

bool is_keyword_byte(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_';
}

// Whether a statement line holds text alone.
bool is_text(std::string_view line) {
  for (const char byte : line) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 && value != '\t' && value != '\r' && value != '\n') return false;
  }
  return true;
}

// A quoted name at offset of text, quotes removed; empty when none.
std::string quoted_at(std::string_view text, size_t offset) {
  if (offset >= text.size() || text[offset] != '"') return {};
  const size_t close = text.find('"', offset + 1);
  if (close == std::string_view::npos) return {};
  const std::string_view name = text.substr(offset + 1, close - offset - 1);
  if (name.empty() || name.find('\n') != std::string_view::npos) return {};
  return std::string(name);
}

// What an ALTER statement of a dump alters. "ALTER" followed by another
// word is a statement whose words were damaged: an ALTER TABLE run on into
// the text of the statements after it leaves "ALTER TAB" and other bytes.
bool alters_an_object(std::string_view rest) {
  static constexpr std::string_view kObjects[] = {
      "TABLE",        "SESSION",  "PROCEDURE", "FUNCTION", "PACKAGE",  "TRIGGER",    "USER",
      "VIEW",         "TYPE",     "INDEX",     "SEQUENCE", "SYNONYM",  "JAVA",       "LIBRARY",
      "MATERIALIZED", "SNAPSHOT", "DIMENSION", "CLUSTER",  "OPERATOR", "INDEXTYPE",  "ROLE",
      "PROFILE",      "OUTLINE",  "DATABASE",  "SYSTEM",   "RESOURCE", "ROLLBACK",   "TABLESPACE",
      "EDITION",      "CONTEXT",  "DIRECTORY", "ASSEMBLY", "MINING",   "EVALUATION", "RULE"};
  size_t letters = 0;
  while (letters < rest.size() && is_keyword_byte(rest[letters])) ++letters;
  // A head cut short of its second word's end is not judged by it.
  if (letters == rest.size()) return true;
  const std::string_view word = rest.substr(0, letters);
  return std::find(std::begin(kObjects), std::end(kObjects), word) != std::end(kObjects);
}

}  // namespace

ora_dump_ledger::ora_dump_ledger(dump_line_reader& lines, int64_t file_length)
    : m_lines(lines), m_file_length(file_length) {}

void ora_dump_ledger::run(int64_t from) {
  int64_t at = next_statement(from);
  while (at < m_file_length && !m_ended) {
    const int64_t next = take_statement(at);
    if (next > at) {
      m_accounted += next - at;
      at = next;
      continue;
    }
    if (zeros_to_end(at)) break;
    const int64_t resume = next_statement(at);
    note_gap(at, resume);
    at = resume;
  }
}

ora_statement_word ora_statement_word_of(std::string_view head) {
  size_t letters = 0;
  while (letters < head.size() && is_keyword_byte(head[letters])) ++letters;
  if (letters < 4 || head[0] < 'A' || head[0] > 'Z') return ora_statement_word::none;
  const std::string_view word = head.substr(0, letters);
  // METRICSU, METRICEU ... glued to their text.
  if (word.starts_with("METRIC") && word.size() >= 8) return ora_statement_word::metric;
  const bool ends = letters == head.size() || head[letters] == ' ' || head[letters] == '\n' ||
                    head[letters] == '"';
  if (!ends) return ora_statement_word::none;
  static constexpr std::string_view kOthers[] = {
      "ALTER",     "ANALSTATS", "ANALCOMPUTE",       "ANALYZE",         "COMMENT",
      "CALTER",    "GRANT",     "CONNECT",           "PROCACTION",      "EXECUTE",
      "BEGINTYPE", "ENDTYPE",   "BEGINSYNONYM4TYPE", "ENDSYNONYM4TYPE", "AUDIT",
      "REVOKE"};
  if (word == "TABLE") return ora_statement_word::table;
  if (word == "CREATE") return ora_statement_word::create;
  if (word == "INSERT") return ora_statement_word::insert;
  if (word == "ENDTABLE") return ora_statement_word::endtable;
  if (word == "EXIT") return ora_statement_word::exit;
  if (word == "ALTER" && (letters == head.size() || head[letters] != ' ' ||
                          !alters_an_object(head.substr(letters + 1))))
    return ora_statement_word::none;
  if (std::find(std::begin(kOthers), std::end(kOthers), word) != std::end(kOthers))
    return ora_statement_word::other;
  return ora_statement_word::none;
}

ora_dump_ledger::keyword ora_dump_ledger::statement_line(int64_t position, int64_t& line_end) {
  m_lines.read_at(position, kHead, m_text);
  const keyword kind = ora_statement_word_of(m_text);
  if (kind == keyword::none) return kind;
  m_lines.seek(position);
  line_end = m_lines.find_ahead('\n', kMaxLine);
  if (line_end < 0) {
    // A last line cut by zero bytes that run to the end: the cut is told
    // by the check of the dump's end.
    m_lines.seek(position);
    const int64_t zero = m_lines.find_ahead('\0', kMaxLine);
    if (zero < 0 || !zeros_to_end(zero)) return keyword::none;
    line_end = zero;
  }
  m_lines.read_at(position, static_cast<size_t>(line_end - position), m_text);
  // A CREATE statement's quoted text (a database link's address) may run
  // over lines.
  while (kind == keyword::create && std::count(m_text.begin(), m_text.end(), '\'') % 2 == 1) {
    m_lines.seek(line_end + 1);
    const int64_t more = m_lines.find_ahead('\n', kMaxLine - (line_end - position));
    if (more < 0) return keyword::none;
    line_end = more;
    m_lines.read_at(position, static_cast<size_t>(line_end - position), m_text);
  }
  return is_text(m_text) ? kind : keyword::none;
}

bool ora_dump_ledger::statement_at(int64_t position) {
  int64_t line_end = -1;
  return statement_line(position, line_end) != keyword::none;
}

int64_t ora_dump_ledger::next_statement(int64_t position) {
  m_lines.seek(position);
  for (;;) {
    if (!m_lines.skip_past('\n')) return m_file_length;
    // Most lines are row data: their first byte tells.
    const int first = m_lines.peek();
    if (first < 'A' || first > 'Z') continue;
    const int64_t at = m_lines.position();
    if (statement_at(at)) return at;
    m_lines.seek(at);
  }
}

bool ora_dump_ledger::zeros_to_end(int64_t position) {
  // Most places hold other bytes at once.
  m_lines.read_at(position, 1, m_text);
  if (m_text.empty() || m_text[0] != '\0') return m_text.empty();
  for (int64_t at = position;; at += static_cast<int64_t>(kPiece)) {
    m_lines.read_at(at, kPiece, m_text);
    if (m_text.find_first_not_of('\0') != std::string::npos) return false;
    if (m_text.size() < kPiece) return true;
  }
}

int64_t ora_dump_ledger::carried_text_end(int64_t position) {
  int64_t at = position;
  m_lines.read_at(at, 2, m_text);
  const bool long_form = m_text == "\xFD\xFF";
  if (long_form) at += 2;
  const auto followed = [&](int64_t next) {
    return next >= m_file_length || statement_at(next) || zeros_to_end(next);
  };
  for (int piece = 0; at - position <= kMaxCarried; ++piece) {
    // Reads and checks restore the position: kept at the piece, they stay
    // within the stream's window instead of loading it anew each time.
    m_lines.seek(at);
    m_lines.read_at(at, 2, m_text);
    if (m_text.size() < 2) return -1;
    const int64_t length = static_cast<uint8_t>(m_text[0]) |
                           static_cast<int64_t>(static_cast<uint8_t>(m_text[1])) << 8;
    at += 2;
    if (length == 0) {
      m_lines.read_at(at, 1, m_text);
      return m_text == "\n" && followed(at + 1) ? at + 1 : -1;
    }
    if (at + length >= m_file_length || !text_piece(at, length)) return -1;
    at += length;
    if (long_form || piece > 0) continue;
    // One piece ended by its line feed; else the feed is the low byte of
    // the next piece's length.
    m_lines.read_at(at, 1, m_text);
    if (m_text == "\n" && followed(at + 1)) return at + 1;
  }
  return -1;
}

bool ora_dump_ledger::text_piece(int64_t position, int64_t length) {
  std::string& piece = m_piece;
  m_lines.read_at(position, static_cast<size_t>(length), piece);
  if (piece.size() != static_cast<size_t>(length)) return false;
  // A length that ran over statements took lines that begin them.
  for (size_t feed = piece.find('\n'); feed != std::string::npos; feed = piece.find('\n', feed + 1))
    if (statement_at(position + static_cast<int64_t>(feed) + 1)) return false;
  return true;
}

int64_t ora_dump_ledger::take_statement(int64_t position) {
  int64_t line_end = -1;
  const keyword kind = statement_line(position, line_end);
  if (kind == keyword::none) return -1;
  if (line_end >= m_file_length || zeros_to_end(line_end)) return m_file_length;
  note_section(kind, position, line_end);
  int64_t next = line_end + 1;
  if (kind == keyword::exit) {
    // After the second EXIT line the rest is filler.
    m_ended = m_exit_seen;
    m_exit_seen = true;
    return next;
  }
  m_exit_seen = false;
  // The rows run up to the next statement; their framing is the row
  // reader's to check.
  if (kind == keyword::insert) return next_statement(line_end);
  if (next >= m_file_length || statement_at(next) || zeros_to_end(next)) return next;
  if (kind == keyword::metric) {
    // The text of a METRIC line may run on over lines that begin with a
    // blank or are empty.
    for (;;) {
      m_lines.read_at(next, 1, m_text);
      if (m_text != " " && m_text != "\n") break;
      m_lines.seek(next);
      if (!m_lines.skip_past('\n')) return -1;
      next = m_lines.position();
    }
    return statement_at(next) || zeros_to_end(next) ? next : -1;
  }
  return carried_text_end(next);
}

void ora_dump_ledger::note_section(keyword kind, int64_t position, int64_t line_end) {
  if (kind == keyword::endtable) {
    m_section.clear();
    return;
  }
  if (kind != keyword::table && kind != keyword::create) return;
  m_lines.read_at(position, static_cast<size_t>(std::min<int64_t>(line_end - position, 300)),
                  m_text);
  static constexpr std::string_view kCreateTable = "CREATE TABLE ";
  static constexpr std::string_view kMarker = "TABLE ";
  if (kind == keyword::create && m_text.starts_with(kCreateTable))
    m_section = quoted_at(m_text, kCreateTable.size());
  else if (kind == keyword::table)
    m_section = quoted_at(m_text, kMarker.size());
}

void ora_dump_ledger::note_gap(int64_t start, int64_t end) {
  ora_ledger_gap gap{start, end, {}};
  if (!m_section.empty()) gap.tables.push_back(m_section);
  // Sections that open inside the gap, from their marker or definition.
  m_lines.read_at(start, static_cast<size_t>(std::min<int64_t>(end - start, kMaxGapLook)), m_text);
  static constexpr std::string_view kMarker = "TABLE \"";
  for (size_t at = m_text.find(kMarker); at != std::string::npos;
       at = m_text.find(kMarker, at + 1)) {
    std::string name = quoted_at(m_text, at + kMarker.size() - 1);
    if (!name.empty() && std::find(gap.tables.begin(), gap.tables.end(), name) == gap.tables.end())
      gap.tables.push_back(std::move(name));
  }
  if (!gap.tables.empty()) m_section = gap.tables.back();
  m_gaps.push_back(std::move(gap));
}
