// dumpgen for Data Pump dumps: XML metadata documents, their block framing
// and whole dumps of header, blocks and rows.
//
// Written from what the real Data Pump dumps show: every table with rows
// has an 8-bit STRMTABLE_T block starting 2 bytes past a 4 KiB boundary
// (a 4-byte header 00 00 and the charset id, then the text), its rows
// after zero padding; full DDL comes in TABLE_T blocks after all rows, in
// chunks (01 FE and a 16-bit length first, 06 01 FE or 03 01 FE and a
// length for later ones), UTF-16 from 11.2 on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dumpgen.h"

namespace dumpgen {

/* Documents. */

// One column item of a COL_LIST: COL_NUM, SEGCOL_NUM, NAME, TYPE_NUM, then
// `extra` elements as written.
struct pump_column {
  std::string name;
  int col_num = 1;
  int type_num = 2;
  std::string extra = {};
};

// "<?xml version=\"1.0\"?><ROWSET><ROW>" + row + "</ROW></ROWSET>".
std::string pump_document(const std::string& row);
// <COL_LIST> with one item per column.
std::string pump_col_list(const std::vector<pump_column>& columns);
// A STRMTABLE_T document: OWNER_NAME, NAME, COL_LIST.
std::string strmtable_document(const std::string& owner, const std::string& name,
                               const std::vector<pump_column>& columns);
// A TABLE_T document: SCHEMA_OBJ (OWNER_NAME, NAME), COL_LIST, then
// `constraints` (CON1_LIST, CON2_LIST ...) as written.
std::string table_document(const std::string& owner, const std::string& name,
                           const std::vector<pump_column>& columns,
                           const std::string& constraints = std::string());
// A CONn_LIST_ITEM (or CON1/CON2 when `tag` says so) with NAME, CONTYPE
// and a COL_LIST of COL items; contype 4 writes REFACT (when not 0),
// ENABLED (when enabled), the referenced table's SCHEMA_OBJ, SRC_COL_LIST
// and TGT_COL_LIST instead. Every key column item carries its POS_NUM,
// its place in the list.
struct pump_constraint {
  std::string name;
  int contype = 2;
  std::vector<std::pair<std::string, int>> columns;  // name, col_num
  std::string referenced_table = {};                 // contype 4
  std::vector<std::string> referenced_columns = {};  // contype 4
  int refact = 0;                                    // contype 4: 1 CASCADE, 2 SET NULL
  bool enabled = true;                               // contype 4
};
std::string constraint_item(const pump_constraint& constraint, const std::string& tag);
// CONSTRAINT_T (CON1) or REF_CONSTRAINT_T (CON2, contype 4) on owner.table.
std::string constraint_document(const std::string& owner, const std::string& table,
                                const pump_constraint& constraint);
// INDEX_T: NAME, OWNER_NAME, BASE_OBJ of owner.table, COL_LIST.
std::string index_document(const std::string& owner, const std::string& table,
                           const std::string& index,
                           const std::vector<std::pair<std::string, int>>& columns);

/* Blocks. */

enum class pump_form {
  eight_bit,         // 00 00, the charset id, the text
  eight_bit_chunks,  // chunked as UTF-16 blocks are, 8-bit text
  utf16,             // big-endian UTF-16 in chunks
};

// The bytes of a block holding document. Chunked forms put first_chunk
// bytes of text in the first chunk (01 FE), then chunks of at most
// next_chunk bytes, each after 06 01 FE (03 01 FE when `marker` is 3).
std::string pump_block(const std::string& document, pump_form form, uint16_t charset = 873,
                       size_t first_chunk = 8132 * 3, size_t next_chunk = 8132, uint8_t marker = 6);
// Big-endian UTF-16 of ASCII or UTF-8 text (characters up to U+FFFF).
std::string utf16be(const std::string& utf8);

/* Whole dumps. */

// Where one block lies in a generated dump.
struct pump_block_offsets {
  size_t start = 0;  // the chunk header
  size_t text = 0;   // just after the "<" of "<?xml"
  size_t end = 0;    // just after "</ROW></ROWSET>"
};

class datapump_writer {
 public:
  explicit datapump_writer(const datapump_header& header = datapump_header());

  // Zero bytes up to the next offset that is `offset` past a multiple of
  // `alignment`; returns it.
  size_t align(size_t alignment, size_t offset = 0);
  // Appends a block (pump_block's bytes); returns its offsets.
  pump_block_offsets add_block(const std::string& block_bytes);
  // Appends bytes (rows, padding); returns where they start.
  size_t add_bytes(const std::string& bytes);

  const std::string& bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

}  // namespace dumpgen
