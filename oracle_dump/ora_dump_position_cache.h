// The position cache: what opening a classic dump learned about it (header
// texts, catalogue, index groups, sequences and the tables' CREATE INDEX
// spans), kept in a small file named after the dump with the extension
// "wpc", beside the dump or, when its folder cannot be written, in the
// user's Documents folder. A later opening of the same dump reads it
// instead of scanning the whole dump.
//
// Layout (little-endian, no padding; a text is a u16 byte length and the
// bytes; names are stored in the ANSI code page):
//   u32 magic 0xE1E2F116, u8 the reader's settings the scan ran with
//   (ora_scan_options bits: 0x01 owners kept in names, 0x02 NUMBER without
//   precision as a 64-bit integer), i64 dump size, texts version, user,
//   tablespace, u32 table count, per table its name and its table_pos
//   record; u32 index group count, per group owner, table, u16 index count,
//   per index name, u8 unique, u8 primary, u16 column count and the column
//   names; u32 sequence count, per sequence name, u32 start, increment,
//   minimum, maximum (signed values bit for bit), u8 cycle; u32 table
//   count, per table its name, u32 span count and per span i64 start, i64
//   end, u8 kind (0 index, 1 unique index, 2 a damaged index statement's
//   place); last the dump's fingerprint: i64 modification time, u64
//   sample hash.
//
// The cache is untrusted: a cache that does not fit its dump, is damaged or
// is inconsistent is refused (traced at level 3) and the dump is scanned.
// Caches of earlier layouts (magic 0xE1E2F100 or 0xE1E2F101) say nothing of
// the settings their names were made with, and are refused; so are those of
// earlier scans (0xE1E2F102 to 0xE1E2F104), which passed over damage that
// the scan now finds, and of 0xE1E2F105, whose spans hold no damaged
// index's place; so are those of 0xE1E2F106, whose scan passed over damage
// to names, to lost sections and to Data Pump definitions that lost their
// opening; of 0xE1E2F107, whose scan passed over statements run on into
// other lines or hidden by zero bytes among statistics; of 0xE1E2F108,
// whose scan passed over lines led by a blank, column defaults whose length
// lands elsewhere, index names without their quote and Data Pump blocks
// that a damaged block before them ran on over; and of 0xE1E2F109, whose
// scan passed over index and table names longer than a name may be, lines
// after rows led by no keyword, ALTER TABLE lines with no name or a keyword
// that lost bytes, and foreign keys added again under another name, and
// kept the first of two copies of a table when only the second led rows;
// and of 0xE1E2F10A, whose scan passed over zero bytes running on from
// statistics or the lines that close stored procedures over later sections,
// over a key's index into another index's head, and over index names that
// differ from their statistics by a letter; and of 0xE1E2F10B, whose scan
// took what is left of a column default after zero bytes for a table's
// clauses, and a table defined again in a tablespace of a near name, or in
// its own section, for another owner's; and of 0xE1E2F10C, whose scan
// passed over a line after a statistics text that ends with its call but
// begins no statement; and of 0xE1E2F10D, whose scan gave the tables after
// grants by another user to that user where the line naming the owner again
// was damaged; and of 0xE1E2F10E, whose scan took an index defined word for
// word as another of its table, under a name a repeated block's seam put
// together; and of 0xE1E2F10F, whose scan passed over an ALTER TABLE line
// after a table's rows that lost the bytes from its head's end into its
// table's name; and of 0xE1E2F110, whose scan took the text of a statement
// swapped in after TABLESPACE for the name of the table's tablespace; and
// of 0xE1E2F111, whose scan passed over zero bytes in the line after a
// table's rows where no statistics named an index lost there; and of
// 0xE1E2F112, whose scan took zeros from a key's index statement into the
// head of another index's for the key's index alone; and of 0xE1E2F113,
// whose scan passed over names holding a byte their single-byte set leaves
// undefined; and of 0xE1E2F114, whose scan passed over a key and its index
// named a few bytes apart; and of 0xE1E2F115, whose scan passed over a
// NUMBER precision of 0 digits. The magic changes whenever the scan finds
// more. The openers refuse a cache whose fingerprint is not the dump's, or
// whose settings are not the reader's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "TK/tk_file.h"
#include "oracle_dump/ora_dump_file_context.h"

class ora_dump_position_cache {
 public:
  static constexpr uint32_t magic = 0xE1E2F116;
  // Earlier layouts and scans: refused, never read.
  static constexpr uint32_t old_magics[] = {
      0xE1E2F100, 0xE1E2F101, 0xE1E2F102, 0xE1E2F103, 0xE1E2F104, 0xE1E2F105,
      0xE1E2F106, 0xE1E2F107, 0xE1E2F108, 0xE1E2F109, 0xE1E2F10A, 0xE1E2F10B,
      0xE1E2F10C, 0xE1E2F10D, 0xE1E2F10E, 0xE1E2F10F, 0xE1E2F110, 0xE1E2F111,
      0xE1E2F112, 0xE1E2F113, 0xE1E2F114, 0xE1E2F115};

  // <folder of the dump>/<dump name without extension>.wpc
  static std::filesystem::path path_beside(const std::filesystem::path& dump_path);
  // <Documents>/<dump name without extension>.wpc; empty without a
  // Documents folder.
  static std::filesystem::path path_in_documents(const std::filesystem::path& dump_path);

  // Fills a fresh context from the cache of the dump (beside it, else in
  // the Documents folder); false, with the context unchanged, when there is
  // none or it is refused. Never throws.
  static bool load_if(ora_dump_file_context& context, const std::filesystem::path& dump_path,
                      int64_t dump_size);
  // The same from an opened cache file; name is only reported.
  static bool load(ora_dump_file_context& context, tk_file& file, int64_t dump_size,
                   const std::string& name);

  // The cache's bytes for the context and a dump of dump_size bytes.
  // Records that no cache could load again (empty names, indexes without
  // columns) are left out.
  static std::string to_bytes(const ora_dump_file_context& context, int64_t dump_size);
  // Writes the cache (a temporary file renamed over the old one, removed
  // when the write fails or a stop signal ends the process) beside the
  // dump, else in the Documents folder; throws tk_exception when neither
  // works.
  static void save(const ora_dump_file_context& context, int64_t dump_size);
};
