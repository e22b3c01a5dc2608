// The line-by-line scan of a classic dump.
#include "oracle_dump/ora_dump_scanner.h"

#include <algorithm>
#include <stdexcept>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_reader.h"

namespace {

const char kUnreadable[] =
    "The program cannot read Oracle dump file. It may be corrupted or does not comply with Oracle "
    "dump file format.";

// No statement keyword is longer than BEGINSYNONYM4TYPE.
constexpr size_t kMaxKeyword = 17;
// Progress is reported this many times over the dump at most.
constexpr int64_t kProgressSteps = 500;
// Lines passed over between two looks at the progress.
constexpr uint32_t kProgressLines = 1024;

// Whether a line starting with byte may start a statement keyword
// (ALTER, BEGINSYNONYM4TYPE, CONNECT, CREATE, INSERT, TABLE).
bool may_begin_keyword(int byte) {
  return byte == 'A' || byte == 'B' || byte == 'C' || byte == 'I' || byte == 'T';
}

long long ll(int64_t value) { return static_cast<long long>(value); }

// A library failure (a stream, a text cut short) ends the scan like a
// damaged dump.
void report_unreadable(ora_dump_reader& reader) {
  tk_log_message(tk_log_user, "Couldn't read dump file");
  reader.report_failure(tk_exception(kUnreadable, tk_error));
}

}  // namespace

ora_dump_scanner::ora_dump_scanner(ora_dump_reader& reader, dump_stream& stream,
                                   ora_dump_file_context& context)
    : m_reader(reader),
      m_lines(stream),
      m_statements(reader, m_lines, context),
      m_file_length(reader.get_file_length()) {
  m_statements.set_owner(context.m_str_username);
}

void ora_dump_scanner::run() {
  tk_log_message(tk_log_trace, "ora_dump_reader::find_ora_objects");
  m_trace = tk_log_wants(tk_log_detail);
  tk_log_message(tk_log_detail, "Right before the cycle");
  const int64_t start = m_lines.position();
  try {
    m_statements.check_header_end(start);
    scan_lines();
    tk_log_message(tk_log_detail, "Right after the cycle");
    ora_dump_ledger ledger(m_lines, m_file_length);
    ledger.run(start);
    m_ledger_gaps = ledger.gaps();
  } catch (const tk_exception& failure) {
    tk_log_message(tk_log_user, "Couldn't read dump file");
    m_reader.report_failure(failure);
  } catch (const std::runtime_error&) {
    report_unreadable(m_reader);
  } catch (const std::logic_error&) {
    report_unreadable(m_reader);
  }
  m_cut_losses = m_statements.cut_losses();
  m_statements.finish(m_file_length);
  m_lines.seek(0);
}

void ora_dump_scanner::note_progress(int64_t line_start) {
  if (line_start < m_next_progress) return;
  m_reader.set_progress(line_start, m_file_length);
  m_next_progress = line_start + std::max<int64_t>(m_file_length / kProgressSteps, 1);
}

void ora_dump_scanner::scan_lines() {
  char keyword[kMaxKeyword];
  bool carry_on = false;
  uint32_t passed_over = 0;
  for (;;) {
    // Each pass starts past the last one's start, so the loop ends with
    // the data.
    m_statements.flush_damage();
    if (!carry_on && !m_lines.skip_past('\n')) break;
    m_statements.check_statement_line(m_lines.position());
    m_statements.check_insert_line(m_lines.position());
    // Most lines are row data: one whose first byte begins no statement
    // keyword costs this look alone (and now and then a progress report).
    const int first = m_lines.peek();
    if (first == 'E' || first == 'G' || first == 'M') text_line(m_lines.position());
    // Zero bytes right after a table's rows took the statement that stood
    // there.
    if (first == 0) m_statements.check_line_after_rows(m_lines.position());
    if (!m_trace && !may_begin_keyword(first)) {
      carry_on = false;
      // Unless it is an ALTER, CREATE or INSERT statement whose first byte
      // was changed.
      const int64_t line_start = m_lines.position();
      const bool after_rows =
          first > ' ' && first <= '~' && m_statements.check_line_after_rows(line_start);
      if (!after_rows && first >= 0 && first != '\n' && m_lines.skip_byte() &&
          (m_lines.peek() == 'L' || m_lines.peek() == 'R' || m_lines.peek() == 'N'))
        m_statements.check_damaged_statement(line_start);
      if (++passed_over % kProgressLines == 0) note_progress(m_lines.position());
      continue;
    }
    const int64_t line_start = m_lines.position();
    note_progress(line_start);
    const size_t length = m_lines.read_leading_word(keyword, kMaxKeyword);
    if (m_trace) {
      tk_log_message(tk_log_detail, "curr_pos=%lld", ll(line_start));
      tk_log_message(tk_log_detail, "str_buffer=%.*s",
                     static_cast<int>(std::min(length, kMaxKeyword)), keyword);
      if (length == 0 && m_lines.peek() >= 0)
        tk_log_message(tk_log_detail, "offset != str_buffer.length");
    }
    carry_on = false;
    if (length == 0 || length > kMaxKeyword) continue;
    m_statements.note_statement_line(line_start);
    carry_on = dispatch(line_start, std::string_view(keyword, length));
    // A parser that did not move on must not bring the scan back here.
    if (carry_on && m_lines.position() <= line_start) carry_on = false;
  }
}

bool ora_dump_scanner::dispatch(int64_t line_start, std::string_view keyword) {
  if (keyword == "CONNECT") {
    if (m_trace) tk_log_message(tk_log_detail, "Got __CONNECT at %lld", ll(line_start));
    m_lines.read_word(m_word);
    if (!m_word.empty()) m_statements.note_connect(m_word);
  } else if (keyword == "BEGINSYNONYM4TYPE") {
    if (m_trace) tk_log_message(tk_log_detail, "Got BEGINSYNONYM4TYPE at %lld", ll(line_start));
    // Without its end the block is only this line; later statements stay.
    const int64_t after = m_lines.position();
    if (!m_lines.skip_past("ENDSYNONYM4TYPE")) m_lines.seek(after);
  } else if (keyword == "CREATE") {
    tk_log_message(tk_log_trace, "Got __CREATE at %lld", ll(line_start));
    return dispatch_create(line_start);
  } else if (keyword == "TABLE") {
    table_marker(line_start);
  } else if (keyword == "ALTER") {
    tk_log_message(tk_log_trace, "Read ALTER section at position: %lld", ll(line_start));
    m_lines.read_word(m_word);
    if (m_word == "TABLE") return m_statements.parse_alter(line_start);
    m_statements.check_other_alter(line_start);
  } else if (keyword == "ANALSTATS" || keyword == "CALTER" || keyword == "COMMENT") {
    if (keyword == "ANALSTATS") m_statements.note_statistics_line(line_start);
    return m_statements.skip_carried_text(line_start);
  } else if (keyword.substr(0, 5) == "ANALC" || keyword.substr(0, 5) == "ANALY") {
    // ANALCOMPUTE TR "NAME" names its table as statistics do.
    if (keyword == "ANALCOMPUTE") m_statements.note_statistics_line(line_start);
    m_statements.note_final_part();
  } else if (keyword == "INSERT") {
    tk_log_message(tk_log_trace, "Reading table. Found INSERT at pos: %lld", ll(line_start));
    m_statements.parse_insert(line_start);
  } else if (keyword.size() >= 4 || keyword.front() == 'I' || cut_inside_keyword(keyword)) {
    // "ALTER", "CREATE", "INSERT", or them and the word after, with a byte
    // changed, or bytes taken out or put in.
    m_statements.check_damaged_statement(line_start);
  } else if (!m_statements.check_line_after_rows(line_start) && short_keyword_head(line_start)) {
    m_statements.check_damaged_statement(line_start);
  }
  return false;
}

bool ora_dump_scanner::short_keyword_head(int64_t line_start) {
  // "ALTE" with two bytes taken out, then " TABLE \"".
  constexpr size_t kHead = 16;
  m_lines.read_at(line_start, kHead, m_text);
  return m_text.find("TABLE \"") != std::string::npos ||
         m_text.find("INDEX \"") != std::string::npos;
}

bool ora_dump_scanner::cut_inside_keyword(std::string_view keyword) {
  // "A" and a changed byte where "LTER TABLE" goes on: the word ends where
  // no word may.
  const int next = m_lines.peek();
  if (next == ' ' || next == '\n' || next < 0) return false;
  for (const std::string_view whole : {std::string_view("ALTER"), std::string_view("CREATE")})
    if (keyword.size() < whole.size() && whole.substr(0, keyword.size()) == keyword) return true;
  return false;
}

bool ora_dump_scanner::dispatch_create(int64_t line_start) {
  m_lines.read_word(m_word);
  if (m_word == "TABLE") {
    tk_log_message(tk_log_trace, "Read TABLE section at position: %lld", ll(line_start));
    m_statements.parse_table_description(line_start);
    tk_log_message(tk_log_detail, "Right after parse_table_description call");
    return false;
  }
  bool unique = false;
  if (m_word == "UNIQUE") {
    tk_log_message(tk_log_trace, "Got __UNIQUE at %lld", ll(line_start));
    unique = true;
    m_lines.read_word(m_word);
  }
  if (m_word == "INDEX") {
    tk_log_message(tk_log_trace, "Got __INDEX at %lld", ll(line_start));
    m_statements.parse_index(line_start, unique);
    return true;
  }
  if (m_word == "SEQUENCE") {
    tk_log_message(tk_log_trace, "Got __SEQUENCE at %lld", ll(line_start));
    m_statements.parse_sequence(line_start);
    return false;
  }
  if (m_word == "GLOBAL") m_statements.note_temporary_table();
  if (unique)
    m_statements.check_damaged_unique(line_start);
  else
    m_statements.check_damaged_statement(line_start);
  return false;
}

void ora_dump_scanner::table_marker(int64_t line_start) {
  if (m_trace) tk_log_message(tk_log_detail, "Got __TABLE at %lld", ll(line_start));
  const int64_t after_keyword = m_lines.position();
  // A marker is the word TABLE and a table name alone on their line. Zero
  // bytes in it are damage, which no name holds: inside the quotes of a
  // name no longer than any, they cost that name alone.
  m_lines.read_name(m_word);
  const bool alone = !m_word.empty() && m_lines.peek() == '\n';
  const bool zeroed = m_word.find('\0') != std::string::npos;
  if (alone && !zeroed) {
    m_statements.close_section(line_start);
    m_statements.note_marker(m_word);
  } else if (alone && ora_quoted_name_zeroed(m_word)) {
    m_statements.note_unnamed_marker(line_start);
    m_lines.seek(after_keyword);
    return;
  } else if (!m_word.empty() && !zeroed) {
    m_statements.note_marker_run_on(line_start);
  } else if (zeroed && m_word.front() == '"') {
    m_statements.note_cut_marker(line_start, m_word.substr(1, m_word.find('\0') - 1));
  }
  m_statements.check_text_line(line_start, alone && !zeroed);
  m_lines.seek(after_keyword);
}

void ora_dump_scanner::text_line(int64_t line_start) {
  static constexpr std::string_view kHeads[] = {"ENDTABLE\n", "GRANT ", "METRIC"};
  m_lines.read_at(line_start, kHeads[0].size(), m_word);
  // A grant whose own line is damaged is told before the damage is.
  if (m_word.compare(0, kHeads[1].size(), kHeads[1]) == 0)
    m_statements.note_statement_line(line_start);
  // The title of the last part comes before the damage its line may hold.
  if (m_word.starts_with("METRICSU")) m_statements.note_part_title(line_start);
  for (const std::string_view head : kHeads)
    if (m_word.compare(0, head.size(), head) == 0) m_statements.check_text_line(line_start, true);
  if (m_word == kHeads[0]) m_statements.note_section_end(line_start);
}
