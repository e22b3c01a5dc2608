// dumpgen for the rows of a Data Pump dump: inline fields, row records,
// continuation headers, the LOB section after a row, SDO_GEOMETRY parts,
// and whole dumps of tables in one or more partitions.
//
// Layouts, as real Data Pump dumps and the published formats show them:
// - an ordinary row is 3C, a big-endian 16-bit length of the whole record
//   (marker and length included), the count of stored fields, the fields;
// - a LOB row is its marker (08, 09 or 0C) and the field count, without a
//   length; its large values follow the inline fields, each after a header;
// - an inline field is a length byte and the bytes (1 to 253), FF for NULL,
//   or, for text, FE and a big-endian 16-bit size (the chunked CLOB form);
// - a row that needs more fields than its count goes on after a
//   continuation header whose form depends on the row marker;
// - the first row of a partition starts at the next 8-byte boundary after
//   its STRMTABLE_T block, and zero bytes fill the rest up to the block of
//   the next 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dumpgen_datapump.h"
#include "tests/support/dumpgen_values.h"

namespace dumpgen {

namespace pump_marker {
inline constexpr uint8_t ordinary = 0x3C;
inline constexpr uint8_t lob08 = 0x08;
inline constexpr uint8_t split09 = 0x09;
inline constexpr uint8_t lob0c = 0x0C;
inline constexpr uint8_t more18 = 0x18;
inline constexpr uint8_t more19 = 0x19;
}  // namespace pump_marker

/* Inline fields. */

// A length byte and the bytes; throws std::invalid_argument for 0 or more
// than 253 bytes.
std::string pump_field(const std::string& bytes);
// FF.
std::string pump_null();
// Text of any length: a field up to 253 bytes, else FE, the 16-bit size and
// the text (one chunk, up to 65535 bytes).
std::string pump_text(const std::string& text);

/* Rows. */

// 3C (or 18, 19), the record length, the count (the number of fields
// unless given), then the fields.
std::string pump_row(const std::vector<std::string>& fields, int count = -1,
                     uint8_t marker = pump_marker::ordinary);
// A LOB row: marker, count, the fields, then the LOB section as given.
std::string pump_lob_row(uint8_t marker, uint8_t count, const std::vector<std::string>& fields,
                         const std::string& lobs = std::string());

/* Continuation headers, written between the fields of one row. */

// Rows 18 and 19: d0 d1 d2 and the number of fields that follow.
std::string continue_18(uint8_t added, uint8_t d0 = 0x01, uint8_t d1 = 0x00, uint8_t d2 = 0x00);
// Row 09, a split row: 02, added + 1, the count of skipped bytes, them.
std::string continue_09(uint8_t added, const std::string& skipped = std::string());
// Row 09, the last field goes on: 06, added + 1; the next field's text is
// appended to the last one.
std::string continue_09_last_field(uint8_t added);
// Row 08: d0 (0 or 1, the latter limits the LOB count) and added.
std::string continue_08(uint8_t added, bool limit_lobs = false);
// Row 08, the last field goes on: 06, added.
std::string continue_08_last_field(uint8_t added);

/* The LOB section. */

// A value as the section holds it: a size byte (FE and a big-endian 16-bit
// size from 254 on) and the first chunk; each later chunk after 03 01 and
// its size, the last one after 02 01. Chunks of at most `chunk` bytes;
// throws std::invalid_argument for an empty value.
std::string lob_chunks(const std::string& bytes, size_t chunk = 0xFFFF);

// How a value's header starts.
enum class lob_header {
  plain,      // the value itself
  prefix_01,  // 01 01, then the value
  last_04,    // 04 01, then the value: the row's last LOB
  prefix_06,  // 06 02, then the value
};
// The header and the value; throws std::invalid_argument where the bytes
// would read as another header form (a plain value of 0, 1, 4, 6 or 255
// bytes, a prefixed one whose size byte is 00 or FF).
std::string pump_lob(const std::string& bytes, lob_header header = lob_header::prefix_01,
                     size_t chunk = 0xFFFF);
// A run of `count` NULL LOBs: first, count, and count bytes FF (first 0,
// 1 or 4; 4 with marker 00 ends the row's LOBs).
std::string null_lobs(uint8_t count, uint8_t first = 0x00, uint8_t marker = 0xFF);
// One NULL LOB: FF.
std::string null_lob();

/* SDO_GEOMETRY. */

// A geometry column inline: two header bytes (FF alone for NULL), then
// SDO_GTYPE, SDO_SRID and the X, Y and Z of SDO_POINT as NUMBER fields,
// each "" for NULL. It takes 6 fields of the row's count; its two arrays
// follow in the LOB section (geometry_image and pump_lob, or null_lob).
struct pump_geometry {
  std::string gtype;
  std::string srid;
  std::string x, y, z;
};
std::vector<std::string> geometry_fields(const pump_geometry& geometry, bool null = false);
// The byte image of SDO_ELEM_INFO or SDO_ORDINATES: a type prefix, the
// zero byte, the element count (FE and a big-endian 32-bit count from 254
// on) and each element as a NUMBER field ("" for NULL).
std::string geometry_image(const std::vector<std::string>& numbers);
// The column item of a geometry column and the seven attribute items
// after it, numbered from col_num.
std::vector<pump_column> geometry_columns(const std::string& name, int col_num);

/* Whole dumps. */

// A TABLE_T's CON2_LIST of one enabled foreign key: its own column
// references the same column of owner.table.
std::string pump_foreign_key(const std::string& name, const std::string& owner,
                             const std::string& table, const std::string& column);

struct pump_table {
  std::string owner = "SCOTT";
  std::string name;
  std::vector<pump_column> columns;
  std::vector<std::string> partitions;  // the row bytes of each partition
  std::string constraints = {};         // CON1_LIST, CON2_LIST ... of its TABLE_T
};

struct pump_partition_offsets {
  size_t block = 0;  // the STRMTABLE_T block
  size_t rows = 0;   // the first row
  size_t end = 0;    // after the last row
};

struct pump_dump {
  std::string bytes;
  std::vector<std::vector<pump_partition_offsets>> partitions;  // per table
};

// The header; for each partition number, each table that has it: its
// STRMTABLE_T block at a 4 KiB boundary + 2, its rows from the next 8-byte
// boundary; then each table's TABLE_T block.
pump_dump make_pump_dump(const std::vector<pump_table>& tables,
                         const datapump_header& header = datapump_header());

}  // namespace dumpgen
