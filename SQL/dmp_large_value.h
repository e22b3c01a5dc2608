// Values too large to be built as literals in memory, written into a
// script piece by piece.
//
// A binary value becomes "0x" and its upper-case hexadecimal digits; a text
// becomes one single-quoted UTF-8 literal, escaped as the literal writer
// escapes (backslash, apostrophe, NUL, Ctrl-Z) and, as every literal of a
// script, with CR written "\r" (see dmp_script_literal), and a text bound
// for a spatial column is wrapped in ST_GeomFromText(...) as a small one
// is. The script holds the same text as if the literal had been built
// whole; memory stays bounded by one piece. Pieces end on whole characters
// and whole escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

class dmp_output;
class t_ftd;
class udb_field;

// Values above this size (bytes of binary, UTF-16 units of text) are large.
constexpr uint32_t dmp_large_value_size = 0x100000;
// Bytes of binary, or characters of text, per piece.
constexpr size_t dmp_piece_size = 131072;

// A literal of the literal writer as a script holds it: every CR becomes
// the escape "\r". The command-line clients read a script line by line and
// drop a CR that ends a line, so a raw CR before an LF inside a text would
// be lost on replay. A literal holds a CR only inside its quotes.
std::string dmp_script_literal(std::string literal);
// The same for the literals text holds from position from on, in place;
// each of places (a position in text, and what it stands for) after a CR
// moves on by the byte its escape adds.
void dmp_escape_carriage_returns(std::string& text, size_t from,
                                 std::span<std::pair<size_t, size_t>> places = {});

// Whether the field is a binary or text value larger than
// dmp_large_value_size. Other values always go through the literal writer.
bool dmp_is_large(const udb_field& field);

// Writes the literal of a large field for the column and returns the number
// of pieces its value took. Write failures throw as the output does.
size_t dmp_write_large(dmp_output& out, const udb_field& field, const t_ftd& column);
