// Damage to the clauses of a classic dump's DDL that the parsers would
// otherwise pass over as if they were not there: a NOT NULL clause of a
// column, and a key of an ALTER TABLE ... ADD statement. The catalogue scan
// reports what these find; the table's parsers then leave the damaged
// clause out.
#pragma once

#include <set>
#include <string>
#include <string_view>

// The name (quotes removed) of the first column of a CREATE TABLE body
// (text from the "(" after the table name) whose NOT NULL clause is
// damaged: NOT without NULL after it, NULL without NOT before it, or one
// word one byte away from "NOT NULL". Empty when there is none.
std::string ora_damaged_not_null(const std::string& body);

// The name of the first column of a CREATE TABLE body whose NUMBER has a
// precision of 0 digits, which Oracle never gives (its column is made as a
// NUMBER without one); empty for none.
std::string ora_damaged_precision(const std::string& body);

// Whether the text after a CREATE TABLE statement's column list begins a
// clause of a table (PCTFREE, TABLESPACE, ORGANIZATION, ON COMMIT ...: a
// word of them, or one changed by a byte or by 1 to 3 bytes put in or
// taken out), or nothing: another statement's words run on into the
// list where it does not.
bool ora_table_clauses_follow(std::string_view text);

// The column names (quotes removed) a CREATE TABLE body defines.
std::set<std::string> ora_column_names(const std::string& body);

// Whether the text of an ALTER TABLE statement after its table name adds a
// constraint the key parser cannot read: a key word, a constraint name, a
// column list, or (when columns is not empty) a key column the table does
// not have. A statement that ends before a list or the referenced table,
// as some dumps and every cut one write it, is not damaged here, nor is a
// statement of another kind.
bool ora_damaged_constraint(std::string_view text, const std::set<std::string>& columns);

// The first primary or unique key among the items of a CREATE TABLE body
// (from its column list's opening parenthesis) that the key parser cannot
// read, as ora_damaged_constraint tells it of the same clause after ADD:
// its constraint's name, or its kind's word when it names none; empty
// when every key reads.
std::string ora_damaged_body_key(const std::string& body, const std::set<std::string>& columns);

// Whether an ALTER TABLE text after its table name enables a constraint:
// it begins with ENABLE CONSTRAINT, or zero bytes cut it inside those words.
// Such a statement converts nothing: its constraint was added before.
bool ora_enables_constraint(std::string_view text);

// What a damaged ALTER TABLE ... ADD text (after its table name) would
// have added, as a report names it: "The primary key", "A foreign key",
// "A unique key" or "A constraint" when its words no longer tell.
std::string ora_constraint_kind(std::string_view text);

// The name of the key (quotes removed, empty for an unnamed one) and the
// referenced table (as written: quoted, perhaps "OWNER"."NAME") of an
// ALTER TABLE text after its table name that adds a foreign key; false for
// any other statement.
bool ora_foreign_key_target(std::string_view text, std::string& key, std::string& table);

// What a foreign key an ALTER TABLE text adds is, its name aside: its
// words from FOREIGN on (the columns, the references, the rule and the
// state), one blank between each; empty for any other statement.
std::string ora_foreign_key_form(std::string_view text);

// The name (quotes removed) of the primary key or unique constraint an
// ALTER TABLE text after its table name adds; empty for any other
// statement, and for a key without a name.
std::string ora_key_constraint_name(std::string_view text);

// Whether an ALTER TABLE text after its table name adds a primary key or a
// unique constraint, named or not.
bool ora_adds_key(std::string_view text);

// How the column list of a CREATE INDEX statement reads (text: after the
// table's name): a list of the table's columns (when columns is not
// empty), one with a part that is no column's name (an expression, or a
// column in descending order), or damaged (no list, a quoted name the
// table does not have).
struct ora_index_list {
  enum kind_t { columns, expression, damaged } kind = damaged;
  std::string part;  // the first part that is no column's name
};
ora_index_list ora_read_index_list(std::string_view text, const std::set<std::string>& columns);

// Where the rest of an ALTER TABLE statement stands after zero bytes in
// text: its head, whole or without its first bytes, then its table's name
// (which name is given); with less of the head than "R TABLE", a body
// that adds or modifies after the name. npos when none does.
size_t ora_alter_after_zeros(std::string_view text, std::string& name);

// Where an ALTER TABLE statement that adds or modifies stands inside a
// line after its first byte (damage ran it on into other bytes, or took
// its head): " ADD " or " MODIFY " after a name's closing quote, and before
// the name whatever is left of the head. Its table's name is given (up to
// the quote before it; empty when longer than a name may be), and the name
// of the constraint it adds (empty when it names none). npos when none.
size_t ora_alter_in_line(std::string_view line, std::string& table, std::string& constraint);

// Whether the first bytes of a line, which damage cut short, are at least
// two bytes of the head of a statement that converts something after a
// table's rows: `ALTER TABLE "`, `CREATE INDEX "` or `CREATE UNIQUE INDEX "`.
bool ora_converted_head_left(std::string_view left);

// Where the head of a statement the run converts (a CREATE, an ALTER
// TABLE, an INSERT or a table's marker), or the name of an index whose
// head was lost (a quoted name, then ON and a quoted name), stands in the
// clauses after a CREATE INDEX statement's column list: another statement
// ran on into the line, as a changed line feed leaves it. npos when none
// does.
size_t ora_run_on_statement(std::string_view clauses);

// An INSERT statement that no longer reads as one, whose rows would be
// passed over as if the table had none: the line's first bytes differ from
// `INSERT INTO "` in one byte, or in up to three when the line (from its
// start, up to its line feed or a bound) goes on as an INSERT does, with
// its column list and the first bind of its values: `") VALUES (:1`.
// ora_insert_head_changes tells from the first bytes alone whether the
// rest of the line is needed: the bytes that differ from the head.
inline constexpr size_t ora_insert_head_size = 13;
size_t ora_insert_head_changes(std::string_view line);
bool ora_damaged_insert(std::string_view line);

// The statement a line's first bytes would begin but for one changed
// byte, or 1 to 3 bytes taken out or put in at one place: `ALTER TABLE "`,
// `CREATE INDEX "` or `CREATE UNIQUE INDEX "`. The statement no longer
// reads as one, and what it sets would vanish.
struct ora_statement_head {
  enum kind_t { none, alter, index } kind = none;
  size_t length = 0;  // the line's bytes of the head, up to the name after it
  // Whether bytes were taken out at the end of an ALTER TABLE head: then
  // only a name the dump defines tells the line for a statement.
  bool cut_at_end = false;
};
inline constexpr size_t ora_longest_statement_head = 21;
ora_statement_head ora_near_statement_head(std::string_view line);

// Whether a line begins, or would begin but for one changed byte or 1 to 3
// bytes taken out or put in at one place, with the keyword of a statement
// that converts nothing: a METRIC marker, statistics, a grant, a comment,
// a table marker or end line, an end line of the dump.
bool ora_near_quiet_head(std::string_view line);

// Whether text, the end of a line after damage, may be what is left of the
// text of a statement that sets a column's default: it names the column
// before DEFAULT, or ends with a parenthesis that no storage or other
// clause of a table closes. A table's clauses end with a word, or close a
// storage clause.
bool ora_default_remains(std::string_view text);

// Whether a line begins one of the statements that close the stored
// procedures: ALTER SESSION, or ALTER PROCEDURE, FUNCTION or PACKAGE and
// the object's name (then COMPILE); or is the start of one, cut short
// after the first letter of the object's kind.
bool ora_compile_line(std::string_view line);

// Whether a quoted name (quotes kept) holds zero bytes, and besides them
// only bytes a name may hold, and is no longer than a name may be: zero
// bytes written over part of it and nothing else.
bool ora_quoted_name_zeroed(std::string_view quoted);

// Whether a name (quotes taken off) has more characters than longest: a
// name the release never allowed, which damage ran on over what followed
// it. Characters are counted as UTF-8 where the bytes are that, else one
// per ASCII byte and one per two other bytes, the fewest any character
// set would give.
bool ora_name_too_long(std::string_view name, size_t longest);

// Whether a quoted name as the line reader reads it (bytes glued to its
// closing quote kept) has bytes after its closing quote: damage ran them
// on, as the export writes a blank or a line end there.
inline bool ora_runs_on_past_quote(std::string_view word) {
  const size_t close = word.starts_with('"') ? word.find('"', 1) : std::string_view::npos;
  return close != std::string_view::npos && close + 1 != word.size();
}

// Whether two names differ by one changed byte, or by 1 to 3 bytes put in
// at one place of the shorter; the same for decoded names by characters.
bool ora_near_name(std::string_view name, std::string_view other);
bool ora_near_name(std::wstring_view name, std::wstring_view other);

// Of two near names, whether the bytes where the first differs from the
// second hold one no bare identifier has, and the second's hold none:
// the first is the damaged copy.
bool ora_damage_in_first(std::string_view name, std::string_view other);

// Whether a byte is one that bare identifiers are made of: a letter, a
// digit, "_", "$" or "#".
inline bool ora_identifier_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#';
}

// Whether a name is a bare identifier: of those bytes alone (a decoded
// name: of those characters of ASCII alone).
inline bool ora_bare_identifier(std::string_view name) {
  for (const char c : name)
    if (!ora_identifier_char(c)) return false;
  return true;
}
inline bool ora_bare_identifier(std::wstring_view name) {
  for (const wchar_t c : name)
    if (c >= 0x80 || !ora_identifier_char(static_cast<char>(c))) return false;
  return true;
}

// Whether a decoded name reads: it holds no control character (of either
// range) and no character its bytes could not be decoded to (U+FFFD).
inline bool ora_name_reads(std::wstring_view name) {
  for (const wchar_t c : name)
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD) return false;
  return true;
}

// Whether name is other with a block put in at one place that holds a byte
// no bare identifier holds (a blank, a parenthesis), as blocks swapped
// into a name leave it.
bool ora_name_with_block(std::string_view name, std::string_view other);

// How the text of an ALTER TABLE statement after its table name reads as
// the MODIFY DEFAULT statement that sets a column default.
enum class ora_default_form {
  none,     // another statement
  whole,    // "MODIFY DEFAULT" and its line feed
  damaged,  // the same with one byte changed
};
ora_default_form ora_default_statement(std::string_view text);

// Whether the statement that sets a column default (the text after MODIFY
// DEFAULT's length, as many bytes as the length gives) reads whole:
// ALTER TABLE, a name, MODIFY ("column" DEFAULT ...) with a column of the
// table (when columns is not empty).
bool ora_readable_default(std::string_view setting, const std::set<std::string>& columns);
