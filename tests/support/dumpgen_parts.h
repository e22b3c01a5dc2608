// dumpgen for multi-file dumps: where the fields of a generated classic
// header lie, and the parts of a dump that Oracle split over several files.
//
// A first part is a dump whose header carries the part flag 1 and the part
// size; every later part starts with a header of the dump kind's size (256
// bytes classic, 4096 Data Pump), zero filler, then the next stretch of the
// dump's body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dumpgen.h"

namespace dumpgen {

/* Offsets in classic_header_bytes(header), known from how it lays the
 * header out (not found by scanning the bytes). */
struct classic_offsets {
  size_t tag;        // the "E" of the version word
  size_t charsets;   // the six character-set bytes (version 8 and later)
  size_t part_flag;  // the 16-bit part flag
  size_t part_size;  // the 64-bit part size (flags other than 32)
};
classic_offsets classic_header_offsets(const classic_header& header);

// A later part of a classic dump: a 256-byte header with the part flag set
// to `number`, `filler` zero bytes, then `data`. The header is the export's
// (`export_header`, that of its first part; a default header without it),
// with no part size and cut or padded to 256 bytes.
std::string classic_later_part(const classic_header& export_header, uint16_t number,
                               size_t filler, const std::string& data);
std::string classic_later_part(uint16_t number, size_t filler, const std::string& data);

// A later part of a Data Pump dump: a 4096-byte header with part number
// `number`, `filler` zero bytes, then `data`. The header is the export's
// (`export_header`, that of its first part; a default header without it).
std::string datapump_later_part(const datapump_header& export_header, uint16_t number,
                                size_t filler, const std::string& data);
std::string datapump_later_part(uint16_t number, size_t filler, const std::string& data);

/* A classic dump split into parts. */
struct split_dump {
  std::vector<std::string> parts;
  // The dump a correct join gives: part 1's header, with the part-size
  // bytes 11 to 14 after the character sets zeroed, then the whole body.
  std::string joined;
};

// Splits `body` at the offsets `cuts` (ascending, each inside the body and
// at a non-zero byte, since a join cannot tell leading zero bytes of a part's
// data from filler). Part 1 is `header` with part flag 1 and its own length
// as part size, then the body up to the first cut; part k > 1 is
// classic_later_part(header, k, filler, next stretch). Throws std::invalid_argument
// for bad cuts.
split_dump split_classic(classic_header header, const std::string& body,
                         const std::vector<size_t>& cuts, size_t filler);

// A body standing in for the table sections of a dump: for each table a
// "TABLE" line, a CREATE TABLE statement and rows of `row_bytes` bytes of
// mixed binary data (zero bytes inside included), never starting with 0.
std::string table_sections(int tables, int rows, size_t row_bytes);

}  // namespace dumpgen
