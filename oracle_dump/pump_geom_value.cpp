// The bytes of one geometry image in a Data Pump row.
//
// After a row's inline fields, each geometry's SDO_ELEM_INFO and
// SDO_ORDINATES arrays come as byte images, each behind a three-byte
// header that says how its size is written. The header forms are checked
// in order; the bytes go to pump_geom_reader, which decodes the numbers.
// Every size is checked against the data end before its bytes are read.
#include <string>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_pump_row.h"
#include "oracle_dump/ora_row_stream.h"

namespace {

constexpr uint8_t kLongSize = 0xFE;
constexpr size_t kSizeSearchSkip = 15;

}  // namespace

ole_variant ora_dump_pump_reader_th::get_sdo_geometry_value(std::istream& stream,
                                                            uint32_t& byte_count, bool& is_last) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_sdo_geometry_value");
  pump_value_reader in(stream, stream.rdbuf() == &m_row_buffer ? &m_row_buffer : nullptr,
                       m_file_length);
  std::string& bytes = m_lob_bytes;
  bytes.clear();
  byte_count = 0;
  is_last = false;
  uint8_t h[3];
  in.header(h);
  // Headers of NULL images before the value; each takes three bytes.
  while ((h[0] == 0 || h[0] == 4) && h[1] == 1 && h[2] == 0xFF) in.header(h);

  uint32_t size = 0;
  if (h[0] == 1 && h[1] == 1 && h[2] == kLongSize) {
    tk_log_message(tk_log_trace, "Reading multi-chunk value");
    // Each round reads a size and a header: the data end bounds the list.
    do {
      const uint16_t chunk = in.be16();
      tk_log_message(tk_log_detail, "blb_size=%d", chunk);
      in.chunk(bytes, chunk);
      in.header(h);
    } while (h[0] != 0 && h[0] != 4);
    is_last = h[2] == 0;
  } else {
    if (h[0] != 1 && h[0] != kLongSize && h[1] == 1 && h[2] == kLongSize) {
      tk_log_message(tk_log_detail, "Classic processing");
      is_last = h[0] == 4;
      size = in.be16();
    } else if (h[0] == 0x11 && h[1] == 0x88 && h[2] == 1) {
      in.skip(kSizeSearchSkip);
      const uint8_t s = in.byte();
      uint32_t first = 0;
      uint32_t second = 0;
      int64_t noted = 0;
      if (s == kLongSize) {
        tk_log_message(tk_log_detail, "2-byte size");
        first = in.be16();
        noted = in.pos();
        in.skip(5);
        second = in.be16();
      } else {
        tk_log_message(tk_log_detail, "1-byte size");
        first = s;
        noted = in.pos();
        in.skip(2);
        second = in.byte();
      }
      tk_log_message(tk_log_detail, "blb_size=%u, blb_size2=%u", first, second);
      if (first == second) {
        in.seek(noted);
        size = first;
      } else {
        size = second >= 4 ? second - 4 : 0;
      }
    } else if (h[0] == 4 && h[1] == 1) {
      size = h[2];
    } else {
      tk_log_message(tk_log_detail, "New wave processing");
      if (h[0] == kLongSize) {
        tk_log_message(tk_log_detail, "2-byte size");
        size = static_cast<uint32_t>(h[1] << 8 | h[2]);
      } else {
        tk_log_message(tk_log_detail, "1-byte size");
        size = h[0];
        in.seek(in.pos() - 2);
      }
    }
    tk_log_message(tk_log_detail, "SDO_GEOMETRY BLOB SIZE=%u", size);
    in.chunk(bytes, size);
  }
  byte_count = static_cast<uint32_t>(bytes.size());
  return bytes.empty() ? ole_variant() : byte_string(bytes);
}
