// The ledger of a classic dump's bytes: one walk over the statements after
// the header that gives every byte to what it belongs to, or finds it is
// damage.
//
// The text part of a classic dump is a sequence of statements. A statement
// is a line of text (no zero byte, no control byte but tab and carriage
// return) that begins with a keyword of the export (CREATE, ALTER, INSERT,
// ANALSTATS, GRANT, a METRIC marker ...). Some carry a text after their line:
// one piece (a 2-byte length and the bytes) ended by a line feed, or pieces
// ended by an empty one and a line feed, the whole led by FD FF in its long
// form. An INSERT statement is followed by its rows, which end with FF FF
// and a line feed before the next statement. After the two EXIT lines of
// the end the rest is filler, and zero bytes that run to the end of the file
// are a cut, told by the check of the dump's end.
//
// A carried text (the binary image of a type among them) is taken only
// where no line of its pieces begins a statement and its last length lands on a line feed that
// the next statement follows. Bytes where no statement reads whole are
// damage up to the next line where one does; they are kept as gaps, with
// the tables whose sections they lie in.
//
// Contract: the line reader outlives the ledger. The walk moves the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oracle_dump/dump_line_reader.h"

// The keyword a statement line begins with (head: its first bytes): one
// of the export's statement words, followed by a blank, a quote or the
// line feed, or a METRIC marker glued to its text; none for any other.
enum class ora_statement_word { none, table, create, insert, endtable, metric, exit, other };
ora_statement_word ora_statement_word_of(std::string_view head);

// Bytes that no statement accounts for: [start, end), and the tables
// (quotes removed) whose sections the bytes lie in, in dump order.
struct ora_ledger_gap {
  int64_t start = 0;
  int64_t end = 0;
  std::vector<std::string> tables;
};

class ora_dump_ledger {
 public:
  ora_dump_ledger(dump_line_reader& lines, int64_t file_length);

  // Walks from the first statement line after offset from to the end.
  void run(int64_t from);
  const std::vector<ora_ledger_gap>& gaps() const { return m_gaps; }
  // Bytes the walk gave to statements and rows (gaps and filler aside).
  int64_t accounted() const { return m_accounted; }

  // Whether a statement line begins at position.
  bool statement_at(int64_t position);
  // Where the text carried from position ends (after its line feed) when
  // it reads whole and the next statement (or the end) follows; -1 when not.
  int64_t carried_text_end(int64_t position);
  // The next line start after position where a statement begins; the file
  // length when none does.
  int64_t next_statement(int64_t position);

 private:
  using keyword = ora_statement_word;
  // The keyword of the statement line at position and the offset of its
  // line feed (in line_end); keyword::none when no statement line begins there.
  keyword statement_line(int64_t position, int64_t& line_end);
  // Whether only zero bytes stand from position to the end of the file.
  bool zeros_to_end(int64_t position);
  // Whether the piece of a carried text at position holds no line that
  // begins a statement.
  bool text_piece(int64_t position, int64_t length);
  // The statement at position; returns where the next one begins, or -1
  // when none reads whole there.
  int64_t take_statement(int64_t position);
  void note_section(keyword kind, int64_t position, int64_t line_end);
  void note_gap(int64_t start, int64_t end);

  dump_line_reader& m_lines;
  int64_t m_file_length;
  int64_t m_accounted = 0;
  bool m_exit_seen = false;  // the last statement was an EXIT line
  bool m_ended = false;      // the end lines were read
  std::string m_section;     // the table whose section is open
  std::vector<ora_ledger_gap> m_gaps;
  std::string m_text;   // scratch
  std::string m_piece;  // scratch for carried texts
};
