// The state of one Data Pump row while ora_dump_pump_reader_th reads it;
// shared by the files of the row reader only.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "oracle_dump/bounded_stream_buffer.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_pump_markers.h"
#include "oracle_dump/ora_row_stream.h"
#include "oracle_dump/pump_geom_reader.h"

// The state of one get_record call.
struct ora_dump_pump_reader_th::row_state {
  row_state(std::istream& stream, bounded_stream_buffer& bytes, const udb_schema& table,
            const std::vector<column_info>& info, int64_t file_length)
      : in(stream), buffer(bytes), schema(table), columns(info), dump_length(file_length) {}

  // An ordinary row's marker, 16-bit length and field count.
  static constexpr uint16_t header_length = 4;

  std::istream& in;
  bounded_stream_buffer& buffer;
  const udb_schema& schema;
  const std::vector<column_info>& columns;
  int64_t dump_length;
  // One field per column; those from column on are not yet this row's.
  std::unique_ptr<udb_record> record;
  pump_geom_reader geometries;

  uint8_t marker = 0;
  uint16_t length = 0;  // an ordinary row's bytes, its header included
  uint16_t rec_fields = 0;
  uint16_t fld_count = 0;
  uint16_t delta_rec_fields = 0;
  std::vector<uint16_t> vec_blobs;
  bool clob_file = false;
  bool xml_clob_file = false;
  bool append = false;
  bool b_finish_record = false;
  bool lob_limit = false;
  bool is_last = false;
  // The row ended where the next one begins: its bytes are not this row's.
  bool next_row_begins = false;
  size_t column = 0;  // the column being read; the record holds one field per column before it

  int64_t pos() const { return buffer.position(); }
  // count bytes at the position must lie in the dump and before the data end.
  void require(int64_t count) const {
    const int64_t at = pos();
    if (at + count <= buffer.end()) return;
    // Past the dump's end, or into the bytes of the next block.
    if (buffer.end() >= dump_length) ora_eof_reached();
    ora_cannot_read();
  }
  uint8_t byte() {
    require(1);
    return static_cast<uint8_t>(buffer.sbumpc());
  }
  // The byte at the position, or -1 at the data end.
  int peek() { return pos() < buffer.end() ? buffer.sgetc() : -1; }
  void seek(int64_t position) {
    in.clear();
    buffer.pubseekpos(position, std::ios_base::in);
  }
  const t_ftd* definition(size_t index) const { return columns[index].definition; }
  size_t size() const { return columns.size(); }
};

/* Reading the large values after a row with the data end in view. Inside
 * get_record the stream is the bounded row stream (row is its buffer): a
 * size that would reach the data end or the dump's end is refused before
 * anything is read. Any other stream (row null) reads what it holds, and
 * a value it cuts short throws "Unexpected EOF". */
class pump_value_reader {
 public:
  pump_value_reader(std::istream& stream, const bounded_stream_buffer* row, int64_t dump_length)
      : m_stream(stream), m_row(row), m_dump_length(dump_length) {}

  void require(int64_t count) const {
    if (m_row == nullptr) return;
    const int64_t at = m_row->position();
    if (at + count <= m_row->end()) return;
    if (m_row->end() >= m_dump_length) ora_eof_reached();
    ora_cannot_read();
  }
  // The next byte, or -1 where the data ends; nothing is consumed.
  int peek() const {
    if (m_row != nullptr && m_row->position() >= m_row->end()) return -1;
    const int c = m_stream.rdbuf()->sgetc();
    return c == std::char_traits<char>::eof() ? -1 : c;
  }
  uint8_t byte() {
    require(1);
    const int c = m_stream.rdbuf()->sbumpc();
    if (c == std::char_traits<char>::eof())
      throw tk_exception(std::string("Unexpected EOF"), tk_error);
    return static_cast<uint8_t>(c);
  }
  uint16_t be16() {
    const uint8_t high = byte();
    return static_cast<uint16_t>(high << 8 | byte());
  }
  // Three header bytes of a geometry image.
  void header(uint8_t out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = byte();
    tk_log_message(tk_log_detail, "header[0]=%02X, header[1]=%02X, header[2]=%02X", out[0], out[1],
                   out[2]);
  }
  void skip(uint32_t count) {
    require(count);
    ora_chunk_list::skip_chunk(m_stream, count);
  }
  void chunk(std::string& out, uint32_t size) {
    require(size);
    ora_chunk_list::read_chunk(m_stream, out, size);
  }
  int64_t pos() const {
    return static_cast<int64_t>(
        m_stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
  }
  void seek(int64_t position) {
    m_stream.clear();
    m_stream.rdbuf()->pubseekpos(position, std::ios_base::in);
  }

 private:
  std::istream& m_stream;
  const bounded_stream_buffer* m_row;
  int64_t m_dump_length;
};
