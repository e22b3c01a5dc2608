// dumpgen for the row data of a classic dump: the column-descriptor block
// after an INSERT statement, the cells of a row, LOB values after a row,
// and whole INSERT blocks with the offsets they were written at.
//
// Layouts, as real dumps show them:
// - descriptor words are little-endian; a block starts with the column
//   count and one (type, size) pair per column, with Oracle's type numbers;
// - version 7: nothing more, except 16 bytes when a type word is 871;
// - version 8: VARCHAR2 and CHAR pairs carry 4 more bytes (character-set id
//   and form, e.g. 69 03 01 00), then the LOB count, the skip flag (not
//   written by 8.0.4, 8.0.5 and 8.0.6) and one descriptor per LOB (a length
//   byte L, then L + 2 bytes);
// - versions 9 and later: as version 8, a CLOB pair also carries its
//   character-set id and 2 bytes; when a column has an extra description
//   (9: CLOB, BLOB, named types; 10 and later also BFILE and the other
//   object types) the count again and one extra description per column
//   follow instead of the LOB count and the skip flag;
// - a cell is a 16-bit length and its bytes, or FE FF (NULL), or FA FF and
//   a 32-bit length, or FD FF and a chunk list, or 80nn for a VARCHAR2 of
//   two chunks; with skip flag 0 a row ends in 00 00, then its LOB values;
//   a block ends with FF FF (then a line feed before the next statement).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dumpgen_statements.h"
#include "tests/support/dumpgen_values.h"

namespace dumpgen {

// The export utility versions whose row framing differs.
enum class export_form { v7, v8_0_5, v8_0_6, v8_1, v9, v10 };

// The version word of a header for the form ("EXPORT:V08.01.07", ...).
std::string version_word(export_form form);
// A header of the form: version 7 has no character-set bytes.
classic_header header_for(export_form form);

// An export version as a header names it: a label for test names, its row
// framing and its version word.
struct classic_version {
  const char* label;
  export_form form;
  const char* word;
};
// Versions 8, 10, 12 and 19, the versions the tests of cut and damaged
// dumps repeat over.
const std::vector<classic_version>& damage_case_versions();
// A header of the version: its form's, with the version's own word.
classic_header header_for(const classic_version& version);
// Whether rows of the form carry the 00 00 and LOB values after them.
bool has_lob_section(export_form form);

// Oracle type numbers of descriptor blocks.
namespace desc_type {
inline constexpr uint16_t varchar2 = 1;
inline constexpr uint16_t number = 2;
inline constexpr uint16_t long_ = 8;
inline constexpr uint16_t date = 12;
inline constexpr uint16_t raw = 23;
inline constexpr uint16_t long_raw = 24;
inline constexpr uint16_t char_ = 96;
inline constexpr uint16_t clob = 112;
inline constexpr uint16_t blob = 113;
inline constexpr uint16_t bfile = 114;
inline constexpr uint16_t named = 121;  // SDO_GEOMETRY and other named types
inline constexpr uint16_t timestamp = 180;
}  // namespace desc_type

struct column_descriptor {
  uint16_t type = desc_type::number;
  uint16_t size = 22;
  uint16_t charset = 873;  // CLOB only (versions 9 and later)
};

// The descriptor block of the form. skip_flag is written where the form
// reads it (8.1, and 9 and later without extra descriptions).
std::string descriptor_block(export_form form, const std::vector<column_descriptor>& columns,
                             uint16_t skip_flag = 0);

/* Cells. */
std::string cell(const std::string& bytes);
std::string null_cell();
// FA FF, a 32-bit length, the bytes; declared overrides the length.
std::string long_length_cell(const std::string& bytes);
std::string long_length_cell(const std::string& bytes, uint32_t declared);
// 80nn: a first chunk of nn bytes, then a 16-bit length and the rest.
std::string two_chunk_cell(const std::string& first, const std::string& second);
// FD FF and an equal-size chunk list (a LONG).
std::string chunked_long_cell(const std::string& bytes, uint16_t chunk);
// An XMLTYPE value: 8 header bytes, then the text.
std::string xmltype_value(const std::string& text);
// Text as UTF-16, big-endian unless little is set (CLOB values).
std::string utf16(const std::u16string& text, bool little = false);

// A row: its cells, then, when the form has a LOB section, 00 00 and the
// LOB values (lob_inline, lob_sized, ...); end_marker adds a final 00 00.
std::string row(export_form form, const std::vector<std::string>& cells,
                const std::vector<std::string>& lobs = {}, bool end_marker = false);

// Offsets of a written INSERT block.
struct block_offsets {
  written insert;           // the INSERT line
  uint64_t descriptor = 0;  // the descriptor block
  std::vector<uint64_t> rows;
  uint64_t end_marker = 0;  // FF FF
  uint64_t end = 0;         // after the line feed that follows FF FF
};

// INSERT INTO "table" (columns) VALUES (...), the descriptor block, the
// rows and FF FF with a line feed.
block_offsets insert_block(statement_writer& writer, const std::string& table,
                           const std::string& columns, const std::string& descriptor,
                           const std::vector<std::string>& rows);

}  // namespace dumpgen
