// The statements of a classic dump that build its catalogue: CREATE TABLE,
// CREATE [UNIQUE] INDEX, CREATE SEQUENCE, ALTER TABLE and INSERT.
//
// The scan (ora_dump_scanner) reads the first words of a line and hands
// the rest of the line to one of the parsers here. They record where each
// table's statements and rows lie in the context's catalogue, keyed by
// catalogue name: "TABLESPACE.NAME" when the CREATE TABLE line names a
// tablespace, else the name. After the last statement `finish` lists every
// table whose name is unique under that plain name.
//
// Which table a statement means: ALTER TABLE, CREATE INDEX and INSERT name
// their table by its plain name. The table whose section is open (since its
// CREATE TABLE, until the next one or a table marker line) takes the
// statements that name it; otherwise the table of that name created under
// the current owner; otherwise the one table of that plain name, if only
// one was created. A second CREATE TABLE of a catalogue name under another
// owner is catalogued under "OWNER.NAME"; under the same owner it is a
// repeated export: it is reported once and its section is ignored.
//
// Contract: the line reader, the reader and the context outlive this
// object, and the context's catalogue exists.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oracle_dump/dump_line_reader.h"
#include "oracle_dump/ora_dump_file_context.h"

class ora_dump_reader;

class ora_dump_statements {
 public:
  ora_dump_statements(ora_dump_reader& reader, dump_line_reader& lines,
                      ora_dump_file_context& context);

  // The owner of the statements that follow (the user of a CONNECT line).
  void set_owner(const std::string& owner) { m_owner = owner; }
  // A CONNECT statement: the dump names the owner of what follows.
  void note_connect(const std::string& owner);
  const std::string& owner() const { return m_owner; }

  /* Parsers. position is the offset of the statement's line; each starts
   * on the stream where the scan stopped reading the statement's keywords. */
  // After CREATE TABLE. Leaves the stream on the line's line feed.
  void parse_table_description(int64_t position);
  // After CREATE [UNIQUE] INDEX. When it records the index, the stream
  // stands after the line's line feed.
  void parse_index(int64_t position, bool unique);
  // After CREATE SEQUENCE. Reads words of this line only.
  void parse_sequence(int64_t position);
  // Takes the name of a temporary table (after "CREATE GLOBAL"), which the
  // run passes over: its marker named a table the dump defines.
  void note_temporary_table();
  // After ALTER TABLE. True when the statement was taken (its table is
  // known): the stream then stands after the statement's line feed (or,
  // for a statement cut by the end of the dump, after the next NUL byte;
  // after MODIFY DEFAULT, after the default text that follows). A
  // statement adding a constraint that cannot be read is reported in
  // damaged_clauses and not recorded.
  bool parse_alter(int64_t position);
  // After INSERT. True when a data start was recorded.
  bool parse_insert(int64_t position);
  // A table marker line at position closes the open section.
  void close_section(int64_t position);
  // The name a table marker line gives (quotes kept): a table not created
  // yet has its definition coming.
  void note_marker(const std::string& name);
  // A table marker line at position whose name zero bytes damaged, and
  // nothing else: the statement after it, which must follow, names its
  // table again, so the damage costs nothing.
  void note_unnamed_marker(int64_t position);
  // A table marker line at position whose name zero bytes cut after its
  // first bytes (prefix): the table is the one defined before whose name
  // alone begins so, if one does.
  void note_cut_marker(int64_t position, const std::string& prefix);
  // A table marker line at position that runs on past its name: a
  // converted statement right after the name lost the line feed before it,
  // and is reported.
  void note_marker_run_on(int64_t position);
  // After the keyword of an ANALSTATS or ANALCOMPUTE line: statistics
  // name their table, and a table they name that the dump does not define
  // counts as marked (see check_marked_tables); those of an index right
  // after its CREATE INDEX statement name it again (see
  // check_index_statistics). The position does not change.
  void note_statistics_line(int64_t position);
  // What the end of the data took, for a dump that was cut short: the
  // table whose definition it ends in, or the open table whose rows it
  // ends before, as reports. Asked before finish; moves the stream.
  std::vector<std::string> cut_losses();
  // Before the scan, at the end of the header's fields: the line feed that
  // ends the header is followed by the first statement. Where damage ran
  // over it and over the first statements, an INSERT statement's end left
  // among the bytes before the first statement that reads tells of rows
  // no statement leads to; they are reported in orphan_rows.
  void check_header_end(int64_t header_end);
  // At the start of every line: the line after a table's definition (and
  // after the ALTER TABLE statements that set its column defaults) that is
  // an INSERT statement with one byte changed is reported in orphan_rows.
  void check_insert_line(int64_t position);
  // A line at position whose first bytes are those of an ALTER TABLE or
  // a CREATE [UNIQUE] INDEX statement with one byte changed is reported in
  // damaged_clauses.
  void check_damaged_statement(int64_t position);
  // An ALTER statement of another object than a table at position
  // (a session setting, a procedure's compilation, a trigger's enabling)
  // holds no zero byte: zeros there ran on over whatever followed, which
  // is reported. Else as check_damaged_statement.
  void check_other_alter(int64_t position);
  // The same for a line led by a byte no statement keyword begins with,
  // where it follows a table's rows: a statement must begin there.
  // Whether it follows rows, and was checked.
  bool check_line_after_rows(int64_t position);
  // CREATE UNIQUE and a word other than INDEX: only an index is created
  // unique, so the statement is damaged; reported as check_damaged_statement
  // does, else as damaged statements.
  void check_damaged_unique(int64_t position);
  // At the start of every line: the line where a statement must begin
  // (after a table's definition, its marker, an index, a key or the text
  // an ANALSTATS, CALTER or COMMENT statement carries) that begins no
  // statement or holds a zero byte is reported in damaged_clauses: the
  // statements that stood there are lost.
  void check_statement_line(int64_t position);
  // Before each line: a line checked by check_statement_line that begins
  // like a statement but holds zero bytes is reported now, unless the
  // parser of its statement reported it.
  void flush_damage();
  // Before each statement line the scan reads: which statement the run
  // does not convert (a grant, the statistics of the open section's table,
  // a comment on it) was begun last, for damage that follows it.
  void note_statement_line(int64_t position);
  // After a statement whose line holds text alone (a table marker, a
  // METRIC, ENDTABLE or GRANT line) read from position: a zero byte in it
  // is reported; after it a statement must follow when statement_follows.
  void check_text_line(int64_t position, bool statement_follows);
  // An ENDTABLE line at position: what follows belongs to no table's
  // section until the next one opens (the open section still takes the
  // statements that name its table). One that no marker line came before
  // since the last lost its marker and what followed it to damage.
  void note_section_end(int64_t position);
  // After ANALSTATS, CALTER or COMMENT: moves past the text the statement
  // carries (length-prefixed pieces and a line feed); true when it reads
  // whole, else the statement is reported and the stream stays.
  bool skip_carried_text(int64_t position);
  // Reports an ALTER TABLE statement run on into the line at position, not
  // one whose constraint was added before; whether it did.
  bool note_alter_in_line(int64_t position);
  // A statement of the last part of a dump (statistics to compute,
  // constraints to enable): nothing that is converted follows it, so a
  // dump that ends after it lost nothing.
  void note_final_part() { m_final_part = true; }
  // A METRICSU line at position: the title of the part of the dump that
  // follows, which tells the last part where the export writes it in
  // English (a title that zero bytes cut still tells it).
  void note_part_title(int64_t position);
  bool in_final_part() const { return m_final_part; }
  // Rows the scan found for no table it knows, as reports: the table's
  // definition, or the INSERT statement's table name, is damaged.
  const std::vector<std::string>& orphan_rows() const { return m_orphan_rows; }
  // Constraints of the tables that are left out because their clause is
  // damaged, as reports.
  const std::vector<std::string>& damaged_clauses() const { return m_damaged_clauses; }
  // After the last statement: the open section ends at the file length,
  // and tables with a unique plain name take it as their catalogue name.
  void finish(int64_t file_length);

  // The text without one pair of surrounding quote characters; texts of
  // fewer than 3 characters stay as they are.
  static std::string embellish_name(const std::string& text, char quote);

 private:
  // Whether the line from position to line_end is a table marker line
  // whose name zero bytes damaged, and nothing else.
  bool unnamed_marker_line(int64_t position, int64_t line_end);

  struct section {
    bool open = false;
    bool ignored = false;    // a repeated table: its statements are dropped
    std::wstring catalogue;  // the table it belongs to
    std::string owner;       // the owner and the name as statements write
    std::string name;        // them, quotes removed
  };
  // What a statement's table name resolves to.
  enum class target { none, ignored, table };

  target resolve(const std::string& name, std::wstring& catalogue);
  std::wstring wide(const std::string& text);
  // A table name as reports show it: the owner's full name, in UTF-8.
  std::string shown_name(const std::string& name);
  // Whether a converted table's section is open, by its definition.
  bool in_table_section() const;
  // Where a section's grants by another user end without the line that
  // names the table's owner again, damage took that line: what follows is
  // the owner's again.
  void return_to_section_owner();
  // The table whose section is open (by its definition, or by a marker
  // that heads its foreign keys); null outside one.
  const std::string* section_table() const;
  // " in the section of table 'NAME'" while a table's section is open,
  // empty outside one: where damaged statements stood.
  std::string section_where();
  // The text from the position up to the next "(" on this line (not
  // consumed), cut at a NUL byte and without blanks at either end; false
  // when the line ends first or the text is not a name's length.
  bool read_to_paren(std::string& out);
  std::string find_tablespace(int64_t line_end);
  // Enters a new table; false when the catalogue name is taken.
  void enter_table(const std::wstring& catalogue, const std::wstring& plain,
                   const std::string& name, int64_t position);
  void note_repeat(const std::wstring& catalogue, const std::string& name);
  // Whether the owner defined the table (catalogue; plain where either
  // definition names no tablespace or the dump names its owners) before
  // in other words than the statement line [position, line_end): then the
  // section it opens is dropped, as a repeat where the first definition
  // came with rows, else reported as damage. Leaves the reader at line_end.
  bool redefined(const std::wstring& catalogue, const std::wstring& plain, const std::string& name,
                 int64_t position, int64_t line_end);
  // Whether whole is the statement line damaged holds up to a zero byte
  // after its column list: the same definition, whole.
  static bool whole_copy_of(const std::string& damaged, const std::string& whole);
  // The whole copy [position, line_end) of a table's definition takes the
  // place of the damaged first one (first, under catalogue: its first zero
  // byte at first_zero, the line after it at after_first), which came
  // without rows: the rows that follow are the table's.
  void take_place_of_first(table_pos& first, const std::wstring& catalogue, const std::string& name,
                           int64_t first_zero, int64_t after_first, int64_t position,
                           int64_t line_end);
  // Whether [start, end) is empty or the marker line of the table.
  bool only_marker_between(int64_t start, int64_t end, const std::string& name);
  void end_open_section(int64_t position);
  // Whether the table records an ALTER statement of the same bytes as
  // [start, end); leaves those bytes in m_text when they are compared.
  bool same_alter_recorded(const table_pos& table, int64_t start, int64_t end);
  // The table a marker announced lost its definition: reported, and its
  // rows and the keys that reference it are left out with it.
  void note_lost_definition();
  // Counts a mark of a table the dump does not define (nor leaves out);
  // false for one it does.
  bool mark_if_undefined(const std::string& name);
  // Reports the table of the name as left out for its lost definition.
  void lose_definition(const std::string& name, const std::string& shown);
  // Reports the table of a damaged CREATE TABLE statement at position as
  // left out, with what its section would hold.
  void leave_out_table(const std::string& name, int64_t position);
  // A table left out for a damaged CREATE TABLE statement that a whole one
  // defines after all (a block repeated over the first): its report is
  // taken back.
  void take_back_left_out(const std::string& name);
  // Takes back the report at its place in m_damaged_clauses.
  void withdraw_report(size_t report);
  // Whether the CREATE TABLE line at position (line: after its keyword)
  // lost its column list; zero gets its first zero byte, -1 for none.
  bool column_list_damaged(int64_t position, const std::string& line, int64_t& zero);
  // An ALTER TABLE statement at position naming a table that resolves to
  // none: reported as damaged statements, or with the name it gives.
  void note_alter_of_no_table(int64_t position, const std::string& name);
  // Rows of an INSERT at position naming a table that resolves to none.
  void note_orphan_rows(int64_t position, const std::string& name);
  // Whether the column list of a CREATE INDEX statement (the stream after
  // its table's name) names columns of the table; else the index is
  // reported as left out, and the stream stands after the statement.
  bool check_index_list(int64_t position, const std::string& index_name, const std::string& name,
                        const std::wstring& catalogue, bool unique);
  // Whether the line at position is an INSERT statement with bytes changed
  // (leaves its first bytes in m_text).
  bool damaged_insert_at(int64_t position);
  // The first zero byte of the line at position, -1 for none; line_end is
  // its line feed (-1 when none comes within a statement's bounds). The
  // position does not change.
  int64_t first_zero_in_line(int64_t position, int64_t& line_end);
  // The ledger's looks at the dump, the reader keeping its place: whether
  // a statement line begins at position, and where the text carried from
  // position ends (-1 where it does not read whole).
  bool statement_begins(int64_t position);
  int64_t carried_text_end(int64_t position);
  // Whether the line at position follows a table's rows: their end marker
  // and a line feed stand right before it. Reads into m_copy.
  bool follows_rows(int64_t position);
  // Whether the INSERT at position repeats the one at first byte for byte,
  // up to the statement after the first one's rows: a block repeated over
  // an INSERT and its rows, which brings the same rows again.
  bool repeats_insert(int64_t first, int64_t position);
  // Whether the line at position holds text alone, up to its line feed,
  // at least 4 bytes of it, and begins with a printable byte.
  bool text_line(int64_t position);
  // What is left of an INSERT statement whose VALUES text ends at
  // values_end: its table's name and column list, back to the damage
  // before them and no further back than floor.
  std::string insert_remains(int64_t floor, int64_t values_end);
  // Table table, whose INSERT's remains `left` stand before its rows at
  // rows_at, lost its definition to the damage before them: it is left
  // out, and the keys that reference it with it.
  void note_table_lost_before_rows(const std::string& table, int64_t rows_at,
                                   const std::string& left);
  // Tells that in m_orphan_rows[report].
  void tell_table_lost_before_rows(size_t report, const std::string& table, int64_t rows_at,
                                   const std::string& left);
  // Rows at rows_at whose INSERT damage took, what is left of it `left`.
  void note_rows_without_insert(int64_t rows_at, const std::string& left);
  // What is left of such an INSERT begins with the end of its table's
  // name: where one table alone that the dump names later (by a marker)
  // and never defines has a name that ends so, the rows are that table's,
  // and the table is told left out with them.
  void name_rows_without_insert();
  // Where the text after zero bytes, at after, is what is left of an
  // INSERT of a table the dump defines nowhere before, that table is told
  // lost; where what is left names no table, its rows.
  void note_insert_after_zeros(int64_t after);
  // The first byte at or after position that is not zero; -1 where only
  // zero bytes follow up to the end of the dump.
  int64_t end_of_zeros(int64_t position);
  // Whether only zero bytes follow position up to the end of the dump.
  bool zeros_to_end(int64_t position);
  // The first zero byte of the line at position, where zero bytes there
  // are no cut end of the dump; -1 otherwise.
  int64_t damage_zero_in_line(int64_t position);
  // Whether the line at position holds such zero bytes; they are reported.
  bool damaged_line(int64_t position);
  // Whether zero bytes in a line of the block of compile lines (ALTER
  // SESSION, ALTER PROCEDURE ... COMPILE) that ends the stored procedures,
  // ending at after, end in a line of that block: nothing converted stands
  // between two of them.
  bool zeros_within_compile_lines(int64_t after);
  // Whether zero bytes that end at after end inside the text a statement
  // carries, before end_line follows it and before any line that opens or
  // closes a section or a part: in a line of stored procedures or of a
  // trigger, where that text is another's of the same part, only such
  // statements stand between.
  bool zeros_end_in_text_before(int64_t after, std::string_view end_line);
  // position is the line after a carried text of one piece that ends with
  // its call's end ("; END;"): such a text is whole whatever its length
  // says, so the line must begin a statement (one led by a statement's
  // keyword, or by a damaged one, is its parser's to check) or be a
  // repeated block's seam, else it lost the statement that stood there,
  // which is reported.
  void check_line_after_call(int64_t position);
  // Whether a block of the dump repeated right after itself (32 bytes to
  // 4 KB long) has its seam within the first bytes of the line at
  // position: its copy holds nothing new.
  bool repeated_block_seam(int64_t position);
  // Reports statements from position on as damaged (once per position).
  void note_damaged_statements(int64_t position);
  // After zero bytes at zeros_at in the text of the statement at position
  // (its line ends at line_end): whether they stand in column statistics
  // alone. A table's column statistics are written one after another, with
  // nothing between them: zero bytes that begin in them and end in the
  // statistics of a column of the same table cost those statistics alone.
  // The stream then stands after the text in which they end.
  bool within_column_statistics(int64_t position, int64_t line_end, int64_t zeros_at);
  // Where the column list of a CREATE TABLE line (text from its keyword
  // on) closes; npos when it does not.
  static size_t column_list_end(const std::string& line);
  // Reports the rows of the damaged INSERT statement at position (its line's
  // first bytes in m_text) as left out: of the table its name gives, else of
  // the open section's; false where neither is known.
  bool note_damaged_insert_line(int64_t position);
  // Reports the rows of the INSERT statement at position as left out, once.
  void note_damaged_insert(int64_t position, const std::string& name);
  // Reports the first quoted name of the text of a statement of table (of
  // kind "CREATE TABLE" ...) at position that holds a control character,
  // which the name keeps, or bytes the export session's character set
  // cannot read, which the name is converted with U+FFFD in place of.
  // The place of the report; none (SIZE_MAX) where every name reads.
  size_t note_unreadable_name(int64_t position, const std::string& table, std::string_view text,
                              std::string_view kind);
  // Reports the index of a CREATE INDEX statement at position as left out.
  void note_damaged_index(int64_t position, const std::string& name);
  // Keeps the place of the damaged CREATE INDEX statement at position, whose
  // line ends at line_end, among its table's index spans, from its name on.
  void keep_damaged_index_place(int64_t position, const std::string& name, int64_t line_end);
  // Keeps the names of the constraints a CREATE TABLE or ALTER TABLE text
  // defines (CONSTRAINT "NAME", but for ENABLE CONSTRAINT).
  void note_constraint_names(std::string_view text);
  // Keeps every quoted name of a damaged statement that was reported, up
  // to a run of zero bytes in it.
  void note_quoted_names(std::string_view text);
  // Reports the key or constraint that the ALTER TABLE statement at
  // position of table name adds as damaged; its text from start is in
  // m_text.
  void note_damaged_constraint(int64_t position, const std::string& name, int64_t start);
  // Reports an ALTER TABLE statement at position, of the table name gives
  // (when the dump defines it), as damaged.
  void note_damaged_alter(int64_t position, const std::string& name);
  // Reports the ALTER TABLE statement whose rest follows zero bytes in
  // text, the line from start (ora_alter_after_zeros): the zeros took its
  // beginning.
  void note_alter_after_zeros(int64_t start, std::string_view text);
  // An ALTER TABLE statement at position of table (its text after the
  // table's name in m_text) that enables a constraint.
  void note_enabled_constraint(const std::string& table, int64_t position);
  // Reports the constraints the dump enables at its end but never adds:
  // the statements that added them are damaged, and their names are told
  // by nothing else.
  void check_enabled_constraints();
  // The statistics at position of the table's index, right after its
  // CREATE INDEX statement, name it again: a near name there without a
  // byte no identifier holds tells of a damaged name, which is reported,
  // unless a key of that name takes the index's place. Where the
  // statement's name holds such a byte, the damage is in it; where it
  // holds none either, in one of the two.
  void check_index_statistics(int64_t position, const std::string& table, const std::string& named);
  // The index the statistics text after the ANALSTATS IR line the reader
  // stands in names (SET_INDEX_STATS(NULL,'"NAME"'); empty where none.
  std::string index_statistics_name();
  // Whether index statistics after position, of the table whose catalogue
  // name is catalogue, name an index it does not get, neither made nor a
  // key's.
  bool statistics_tell_of_lost_index(const std::wstring& catalogue, int64_t position) const;
  // Withdraws the reports of m_zeroed_index_heads where a key of the table
  // was added whose index no CREATE INDEX statement made: the zeros took
  // that statement, and the key makes its index. Not where statistics
  // after them name another index lost with it.
  void withdraw_key_index_heads();
  // An export names the index it writes for a key after the key: where an
  // index of the table and the key have names a few bytes apart, the one
  // that holds bytes no bare identifier holds there is told damaged.
  void check_key_index_name(const std::wstring& catalogue, const std::string& table,
                            const std::string& key);
  // Whether what is left after zero bytes that took the head of a key's
  // index statement is the rest of another index's statement: its name,
  // or the end of it, before " ON " is no key's of the table. The zeros ran
  // on over that index's head.
  bool zeros_end_in_other_index(const std::wstring& catalogue, int64_t position);
  // Withdraws the report of a damaged index that a primary key or unique
  // constraint of its table takes the place of: the constraint of the
  // same name replaces the whole index as well. The same for a unique
  // index whose name does not read, where the one primary key of its
  // table with a name near it is its own: the key takes in the index,
  // whose name the script never gives.
  void withdraw_replaced_indexes();
  // Whether the statement setting a column default after the MODIFY
  // DEFAULT statement ending at end reads whole (columns: the table's, or
  // none known).
  bool default_readable(int64_t end, const std::set<std::string>& columns);
  // Whether the setting whose text begins at from and runs past the end of
  // the dump is one the end cut off: what is left of it begins like a
  // setting and holds no line feed (zero bytes may follow it).
  bool setting_cut_at_end(int64_t from);
  // After a MODIFY DEFAULT statement (its head damaged or not): moves past
  // the text that follows it, where its length lands on a line feed or the
  // end cut it off.
  void skip_default_text(int64_t start, int64_t end, bool damaged_head = false);
  // A statement must begin at position (after a line of text or not).
  void expect_statement(int64_t position, bool after_text = false) {
    m_statement_due = position;
    m_due_after_text = after_text;
  }
  // Whether a name (quotes taken off) is longer than the release that
  // wrote the dump allows (see ora_name_too_long).
  bool name_too_long(const std::string& name) const;
  // The catalogue name of a table a CREATE TABLE line defines: its plain
  // name, after its tablespace's where the line gives one. Another owner's
  // table of the same name is known by the owner's name, which plain then
  // takes.
  std::wstring catalogue_name(const std::string& name, const std::string& tablespace,
                              std::wstring& plain);
  // Whether the zero bytes at zero in a CREATE TABLE line of table name,
  // after its column list, stand among its clauses alone: clause text
  // follows them to the line feed at line_end, and the table's INSERT the
  // next line.
  bool zeros_within_clauses(int64_t zero, int64_t line_end, const std::string& name);
  // Notes the key the ALTER TABLE text in m_text of table name (catalogue)
  // at position adds, for the checks of keys; false where it adds a
  // foreign key the table has already (see repeats_foreign_key), which is
  // left out.
  bool note_alter_keys(int64_t position, const std::string& name, const std::wstring& catalogue);
  // Whether the ALTER TABLE text of table name (catalogue) at position
  // adds a foreign key the table has already under another name: a table
  // has no two such keys, so one of the names is damaged. It is reported,
  // and the first kept.
  bool repeats_foreign_key(int64_t position, const std::string& name, const std::wstring& catalogue,
                           const std::string& text);
  // Reports a CREATE TABLE line whose name is near its marker's, not equal.
  void note_name_unlike_marker(const std::string& name, int64_t position);
  // Checks the column clauses of a table's CREATE TABLE line (line: from
  // after its keyword to its line feed) and keeps its column names for the
  // checks of its ALTER statements.
  void check_columns(const std::wstring& catalogue, const std::string& name, int64_t position,
                     const std::string& line);

  // Statements of a table that carry nothing converted, and the order in
  // which the dump writes them (ora_dump_quiet_statements.cpp).
  enum class quiet_kind { none, grant, statistics, comment };
  struct quiet_statement {
    quiet_kind kind = quiet_kind::none;
    std::string table;  // the table it is of, quotes removed
    int64_t start = -1;
  };
  // The kind and table of a statement line (its first bytes).
  static quiet_statement classify_quiet(std::string_view head);
  // Whether nothing converted stands between a statement of kind before
  // and one of kind after of the same table.
  static bool may_follow(quiet_kind before, quiet_kind after);
  // Whether the damage at position lies among statements of the last
  // quiet statement's table that carry nothing converted: the first
  // statement after it (or the text carrying on after it) is one of them.
  bool within_quiet_statements(int64_t position);
  // Whether the damaged line [position, line_end] was a statement that
  // converts nothing, by its first bytes, and the damage ends with it: the
  // next line begins a statement, or the text it carries reads whole.
  bool quiet_line_damage(int64_t position, int64_t line_end);
  // Whether text (what follows the damage, up to the next statement) holds
  // a statement of the quiet statement's table that may follow it, with
  // no zero bytes after it.
  bool carried_on_by_quiet(std::string_view text);

  // A foreign key as its ALTER TABLE statement gives it, kept until the
  // end of the scan: the table it references must be one the dump defines.
  struct foreign_key {
    std::string owner;       // the owner of the statement
    std::string table;       // the table it belongs to, as reports show it
    std::string key;         // its name, empty when it has none
    std::string referenced;  // the referenced table as written, quoted
  };
  void note_foreign_key(const std::string& name, const std::string& text);
  // Reports the foreign keys whose referenced table the dump does not
  // define, or defines in a statement too damaged to read.
  void check_foreign_keys();
  // Reports the tables a marker names that the dump never defined: their
  // definition was lost with its own marker line.
  void check_marked_tables();
  bool defines(const std::string& owner, const std::string& name);

  ora_dump_reader& m_reader;
  dump_line_reader& m_lines;
  ora_dump_file_context& m_context;
  ora_dump_file_context::table_map& m_tables;

  std::string m_owner;
  section m_section;
  // Plain name -> catalogue name: met in one CREATE TABLE, or in several.
  std::map<std::wstring, std::wstring, utf16_less> m_unique_names;
  std::map<std::wstring, std::wstring, utf16_less> m_non_unique_names;
  // Catalogue name -> the owner it was created under.
  std::map<std::wstring, std::string, utf16_less> m_table_owners;
  // (owner, name) -> catalogue name; empty when ambiguous.
  std::map<std::pair<std::string, std::string>, std::wstring> m_owner_names;
  // Catalogue names of tables whose export was repeated.
  std::set<std::wstring, utf16_less> m_repeated;

  // A table announced by its marker or its CREATE TABLE line whose CREATE
  // TABLE line is not complete yet: its name, empty when unknown.
  std::optional<std::string> m_undefined;
  // Whether the last INSERT line runs into the end of the data.
  bool m_insert_cut = false;
  std::vector<std::string> m_orphan_rows;
  std::vector<std::string> m_damaged_clauses;
  // Catalogue name -> the column names its CREATE TABLE line defines.
  std::map<std::wstring, std::set<std::string>, utf16_less> m_columns;
  int64_t m_insert_line = -1;  // where the rows of the last table defined begin
  // The line where its rows were looked for is an ALTER TABLE statement of
  // the table: they begin on the line after it.
  bool m_rows_after_alter = false;
  // Names of tables left out on purpose (object tables of XMLTYPE) or for
  // a damaged definition (those in m_damaged_tables too).
  std::set<std::string> m_skipped;
  std::set<std::string> m_damaged_tables;
  // The rows whose INSERT damage took (see note_rows_without_insert), and
  // the place of their report.
  struct rows_without_insert {
    int64_t rows_at = 0;
    std::string left;
    size_t report = 0;
  };
  std::vector<rows_without_insert> m_rows_without_insert;
  // Names of tables defined again in other words (see redefined), or
  // whose key statements are damaged: the foreign keys that reference them
  // may not be made as the dump defines them.
  std::set<std::string> m_doubtful_tables;
  std::vector<foreign_key> m_foreign_keys;
  // The foreign keys added so far, by their table and what they are (see
  // ora_foreign_key_form): their names.
  std::map<std::pair<std::wstring, std::string>, std::string> m_foreign_key_forms;
  // The names of the constraints defined, of those among them added
  // "ENABLE NOVALIDATE", which alone the dump enables at its end, and of
  // the checks, which are not converted; every quoted name a damaged
  // statement that was reported gives (matched to an enabled constraint
  // only exactly: a near one may be a table's or a column's); and the
  // constraints enabled.
  std::set<std::string> m_constraint_names;
  std::set<std::string> m_novalidate_names;
  std::set<std::string> m_check_names;
  std::set<std::string> m_told_names;
  struct enabled_constraint {
    std::string table;  // as reports show it
    std::string name;
    int64_t position = 0;
  };
  std::vector<enabled_constraint> m_enabled;
  // The last index recorded: its name, its table's (and catalogue name)
  // and where its CREATE INDEX statement ends.
  struct recorded_index {
    std::string name;
    std::string table;
    std::wstring catalogue;
    int64_t end = -1;
  };
  recorded_index m_last_index;
  // Every index recorded, by its table's catalogue name and its name: its
  // place among the table's index spans, its text up to its column list's
  // end, and its line after its name with whether it is unique.
  struct index_place {
    size_t span = 0;
    std::string columns;
    std::string definition;
    bool unique = false;
  };
  // Whether another index of the table has the same definition: Oracle
  // makes no second index on the same columns alike, so this one is the
  // first's line again under a name a repeated block's seam put together.
  bool defined_under_other_name(const std::wstring& catalogue, const std::string& index_name,
                                const std::string& definition, bool unique) const;
  std::map<std::pair<std::wstring, std::string>, index_place> m_index_places;
  // The entries of m_index_places of one table, for a range-for: its
  // catalogue name with a NUL after it is the least name after it.
  struct index_places_range {
    using iterator = decltype(m_index_places)::const_iterator;
    iterator first, last;
    iterator begin() const { return first; }
    iterator end() const { return last; }
  };
  index_places_range index_places_of(const std::wstring& catalogue) const {
    return {m_index_places.lower_bound({catalogue, std::string()}),
            m_index_places.lower_bound({catalogue + L'\0', std::string()})};
  }
  // Damaged indexes reported in a table's section, whose damage ends with
  // their line: the table's catalogue name, the index name and where the
  // report stands in m_damaged_clauses.
  struct damaged_index {
    std::wstring catalogue;
    std::string name;
    size_t report = 0;
  };
  std::vector<damaged_index> m_damaged_indexes;
  // Zero bytes after the first letters of an index's statement after a
  // table's rows, or a line of text there led by its first letter (see
  // withdraw_key_index_heads): the table's catalogue name, where the zeros
  // begin and the place of their report. The index statistics of the
  // tables' sections from the first such line on: catalogue name, the
  // index they name and where they stand.
  struct zeroed_line {
    std::wstring catalogue;
    int64_t position = 0;
    size_t report = 0;
  };
  std::vector<zeroed_line> m_zeroed_index_heads;
  struct index_statistics {
    std::wstring catalogue;
    std::string index;
    int64_t position = 0;
  };
  std::vector<index_statistics> m_index_statistics;
  // (catalogue name, constraint name) of the primary keys and unique
  // constraints taken.
  std::set<std::pair<std::wstring, std::string>> m_key_constraints;
  // The same of the primary keys alone.
  std::set<std::pair<std::wstring, std::string>> m_primary_keys;
  // Unique indexes whose names do not read (see note_unreadable_name), as
  // damaged indexes.
  std::vector<damaged_index> m_unreadable_indexes;
  // The tables (quotes removed) given a primary key or a unique constraint:
  // a foreign key references one of them, a table without one lost it.
  std::set<std::string> m_keyed_tables;
  // The tables left out for a damaged CREATE TABLE, with their report's
  // place in m_damaged_clauses.
  std::map<std::string, size_t> m_left_out;
  // The places in m_damaged_clauses of the reports of tables named
  // otherwise than their marker (see note_name_unlike_marker).
  std::set<size_t> m_misnamed_reports;
  // The tables markers name before any definition, by (owner, name).
  struct marked_table {
    std::string shown;          // the name reports show
    std::set<int64_t> markers;  // the lines that name it
  };
  std::map<std::pair<std::string, std::string>, marked_table> m_marked_undefined;
  int64_t m_damaged_insert = -1;  // the last damaged INSERT reported
  // The table whose definition was read last, and the counts of the
  // reports before it.
  struct entered_table {
    std::wstring catalogue;
    size_t clauses = 0;
    size_t orphans = 0;
  };
  entered_table m_entered;
  int64_t m_statement_due = -1;   // the line where a statement must begin
  // Whether a line of text set it (a marker, a grant, a METRIC line, a
  // carried text), which may run on over lines that begin with a blank.
  bool m_due_after_text = false;
  int64_t m_damaged_at = -1;      // the last damaged statements reported
  size_t m_damaged_report = 0;    // and the place of their report
  bool m_final_part = false;
  bool m_section_ended = false;  // an ENDTABLE line came after the last section opened
  bool m_marked = false;         // a marker line came after the last ENDTABLE
  // The reports made up to the last ENDTABLE line.
  size_t m_reports_at_end = 0;
  std::string m_marker;          // the table of the last marker line, until its ENDTABLE
  bool m_owners_named = false;   // a CONNECT statement came
  // The owner of the table whose section a CONNECT line left for another
  // user, who grants on the table there; the section names its owner
  // again before it ends. Empty outside such grants.
  std::string m_owner_to_return;
  // A statement line with zero bytes, and the number of reports then.
  int64_t m_pending_damage = -1;
  // The last INSERT taken and the count of reports then (see parse_insert).
  struct insert_taken {
    int64_t position = -1;
    size_t reports = 0;
  };
  insert_taken m_last_insert;
  quiet_statement m_quiet;  // the last statement begun, when a quiet one
  size_t m_reports_then = 0;

  // Scratch words, kept to avoid allocating per statement.
  std::string m_word;
  std::string m_text;
  std::string m_copy;
};
