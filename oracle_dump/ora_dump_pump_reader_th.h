// The token handler of Data Pump dumps.
//
// A Data Pump table's rows lie between the first row that follows its
// metadata block and the start of the next metadata block (the partition's
// data end). get_record decodes one row; check_for_eof tells whether
// another row follows. Neither reads at or beyond the data end: the bytes
// after it belong to the next block, whatever a damaged length says.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oracle_dump/bounded_stream_buffer.h"
#include "oracle_dump/ora_dump_reader_th_9.h"
#include "oracle_dump/pump_cell_decode.h"
#include "oracle_dump/pump_geom_reader.h"

class pump_geom_reader;
class t_orcale_ftd;

class ora_dump_pump_reader_th : public ora_dump_reader_th_9 {
 public:
  // version: the major number of the Data Pump file version.
  ora_dump_pump_reader_th(ora_dump_reader& reader, int32_t version);
  ~ora_dump_pump_reader_th() override;

  bool needs_byte_swap() const override;

  /* Rows (ora_dump_pump_reader_th_rows.cpp).
   *
   * A row is a marker (3C ordinary; 08, 09, 0C a row whose large values
   * follow its inline fields), for ordinary rows a 16-bit length, a field
   * count and the fields: FF NULL, 00 the end of the row, otherwise a
   * length and the value (text columns: FE starts a chunked CLOB).
   * Continuation headers extend a row past its field count; BLOB, CLOB,
   * LONG, XMLTYPE values and the SDO_ORDINATES / SDO_ELEM_INFO images of
   * geometries come after the inline fields. */

  // The record of the row at the stream's position, one field per schema
  // column in schema order; never null. end_pos is the partition's data
  // end (0: the end of the dump). A field within 2 bytes of the dump's end
  // throws "Can't read record. EOF reached" (kind 0); one that would reach
  // end_pos throws the kind-1 "cannot read" message; an XMLTYPE row of
  // another marker than 0C or 09 throws "Can't read record. Date error."
  // (kind 0). next_pos and the stream receive the position after the row.
  std::unique_ptr<udb_record> get_record(std::istream& stream, const udb_schema& schema,
                                         int64_t end_pos, int64_t& next_pos) override;
  // Whether no further row follows at the stream's position: true at the
  // data end whatever the byte there, false at a row marker (stream
  // unchanged), false after a short run of 1 to 20 skipped bytes that ends
  // at 1C or 3C (the stream then stands on it), true otherwise with the
  // stream unchanged.
  bool check_for_eof(std::istream& stream) override;
  // The data end check_for_eof respects; get_record sets it to its end_pos.
  void set_data_end(int64_t end_pos) { m_data_end = end_pos; }
  // Where metadata blocks start among the rows (sorted): no row starts at
  // one, nor beyond one after a skipped run. A block that rows follow ends
  // the data; the others may stand inside a row's LOB values.
  void set_block_starts(const std::vector<int64_t>& starts) { m_block_starts = starts; }
  // Where the block the rows follow starts, as the catalogue notes it:
  // the rows end in zero padding up to a boundary of the dump's blocks.
  void set_stream_start(int64_t stream_start) { m_stream_start = stream_start; }
  // Where check_for_eof last found the rows to end in bytes that are
  // neither a row nor their block's padding: damage that cut them short.
  // -1 when none; taking it clears it.
  int64_t take_rows_cut_at() { return std::exchange(m_rows_cut_at, -1); }
  // Drops what was learned about the columns of the last table: a table
  // calls it when it hands the handler its rows, since a new table's
  // columns may stand at the addresses of a deleted one's.
  void forget_columns() {
    m_info_columns.clear();
    m_info.clear();
  }

  /* Large values (ora_dump_pump_lob.cpp). Sizes are checked against the
   * data end before anything is read or allocated. */

  // A LOB after its row: a size byte (FE: a 16-bit size follows; 0: the
  // empty value), the data and chunk headers. VT_BSTR gives text in
  // charset_id, anything else bytes; byte_count receives the data's size;
  // is_last is set when the value says it is the row's last LOB.
  ole_variant get_blob_value(std::istream& stream, uint32_t& byte_count, VARTYPE vartype,
                             uint16_t charset_id, uint8_t marker, bool& is_last);
  // An XMLTYPE value after its row: text in charset_id, or the bytes for
  // charset 0. stop is set when the next bytes begin another row.
  ole_variant is_blob_record(std::istream& stream, uint16_t charset_id, bool& stop);

  // The bytes of one geometry image of a row (pump_geom_value.cpp);
  // byte_count receives their number and is_last whether the image ends
  // the row's large values.
  ole_variant get_sdo_geometry_value(std::istream& stream, uint32_t& byte_count, bool& is_last);

  // How many 4000-byte text values with a length byte below FE were
  // followed by bytes that read as a chunk header (02, 03 or 06, then 01,
  // 02, 14 or 1C): the values that reading them as chunks would have
  // continued into the next field. Counted over the handler's life.
  uint64_t short_length_continuations() const { return m_short_continuations; }

  int32_t m_version;

 private:
  // Whether the bytes after the rows' end at are their block's zero
  // padding, up to the next block or limit.
  bool rows_end_in_padding(std::streambuf& buffer, int64_t at, int64_t limit) const;

  // What get_record needs of one schema column.
  struct column_info {
    const t_ftd* definition = nullptr;
    int32_t ora_type = 0;
    uint16_t charset_id = 0;
    bool is_lob = false;
    bool is_text = false;
    bool long_text = false;  // a text column of 4000 bytes
    bool national = false;   // NCHAR, NVARCHAR2: text in the national set
    pump_cell_kind kind = pump_cell_kind::other;
    uint32_t declared = 0;  // the size its fields are framed with
  };
  struct row_state;
  enum class walk_end { columns_done, row_ended, count_lobs, new_record };
  enum class header_result { field_follows, row_ends, column_empty };

  const std::vector<column_info>& columns_of(const udb_schema& schema);
  // The length of the dump under stream, taken once: a handler reads the
  // one dump that owns it. (The reader's length belongs to the dump opened
  // last.)
  // The dump never changes while a handler reads it: its length is taken
  // once per stream.
  int64_t dump_length(std::istream& stream) {
    return stream.rdbuf() == m_length_of ? m_file_length : measure_length(stream);
  }
  int64_t measure_length(std::istream& stream);
  std::unique_ptr<udb_record> read_row(row_state& row);
  void read_row_header(row_state& row);
  void read_other_row_header(row_state& row);
  walk_end walk_columns(row_state& row);
  // The plain fields at the start of an ordinary row, read straight from
  // the shared window (ora_dump_pump_reader_th_cells.cpp): values and NULLs
  // of inline columns, each as read_field leaves it. Stops, the buffer on
  // the first field it does not take and the row's counts kept, at anything
  // else; walk_columns goes on from there.
  void read_plain_fields(row_state& row);
  bool geometry_piece(row_state& row, bool& abort);
  void out_of_line_column(row_state& row);
  // The header after a row's last counted field, by the row's marker.
  header_result continuation(row_state& row);
  header_result continue_linked_row(row_state& row);
  header_result continue_split_row(row_state& row);
  header_result continue_lob_row(row_state& row);
  walk_end read_field(row_state& row);
  // An inline cell of size bytes that lie in the buffer, decoded from
  // there into the current column's field (ora_dump_pump_reader_th_cells.cpp);
  // false, nothing read, for a cell the generic decoder must take.
  bool read_inline_cell(row_state& row, const column_info& info, uint32_t size, uint32_t declared);
  // The value of such a cell of size bytes into field (not yet framed).
  void fill_inline_cell(udb_field& field, const column_info& info, const char* bytes,
                        uint32_t size);
  // fill_inline_cell for the cell just consumed from row's buffer: bytes
  // that are no value of the column's type give NULL, noted, as does text
  // its character set cannot read.
  void fill_inline_cell_or_null(row_state& row, udb_field& field, const column_info& info,
                                const char* bytes, uint32_t size);
  // Every column from the current one on gets an empty field; the large
  // ones are queued for the second pass, which clear_flags cancels.
  void add_last_fields(row_state& row, bool clear_flags);
  // The value of a cell of size bytes, a sound length for its column, at
  // the row's position: NULL, noted, when the bytes are no value of the
  // column's type, the row after the cell.
  ole_variant value_or_null(row_state& row, const column_info& info, uint32_t size);
  size_t lobs_to_read(const row_state& row) const;
  void xmltype_pass(row_state& row, size_t count);
  void lob_pass(row_state& row, size_t count);
  // One queued LOB by its header bytes; returns how many queue entries it
  // settled (a run of NULL LOBs settles several).
  size_t read_lob(row_state& row, size_t entry_index);
  void geometry_part(row_state& row, const std::string& bytes, bool is_null);
  void put_geometries(row_state& row);
  ole_variant read_clob(row_state& row, uint16_t charset_id);
  void count_chunk_header(row_state& row);
  void append_text(row_state& row, const ole_variant& value);
  void set_field(row_state& row, size_t column, uint32_t size, ole_variant&& value);
  void add_field(row_state& row, uint32_t size, ole_variant&& value);
  void add_empty(row_state& row);

  // The data of a LOB into m_lob_bytes; is_last as get_blob_value.
  void lob_bytes(std::istream& stream, uint8_t marker, bool& is_last);
  void xml_bytes(std::istream& stream, bool& stop, bool& is_null);

  bounded_stream_buffer m_row_buffer;
  std::istream m_row_stream{nullptr};
  int64_t m_data_end = -1;  // -1: the end of the dump
  std::vector<int64_t> m_block_starts;
  int64_t m_file_length = 0;
  std::streambuf* m_length_of = nullptr;  // the stream m_file_length was taken from
  std::vector<t_ftd*> m_info_columns;     // the schema m_info was built for
  std::vector<column_info> m_info;
  std::string m_lob_bytes;  // one buffer for every LOB, kept between values
  pump_geom_reader::image_chunks m_lob_chunks;  // where m_lob_bytes lie in the dump
  uint64_t m_short_continuations = 0;
  int64_t m_stream_start = -1;
  int64_t m_rows_cut_at = -1;
};
