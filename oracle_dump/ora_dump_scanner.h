// The scan of a classic dump: one pass over the body, line by line, that
// hands each statement to its parser (ora_dump_statements) and so fills the
// context's catalogue and sequences.
//
// A statement begins at the start of a line, or where the parser of the
// statement before it stopped (after an ALTER TABLE or a recorded CREATE
// INDEX). Lines that start with a blank, a NUL byte or a word that is no
// statement keyword are passed over, so row data costs one search for the
// next line feed and a look at its first bytes per line.
//
// Failures are reported, not thrown: the scan shows them through the
// error handler, marks the reading as failed and keeps the tables found
// before. Afterwards the stream is cleared and stands at offset 0.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "oracle_dump/dump_line_reader.h"
#include "oracle_dump/ora_dump_file_context.h"
#include "oracle_dump/ora_dump_ledger.h"
#include "oracle_dump/ora_dump_statements.h"

class ora_dump_reader;

class ora_dump_scanner {
 public:
  // The context's catalogue must exist; the owner of the statements before
  // the first CONNECT line is the context's user name.
  ora_dump_scanner(ora_dump_reader& reader, dump_stream& stream, ora_dump_file_context& context);

  // Scans from the stream's position to the end of the dump.
  void run();
  // After run: what the end of the data took if the dump was cut short
  // there (see ora_dump_statements::cut_losses).
  const std::vector<std::string>& cut_losses() const { return m_cut_losses; }
  // After run: rows found for no table (see ora_dump_statements::orphan_rows).
  const std::vector<std::string>& orphan_rows() const { return m_statements.orphan_rows(); }
  // After run: constraints left out (see ora_dump_statements::damaged_clauses).
  const std::vector<std::string>& damaged_clauses() const { return m_statements.damaged_clauses(); }
  // After run: whether the scan reached the last part of the dump, after
  // which nothing that is converted follows.
  bool reached_final_part() const { return m_statements.in_final_part(); }
  // After run: the bytes after the header that no statement accounts for
  // (see ora_dump_ledger).
  const std::vector<ora_ledger_gap>& ledger_gaps() const { return m_ledger_gaps; }

 private:
  void scan_lines();
  // Hands one statement to its parser; true when the parser left the
  // stream where the next statement begins.
  bool dispatch(int64_t line_start, std::string_view keyword);
  // Whether the leading word of a line begins ALTER or CREATE and a byte
  // that no keyword holds ends it (the reader stands after the word).
  bool cut_inside_keyword(std::string_view keyword);
  // Whether the line at line_start, led by a word too short for a
  // statement's keyword, goes on like an ALTER TABLE or a CREATE INDEX
  // that lost bytes of its keyword: "TABLE \"" or "INDEX \"" follows soon.
  bool short_keyword_head(int64_t line_start);
  bool dispatch_create(int64_t line_start);
  void table_marker(int64_t line_start);
  // An ENDTABLE, GRANT or METRIC line: text alone, followed by a statement.
  void text_line(int64_t line_start);
  void note_progress(int64_t line_start);

  ora_dump_reader& m_reader;
  dump_line_reader m_lines;
  ora_dump_statements m_statements;
  int64_t m_file_length;
  int64_t m_next_progress = 0;
  bool m_trace = false;  // whether level-1 traces are wanted
  std::string m_word;
  std::string m_text;  // the head of a line short_keyword_head reads
  std::vector<std::string> m_cut_losses;
  std::vector<ora_ledger_gap> m_ledger_gaps;
};
