// The statement parsers of the catalogue scan.
#include "oracle_dump/ora_dump_statements.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "TK/wizard_shell.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_export_version.h"
#include "oracle_dump/ora_table_desc.h"
#include "platform/text_compare.h"

namespace {

// The text before "(" of a CREATE TABLE or INSERT line is a table name, or
// for a view-like table a short query; anything longer is not a statement.
constexpr size_t kMaxParenText = 4096;
// An INSERT line longer than this is not read as one (see the table's
// opening), so its end is looked for no further.
constexpr int64_t kMaxInsertLine = int64_t{1} << 20;
// The bytes of a line looked at for the column list and the binds of a
// damaged INSERT statement.
constexpr size_t kMaxInsertHead = 16 * 1024;
// How an INSERT statement's line begins, up to its table's name.
constexpr std::string_view kInsertHead = "INSERT INTO \"";
// ALTER texts compared when a repeated export writes them again.
constexpr int64_t kMaxComparedAlter = 64 * 1024;

long long ll(int64_t value) { return static_cast<long long>(value); }

// The leading decimal integer of a word, saturated to 32 bits; 0 without
// digits.
int32_t leading_int32(const std::string& word) {
  size_t at = 0;
  while (at < word.size() && word[at] == ' ') ++at;
  bool negative = false;
  if (at < word.size() && (word[at] == '+' || word[at] == '-')) negative = word[at++] == '-';
  int64_t value = 0;
  for (; at < word.size() && word[at] >= '0' && word[at] <= '9'; ++at) {
    value = value * 10 + (word[at] - '0');
    if (value > int64_t{1} << 32) value = int64_t{1} << 32;  // saturated below
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// One quoted name: no name the dump quotes holds a quote of its own.
bool is_quoted(const std::string& word) {
  return word.size() >= 3 && word.front() == '"' && word.back() == '"' &&
         word.find('"', 1) == word.size() - 1;
}

}  // namespace

ora_dump_statements::ora_dump_statements(ora_dump_reader& reader, dump_line_reader& lines,
                                         ora_dump_file_context& context)
    : m_reader(reader), m_lines(lines), m_context(context), m_tables(*context.m_pmap_tables) {}

std::string ora_dump_statements::embellish_name(const std::string& text, char quote) {
  if (text.size() >= 3 && text.front() == quote && text.back() == quote)
    return text.substr(1, text.size() - 2);
  return text;
}

std::wstring ora_dump_statements::wide(const std::string& text) {
  return m_reader.get_wstring(text.data(), text.size(), false);
}

bool ora_dump_statements::read_to_paren(std::string& out) {
  out.clear();
  bool cut = false;
  for (size_t read = 0;; ++read) {
    const int byte = m_lines.peek();
    if (byte < 0 || byte == '\n' || read == kMaxParenText) break;
    if (byte == '(') {
      trim_blanks(out);
      return true;
    }
    if (byte == 0) cut = true;
    if (!cut) out += static_cast<char>(byte);
    m_lines.skip_byte();
  }
  trim_blanks(out);
  return false;
}

std::string ora_dump_statements::find_tablespace(int64_t line_end) {
  // Words of this line only; each read moves on, and the line ends.
  while (m_lines.position() < line_end) {
    m_lines.read_word(m_word);
    if (m_word.empty()) break;
    if (m_word != "TABLESPACE") continue;
    m_lines.read_name(m_word);
    // A quoted name the line ends in before its closing quote was cut off
    // by damage, and control bytes are no part of a name: no tablespace is
    // known.
    if (!m_word.empty() && m_word.front() == '"' && (m_word.size() < 2 || m_word.back() != '"'))
      return {};
    // Nor is one that other bytes run on from, or a word without quotes
    // that no name is: the clause is damaged.
    if (ora_runs_on_past_quote(m_word)) return {};
    if (m_word.front() != '"' && !ora_bare_identifier(m_word)) return {};
    if (std::any_of(m_word.begin(), m_word.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
      return {};
    std::string tablespace = embellish_name(m_word, '"');
    tk_log_message(tk_log_trace, "Got tablespace: '%s'", tablespace.c_str());
    return tablespace;
  }
  return std::string();
}

ora_dump_statements::target ora_dump_statements::resolve(const std::string& name,
                                                         std::wstring& catalogue) {
  if (m_section.open && m_section.owner == m_owner && m_section.name == name) {
    if (m_section.ignored) return target::ignored;
    catalogue = m_section.catalogue;
    return target::table;
  }
  const auto owned = m_owner_names.find({m_owner, name});
  if (owned != m_owner_names.end() && !owned->second.empty()) {
    catalogue = owned->second;
    return target::table;
  }
  const auto unique = m_unique_names.find(wide(m_reader.get_full_name(name, m_owner)));
  if (unique == m_unique_names.end()) return target::none;
  catalogue = unique->second;
  return target::table;
}

void ora_dump_statements::end_open_section(int64_t position) {
  if (!m_section.open || m_section.ignored) return;
  const auto open = m_tables.find(m_section.catalogue);
  if (open != m_tables.end()) open->second.end_pos = position;
}

void ora_dump_statements::enter_table(const std::wstring& catalogue, const std::wstring& plain,
                                      const std::string& name, int64_t position) {
  // Name maps: a plain name met once is unique, met again it is not.
  if (m_non_unique_names.count(plain) == 0) {
    const auto unique = m_unique_names.find(plain);
    if (unique == m_unique_names.end()) {
      m_unique_names.emplace(plain, catalogue);
      tk_log_wmessage(tk_log_detail, L"inserted into map_unique_names:%s->%s", plain.c_str(),
                      catalogue.c_str());
    } else {
      m_non_unique_names[plain] = catalogue;
      m_unique_names.erase(unique);
      tk_log_wmessage(tk_log_detail, L"inserted into map_non_unique_names:%s->%s", plain.c_str(),
                      catalogue.c_str());
    }
  }
  end_open_section(position);

  m_tables[catalogue].start_pos = position;
  m_table_owners[catalogue] = m_owner;
  const auto [owned, fresh] = m_owner_names.try_emplace({m_owner, name}, catalogue);
  if (!fresh && owned->second != catalogue) owned->second.clear();
  m_section = section{true, false, catalogue, m_owner, name};
  m_section_ended = false;
  m_entered = {catalogue, m_damaged_clauses.size(), m_orphan_rows.size()};
  tk_log_wmessage(tk_log_trace, L"Table: %s", catalogue.c_str());
}

void ora_dump_statements::note_repeat(const std::wstring& catalogue, const std::string& name) {
  if (m_repeated.insert(catalogue).second) {
    const std::string line = tk_format(
        "Database contians 2 or more tables with the same name %ls\r\n", catalogue.c_str());
    tk_write_user_line(line);
  }
  m_section = section{true, true, catalogue, m_owner, name};
}

bool ora_dump_statements::redefined(const std::wstring& catalogue, const std::wstring& plain,
                                    const std::string& name, int64_t position, int64_t line_end) {
  // A repeated export defines a table again in the same words; in other
  // words (its line cut short by a repeated block, say) it is damage, and
  // the rows that follow may be the table's own. Where the dump names no
  // owners, the same name in two tablespaces is two owners' tables; a
  // definition that lost its tablespace clause is not, nor one in the
  // section of the first, with no marker of its own.
  const auto earlier = m_owner_names.find({m_owner, name});
  if (earlier == m_owner_names.end() || earlier->second.empty()) return false;
  const bool tablespace_lost = catalogue == plain || earlier->second == plain;
  const bool own_section = in_table_section() && m_section.catalogue == earlier->second;
  const bool other_tablespace =
      earlier->second != catalogue && !tablespace_lost && !own_section && !m_owners_named;
  const auto first = m_tables.find(earlier->second);
  if (first == m_tables.end()) return false;
  int64_t first_end = -1;
  const int64_t first_zero = first_zero_in_line(first->second.start_pos, first_end);
  std::string first_line;
  if (first_end > first->second.start_pos)
    m_lines.read_at(first->second.start_pos,
                    static_cast<size_t>(first_end - first->second.start_pos), first_line);
  m_lines.read_at(position, static_cast<size_t>(line_end - position), m_text);
  // Unless the two lines are one with a byte or a few changed, put in or
  // taken out: a tablespace's name damaged in one copy of a repeat.
  if (other_tablespace && !ora_near_name(first_line, m_text)) return false;
  m_lines.seek(line_end);
  if (first_line == m_text) {
    // A repeated export, or a block repeated over the first copy's INSERT
    // that brought the whole section again: where the first copy leads no
    // rows, this one leads them.
    if (!first->second.v_data_start_pos.empty()) return false;
    // What followed the first copy up to this one is the seam of the
    // block, which this copy holds whole: its damage costs nothing.
    if (m_entered.catalogue == earlier->second) {
      for (size_t report = m_entered.clauses; report < m_damaged_clauses.size(); ++report)
        withdraw_report(report);
      for (size_t report = m_entered.orphans; report < m_orphan_rows.size(); ++report)
        m_orphan_rows[report].clear();
    }
    end_open_section(position);
    note_repeat(earlier->second, name);
    take_place_of_first(first->second, earlier->second, name, -1, first_end + 1, position,
                        line_end);
    return true;
  }
  end_open_section(position);
  if (!first->second.v_data_start_pos.empty()) {
    // The first copy came with its rows: this one repeats it, and what
    // damaged it costs nothing.
    note_repeat(earlier->second, name);
    return true;
  }
  if (whole_copy_of(first_line, m_text)) {
    take_place_of_first(first->second, earlier->second, name, first_zero, first_end + 1, position,
                        line_end);
    return true;
  }
  m_doubtful_tables.insert(name);
  m_damaged_clauses.push_back("Table '" + shown_name(name) + "' is defined again at byte " +
                              std::to_string(position) + ", otherwise than at byte " +
                              std::to_string(first->second.start_pos) +
                              ": the dump is damaged there, and the statements and rows after "
                              "the second definition are left out.");
  m_section = section{true, true, earlier->second, m_owner, name};
  return true;
}

bool ora_dump_statements::whole_copy_of(const std::string& damaged, const std::string& whole) {
  // The same column list and clauses up to a zero byte in the first line,
  // none in the second: the first line's end was lost, not its definition.
  const size_t zero = damaged.find('\0');
  if (zero == std::string::npos || whole.find('\0') != std::string::npos) return false;
  const size_t list_end = column_list_end(whole);
  return list_end != std::string::npos && list_end < zero &&
         damaged.compare(0, list_end + 1, whole, 0, list_end + 1) == 0;
}

void ora_dump_statements::take_place_of_first(table_pos& first, const std::wstring& catalogue,
                                              const std::string& name, int64_t first_zero,
                                              int64_t after_first, int64_t position,
                                              int64_t line_end) {
  // Where only the table's marker stands between the first line and this
  // one, what the damage cut off the first line this one holds whole: its
  // report is withdrawn.
  if (first_zero >= 0 && first_zero == m_damaged_at &&
      m_damaged_report < m_damaged_clauses.size() &&
      only_marker_between(after_first, position, name))
    withdraw_report(m_damaged_report);
  first.start_pos = position;
  m_section = section{true, false, catalogue, m_owner, name};
  m_section_ended = false;
  m_insert_line = line_end + 1;
  expect_statement(line_end + 1);
}

bool ora_dump_statements::only_marker_between(int64_t start, int64_t end, const std::string& name) {
  if (start == end) return true;
  const std::string marker = "TABLE \"" + name + "\"\n";
  if (end - start != static_cast<int64_t>(marker.size())) return false;
  m_lines.read_at(start, marker.size(), m_text);
  return m_text == marker;
}

void ora_dump_statements::leave_out_table(const std::string& name, int64_t position) {
  m_left_out[name] = m_damaged_clauses.size();
  m_damaged_clauses.push_back("Table '" + shown_name(name) +
                              "' is left out: its CREATE TABLE statement at byte " +
                              std::to_string(position) + " is damaged.");
  m_skipped.insert(name);
  m_damaged_tables.insert(name);
  close_section(position);
}

bool ora_dump_statements::column_list_damaged(int64_t position, const std::string& line,
                                              int64_t& zero) {
  // Zero bytes in the line: in its column list the definition is lost;
  // after it, the statements that followed it. Words after the list that
  // begin no clause of a table's (another statement's run on into it)
  // leave the list itself in doubt.
  int64_t line_end = -1;
  zero = first_zero_in_line(position, line_end);
  const size_t list_end = column_list_end(line);
  if (zero >= 0) return list_end == std::string::npos;
  return list_end != std::string::npos &&
         !ora_table_clauses_follow(std::string_view(line).substr(list_end + 1));
}

void ora_dump_statements::withdraw_report(size_t report) {
  // Emptied, not erased: other reports are known by their places; finish
  // drops the emptied ones.
  m_damaged_clauses[report].clear();
}

void ora_dump_statements::take_back_left_out(const std::string& name) {
  const auto left_out = m_left_out.find(name);
  if (left_out == m_left_out.end()) return;
  withdraw_report(left_out->second);
  m_skipped.erase(name);
  m_damaged_tables.erase(name);
  m_left_out.erase(left_out);
}

void ora_dump_statements::parse_table_description(int64_t position) {
  tk_log_message(tk_log_trace, "ora_dump_reader::parse_table_description(%lld)", ll(position));
  return_to_section_owner();
  const int64_t after_keyword = m_lines.position();
  const bool has_paren = read_to_paren(m_text);
  const bool at_end = m_lines.peek() < 0;
  // Until its line is known to be whole, this statement may be the one a
  // cut ends in.
  if (is_quoted(m_text)) m_undefined = embellish_name(m_text, '"');
  if (!m_undefined) m_undefined.emplace();
  if (!has_paren && at_end) return;
  const std::optional<std::string> undefined = std::move(m_undefined);
  m_undefined.reset();
  if (m_text.size() >= 12 && m_text.find(" OF XMLTYPE ") != std::string::npos) {
    tk_log_message(tk_log_user, "Table of XML TYPE found at position %lld, skip it", ll(position));
    // Its rows are left out on purpose, not for want of a definition.
    m_skipped.insert(embellish_name(m_text.substr(0, m_text.find(" OF XMLTYPE ")), '"'));
    return;
  }
  const std::string name = embellish_name(m_text, '"');
  const std::string plain = m_reader.get_full_name(name, m_owner);
  if (plain.size() >= 7 &&
      (plain.find("SELECT ") != std::string::npos || plain.find("select ") != std::string::npos)) {
    tk_log_message(tk_log_user, "View found at position %lld, skip it", ll(position));
    return;
  }
  // A CREATE TABLE line gives the name its marker gave: where what stands
  // before its column list no longer reads as a name, or as one longer
  // than a name may be (run on over clauses to another quote), the line is
  // damaged.
  const bool named = is_quoted(m_text) && !name_too_long(name);
  if (has_paren && !named && !m_marker.empty()) {
    // On the line's line feed: the statement after it is the scan's.
    m_lines.seek(after_keyword);
    if (m_lines.skip_past('\n')) m_lines.seek(m_lines.position() - 1);
    leave_out_table(m_marker, position);
    return;
  }
  if (!has_paren || name.empty()) {
    tk_log_message(tk_log_trace, "No table name before '(' at position %lld, skip it",
                   ll(position));
    return;
  }

  m_lines.seek(after_keyword);
  if (!m_lines.skip_past('\n')) {
    tk_log_message(tk_log_trace, "seek_to_symbols failed, return");
    m_undefined = undefined;
    return;
  }
  const int64_t line_end = m_lines.position() - 1;
  // The line from after its keyword to its line feed.
  std::string line;
  m_lines.read_at(after_keyword, static_cast<size_t>(line_end - after_keyword), line);
  note_constraint_names(line);
  int64_t zero = -1;
  if (column_list_damaged(position, line, zero)) {
    leave_out_table(name, position);
    m_lines.seek(line_end);
    return;
  }
  m_lines.seek(after_keyword);
  const std::string tablespace = find_tablespace(line_end);
  m_lines.seek(line_end);

  std::wstring wide_plain = wide(plain);
  const std::wstring catalogue = catalogue_name(name, tablespace, wide_plain);
  tk_write_user_line(
      tk_format("Read table '%ls' at position %lld\r\n", wide_plain.c_str(), ll(position)));
  if (redefined(catalogue, wide_plain, name, position, line_end)) return;
  if (m_tables.count(catalogue) != 0) {
    end_open_section(position);
    note_repeat(catalogue, name);
    return;
  }
  take_back_left_out(name);
  note_name_unlike_marker(name, position);
  enter_table(catalogue, wide_plain, name, position);
  check_columns(catalogue, name, position, line);
  note_unreadable_name(position, name, line, "CREATE TABLE");
  // The line after a table's definition begins its rows, if it has any.
  m_insert_line = line_end + 1;
  if (zero < 0) {
    expect_statement(line_end + 1);
  } else if (zeros_within_clauses(zero, line_end, name)) {
    // The check of the line's start told of them too.
    if (m_pending_damage == zero) m_pending_damage = -1;
    expect_statement(line_end + 1);
  } else {
    note_damaged_statements(zero);
  }
}

bool ora_dump_statements::zeros_within_clauses(int64_t zero, int64_t line_end,
                                               const std::string& name) {
  // Text of the clauses after them up to the line feed, and the table's own
  // INSERT on the next line: the zero bytes took bytes of its clauses
  // alone, which convert nothing.
  m_lines.read_at(zero, static_cast<size_t>(line_end - zero), m_text);
  const size_t text = m_text.find_first_not_of('\0');
  if (text == std::string::npos || text == 0) return false;
  const bool clauses = std::all_of(m_text.begin() + static_cast<std::ptrdiff_t>(text), m_text.end(),
                                   [](char c) { return c >= ' ' && c <= '~'; });
  if (!clauses || ora_default_remains(std::string_view(m_text).substr(text))) return false;
  const std::string insert = std::string(kInsertHead) + name + "\" (";
  m_lines.read_at(line_end + 1, insert.size(), m_text);
  return m_text == insert;
}

bool ora_dump_statements::name_too_long(const std::string& name) const {
  return ora_name_too_long(name, export_longest_name(m_context.m_str_version));
}

std::wstring ora_dump_statements::catalogue_name(const std::string& name,
                                                 const std::string& tablespace,
                                                 std::wstring& plain) {
  auto catalogue_of = [&](const std::wstring& plain_name) {
    return tablespace.empty() ? plain_name : wide(tablespace + ".") + plain_name;
  };
  std::wstring catalogue = catalogue_of(plain);
  tk_log_wmessage(tk_log_detail, L"wstr_copy_tablename='%s', wstr_tablename='%s'",
                  catalogue.c_str(), plain.c_str());
  if (m_tables.count(catalogue) != 0 && m_table_owners[catalogue] != m_owner) {
    // Another owner's table of the same name: known by the owner's name.
    const std::wstring qualified = wide(m_owner + "." + name);
    const std::wstring qualified_catalogue = catalogue_of(qualified);
    if (!m_owner.empty() && (m_tables.count(qualified_catalogue) == 0 ||
                             m_table_owners[qualified_catalogue] == m_owner)) {
      plain = qualified;
      catalogue = qualified_catalogue;
    }
  }
  return catalogue;
}

void ora_dump_statements::note_name_unlike_marker(const std::string& name, int64_t position) {
  // A table's marker and its CREATE TABLE line give one name: a name a
  // byte or a few from the marker's is a damaged copy of it. Where the
  // marker names a table not defined yet, the check of marked tables tells
  // which copy is damaged; where it names one defined before (an export
  // repeated), the second definition would pass for another table.
  if (m_marker.empty() || name == m_marker || !ora_near_name(name, m_marker)) return;
  std::wstring catalogue;
  if (resolve(m_marker, catalogue) != target::table) return;
  m_misnamed_reports.insert(m_damaged_clauses.size());
  m_damaged_clauses.push_back("Table '" + shown_name(name) + "', defined at byte " +
                              std::to_string(position) + ", is named otherwise than its marker ('" +
                              shown_name(m_marker) + "') before it: one of the two is damaged.");
}

void ora_dump_statements::check_columns(const std::wstring& catalogue, const std::string& name,
                                        int64_t position, const std::string& line) {
  const size_t open = line.find('(');
  if (open == std::string::npos) return;
  const std::string body = line.substr(open);
  m_columns[catalogue] = ora_column_names(body);
  if (body.find(" PRIMARY KEY") != std::string::npos || body.find(" UNIQUE") != std::string::npos)
    m_keyed_tables.insert(name);
  const std::string key = ora_damaged_body_key(body, m_columns[catalogue]);
  if (!key.empty()) {
    m_doubtful_tables.insert(name);
    m_damaged_clauses.push_back("Constraint '" + tk_ucs2_to_utf8(wide(key)) + "' of table '" +
                                shown_name(name) +
                                "' is left out: its clause in the CREATE TABLE statement at byte " +
                                std::to_string(position) + " is damaged.");
  }
  const std::string imprecise = ora_damaged_precision(body);
  if (!imprecise.empty())
    m_damaged_clauses.push_back(
        "The precision of column '" + tk_ucs2_to_utf8(wide(imprecise)) + "' of table '" +
        shown_name(name) + "' in the CREATE TABLE statement at byte " + std::to_string(position) +
        " is damaged: it is none Oracle gives, and the column is made as "
        "a NUMBER without one.");
  const std::string column = ora_damaged_not_null(body);
  if (column.empty()) return;
  m_damaged_clauses.push_back("The NOT NULL constraint of column '" +
                              tk_ucs2_to_utf8(wide(column)) + "' of table '" + shown_name(name) +
                              "' is left out: its clause in the CREATE TABLE statement at byte " +
                              std::to_string(position) + " is damaged.");
}

void ora_dump_statements::check_insert_line(int64_t position) {
  m_rows_after_alter = false;
  if (position != m_insert_line) return;
  m_insert_line = -1;
  static constexpr std::string_view kAlter = "ALTER TABLE ";
  m_lines.read_at(position, kInsertHead.size(), m_text);
  if (m_text.size() != kInsertHead.size()) return;
  // The column defaults of a table are set between its definition and its
  // rows: the rows begin after them.
  if (m_text.compare(0, kAlter.size(), kAlter) == 0) {
    m_rows_after_alter = true;
    return;
  }
  // An INSERT statement that no longer reads as one, whose rows would be
  // passed over as if the table had none: its keyword kept and what
  // follows it changed, or its head a few bytes off.
  static constexpr std::string_view kInsertWord = "INSERT ";
  const bool keyword_kept = m_text != kInsertHead && m_text.starts_with(kInsertWord);
  if (!m_section.open || m_section.ignored || !(keyword_kept || damaged_insert_at(position)))
    return;
  note_damaged_insert(position, m_section.name);
}

bool ora_dump_statements::damaged_insert_at(int64_t position) {
  // Most lines are rows: their first bytes are far from an INSERT's.
  m_lines.read_at(position, ora_insert_head_size, m_text);
  const size_t changes = ora_insert_head_changes(m_text);
  if (changes == 0 || changes > 3) return false;
  m_lines.read_at(position, kMaxInsertHead, m_text);
  return ora_damaged_insert(std::string_view(m_text).substr(0, m_text.find('\n')));
}

bool ora_dump_statements::note_damaged_insert_line(int64_t position) {
  // The table its name gives, else the one whose section it is in.
  const size_t open = m_text.find('"');
  const size_t close = open == std::string::npos ? open : m_text.find('"', open + 1);
  const std::string name =
      close == std::string::npos ? std::string() : m_text.substr(open + 1, close - open - 1);
  std::wstring catalogue;
  if (!name.empty() && resolve(name, catalogue) == target::table)
    note_damaged_insert(position, name);
  else if (m_section.open && !m_section.ignored)
    note_damaged_insert(position, m_section.name);
  else
    return false;
  return true;
}

void ora_dump_statements::note_damaged_insert(int64_t position, const std::string& name) {
  if (position == m_damaged_insert) return;
  m_damaged_insert = position;
  m_orphan_rows.push_back("The rows of table '" + shown_name(name) +
                          "' are left out: the INSERT statement at byte " +
                          std::to_string(position) + " that begins them is damaged.");
}

void ora_dump_statements::note_connect(const std::string& owner) {
  m_owners_named = true;
  if (!m_owner_to_return.empty()) {
    // Grants by another user end by naming the table's owner again: a name
    // a byte or a few away from it is that name damaged.
    const bool returns = owner == m_owner_to_return || ora_near_name(owner, m_owner_to_return);
    m_owner = returns ? m_owner_to_return : owner;
    m_owner_to_return.clear();
    return;
  }
  // In a section a marker opened: one that ends with ENDTABLE.
  if (in_table_section() && !m_marker.empty() && owner != m_section.owner)
    m_owner_to_return = m_section.owner;
  m_owner = owner;
}

void ora_dump_statements::return_to_section_owner() {
  if (m_owner_to_return.empty()) return;
  tk_log_message(tk_log_trace, "The owner '%s' comes back where its CONNECT line was lost",
                 m_owner_to_return.c_str());
  m_owner = m_owner_to_return;
  m_owner_to_return.clear();
}

void ora_dump_statements::close_section(int64_t position) {
  return_to_section_owner();
  if (m_section.open && !m_section.ignored && m_tables.count(m_section.catalogue) != 0) {
    tk_log_wmessage(tk_log_trace, L"Store end pos. for previous table '%s': %lld",
                    m_section.catalogue.c_str(), ll(position));
    end_open_section(position);
    tk_log_wmessage(tk_log_detail, L"StoreD end pos. for previous table: %lld", ll(position));
  }
  m_section = section{};
  m_section_ended = false;
  m_marked = true;
}

void ora_dump_statements::note_part_title(int64_t position) {
  static constexpr std::string_view kLastPart = "METRICSUEnable enforce constraints";
  // Enough of the title that no other part's begins so.
  static constexpr size_t kTold = std::string_view("METRICSUEnable").size();
  m_lines.read_at(position, kLastPart.size(), m_text);
  const std::string_view intact = std::string_view(m_text).substr(0, m_text.find('\0'));
  const bool cut = intact.size() < m_text.size();
  if (intact.size() >= kTold && kLastPart.starts_with(intact) &&
      (cut || intact.size() == kLastPart.size()))
    note_final_part();
}

void ora_dump_statements::note_section_end(int64_t position) {
  return_to_section_owner();
  m_section_ended = true;
  m_marker.clear();
  const size_t reports = m_damaged_clauses.size() + m_orphan_rows.size();
  // A healthy dump opens every section it ends with a marker line. Without
  // one, and with a run of zero bytes in the line before, the damage there
  // took the marker and the statements after it, unless a report already
  // told of damage since the last section ended. (A carried text ends its
  // line with two zero bytes of its own, and rows hold runs of them; a
  // block repeated over an ENDTABLE line brings one without its marker,
  // and costs nothing.)
  if (!m_marked && reports == m_reports_at_end) {
    constexpr int64_t kLookedBack = 4096;
    static constexpr std::string_view kZeroRun("\0\0\0", 3);
    const int64_t from = std::max<int64_t>(0, position - 1 - kLookedBack);
    m_lines.read_at(from, static_cast<size_t>(std::max<int64_t>(0, position - 1 - from)), m_text);
    const size_t feed = m_text.rfind('\n');
    const size_t line = feed == std::string::npos ? 0 : feed + 1;
    const std::string_view before = std::string_view(m_text).substr(line);
    // Rows end their line with FF FF after values that hold zero bytes.
    const size_t zeros =
        before.ends_with("\xFF\xFF") ? std::string_view::npos : before.find(kZeroRun);
    if (zeros != std::string_view::npos)
      note_damaged_statements(from + static_cast<int64_t>(line + zeros));
  }
  m_marked = false;
  m_reports_at_end = m_damaged_clauses.size() + m_orphan_rows.size();
}

void ora_dump_statements::note_marker(const std::string& name) {
  const std::string plain = embellish_name(name, '"');
  m_marker = plain;
  // A later marker of a created table, or of one left out, heads its
  // foreign keys.
  if (mark_if_undefined(plain))
    m_undefined = plain;
  else
    m_undefined.reset();
}

void ora_dump_statements::note_statistics_line(int64_t position) {
  const int64_t saved = m_lines.position();
  m_lines.read_word(m_word);  // TR, TS, IR, IS or CR
  if (m_word.size() == 2) {
    const bool of_index = m_word == "IR";
    m_lines.read_name(m_word);
    const std::string name = embellish_name(m_word, '"');
    if (!name.empty()) mark_if_undefined(name);
    // The index they name is read only where a check needs it: right
    // after its statement, or after zero bytes its name may tell of.
    const bool after_index = position == m_last_index.end;
    if (of_index && (after_index || !m_zeroed_index_heads.empty())) {
      const std::string named = index_statistics_name();
      if (!named.empty() && m_section.open && !m_section.ignored)
        m_index_statistics.push_back({m_section.catalogue, named, position});
      if (after_index) check_index_statistics(position, name, named);
    }
  }
  m_lines.seek(saved);
}

bool ora_dump_statements::mark_if_undefined(const std::string& name) {
  std::wstring catalogue;
  if (resolve(name, catalogue) != target::none || m_skipped.count(name) != 0) return false;
  marked_table& marked = m_marked_undefined[{m_owner, name}];
  if (marked.markers.empty()) marked.shown = shown_name(name);
  marked.markers.insert(m_lines.position());
  return true;
}

std::string ora_dump_statements::shown_name(const std::string& name) {
  return tk_ucs2_to_utf8(wide(m_reader.get_full_name(name, m_owner)));
}

std::vector<std::string> ora_dump_statements::cut_losses() {
  if (m_undefined) {
    if (m_undefined->empty())
      return {"A table is lost: the dump ends inside its definition, before its name."};
    return {"Table '" + shown_name(*m_undefined) +
            "' is lost: the dump ends inside its definition."};
  }
  if (!m_section.open || m_section.ignored) return {};
  const auto open = m_tables.find(m_section.catalogue);
  if (open == m_tables.end()) return {};
  if (!open->second.v_data_start_pos.empty() && !m_insert_cut) {
    // In a dump that ends each table's section with its end line, a
    // section without one lost what follows its rows.
    m_lines.seek(open->second.v_data_start_pos.back());
    if (m_lines.skip_past("\nENDTABLE\n")) return {};
    m_lines.seek(0);
    if (!m_lines.skip_past("\nENDTABLE\n") || m_lines.position() > open->second.start_pos)
      return {};
    return {"What followed the rows of table '" + shown_name(m_section.name) +
            "' (its keys, indexes and column defaults, if it had any) is lost: the dump ends "
            "before the end of its section."};
  }
  // A table exported without rows has no INSERT; its end line shows that
  // nothing of it was lost.
  m_lines.seek(open->second.start_pos);
  if (!m_insert_cut && m_lines.skip_past("\nENDTABLE\n")) return {};
  return {"The rows of table '" + shown_name(m_section.name) +
          "' are lost: the dump ends before they begin."};
}

void ora_dump_statements::parse_index(int64_t position, bool unique) {
  tk_log_message(tk_log_trace, "ora_dump_reader::parse_index(%lld,'%s',b_unique=%d)", ll(position),
                 m_owner.c_str(), unique ? 1 : 0);
  const int64_t start = m_lines.position();
  if (damaged_line(position)) return;
  m_lines.read_name(m_word);
  tk_log_message(tk_log_detail, "str_buffer1=%s", m_word.c_str());
  if (m_lines.peek() < 0) return;
  const std::string index_name = embellish_name(m_word, '"');
  // Inside a table's section, an index belongs to a table the dump
  // defines: a statement that does not name one after ON is damaged, as
  // is one whose name other bytes run on from or lost a quote.
  const bool in_section = m_section.open && !m_section.ignored;
  if (m_word.empty() || m_word.front() != '"') {
    if (in_section) note_damaged_index(position, m_word.substr(0, m_word.find('"')));
    return;
  }
  if (ora_runs_on_past_quote(m_word)) {
    if (in_section) note_damaged_index(position, m_word.substr(1, m_word.find('"', 1) - 1));
    return;
  }
  if (name_too_long(index_name)) {
    if (in_section) note_damaged_index(position, index_name);
    return;
  }
  m_lines.read_word(m_word);
  tk_log_message(tk_log_detail, "str_buffer2=%s", m_word.c_str());
  if (!platform::equal_no_case_ascii(m_word, "ON")) {
    if (m_word.size() == 2 || in_section) note_damaged_index(position, index_name);
    return;
  }
  m_lines.read_name(m_word);
  tk_log_message(tk_log_detail, "str_buffer3=%s", m_word.c_str());
  if (m_lines.peek() < 0) return;
  if (!is_quoted(m_word)) {
    if (in_section) note_damaged_index(position, index_name);
    return;
  }

  const std::string name = embellish_name(m_word, '"');
  tk_log_message(tk_log_detail, "str_buffer4=%s", name.c_str());
  std::wstring catalogue;
  // Dumps index tables they do not define (temporary ones, the outlines')
  // outside any table's section.
  const target found = resolve(name, catalogue);
  if (found != target::table) {
    tk_log_message(tk_log_detail, "%s is not found in map_unique_names", name.c_str());
    if (found == target::none && in_section && m_skipped.count(name) == 0)
      m_damaged_clauses.push_back("Index '" + tk_ucs2_to_utf8(wide(index_name)) +
                                  "' is left out: its CREATE INDEX statement at byte " +
                                  std::to_string(position) + section_where() +
                                  " names the table '" + shown_name(name) +
                                  "', which the dump does not define.");
    return;
  }
  if (!check_index_list(position, index_name, name, catalogue, unique)) return;
  // The words check_index_list read, up to the column list's end.
  const std::string columns = m_text.substr(0, m_text.find(')'));
  tk_log_message(tk_log_trace, "Read CREATE INDEX section at position: %lld", ll(position));
  const auto table = m_tables.find(catalogue);
  if (table != m_tables.end() && m_lines.skip_past('\n')) {
    const int64_t end = m_lines.position();
    tk_log_message(tk_log_detail, "end_pos=%lld", ll(end));
    expect_statement(end);
    std::string line;
    m_lines.read_at(start, static_cast<size_t>(end - start), line);
    // What follows the name's closing quote.
    const size_t name_end = line.find('"', line.find('"') + 1);
    const std::string definition = line.substr(std::min(name_end, line.size()));
    if (defined_under_other_name(catalogue, index_name, definition, unique)) {
      tk_log_message(tk_log_trace, "Index '%s' repeats another's definition: passed over",
                     index_name.c_str());
      return;
    }
    std::vector<index_span>& spans = table->second.index_poses;
    const index_span span{start, end, unique ? index_span_kind::unique : index_span_kind::plain};
    const auto [place, first] = m_index_places.try_emplace(
        {catalogue, index_name}, index_place{spans.size(), columns, definition, unique});
    if (!first && place->second.columns != columns) {
      // A table's index is defined once; a repeated export repeats it
      // word for word. On other columns, a block was repeated across the
      // first statement, whose seam gave it the columns the repeat begins
      // with: the whole second one takes its place.
      spans[place->second.span] = span;
      place->second.columns = columns;
    } else {
      spans.push_back(span);
    }
    m_last_index = recorded_index{index_name, name, catalogue, end};
    const size_t report = note_unreadable_name(position, name, line, "CREATE INDEX");
    if (unique && report != SIZE_MAX)
      m_unreadable_indexes.push_back(damaged_index{catalogue, index_name, report});
  }
  tk_log_message(tk_log_detail, "ora_dump_reader::parse_index - END");
}

bool ora_dump_statements::defined_under_other_name(const std::wstring& catalogue,
                                                   const std::string& index_name,
                                                   const std::string& definition,
                                                   bool unique) const {
  for (const auto& [key, place] : index_places_of(catalogue))
    if (key.second != index_name && place.unique == unique && place.definition == definition)
      return true;
  return false;
}

void ora_dump_statements::parse_sequence(int64_t position) {
  tk_log_message(tk_log_trace, "ora_dump_reader::parse_sequence(%lld)", ll(position));
  m_lines.read_name(m_word);
  tk_log_message(tk_log_trace, "str_buffer1=%s", m_word.c_str());
  if (m_word.empty()) return;
  const std::wstring name = wide(m_word);

  // The words are taken by count: MINVALUE m MAXVALUE M INCREMENT BY i
  // START WITH s, then three more of which the third may be CYCLE.
  auto number_after = [this](int skipped) {
    for (int i = 0; i < skipped; ++i) m_lines.read_word(m_text);
    m_lines.read_word(m_text);
    return leading_int32(m_text);
  };
  const int32_t min_value = number_after(1);
  tk_log_message(tk_log_trace, "MINVALUE=%d", min_value);
  const int32_t max_value = number_after(1);
  tk_log_message(tk_log_trace, "MAXVALUE=%d", max_value);
  const int32_t increment = number_after(2);
  tk_log_message(tk_log_trace, "INCREMENT=%d", increment);
  const int32_t start_with = number_after(2);
  tk_log_message(tk_log_trace, "START_WITH=%d", start_with);
  for (int i = 1; i <= 3; ++i) {
    m_lines.read_word(m_text);
    tk_log_message(tk_log_trace, "str_buffer%d=%s", i, m_text.c_str());
  }
  const bool cycle = m_text == "CYCLE";
  m_context.m_sequences.emplace_back(name, start_with, increment, min_value, max_value, cycle);
}

bool ora_dump_statements::same_alter_recorded(const table_pos& table, int64_t start, int64_t end) {
  const int64_t length = end - start;
  if (length > kMaxComparedAlter) return false;
  std::string recorded;
  m_lines.read_at(start, static_cast<size_t>(length), m_text);
  for (const auto& [first, last] : table.alters) {
    if (last - first != length) continue;
    m_lines.read_at(first, static_cast<size_t>(length), recorded);
    if (recorded == m_text) return true;
  }
  return false;
}

void ora_dump_statements::note_alter_of_no_table(int64_t position, const std::string& name) {
  // Zero bytes in its line ran over the name and maybe the statements
  // after it.
  if (damaged_line(position)) return;
  // No name on its line: a byte changed into a line feed cut the statement
  // in two, and what it set is lost.
  if (name.empty()) {
    note_damaged_alter(position, name);
    return;
  }
  // Its table name was damaged: the key or default it sets would vanish.
  // Within a table's section, a name near the table's is that table's.
  if (const std::string* table = section_table(); table != nullptr && ora_near_name(name, *table))
    m_doubtful_tables.insert(*table);
  if (m_skipped.count(name) == 0)
    m_damaged_clauses.push_back("The ALTER TABLE statement at byte " + std::to_string(position) +
                                section_where() + " is left out: it names the table '" +
                                shown_name(name) + "', which the dump does not define.");
}

bool ora_dump_statements::parse_alter(int64_t position) {
  tk_log_message(tk_log_detail, "ora_dump_reader::parse_alter");
  const bool rows_follow = m_rows_after_alter;
  m_rows_after_alter = false;
  m_lines.read_name(m_word);
  tk_log_message(tk_log_detail, "str_buffer=%s", m_word.c_str());
  const std::string name = embellish_name(m_word, '"');
  std::wstring catalogue;
  const target found = resolve(name, catalogue);
  if (found == target::none) {
    note_alter_of_no_table(position, name);
    return false;
  }
  if (found == target::ignored) {
    m_lines.skip_past('\n');
    return true;
  }
  const auto table = m_tables.find(catalogue);
  if (table == m_tables.end()) return true;

  const int64_t start = m_lines.position();
  tk_log_wmessage(tk_log_trace, L"Read ALTER section for table '%S' at position: %lld",
                  m_reader.get_full_name(name, m_owner).c_str(), ll(start));
  int64_t end = -1;
  if (m_lines.skip_past('\n')) {
    end = m_lines.position();
    tk_log_message(tk_log_detail, "CR/LF found, pos_end=%lld", ll(end));
  } else {
    tk_log_message(tk_log_detail, "CR/LF NOT found");
    m_lines.seek(start);
    if (m_lines.skip_past('\0')) end = m_lines.position();
  }
  if (end < 0) return true;
  // A repeated export, or a block repeated by damage, writes an ALTER
  // statement again; one copy is kept. Outside a repeated export a column
  // default is left to its own checks: its text follows the line.
  if (same_alter_recorded(table->second, start, end) &&
      (m_repeated.count(catalogue) != 0 ||
       ora_default_statement(m_text) == ora_default_form::none)) {
    tk_log_wmessage(tk_log_trace, L"ALTER of '%s' at %lld repeats an earlier one, skip it",
                    catalogue.c_str(), ll(start));
    m_lines.seek(end);
    return true;
  }
  if (end - start <= kMaxComparedAlter) {
    m_lines.read_at(start, static_cast<size_t>(end - start), m_text);
    note_constraint_names(m_text);
    if (m_text.rfind(" ENABLE CONSTRAINT ", 0) == 0) {
      note_final_part();
      note_enabled_constraint(name, position);
    }
    const auto columns = m_columns.find(catalogue);
    if (ora_damaged_constraint(
            m_text, columns == m_columns.end() ? std::set<std::string>() : columns->second)) {
      note_damaged_constraint(position, name, start);
      m_lines.seek(end);
      return true;
    }
    const ora_default_form form = ora_default_statement(m_text);
    if (form != ora_default_form::none &&
        (form == ora_default_form::damaged ||
         !default_readable(
             end, columns == m_columns.end() ? std::set<std::string>() : columns->second))) {
      m_damaged_clauses.push_back("A column default of table '" + shown_name(name) +
                                  "' is left out: its ALTER TABLE statement at byte " +
                                  std::to_string(position) + " is damaged.");
      m_lines.seek(end);
      skip_default_text(start, end, form == ora_default_form::damaged);
      return true;
    }
  }
  // Zero bytes ran over its text and maybe over statements after it. Its
  // own damage is never excused as damage among the statistics after it.
  const size_t reports = m_damaged_clauses.size();
  if (damaged_line(position)) {
    if (m_damaged_clauses.size() == reports) note_damaged_alter(position, name);
    if (end - start <= kMaxComparedAlter) {
      m_lines.read_at(start, static_cast<size_t>(end - start), m_text);
      note_alter_after_zeros(start, m_text);
    }
    m_lines.seek(end);
    return true;
  }
  if (end - start <= kMaxComparedAlter && !note_alter_keys(position, name, catalogue)) {
    m_lines.seek(end);
    return true;
  }
  table->second.alters.emplace_back(start, end);
  skip_default_text(start, end);
  // After a key a statement follows; after a default, the text that sets it.
  if (m_lines.position() == end) expect_statement(end);
  if (rows_follow && m_section.open && !m_section.ignored && m_section.catalogue == catalogue)
    m_insert_line = m_lines.peek() == '\n' ? m_lines.position() + 1 : m_lines.position();
  return true;
}

void ora_dump_statements::note_damaged_constraint(int64_t position, const std::string& name,
                                                  int64_t start) {
  // In the last part, or where what is left of it enables a constraint,
  // the statement converts nothing (as in note_damaged_alter).
  if (m_final_part) return;
  if (ora_enables_constraint(m_text)) {
    note_final_part();
    return;
  }
  // Told by its own words, not by those of a statement whose rest follows
  // zero bytes in its line.
  std::string next_table;
  const size_t next = ora_alter_after_zeros(m_text, next_table);
  const std::string kind = ora_constraint_kind(std::string_view(m_text).substr(0, next));
  m_damaged_clauses.push_back(kind + " of table '" + shown_name(name) +
                              "' is left out: its ALTER TABLE statement at byte " +
                              std::to_string(position) + " is damaged.");
  if (kind != "A foreign key") m_doubtful_tables.insert(name);
  // This report tells the loss: a name in its words is told too.
  note_quoted_names(m_text);
  // Zero bytes in it may have run over the next statement, of which this
  // line holds the rest.
  if (next != std::string_view::npos)
    note_damaged_alter(start + static_cast<int64_t>(next), next_table);
}

void ora_dump_statements::note_foreign_key(const std::string& name, const std::string& text) {
  std::string key;
  std::string referenced;
  if (!ora_foreign_key_target(text, key, referenced)) return;
  m_foreign_keys.push_back({m_owner, shown_name(name), key, referenced});
}

bool ora_dump_statements::note_alter_keys(int64_t position, const std::string& name,
                                          const std::wstring& catalogue) {
  if (repeats_foreign_key(position, name, catalogue, m_text)) return false;
  note_foreign_key(name, m_text);
  if (ora_adds_key(m_text)) m_keyed_tables.insert(name);
  std::string key = ora_key_constraint_name(m_text);
  if (!key.empty() && m_text.find(" PRIMARY KEY") != std::string::npos)
    m_primary_keys.emplace(catalogue, key);
  if (!key.empty()) {
    check_key_index_name(catalogue, name, key);
    m_key_constraints.emplace(catalogue, std::move(key));
  }
  note_unreadable_name(position, name, m_text, "ALTER TABLE");
  return true;
}

void ora_dump_statements::check_key_index_name(const std::wstring& catalogue,
                                               const std::string& table, const std::string& key) {
  // A primary key's name and its index's the script never gives.
  if (m_index_places.count({catalogue, key}) != 0 || m_primary_keys.count({catalogue, key}) != 0)
    return;
  for (const auto& entry : index_places_of(catalogue)) {
    const std::string& index = entry.first.second;
    if (!ora_near_name(index, key)) continue;
    const bool index_damaged = ora_damage_in_first(index, key);
    if (!index_damaged && !ora_damage_in_first(key, index)) continue;
    const std::wstring decoded_index = ora_table_desc::decode_name(&m_reader, index);
    const std::wstring decoded_key = ora_table_desc::decode_name(&m_reader, key);
    // A name that does not read is told as such where it stands.
    if (!ora_name_reads(index_damaged ? decoded_index : decoded_key)) return;
    const std::string shown_index = tk_ucs2_to_utf8(decoded_index);
    const std::string shown_key = tk_ucs2_to_utf8(decoded_key);
    m_damaged_clauses.push_back(
        index_damaged ? "The name of index '" + shown_index + "' of table '" + shown_name(table) +
                            "' is damaged: it is the name of the key '" + shown_key +
                            "' the index serves, with bytes changed, put in or taken out; the "
                            "index is made under the damaged name."
                      : "The name of key '" + shown_key + "' of table '" + shown_name(table) +
                            "' is damaged: it is the name of the index '" + shown_index +
                            "' the key is made with, with bytes changed, put in or taken out; "
                            "the key is made under the damaged name.");
    return;
  }
}

bool ora_dump_statements::repeats_foreign_key(int64_t position, const std::string& name,
                                              const std::wstring& catalogue,
                                              const std::string& text) {
  std::string form = ora_foreign_key_form(text);
  if (form.empty()) return false;
  std::string key;
  std::string referenced;
  ora_foreign_key_target(text, key, referenced);
  const auto [added, first] = m_foreign_key_forms.try_emplace({catalogue, std::move(form)}, key);
  if (first || added->second == key) return false;
  m_damaged_clauses.push_back("Foreign key '" + shown_name(key) + "' of table '" +
                              shown_name(name) + "' at byte " + std::to_string(position) +
                              " is left out: the table has foreign key '" +
                              shown_name(added->second) +
                              "' on the same columns and references, and no table has two; one "
                              "of the two names is damaged in the dump.");
  return true;
}

bool ora_dump_statements::defines(const std::string& owner, const std::string& name) {
  const auto owned = m_owner_names.find({owner, name});
  if (owned != m_owner_names.end()) return true;
  const std::wstring full = wide(m_reader.get_full_name(name, owner));
  return m_unique_names.count(full) != 0 || m_non_unique_names.count(full) != 0 ||
         m_skipped.count(name) != 0;
}

bool ora_dump_statements::check_index_list(int64_t position, const std::string& index_name,
                                           const std::string& name, const std::wstring& catalogue,
                                           bool unique) {
  const int64_t after_name = m_lines.position();
  const int64_t line_end = m_lines.find_ahead('\n', kMaxComparedAlter);
  if (line_end < 0) return true;  // cut short: the cut is reported
  m_lines.read_at(after_name, static_cast<size_t>(line_end - after_name), m_text);
  const auto columns = m_columns.find(catalogue);
  const ora_index_list list = ora_read_index_list(
      m_text, columns == m_columns.end() ? std::set<std::string>() : columns->second);
  if (list.kind == ora_index_list::columns) {
    // The index is whole; a statement run on into its clauses is lost.
    const size_t list_end = column_list_end(m_text);
    const std::string_view clauses = std::string_view(m_text).substr(list_end);
    const size_t run_on = ora_run_on_statement(clauses);
    if (run_on == std::string_view::npos) return true;
    // An index statement whose head was lost, one read already (this one,
    // or one before it), is a copy a repeated block left: it costs nothing.
    if (clauses[run_on] == '"') {
      const std::string named(
          clauses.substr(run_on + 1, clauses.find('"', run_on + 1) - run_on - 1));
      if (named == index_name || m_index_places.count({catalogue, named}) != 0) return true;
    }
    note_damaged_statements(after_name + static_cast<int64_t>(list_end + run_on));
    return true;
  }
  if (list.kind == ora_index_list::damaged) {
    note_damaged_index(position, index_name);
  } else {
    m_damaged_clauses.push_back(
        std::string(unique ? "Unique index '" : "Index '") + tk_ucs2_to_utf8(wide(index_name)) +
        "' of table '" + shown_name(name) + "' is left out: it is built on " +
        tk_ucs2_to_utf8(wide(list.part)) + ", and only indexes on columns are converted.");
  }
  m_lines.seek(line_end + 1);
  return false;
}

void ora_dump_statements::note_damaged_index(int64_t position, const std::string& name) {
  // A statement must begin on the next line; where one does, the damage
  // cost this index alone.
  int64_t line_end = -1;
  first_zero_in_line(position, line_end);
  bool confined = false;
  if (line_end >= 0) {
    expect_statement(line_end + 1);
    confined = statement_begins(line_end + 1);
  }
  if (confined && m_section.open && !m_section.ignored && !name.empty()) {
    m_damaged_indexes.push_back({m_section.catalogue, name, m_damaged_clauses.size()});
    keep_damaged_index_place(position, name, line_end);
  }
  m_damaged_clauses.push_back("Index '" + tk_ucs2_to_utf8(wide(name)) +
                              "' is left out: its CREATE INDEX statement at byte " +
                              std::to_string(position) + section_where() + " is damaged.");
}

void ora_dump_statements::keep_damaged_index_place(int64_t position, const std::string& name,
                                                   int64_t line_end) {
  // The key that takes this index's place is made where the index would
  // have been, among the table's other indexes.
  const auto table = m_tables.find(m_section.catalogue);
  if (table == m_tables.end()) return;
  m_lines.read_at(position, static_cast<size_t>(line_end - position), m_text);
  const size_t quoted = m_text.find('"' + name + '"');
  if (quoted == std::string::npos) return;
  table->second.index_poses.push_back(
      index_span{position + static_cast<int64_t>(quoted), line_end + 1, index_span_kind::damaged});
}

bool ora_dump_statements::default_readable(int64_t end, const std::set<std::string>& columns) {
  m_lines.read_at(end, 2, m_text);
  if (m_text.size() < 2) return true;  // cut short: the cut is reported
  const auto length =
      static_cast<size_t>(static_cast<uint8_t>(m_text[0]) | static_cast<uint8_t>(m_text[1]) << 8);
  // The setting and the line feed that ends it.
  m_lines.read_at(end + 2, length + 1, m_text);
  if (m_text.size() < length + 1) return setting_cut_at_end(end + 2);
  return m_text.back() == '\n' &&
         ora_readable_default(std::string_view(m_text).substr(0, length), columns);
}

bool ora_dump_statements::setting_cut_at_end(int64_t from) {
  constexpr std::string_view kSettingHead = "ALTER TABLE ";
  const int64_t left = m_reader.get_file_length() - from;
  if (left < 0 || left > 0xFFFF) return false;
  m_lines.read_at(from, static_cast<size_t>(left), m_text);
  const size_t text_end = m_text.find_last_not_of('\0') + 1;  // 0 when all are zero
  const std::string_view text = std::string_view(m_text).substr(0, text_end);
  return text.find('\n') == std::string_view::npos &&
         text.substr(0, kSettingHead.size()) == kSettingHead.substr(0, text.size());
}

bool ora_dump_statements::text_line(int64_t position) {
  constexpr size_t kShortest = 4;
  constexpr size_t kLongestLine = 1 << 16;
  m_lines.read_at(position, kLongestLine, m_text);
  const size_t feed = m_text.find('\n');
  if (feed == std::string::npos || feed < kShortest) return false;
  if (m_text[0] <= ' ' || m_text[0] > '~') return false;
  return std::all_of(m_text.begin(), m_text.begin() + static_cast<std::ptrdiff_t>(feed),
                     [](char byte) {
                       const auto value = static_cast<unsigned char>(byte);
                       return value >= 0x20 || value == '\t' || value == '\r';
                     });
}

bool ora_dump_statements::follows_rows(int64_t position) {
  m_lines.read_at(position - 3, 3, m_copy);
  return m_copy == "\xFF\xFF\n";
}

bool ora_dump_statements::check_line_after_rows(int64_t position) {
  if (!follows_rows(position)) return false;
  check_damaged_statement(position);
  return true;
}

void ora_dump_statements::check_damaged_statement(int64_t position) {
  if (damaged_insert_at(position)) {
    note_damaged_insert_line(position);
    return;
  }
  constexpr size_t kLongestName = 258;
  m_lines.read_at(position, ora_longest_statement_head + kLongestName, m_text);
  const ora_statement_head head = ora_near_statement_head(m_text);
  if (head.kind == ora_statement_head::none) {
    // Right after a table's rows a statement must begin: a line of text
    // led by a word that is no statement's lost the one that stood there.
    if (!follows_rows(position)) return;
    // Zero bytes in it: whatever statements they overwrote are lost,
    // which the statistics after it may tell.
    int64_t line_end = -1;
    const int64_t zero = first_zero_in_line(position, line_end);
    if (zero >= 0) {
      // A block repeated from inside the rows: its seam cut the statement's
      // first copy, and its whole copy follows the repeat.
      if (repeated_block_seam(position)) return;
      const size_t reports = m_damaged_clauses.size();
      note_damaged_statements(zero);
      // What stood there may have been a key (what is left before them may
      // begin its ALTER TABLE): the foreign keys that reference the table
      // are in doubt.
      m_lines.read_at(position, static_cast<size_t>(zero - position), m_text);
      if (m_damaged_clauses.size() == reports || !m_section.open || m_section.ignored) return;
      if (ora_converted_head_left(m_text) && m_text.starts_with("C")) {
        // An index's statement: the index of a key whose own statement
        // follows is made with the key.
        m_zeroed_index_heads.push_back({m_section.catalogue, zero, reports});
      } else {
        m_doubtful_tables.insert(m_section.name);
      }
      return;
    }
    if (!text_line(position) || statement_begins(position) || quiet_line_damage(position, line_end))
      return;
    const size_t reports = m_damaged_clauses.size();
    const bool index_left = m_text.starts_with("C");
    note_damaged_statements(position);
    // What is left of an index's statement may be the index of a key
    // whose own statement follows, made with the key.
    if (index_left && m_damaged_clauses.size() != reports && m_section.open && !m_section.ignored)
      m_zeroed_index_heads.push_back({m_section.catalogue, position, reports});
    return;
  }
  const size_t close = m_text.find('"', head.length);
  const std::string name =
      close == std::string::npos ? std::string() : m_text.substr(head.length, close - head.length);
  if (head.cut_at_end) {
    // So is its standing right after a table's rows, where a statement
    // must begin.
    std::wstring catalogue;
    if ((name.empty() || resolve(name, catalogue) != target::table) && !follows_rows(position))
      return;
  }
  if (head.kind == ora_statement_head::index) {
    note_damaged_index(position, name);
    return;
  }
  if (close != std::string::npos &&
      ora_enables_constraint(std::string_view(m_text).substr(close + 1))) {
    note_final_part();
    return;
  }
  note_damaged_alter(position, name);
}

void ora_dump_statements::note_damaged_alter(int64_t position, const std::string& name) {
  // In the last part every ALTER TABLE statement enables a constraint that
  // its own statement added before: a damaged one costs nothing.
  if (m_final_part) return;
  std::wstring catalogue;
  const target found = name.empty() ? target::none : resolve(name, catalogue);
  if (found == target::ignored) return;
  // Without its own table's name the statement is most likely of the table
  // whose section it stands in.
  const std::string* section =
      found == target::none && in_table_section() ? &m_section.name : nullptr;
  const std::string of_table = found == target::table ? " of table '" + shown_name(name) + "'"
                               : section != nullptr
                                   ? " in the section of table '" + shown_name(*section) + "'"
                                   : "";
  if (found == target::table) m_doubtful_tables.insert(name);
  if (section != nullptr) m_doubtful_tables.insert(*section);
  m_damaged_clauses.push_back("What an ALTER TABLE statement" + of_table +
                              " sets (a key or a column default) is left out: the statement at "
                              "byte " +
                              std::to_string(position) + " is damaged.");
}

void ora_dump_statements::note_alter_after_zeros(int64_t start, std::string_view text) {
  std::string name;
  const size_t at = ora_alter_after_zeros(text, name);
  if (at != std::string_view::npos) note_damaged_alter(start + static_cast<int64_t>(at), name);
}

void ora_dump_statements::skip_default_text(int64_t start, int64_t end, bool damaged_head) {
  // MODIFY DEFAULT is followed by a u16 length and the text that sets the
  // default, itself an ALTER TABLE statement: never a statement to scan,
  // whatever bytes its length is written with. After a damaged head, the
  // text is passed over where its length lands on a line feed.
  constexpr std::string_view kModifyDefault = "MODIFY DEFAULT\n";
  const auto suffix = static_cast<int64_t>(kModifyDefault.size());
  if (end - start < suffix) return;
  m_lines.read_at(end - suffix, kModifyDefault.size(), m_text);
  if (m_text != kModifyDefault && !damaged_head) return;
  m_lines.read_at(end, 2, m_text);
  if (m_text.size() < 2) return;
  const int64_t length = static_cast<uint8_t>(m_text[0]) | static_cast<uint8_t>(m_text[1]) << 8;
  // A length that lands elsewhere is damaged: the lines after the head are
  // scanned, and the statements there read.
  m_lines.read_at(end + 2 + length, 1, m_text);
  const bool lands = m_text.empty() ? !damaged_head && setting_cut_at_end(end + 2) : m_text == "\n";
  if (!lands) return;
  m_lines.seek(end + 2 + length);
  // After the line feed that ends the setting a statement begins.
  expect_statement(end + 3 + length);
}

bool ora_dump_statements::parse_insert(int64_t position) {
  tk_log_message(tk_log_detail, "ora_dump_reader::parse_insert(%lld)", ll(position));
  int64_t line_end = -1;
  const int64_t zero = first_zero_in_line(position, line_end);
  if (zero >= 0 && !zeros_to_end(zero)) {
    // Zero bytes in place of its text: its rows cannot be read.
    if (m_section.open && !m_section.ignored)
      note_damaged_insert(position, m_section.name);
    else
      note_damaged_statements(zero);
    return false;
  }
  m_lines.read_word(m_word);
  if (m_word != "INTO") {
    check_damaged_statement(position);
    return false;
  }
  if (!read_to_paren(m_text)) {
    m_insert_cut = m_lines.peek() < 0;
    if (m_insert_cut) return false;
    // Whole up to its table's name, then no column list on its line: its
    // rows are lost, unless a whole INSERT follows it (a block repeated
    // from inside the line ran on into its copy) and leads them.
    if (line_end >= 0) m_lines.read_at(line_end + 1, kInsertHead.size(), m_text);
    if (line_end < 0 || m_text == kInsertHead) {
      check_damaged_statement(position);
      return false;
    }
    m_lines.read_at(position, std::min(static_cast<size_t>(line_end - position), kMaxInsertHead),
                    m_text);
    if (!note_damaged_insert_line(position)) check_damaged_statement(position);
    return false;
  }
  m_insert_cut = m_lines.find_ahead('\n', kMaxInsertLine) < 0;
  const std::string name = embellish_name(m_text, '"');
  const std::string plain = m_reader.get_full_name(name, m_owner);
  tk_log_message(tk_log_trace, "Table name='%s'", plain.c_str());
  std::wstring catalogue;
  const target found = resolve(name, catalogue);
  if (found != target::table) {
    tk_log_message(tk_log_trace, "Table '%s' was not found!", plain.c_str());
    if (found == target::none) note_orphan_rows(position, name);
    return false;
  }
  tk_log_wmessage(tk_log_detail, L"Got pair: '%S'->'%s'", plain.c_str(), catalogue.c_str());
  std::vector<int64_t>& inserts = m_tables[catalogue].v_data_start_pos;
  if (!inserts.empty() && repeats_insert(inserts.back(), position)) {
    // The statements between are the seam of the repeated block: a
    // statement cut by it, whose whole copy follows, and copies of what
    // came before the first INSERT. Their damage costs nothing.
    // A table the seam defined under a damaged name is made all the same.
    if (m_last_insert.position == inserts.back())
      for (size_t report = m_last_insert.reports; report < m_damaged_clauses.size(); ++report)
        if (m_misnamed_reports.count(report) == 0) withdraw_report(report);
    return false;
  }
  inserts.push_back(position);
  m_last_insert = {position, m_damaged_clauses.size()};
  tk_log_message(tk_log_detail, "Got v_data_start_pos=%lld", ll(position));
  return true;
}

void ora_dump_statements::note_temporary_table() {
  const int64_t saved = m_lines.position();
  m_lines.read_word(m_word);
  if (m_word == "TEMPORARY") m_lines.read_word(m_word);
  if (m_word == "TABLE") {
    m_lines.read_name(m_word);
    const std::string name = embellish_name(m_word, '"');
    if (!name.empty()) m_skipped.insert(name);
  }
  m_lines.seek(saved);
}

void ora_dump_statements::note_lost_definition() {
  lose_definition(*m_undefined, shown_name(*m_undefined));
  m_undefined.reset();
}

void ora_dump_statements::lose_definition(const std::string& name, const std::string& shown) {
  m_orphan_rows.push_back("Table '" + shown +
                          "' is left out: its definition in the dump is damaged and cannot be "
                          "read.");
  m_skipped.insert(name);
  m_damaged_tables.insert(name);
}

void ora_dump_statements::note_orphan_rows(int64_t position, const std::string& name) {
  if (m_skipped.count(name) != 0) return;
  // A table marker without a CREATE TABLE that could be read: the marker
  // still names the table.
  if (m_undefined && !m_undefined->empty()) {
    note_lost_definition();
    return;
  }
  m_orphan_rows.push_back("The rows at byte " + std::to_string(position) + section_where() +
                          " are left out: their INSERT statement names the table '" +
                          shown_name(name) + "', which the dump does not define.");
}

void ora_dump_statements::note_constraint_names(std::string_view text) {
  // What follows a run of zero bytes is left of other statements, which
  // the damage took (see note_quoted_names).
  text = text.substr(0, text.find(std::string_view("\0\0", 2)));
  static constexpr std::string_view kConstraint = "CONSTRAINT \"";
  static constexpr std::string_view kEnable = "ENABLE ";
  static constexpr std::string_view kNovalidate = "ENABLE NOVALIDATE";
  static constexpr std::string_view kCheck = "\" CHECK ";
  for (size_t at = text.find(kConstraint); at != std::string_view::npos;
       at = text.find(kConstraint, at + 1)) {
    if (at >= kEnable.size() && text.substr(at - kEnable.size(), kEnable.size()) == kEnable)
      continue;
    const size_t name = at + kConstraint.size();
    const size_t close = text.find('"', name);
    if (close == std::string_view::npos) continue;
    const std::string_view named = text.substr(name, close - name);
    m_constraint_names.emplace(named);
    // Its clause runs to the next constraint's.
    const std::string_view clause = text.substr(close, text.find(kConstraint, close) - close);
    if (clause.find(kNovalidate) != std::string_view::npos) m_novalidate_names.emplace(named);
    if (clause.starts_with(kCheck)) m_check_names.emplace(named);
  }
}

void ora_dump_statements::note_quoted_names(std::string_view text) {
  // A run of zero bytes ends the statement's own words: what follows it in
  // the line is left of the statements after it, which the damage took. A
  // zero byte alone is a changed byte of the statement's.
  text = text.substr(0, text.find(std::string_view("\0\0", 2)));
  for (size_t open = text.find('"'); open != std::string_view::npos;) {
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return;
    m_told_names.emplace(text.substr(open + 1, close - open - 1));
    open = text.find('"', close + 1);
  }
}

void ora_dump_statements::note_enabled_constraint(const std::string& table, int64_t position) {
  // ENABLE CONSTRAINT "NAME"
  static constexpr std::string_view kEnable = " ENABLE CONSTRAINT \"";
  const size_t close = m_text.find('"', kEnable.size());
  if (close == std::string::npos) return;
  // Zero bytes over the name cut it: which constraint it enabled is lost,
  // and the statement converts nothing.
  if (m_text.find('\0', kEnable.size()) < close) return;
  m_enabled.push_back(
      {shown_name(table), m_text.substr(kEnable.size(), close - kEnable.size()), position});
}

void ora_dump_statements::finish(int64_t file_length) {
  flush_damage();
  withdraw_replaced_indexes();
  withdraw_key_index_heads();
  name_rows_without_insert();
  check_marked_tables();
  check_foreign_keys();
  check_enabled_constraints();
  // The reports taken back.
  for (std::vector<std::string>* reports : {&m_damaged_clauses, &m_orphan_rows})
    reports->erase(std::remove(reports->begin(), reports->end(), std::string()), reports->end());
  if (!m_tables.empty()) {
    const auto open =
        m_section.open && !m_section.ignored ? m_tables.find(m_section.catalogue) : m_tables.end();
    if (open != m_tables.end()) {
      open->second.end_pos = file_length;
    } else {
      table_pos& last = std::prev(m_tables.end())->second;
      if (last.end_pos == 0) last.end_pos = file_length;
    }
  }
  // Tables whose plain name is unique are known by it.
  for (const auto& [plain, catalogue] : m_unique_names) {
    if (plain == catalogue) continue;
    auto entry = m_tables.extract(catalogue);
    if (entry.empty()) continue;
    if (m_tables.count(plain) != 0) {
      // Another table holds the name already; both stay.
      tk_log_wmessage(tk_log_trace, L"Table '%s' keeps its name: '%s' is taken", catalogue.c_str(),
                      plain.c_str());
      m_tables.insert(std::move(entry));
      continue;
    }
    entry.key() = plain;
    m_tables.insert(std::move(entry));
  }
  m_section = section{};
}
