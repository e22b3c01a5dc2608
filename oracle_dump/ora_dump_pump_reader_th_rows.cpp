// The rows of a Data Pump dump: one row record into a udb_record, the
// test for a following row, and the second pass over the large values
// that follow a row's inline fields.
//
// Row bytes are untrusted. The row is read through a bounded view of the
// dump stream that ends at the partition's data end, and every length is
// checked against the dump's length and that end before it is read, so a
// damaged row ends in a clear error rather than in bytes of the next block.
// Every loop either moves on to the next column, consumes bytes, or is
// bounded by a count the reader itself keeps.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_pump_row.h"
#include "oracle_dump/ora_pump_job_table.h"
#include "oracle_dump/ora_pump_markers.h"
#include "oracle_dump/ora_row_stream.h"
#include "oracle_dump/pump_geom_reader.h"
#include "oracle_dump/t_orcale_ftd.h"

using namespace pump_row;

namespace {

constexpr uint16_t kManyFields = 255;
constexpr int32_t kLongTextSize = 4000;
constexpr int kFirstSkippedRun = 1;
constexpr int kLastSkippedRun = 20;
// The catalogue notes a block 2 bytes before the block boundary its
// stream starts on.
constexpr int64_t kBoundaryAfterStart = 2;
// How the block after a stream's last rows begins: the stream's trailer,
// a compressed stream, a metadata block.
constexpr size_t kHeadSize = 4;
constexpr std::string_view kBlockHeads[] = {pump_stream_trailer,
                                            std::string_view("KGC\x80", kHeadSize),
                                            std::string_view("\x03i<?", kHeadSize)};
// Bytes changed in the padding after rows (a flip or two, or a few put
// in) are no rows; and the next block may stand that many bytes off its
// boundary, where bytes were put in or taken out.
constexpr int kStrayPaddingBytes = 3;
constexpr int64_t kShiftSlack = 3;

long long ll(int64_t value) { return static_cast<long long>(value); }

// A column's name, without copying it.
const std::wstring& name_of(const t_ftd* definition) {
  static const std::wstring none;
  return definition != nullptr ? definition->name : none;
}

bool is_lob_row(uint8_t marker) {
  return marker == kLobRow || marker == kSplitRow || marker == kNewRow;
}

bool is_row_marker(int c) {
  return c == kLobRow || c == kSplitRow || c == kNewRow || c == kLinkedRow || c == kLinkedClobRow ||
         c == kOtherOrdinaryRow || c == kOrdinaryRow;
}

// Columns whose value waits for the second pass when a row ends early.
bool queued_at_row_end(int32_t ora_type) {
  return ora_type == ora_code::blob || ora_type == ora_code::bfile || ora_type == ora_code::clob ||
         ora_type == ora_code::xmltype || ora_type == ora_code::sdo_geometry;
}

}  // namespace

bool ora_dump_pump_reader_th::check_for_eof(std::istream& stream) {
  tk_log_message(tk_log_detail, "ora_dump_pump_reader_th::check_for_eof");
  ora_clear_state(stream);
  std::streambuf& buffer = *stream.rdbuf();
  const int64_t start = ora_stream_position(stream);
  const int64_t length = dump_length(stream);
  const int64_t end = m_data_end >= 0 ? std::min(m_data_end, length) : length;
  // No row starts at or beyond the next metadata block.
  const auto block = std::lower_bound(m_block_starts.begin(), m_block_starts.end(), start);
  const int64_t limit = block != m_block_starts.end() ? std::min(*block, end) : end;
  if (start < 0 || start >= limit) {
    tk_log_message(tk_log_detail, "Returns b_eof(1)");
    return true;
  }
  const auto read_at = [&](int64_t at) {
    buffer.pubseekpos(at, std::ios_base::in);
    const int c = buffer.sgetc();
    return c == std::char_traits<char>::eof() ? 0 : c;
  };
  // The stream stands at start.
  const int here = buffer.sgetc();
  const int first = here == std::char_traits<char>::eof() ? 0 : here;
  tk_log_message(tk_log_detail, "Got ch_eof=%02X at position %lld", first, ll(start));
  if (is_row_marker(first)) {
    tk_log_message(tk_log_detail, "Returns b_eof(1)");
    return false;
  }
  if (first >= kFirstSkippedRun && first <= kLastSkippedRun) {
    tk_log_message(tk_log_detail, "2nd attempt of reading EOF: ch_eof=%d", first);
    const int64_t after = start + 1 + first;
    if (after < limit) {
      const int second = read_at(after);
      tk_log_message(tk_log_detail, "At position %lld ch_eof(2)=%d", ll(after), second);
      if (second == kOtherOrdinaryRow || second == kOrdinaryRow) {
        tk_log_message(tk_log_user, "2nd attempt of reading EOF succeeds");
        return false;
      }
    }
  }
  if (m_rows_cut_at < 0 && !rows_end_in_padding(buffer, start, limit)) m_rows_cut_at = start;
  buffer.pubseekpos(start, std::ios_base::in);
  return true;
}

// The rows end in zero padding up to the next block, which begins with
// one of the heads above, or on a block boundary (or a few bytes off it)
// counted from the dump's start or, where bytes put in or taken out before
// the rows moved everything after them, from the block the rows follow.
// A few bytes changed in the padding cost nothing; more are rows that
// damage cut off, and so is zero padding that runs on past two blocks.
bool ora_dump_pump_reader_th::rows_end_in_padding(std::streambuf& buffer, int64_t at,
                                                  int64_t limit) const {
  const int64_t block_size = ora_pump_block_size(buffer);
  if (block_size < 0 || at >= limit) return true;
  const int64_t looked = std::min(limit, at + 2 * block_size);
  // The window, and room for a block's head that begins at its end.
  const std::string window =
      ora_read_bytes_at(buffer, at, static_cast<size_t>(looked - at) + kHeadSize);
  const auto near_boundary = [block_size](int64_t offset) {
    const int64_t past = (offset % block_size + block_size) % block_size;
    return past <= kShiftSlack || block_size - past <= kShiftSlack;
  };
  const auto starts_block = [&](size_t i) {
    const int64_t position = at + static_cast<int64_t>(i);
    return near_boundary(position) ||
           (m_stream_start >= 0 &&
            near_boundary(position - m_stream_start - kBoundaryAfterStart)) ||
           std::find(std::begin(kBlockHeads), std::end(kBlockHeads),
                     std::string_view(window).substr(i, kHeadSize)) != std::end(kBlockHeads);
  };
  int stray = 0;
  for (size_t i = 0; i < window.size() && at + static_cast<int64_t>(i) < looked; ++i) {
    if (window[i] == 0) continue;
    if (starts_block(i)) return true;
    if (++stray > kStrayPaddingBytes) return false;
  }
  return looked == limit;
}

int64_t ora_dump_pump_reader_th::measure_length(std::istream& stream) {
  std::streambuf* buffer = stream.rdbuf();
  const auto here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  const auto end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
  buffer->pubseekpos(here, std::ios_base::in);
  m_file_length = end == std::streampos(-1) ? 0 : static_cast<int64_t>(end);
  m_length_of = buffer;
  return m_file_length;
}

const std::vector<ora_dump_pump_reader_th::column_info>& ora_dump_pump_reader_th::columns_of(
    const udb_schema& schema) {
  const std::vector<t_ftd*>& columns = schema.columns();
  if (!m_info.empty() && m_info_columns == columns) return m_info;
  m_info_columns = columns;
  m_info.assign(columns.size(), column_info());
  for (size_t i = 0; i < columns.size(); ++i) {
    column_info& info = m_info[i];
    info.definition = columns[i];
    if (const auto* oracle = dynamic_cast<const t_orcale_ftd*>(columns[i])) {
      info.ora_type = oracle->ora_type;
      info.charset_id = oracle->charset_id;
      info.is_lob = oracle->is_lob();
    }
    info.is_text = columns[i] != nullptr && columns[i]->vartype == VT_BSTR;
    info.long_text = info.is_text && columns[i]->size == kLongTextSize;
    info.national = info.ora_type == ora_code::nchar || info.ora_type == ora_code::nvarchar2;
    if (columns[i] != nullptr && !info.is_lob)
      info.kind = pump_cell_kind_of(columns[i]->vartype, info.ora_type);
    if (columns[i] != nullptr) info.declared = static_cast<uint32_t>(std::max(columns[i]->size, 0));
  }
  return m_info;
}

std::unique_ptr<udb_record> ora_dump_pump_reader_th::get_record(std::istream& stream,
                                                                const udb_schema& schema,
                                                                int64_t end_pos,
                                                                int64_t& next_pos) {
  tk_log_message(tk_log_detail, "ora_dump_pump_reader_th::get_record");
  start_notes();
  clear_row_fault();
  ora_clear_state(stream);
  const int64_t start = ora_stream_position(stream);
  tk_log_message(tk_log_detail, "pos=%lld", ll(start));
  m_file_length = dump_length(stream);
  const int64_t end = end_pos > 0 ? std::min(end_pos, m_file_length) : m_file_length;
  set_data_end(end);
  if (start < 0) ora_eof_reached();
  m_row_buffer.attach(stream.rdbuf(), start, end);
  if (m_row_stream.rdbuf() != &m_row_buffer) {
    m_row_stream.rdbuf(&m_row_buffer);
    // What the dump's buffer throws passes on (see dump_stream).
    m_row_stream.exceptions(std::ios_base::badbit);
  }
  ora_clear_state(m_row_stream);
  bind_row_stream(&m_row_stream, &m_row_buffer);
  // The dump stream follows the row, also when reading it failed.
  struct follow {
    ora_dump_pump_reader_th& handler;
    ~follow() {
      handler.bind_row_stream(nullptr, nullptr);
      handler.m_row_buffer.settle_source();
    }
  } follow_row{*this};
  row_state row(m_row_stream, m_row_buffer, schema, columns_of(schema), m_file_length);
  row.record = take_record(row.size());
  std::unique_ptr<udb_record> record = read_row(row);
  next_pos = row.pos();
  // An ordinary row's header gives its length, the header's bytes
  // included: values that end elsewhere are not the ones the dump holds.
  if (row.marker == kOrdinaryRow && next_pos - start != row.length)
    add_row_fault("The row at byte " + std::to_string(start) + " is damaged: its header gives it " +
                  std::to_string(row.length) + " bytes, and its values end after " +
                  std::to_string(next_pos - start) +
                  "; they may not be the ones the dump held, and the rows after it are read on.");
  tk_log_message(tk_log_detail, "last_pos=%lld", ll(next_pos));
  tk_log_message(tk_log_trace, "ora_dump_pump_reader_th::get_record - END");
  return record;
}

std::unique_ptr<udb_record> ora_dump_pump_reader_th::read_row(row_state& row) {
  read_row_header(row);
  // Traced rows take the general way, which logs every step.
  if (row.marker == kOrdinaryRow && !tk_log_may_pass(tk_log_trace)) {
    read_plain_fields(row);
    // All plain: nothing is left for the general way to add.
    if (row.column == row.size()) return std::move(row.record);
  }
  walk_end end = walk_columns(row);
  if (end == walk_end::new_record) return std::move(row.record);
  // A geometry that used up the row's fields ends the record before its
  // last columns.
  udb_record& record = *row.record;
  while (record.size() > row.column) record.pop_back();
  if (end != walk_end::count_lobs) {
    // Geometry pieces after the last column.
    bool abort = false;
    while (!abort && geometry_piece(row, abort)) {
      tk_log_message(tk_log_detail, "Process SDO_GEOMETRY sub-field (2)");
    }
  }
  tk_log_message(tk_log_detail, "After reading all fields, pos: %lld", ll(row.pos()));
  tk_log_message(tk_log_detail,
                 "marker=%d, clob_file=%d, fld_count=%d, rec_fields=%d, vec_blobs.size=%d",
                 row.marker, row.clob_file, row.fld_count, row.rec_fields,
                 static_cast<int>(row.vec_blobs.size()));
  const size_t count = lobs_to_read(row);
  if (row.next_row_begins) {
    tk_log_message(tk_log_trace, "The next row begins here: no second pass");
  } else if (row.xml_clob_file) {
    xmltype_pass(row, count);
  } else if (row.clob_file) {
    lob_pass(row, count);
  }
  put_geometries(row);
  return std::move(row.record);
}

void ora_dump_pump_reader_th::read_row_header(row_state& row) {
  // An ordinary row's header from the window at once, where it lies there.
  const char* head = row.buffer.peek(row_state::header_length);
  if (head != nullptr && static_cast<uint8_t>(head[0]) == kOrdinaryRow) {
    row.buffer.consume(row_state::header_length);
    row.marker = kOrdinaryRow;
    row.length =
        static_cast<uint16_t>(static_cast<uint8_t>(head[1]) << 8 | static_cast<uint8_t>(head[2]));
    tk_log_message(tk_log_trace, "Got record length: %d", row.length);
    row.rec_fields = static_cast<uint8_t>(head[3]);
  } else {
    read_other_row_header(row);
  }
  if (row.rec_fields != row.size()) {
    tk_log_message(tk_log_trace,
                   "Potential error: number of fields in the record (%d) is not equal to schema "
                   "size (%d)",
                   row.rec_fields, static_cast<int>(row.size()));
  }
}

void ora_dump_pump_reader_th::read_other_row_header(row_state& row) {
  row.marker = row.byte();
  row.clob_file = is_lob_row(row.marker);
  if (!row.clob_file) {
    if (row.marker != kOrdinaryRow) {
      tk_log_message(tk_log_trace, "Potential error: unexpected marker (%02X instead of 0x3C)",
                     row.marker);
    }
    const uint8_t high = row.byte();
    row.length = static_cast<uint16_t>(high << 8 | row.byte());
    tk_log_message(tk_log_trace, "Got record length: %d", row.length);
  }
  row.rec_fields = row.byte();
  if (row.clob_file) {
    tk_log_message(tk_log_trace, "The dump file contains LOBs");
    tk_log_message(tk_log_trace, "rec_fields=%d", row.rec_fields);
  }
}

ora_dump_pump_reader_th::walk_end ora_dump_pump_reader_th::walk_columns(row_state& row) {
  while (row.column < row.size()) {
    tk_log_message(tk_log_trace, "marker=%d, fld_count=%d, rec_fields=%d", row.marker,
                   row.fld_count, row.rec_fields);
    tk_log_message(tk_log_trace, "Reading at position: %lld", ll(row.pos()));
    if (row.marker == kNewRow && row.fld_count >= row.rec_fields) {
      tk_log_message(tk_log_trace, "No more real fields, add NULLs...");
      add_empty(row);
      continue;
    }
    bool abort = false;
    // Most tables have no geometry: the test of its piece number is inline.
    if (row.geometries.get_field_no() >= pump_geom_reader::piece_gtype &&
        geometry_piece(row, abort)) {
      tk_log_message(tk_log_detail, "Process SDO_GEOMETRY sub-field");
      if (abort) return walk_end::count_lobs;
      continue;
    }
    const column_info& info = row.columns[row.column];
    if (tk_log_may_pass(tk_log_trace) && info.definition != nullptr) {
      tk_log_wmessage(tk_log_trace, L"Reading field #%d ('%s'): ora_type=%d, length=%d",
                      static_cast<int>(row.column), info.definition->name.c_str(), info.ora_type,
                      info.definition->size);
    }
    if (info.is_lob) {
      out_of_line_column(row);
      continue;
    }
    ++row.fld_count;
    tk_log_message(tk_log_detail, "clob_file=%d, fld_count=%d, rec_fields=%d", row.clob_file,
                   row.fld_count, row.rec_fields);
    if (row.fld_count > row.rec_fields) {
      tk_log_message(tk_log_detail,
                     "Processing (fld_count > rec_fields) at offset=%lld, marker=%02X",
                     ll(row.pos()), row.marker);
      const header_result header = continuation(row);
      if (header == header_result::row_ends) {
        add_last_fields(row, true);
        return walk_end::row_ended;
      }
      if (header == header_result::column_empty) {
        add_empty(row);
        continue;
      }
    }
    const walk_end end = read_field(row);
    if (end != walk_end::columns_done) return end;
  }
  return walk_end::columns_done;
}

bool ora_dump_pump_reader_th::geometry_piece(row_state& row, bool& abort) {
  const uint32_t piece = row.geometries.get_field_no();
  if (piece < pump_geom_reader::piece_gtype || piece > pump_geom_reader::piece_last_reference)
    return false;
  const int64_t at = row.pos();
  if (piece <= pump_geom_reader::piece_last_number) {
    // A number: its length byte and bytes must lie in the data.
    row.require(1);
    const int size = row.peek();
    if (size != kNullField && size > 0) row.require(1 + size);
  }
  if (!row.geometries.handle_if(row.in, at)) return false;
  const uint32_t next = row.geometries.get_field_no();
  // A reference was taken: its image comes with the row's large values.
  if (next > pump_geom_reader::piece_first_reference) {
    row.vec_blobs.push_back(kGeometryPart);
  } else {
    ++row.fld_count;
  }
  tk_log_message(tk_log_detail, "fld_count=%d, rec_fields=%d", row.fld_count, row.rec_fields);
  if (row.fld_count > row.rec_fields ||
      (row.fld_count == row.rec_fields && next <= pump_geom_reader::piece_last_number)) {
    tk_log_message(tk_log_detail, "!!! No more fields to read, abort !!!");
    abort = true;
  }
  return true;
}

void ora_dump_pump_reader_th::out_of_line_column(row_state& row) {
  const column_info& info = row.columns[row.column];
  tk_log_message(tk_log_detail, "BLOB/CLOB/LONG/COMPLEX_TYPE descriptor found(%d)", info.ora_type);
  if (info.ora_type == ora_code::xmltype) row.xml_clob_file = true;
  const auto index = static_cast<uint16_t>(row.column);
  add_empty(row);
  if (info.ora_type == ora_code::sdo_geometry) {
    tk_log_message(tk_log_detail, "Got USER_DEFINED/SDO_GEOMETRY type");
    row.geometries.add_geom_object(index);
    ++row.fld_count;
    if (row.byte() == kNullField) {
      tk_log_message(tk_log_detail, "Got NULL SDO_GEOMETRY, do not skip 2nd byte");
    } else {
      row.byte();
      tk_log_message(tk_log_detail, "Skip 2 bytes for SDO_GEOMETRY");
    }
  } else if (info.ora_type == ora_code::nested_table) {
    tk_log_message(tk_log_detail, "Got SQLT_NCO (nested table) at position: %lld", ll(row.pos()));
    ++row.delta_rec_fields;
  } else {
    tk_log_message(tk_log_detail, "Right before vec_blobs.push_back");
    row.vec_blobs.push_back(index);
    tk_log_message(tk_log_detail, "After: vec_blobs.size=%d",
                   static_cast<int>(row.vec_blobs.size()));
  }
}

ora_dump_pump_reader_th::header_result ora_dump_pump_reader_th::continuation(row_state& row) {
  switch (row.marker) {
    case kLinkedRow:
    case kLinkedClobRow:
      return continue_linked_row(row);
    case kSplitRow:
      return continue_split_row(row);
    case kLobRow:
      return continue_lob_row(row);
    default:
      if (row.rec_fields == kManyFields) return header_result::field_follows;
      tk_log_message(tk_log_detail, "$Processing the last record");
      return header_result::row_ends;
  }
}

ora_dump_pump_reader_th::header_result ora_dump_pump_reader_th::continue_linked_row(
    row_state& row) {
  const int64_t at = row.pos();
  uint8_t data[4];
  for (uint8_t& b : data) b = row.byte();
  tk_log_message(tk_log_detail, "data[0]=%d, data[1]=%d", data[0], data[1]);
  if (data[0] == kOrdinaryRow && static_cast<int8_t>(data[1]) <= 2) {
    tk_log_message(tk_log_detail, "marker == 0x18 and *data == 0x3C..., it's last record");
    row.seek(at);
    return header_result::row_ends;
  }
  if (data[0] == kLinkedRow) {
    tk_log_message(tk_log_detail, "marker == 0x18 and *data == 0x18, it's last record");
    row.seek(at);
    return header_result::row_ends;
  }
  row.rec_fields = static_cast<uint16_t>(row.rec_fields + data[3]);
  tk_log_message(tk_log_detail, "Incrementing rec_fields up to %d", row.rec_fields);
  if (row.marker == kLinkedClobRow) {
    const auto* oracle = dynamic_cast<const t_orcale_ftd*>(row.definition(row.column));
    row.append = oracle != nullptr && oracle->is_clob();
  }
  return header_result::field_follows;
}

ora_dump_pump_reader_th::header_result ora_dump_pump_reader_th::continue_split_row(row_state& row) {
  const int64_t at = row.pos();
  const uint8_t d0 = row.byte();
  if (d0 == kLastChunk || d0 == kChunkFollows) {
    const uint8_t d1 = row.byte();
    const uint8_t d2 = row.byte();
    tk_log_message(tk_log_detail, "Got continue of splitted record");
    row.rec_fields = static_cast<uint16_t>(row.rec_fields + d1 - 1);
    if (row.rec_fields > row.size())
      tk_log_message(tk_log_user, "WARNING: new rec_fields leads outside of the row");
    row.require(d2);
    row.buffer.pubseekoff(d2, std::ios_base::cur, std::ios_base::in);
    return header_result::field_follows;
  }
  if (d0 == kLastChunkOfRow) {
    const uint8_t d1 = row.byte();
    tk_log_message(tk_log_detail, "Got continue of the last field ( marker == 0x09 )");
    row.append = true;
    row.rec_fields = static_cast<uint16_t>(row.rec_fields + d1 - 1);
    tk_log_message(tk_log_detail, "Increasing rec_fields by %d", d1 - 1);
    row.lob_limit = true;
    --row.fld_count;
    return header_result::field_follows;
  }
  row.seek(at);
  if (d0 == kNewRow) {
    tk_log_message(tk_log_detail, "Got begin of new row, break");
    row.marker = kNewRow;
    row.next_row_begins = true;
    return header_result::column_empty;
  }
  tk_log_message(tk_log_trace, "marker=9, refine b_finish_record");
  tk_log_message(tk_log_user, "Increase rec_fields = a_pschema->size");
  row.rec_fields = static_cast<uint16_t>(row.size());
  row.b_finish_record = true;
  return header_result::field_follows;
}

ora_dump_pump_reader_th::header_result ora_dump_pump_reader_th::continue_lob_row(row_state& row) {
  const int64_t at = row.pos();
  const uint8_t d0 = row.byte();
  if (d0 == kLobRow || d0 == kNewRow) {
    tk_log_message(tk_log_detail, "marker == 0x08 and *data == 0x08/0x0C, it's last field");
    row.seek(at);
    return header_result::row_ends;
  }
  const uint8_t d1 = row.byte();
  row.rec_fields = static_cast<uint16_t>(row.rec_fields + d1);
  if (d0 == kLastChunkOfRow) {
    tk_log_message(tk_log_detail, "Got continue of the last field ( marker == 0x08 )");
    row.append = true;
  } else {
    tk_log_message(tk_log_detail, "Got extra fields: %d items", d1);
    tk_log_message(tk_log_detail, "New rec_fields=%d", row.rec_fields);
    row.lob_limit = d0 != 0;
  }
  return header_result::field_follows;
}

ora_dump_pump_reader_th::walk_end ora_dump_pump_reader_th::read_field(row_state& row) {
  const column_info& info = row.columns[row.column];
  const int64_t at = row.pos();
  if (row.dump_length < at + 2) ora_eof_reached();
  uint8_t size = row.byte();
  tk_log_message(tk_log_detail, "fld_size=%d", size);
  if (size == kEndOfRow) {
    tk_log_message(tk_log_detail, "Got field size=0");
    if (!row.clob_file) {
      tk_log_message(tk_log_user, "Unexpected EOR (2) at pos=%lld", ll(at));
      row.seek(at);
      add_last_fields(row, false);
      return walk_end::row_ended;
    }
    const uint8_t first = row.byte();
    const uint8_t second = row.byte();
    if (first == kEndOfRow && second == kEndOfRow) {
      tk_log_message(tk_log_user, "Unexpected EOR (1) at pos=%lld", ll(at));
      add_last_fields(row, false);
      return walk_end::row_ended;
    }
    size = second;
  }
  if (size == kNewRow && row.b_finish_record) {
    tk_log_message(tk_log_user, "Got NEW RECORD after refining");
    while (row.column < row.size()) add_empty(row);
    row.seek(row.pos() - 1);
    return walk_end::new_record;
  }
  if (size == kNullField) {
    tk_log_message(tk_log_detail, "Got NULL-value");
    add_empty(row);
    return walk_end::columns_done;
  }
  const int64_t value_start = row.pos() - 1;
  if (size == kChunkedField && info.is_text) {
    row.seek(value_start);
    ole_variant value = read_clob(row, info.charset_id);
    if (value.get_type() == VT_BSTR) check_text(info.definition, value_start, info.national);
    if (row.append) {
      tk_log_message(tk_log_detail, "Appending to the last VT_BSTR field");
      append_text(row, value);
      row.append = false;
    } else {
      tk_log_message(tk_log_detail, "Adding new VT_BSTR field");
      add_field(row, 0, std::move(value));
    }
    return walk_end::columns_done;
  }
  if (row.append) {
    if (row.column > 0) {
      tk_log_message(tk_log_detail, "Appending to the last VT_BSTR field (2)");
      row.seek(value_start);
      append_text(row, read_clob(row, info.charset_id));
    } else {
      tk_log_message(tk_log_user, "Failed to extract last field for append");
    }
    row.append = false;
    return walk_end::columns_done;
  }
  // A value with a length byte is one chunk, also in a 4000-byte text
  // column: only FE starts the chunked form. (Read as chunks, a short value
  // would swallow a following field that happens to look like a chunk
  // header; no real dump holds such a continuation.)
  const auto declared = static_cast<uint32_t>(std::max(info.definition->size, 0));
  row.require(size);
  if (read_inline_cell(row, info, size, declared)) {
    if (info.long_text) count_chunk_header(row);
    return walk_end::columns_done;
  }
  tk_log_message(tk_log_detail, "Just before get_ole_value call");
  // A RAW field is its bytes alone: the next field follows, even where its
  // first bytes look like a chunk marker of a classic LONG RAW.
  ole_variant value = info.ora_type == ora_code::raw
                          ? byte_string(ora_chunk_list::read_value(row.in, size))
                      : damage_costs_value(info.definition->vartype, info.ora_type, size)
                          ? value_or_null(row, info, size)
                          : get_ole_value(info.definition->vartype, info.ora_type, row.in, size);
  if (value.get_type() == VT_BSTR) check_text(info.definition, value_start + 1, info.national);
  tk_log_message(tk_log_detail, "Right after get_ole_value call");
  if (info.long_text) count_chunk_header(row);
  add_field(row, declared, std::move(value));
  return walk_end::columns_done;
}

ole_variant ora_dump_pump_reader_th::value_or_null(row_state& row, const column_info& info,
                                                   uint32_t size) {
  const int64_t at = row.pos();
  try {
    return get_ole_value(info.definition->vartype, info.ora_type, row.in, size);
  } catch (const tk_exception& failure) {
    // Its length lies within the row: the row reads on after the value.
    if (failure.get_kind() != tk_continuable) throw;
    ora_clear_state(row.in);
    row.seek(at);
    char bytes[max_note_bytes] = {};
    const uint32_t count = std::min<uint32_t>(size, max_note_bytes);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(row.byte());
    note_value(info.definition, at, bytes, count, true);
    row.seek(at + size);
    return ole_variant();
  }
}

void ora_dump_pump_reader_th::count_chunk_header(row_state& row) {
  const int64_t at = row.pos();
  if (at + 2 > row.buffer.end()) return;
  const int a = row.buffer.sbumpc();
  const int b = row.buffer.sbumpc();
  row.seek(at);
  if ((a == kLastChunk || a == kChunkFollows || a == kLastChunkOfRow) &&
      (b == 1 || b == 2 || b == 20 || b == 28)) {
    ++m_short_continuations;
    tk_log_message(tk_log_trace, "A 4000-byte text value is followed by a chunk header");
  }
}

void ora_dump_pump_reader_th::add_last_fields(row_state& row, bool clear_flags) {
  tk_log_message(tk_log_detail, "ora_dump_pump_reader_th::add_last_fields");
  while (row.column < row.size()) {
    if (queued_at_row_end(row.columns[row.column].ora_type)) {
      tk_log_message(tk_log_detail, "BLOB/CLOB found");
      row.vec_blobs.push_back(static_cast<uint16_t>(row.column));
    }
    add_empty(row);
  }
  if (clear_flags) {
    row.clob_file = false;
    row.xml_clob_file = false;
  }
}

size_t ora_dump_pump_reader_th::lobs_to_read(const row_state& row) const {
  const size_t queued = row.vec_blobs.size();
  const int fields = row.rec_fields + row.delta_rec_fields;
  if (fields < row.fld_count) {
    tk_log_message(tk_log_detail, "fld_count > rec_fields + delta_rec_fields -> NO BLOBs!");
    return 0;
  }
  if (row.marker == kNewRow || row.lob_limit)
    return std::min(queued, static_cast<size_t>(fields - row.fld_count));
  tk_log_message(tk_log_detail, "BLOBs count (vec_blobs.size)=%d", static_cast<int>(queued));
  return queued;
}

void ora_dump_pump_reader_th::put_geometries(row_state& row) {
  tk_log_message(tk_log_detail, "pump_geom_reader::process_record");
  const std::vector<sdo_geometry>& shapes = row.geometries.get_geometries();
  const std::vector<uint32_t>& columns = row.geometries.get_columns();
  const std::vector<pump_geom_reader::damaged_number>& damage = row.geometries.get_damage();
  for (size_t i = 0; i < shapes.size() && i < columns.size(); ++i) {
    if (columns[i] >= row.column) continue;
    if (i < damage.size() && !damage[i].bytes.empty()) {
      // A number of it is damaged: the geometry alone is lost.
      note_part(row.definition(columns[i]), damage[i].at, damage[i].bytes, "NUMBER");
      set_field(row, columns[i], 0, ole_variant());
      continue;
    }
    const std::optional<std::string> text = shapes[i].to_wkt_str();
    tk_log_message(tk_log_detail, "SDO_GEOMETRY: %s", text ? text->c_str() : "");
    set_field(row, columns[i], 0,
              text ? ole_variant(std::wstring(text->begin(), text->end())) : ole_variant());
  }
}

void ora_dump_pump_reader_th::append_text(row_state& row, const ole_variant& value) {
  udb_field& last = *(*row.record)[row.column - 1];
  const std::wstring tail = value.get_type() == VT_EMPTY ? std::wstring() : value.to_wstring();
  const std::wstring head = last.get_type() == VT_EMPTY ? std::wstring() : last.to_wstring();
  static_cast<ole_variant&>(last) = ole_variant(head + tail);
}

void ora_dump_pump_reader_th::set_field(row_state& row, size_t column, uint32_t size,
                                        ole_variant&& value) {
  refill_field(*(*row.record)[column], name_of(row.definition(column)), size, std::move(value));
}

void ora_dump_pump_reader_th::add_field(row_state& row, uint32_t size, ole_variant&& value) {
  set_field(row, row.column, size, std::move(value));
  ++row.column;
}

ole_variant ora_dump_pump_reader_th::read_clob(row_state& row, uint16_t charset_id) {
  uint32_t length = 0;
  return get_clob_value(row.in, length, charset_id);
}
