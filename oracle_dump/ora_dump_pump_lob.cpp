// The large values of Data Pump rows: the second pass over the values
// queued while a row's inline fields were read, and the readers of LOB
// and XMLTYPE values.
//
// A LOB is a size byte and its data, then chunk headers that announce
// further chunks or end the value; an XMLTYPE value is a first chunk and
// further chunks after a two-byte prefix. Every size is checked against the
// data end before its bytes are read, and all LOBs share one buffer that
// keeps its storage between values, so neither a damaged size nor a long
// list of chunks costs more memory than the bytes the dump really holds.
#include <algorithm>
#include <string>
#include <utility>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_pump_row.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_row_stream.h"
#include "oracle_dump/t_orcale_ftd.h"

using namespace pump_row;

namespace {

// 4 MiB, or 4194304 bytes: a buffer that grew beyond this for one value is given back afterwards
// instead of being held for the rest of the dump.
constexpr size_t kKeptBufferBytes = size_t{4} << 20;

long long ll(int64_t value) { return static_cast<long long>(value); }

// Bytes that end a LOB value without being part of it.
bool ends_lob(int c, uint8_t marker) {
  return c == kEndOfRow || c == kLobRow || c == kSplitRow || c == kNewRow || c == kChunkedField ||
         c == marker;
}

}  // namespace

// Gathers one LOB in m_lob_bytes and lists its chunks in m_lob_chunks; both are overwritten by the
// next value, so callers must use them first. An empty buffer on return means an empty value. The
// flag is_last is only ever set here, never cleared, and a byte that ends the value stays unread
// for whoever reads next.
void ora_dump_pump_reader_th::lob_bytes(std::istream& stream, uint8_t marker, bool& is_last) {
  // The row buffer is passed along only when the stream really reads from it; for any other stream
  // the reader gets null and has the stream alone to work with.
  pump_value_reader in(stream, stream.rdbuf() == &m_row_buffer ? &m_row_buffer : nullptr,
                       m_file_length);
  m_lob_bytes.clear();
  m_lob_chunks.clear();
  uint32_t size = in.byte();
  // A size that does not fit the single byte is announced by kChunkedField and follows in two
  // bytes, high byte first: 01 00 means 256.
  if (size == kChunkedField) size = in.be16();
  tk_log_message(tk_log_detail, "blb_size=%u", size);
  if (size == 0) return;
  tk_log_message(tk_log_detail, "Processing BLOB with chunks");
  // Every round reads a chunk of at least one byte or ends: the data end
  // bounds the list.
  for (bool last = false;;) {
    tk_log_message(tk_log_detail, "blb_size(2)=%u", size);
    // Notes the chunk's offset within the value and its position in the dump. This must happen
    // before the data is appended: chunks of 100 and 50 bytes get the offsets 0 and 100.
    m_lob_chunks.emplace_back(m_lob_bytes.size(), in.pos());
    in.chunk(m_lob_bytes, size);
    // The header already said that this chunk is the last, so the value ends without a look at the
    // byte behind it.
    if (last) {
      if (size == 1)
        tk_log_message(tk_log_trace, "Previous version aborted here, BUT we've changed the logic");
      tk_log_message(tk_log_detail, "This is last chunk, break");
      return;
    }
    const int64_t at = in.pos();
    const int c = in.peek();
    // The data may end right after a chunk; what was gathered so far is then the value, and no
    // error is raised.
    if (c < 0) return;
    // This test comes before the header tests, so a byte equal to the row's marker ends the value
    // even if it could also be read as a chunk header. The byte is only peeked at; a kNewRow also
    // tells the caller that the row has no more LOBs.
    if (ends_lob(c, marker)) {
      tk_log_message(tk_log_detail,
                     "c==0x00 || c == 0x08 || 0x09 || 0x0C, abort immediately at pos=%lld", ll(at));
      if (c == kNewRow) is_last = true;
      return;
    }
    // A further chunk has a header of three bytes: its kind, x and y. Here y is the size, or
    // kChunkedField when the size follows in two more bytes.
    if (c == kChunkFollows || c == kLastChunk || c == kLastChunkOfRow) {
      in.byte();
      const uint8_t x = in.byte();
      const uint8_t y = in.byte();
      tk_log_message(tk_log_trace, "chunk_size(1)=%04X", y);
      size = y;
      if (y == kChunkedField) {
        size = in.be16();
        tk_log_message(tk_log_detail, "Refine 2-byte chunk size");
      }
      tk_log_message(tk_log_trace, "chunk_size(2)=%04X", size);
      last = c != kChunkFollows;
      // The kind alone ends only this value; it takes x == 1 as well to end the LOBs of the whole
      // row.
      if (c == kLastChunkOfRow && x == 1) {
        tk_log_message(tk_log_detail, "Last chunk of last BLOB (1) found at %lld", ll(at));
        is_last = true;
      }
    } else if (c == kNewLob) {
      in.byte();
      const uint8_t x = in.byte();
      const uint8_t y = in.byte();
      tk_log_message(tk_log_detail, "New chunk/LOB: 04 %02X %02X at %lld", x, y, ll(at));
      // This kind of byte normally opens the next LOB, and that can be told only from the byte
      // after it. The three bytes are then put back, because read_lob has to see that header from
      // its start. Otherwise y is the size of this value's final chunk.
      if (x != kNewLobLastChunk) {
        in.seek(at);
        return;
      }
      size = y;
      last = true;
    } else {
      // An unknown byte is not an error here: the value ends with what it has, and the byte is
      // left for the next reader.
      tk_log_message(tk_log_detail, "Abort LOB reading, pos: %lld", ll(at));
      return;
    }
    // A chunk of no bytes ends the value.
    if (size == 0) return;
  }
}

// Turns the bytes from lob_bytes into a value: text for VT_BSTR, raw bytes for other types. A LOB
// without bytes gives an empty variant, which is how a NULL comes out.
ole_variant ora_dump_pump_reader_th::get_blob_value(std::istream& stream, uint32_t& byte_count,
                                                    VARTYPE vartype, uint16_t charset_id,
                                                    uint8_t marker, bool& is_last) {
  tk_log_message(tk_log_detail, "ora_dump_pump_reader_th::get_blob_value(%d)", marker);
  // Asking the stream where it is costs a call per value: only when traced.
  if (tk_log_wants(tk_log_detail))
    tk_log_message(tk_log_detail, "cur_pos=%lld", ll(ora_stream_position(stream)));
  lob_bytes(stream, marker, is_last);
  // The count has 32 bits, so a longer value reports UINT32_MAX instead of a wrapped small number.
  byte_count = static_cast<uint32_t>(std::min<size_t>(m_lob_bytes.size(), UINT32_MAX));
  ole_variant value;
  if (!m_lob_bytes.empty()) {
    if (vartype == VT_BSTR) {
      value = ole_variant(checked_lob_text(m_lob_bytes, charset_id, true));
    } else {
      tk_log_message(tk_log_detail, "Just before constructing BLOB's ole_variant");
      value = byte_string(m_lob_bytes);
    }
  }
  // Clearing a string usually keeps its storage, so swapping with a temporary is what frees it.
  // The test is on capacity: after a 10 MiB value the storage goes, after one of 1 MiB it normally
  // stays for the next LOB. This must come after the value was made from the buffer.
  if (m_lob_bytes.capacity() > kKeptBufferBytes) std::string().swap(m_lob_bytes);
  return value;
}

// Gathers one XMLTYPE value in the same buffer the LOBs use. Both flags are only ever set, so the
// caller has to start them as false.
void ora_dump_pump_reader_th::xml_bytes(std::istream& stream, bool& stop, bool& is_null) {
  pump_value_reader in(stream, stream.rdbuf() == &m_row_buffer ? &m_row_buffer : nullptr,
                       m_file_length);
  m_lob_bytes.clear();
  m_lob_chunks.clear();
  uint32_t size = in.byte();
  if (size == kNullField) {
    is_null = true;
    return;
  }
  // Only a value whose first size used the two-byte form can have further chunks; one with a
  // single-byte size is complete after its first chunk.
  const bool chunked = size == kChunkedField;
  if (chunked) size = in.be16();
  in.chunk(m_lob_bytes, size);
  // Each further chunk takes at least five bytes: the data end bounds the
  // list.
  while (chunked) {
    const int64_t at = in.pos();
    const int p0 = in.peek();
    if (p0 < 0) return;
    tk_log_message(tk_log_detail, "is_blob_record(%d)", p0);
    // A row marker stays unread and sets stop, which tells xmltype_pass that this row holds no
    // more values.
    if (p0 == kLobRow || p0 == kSplitRow || p0 == kNewRow) {
      stop = true;
      return;
    }
    if (p0 != kChunkFollows && p0 != kLastChunkOfRow) return;
    in.byte();
    // A further chunk must open with its kind, one byte that is passed over, and kChunkedField. If
    // that pattern breaks off, the bytes belong to something else, so the position goes back to
    // the kind byte.
    if (in.peek() < 0) {
      in.seek(at);
      return;
    }
    in.byte();
    if (in.peek() != kChunkedField) {
      in.seek(at);
      return;
    }
    in.byte();
    size = in.be16();
    if (size == 0) return;
    in.chunk(m_lob_bytes, size);
  }
}

// Despite its name this does not test anything: it reads a whole XMLTYPE value and returns it. A
// charset of 0 gives raw bytes, any other gives text, and both NULL and an empty value give an
// empty variant.
ole_variant ora_dump_pump_reader_th::is_blob_record(std::istream& stream, uint16_t charset_id,
                                                    bool& stop) {
  bool is_null = false;
  xml_bytes(stream, stop, is_null);
  ole_variant value;
  if (!is_null && !m_lob_bytes.empty()) {
    if (charset_id == 0) {
      value = byte_string(m_lob_bytes);
    } else {
      value = ole_variant(lob_text(m_lob_bytes, charset_id, true));
    }
  }
  if (m_lob_bytes.capacity() > kKeptBufferBytes) std::string().swap(m_lob_bytes);
  return value;
}

/* The second pass. */

void ora_dump_pump_reader_th::xmltype_pass(row_state& row, size_t count) {
  tk_log_message(tk_log_trace, "Processing xml_clob_file, marker=%02X", row.marker);
  // Other markers mean that the reading is out of step with the row, and guessing on would fill
  // fields with foreign bytes.
  if (row.marker != kNewRow && row.marker != kSplitRow) {
    tk_log_message(tk_log_user, "Incorrect marker, pos: %lld", ll(row.pos()));
    throw tk_exception(std::string("Can't read record. Date error."), tk_continuable);
  }
  const size_t queued = row.vec_blobs.size();
  if (row.marker == kNewRow) {
    tk_log_message(tk_log_detail, "blbs_count1=%d", static_cast<int>(count));
    // For a new row the caller's count is replaced by one worked out from the row itself: 3
    // queued, 10 recorded fields and a row of 12 entries give 3 + 10 - 12 = 1. The sum is signed
    // because it can fall below zero: with 1 queued it is -1, which becomes 0 rather than a huge
    // unsigned count.
    const int64_t wanted =
        static_cast<int64_t>(queued) + row.rec_fields - static_cast<int64_t>(row.size());
    count = wanted > 0 ? static_cast<size_t>(wanted) : 0;
    tk_log_message(tk_log_detail, "blbs_count2=%d", static_cast<int>(count));
  }
  for (size_t i = 0; i < count && i < queued;) {
    // The queue holds indexes into the row's entries. An index past the row's end is handled like
    // kGeometryPart, so columns is never read out of range.
    const uint16_t entry = row.vec_blobs[i];
    if (entry == kGeometryPart || entry >= row.size()) {
      // A geometry image: read as the LOB pass reads it.
      i += read_lob(row, i);
      continue;
    }
    bool stop = false;
    ole_variant value = is_blob_record(row.in, row.columns[entry].charset_id, stop);
    set_field(row, entry, 0, std::move(value));
    ++i;
    // The row has ended, so the values still queued are not read and this pass does not set their
    // fields.
    if (stop) break;
  }
}

// Reads the queued LOBs in order until the count is used up, the queue ends, or a value reports
// itself as the row's last.
void ora_dump_pump_reader_th::lob_pass(row_state& row, size_t count) {
  tk_log_message(tk_log_trace, "Processing clob_file, blbs_count=%d", static_cast<int>(count));
  if (count == 0) {
    tk_log_message(tk_log_detail, "No BLOBs, nothing to do");
    return;
  }
  row.append = false;
  tk_log_message(tk_log_detail, "marker=%d, k=%d", row.marker, static_cast<int>(count));
  // Each geometry adds two images to those counted by the caller: a count of 3 with 2 geometries
  // becomes 7. The loop below also stops at the queue's end, so a count that is too high does no
  // harm.
  count += 2 * row.geometries.get_geometries().size();
  tk_log_message(tk_log_detail, "blbs_count(3)=%d", static_cast<int>(count));
  for (size_t i = 0; i < count && i < row.vec_blobs.size() && !row.is_last;) {
    tk_log_message(tk_log_detail, "Reading LOB #%d at position: %lld", static_cast<int>(i),
                   ll(row.pos()));
    tk_log_message(tk_log_detail, ">>> ush_index=%d", row.vec_blobs[i]);
    // One call can settle several entries at once, as with a run of NULLs. It reports at least 1,
    // so the loop always moves on.
    i += read_lob(row, i);
    tk_log_message(tk_log_detail, "i=%d, blbs_count=%d", static_cast<int>(i),
                   static_cast<int>(count));
  }
  tk_log_message(tk_log_detail, "Right after reading BLOBs cycle");
}

// Reads the value for the queue entry at index, which must exist, and returns how many entries it
// settled. The first bytes are tested in a fixed order (run of NULLs, single NULL, prefixed LOB,
// plain LOB); since the patterns overlap, changing that order changes how a dump is read.
size_t ora_dump_pump_reader_th::read_lob(row_state& row, size_t index) {
  const uint16_t entry = row.vec_blobs[index];
  const bool image = entry == kGeometryPart || entry >= row.size();
  if (!image) {
    const column_info& info = row.columns[entry];
    tk_log_message(tk_log_trace, "p_ora_field->ora_type=%d", info.ora_type);
    if (row.marker == kNewRow &&
        (info.ora_type == ora_code::clob || info.ora_type == ora_code::long_)) {
      tk_log_message(tk_log_detail, "Processing CLOB/LONG directly, marker=%d", row.marker);
      const int64_t at = row.pos();
      ole_variant value;
      // A zero byte stands for a NULL and is consumed by this test; anything else is the value's
      // own first byte, so it is put back before read_clob.
      if (row.byte() != 0) {
        row.seek(at);
        value = read_clob(row, info.charset_id);
      }
      set_field(row, entry, 0, std::move(value));
      return 1;
    }
    if (info.ora_type == ora_code::sdo_geometry) {
      tk_log_message(tk_log_detail, "READING SDO_GEOMETRY AT %lld", ll(row.pos()));
      uint32_t bytes = 0;
      ole_variant value = get_sdo_geometry_value(row.in, bytes, row.is_last);
      set_field(row, entry, bytes, std::move(value));
      return 1;
    }
  }
  const int64_t at = row.pos();
  // Up to three bytes are looked at in advance; those past the data end stay -1, so they match
  // none of the patterns below. Every path that follows must set the position itself.
  int b[3] = {-1, -1, -1};
  for (int k = 0; k < 3 && row.pos() < row.buffer.end(); ++k) b[k] = row.buffer.sbumpc();
  tk_log_message(tk_log_detail, "READING BLOB HEADER AT %lld (%d of %d)", ll(at),
                 static_cast<int>(index), static_cast<int>(row.vec_blobs.size()));
  tk_log_message(tk_log_detail, "Marker=%02X, blob[0]=%02X, blob[1]=%02X, blob[2]=%02X", row.marker,
                 b[0], b[1], b[2]);
  if (b[0] < 0) ora_cannot_read();
  const bool null_run_start = b[0] == 0 || b[0] == 1 || b[0] == kNewLob;
  // A run is a prefix byte, the number of NULLs, then their markers. Because this is tested first,
  // 01 01 00 is a run of one NULL and not a prefixed LOB of size 0.
  if (null_run_start && b[1] > 0 && (b[2] == 0 || b[2] == kNullField)) {
    // A run of NULL LOBs: one marker byte each, from b2 on.
    const auto wanted = static_cast<size_t>(b[1]);
    // Starts at 1 because the third byte already was the first marker. For 00 03 00 00 00 the run
    // reaches 3.
    size_t run = 1;
    while (run < wanted && row.pos() < row.buffer.end()) {
      const int c = row.buffer.sbumpc();
      if (c != 0 && c != kNullField) break;
      ++run;
    }
    tk_log_message(tk_log_detail, "Found %d NULL-BLOB(s) with prefix", b[1]);
    if (run != wanted) tk_log_message(tk_log_detail, "NULL-BLOB(s): n_actual_skip != n_skip");
    // Counts from the markers really found, not from the announced number: two prefix bytes plus a
    // run of 3 end at at + 5. If a foreign byte broke the run after 2, the position is at + 4, so
    // that byte is read again as the start of the next value.
    row.seek(at + 2 + static_cast<int64_t>(run));
    // Images within the run still have to be reported, as empty ones, so that the geometries stay
    // in step with the queue. Ordinary fields are not touched here.
    for (size_t k = index; k < index + run && k < row.vec_blobs.size(); ++k) {
      if (row.vec_blobs[k] == kGeometryPart || row.vec_blobs[k] >= row.size())
        row.geometries.add_binary1();
    }
    if (b[0] == kNewLob && b[2] == 0) row.is_last = true;
    return run;
  }
  // A 0 followed by 1 is kept out of this case because it is one of the two-byte prefixes below.
  // Only one byte is consumed; the other two belong to the next value.
  if (b[0] == kNullField || (b[0] == 0 && b[1] != 1)) {
    tk_log_message(tk_log_detail, "Found single-byte NULL BLOB");
    row.seek(at + 1);
    if (image) row.geometries.add_binary1();
    return 1;
  }
  const bool prefixed =
      ((b[0] == 1 || b[0] == kNewLob || b[0] == kLastChunkOfRow) && b[1] >= 1 && b[1] <= 3) ||
      (b[0] == 0 && b[1] == 1);
  if (prefixed) {
    if (b[0] == kLastChunkOfRow)
      tk_log_message(tk_log_user, "READING BLOB_6 HEADER %02X %02X %02X AT %lld", b[0], b[1], b[2],
                     ll(at));
    tk_log_message(tk_log_detail, "Process BLOB with 2-byte prefix");
    // Skips the prefix only: the third byte is the LOB's size byte, which lob_bytes expects to
    // read first.
    row.seek(at + 2);
  } else {
    tk_log_message(tk_log_detail, "Default BLOB processing");
    // Without a prefix the first byte is itself the size, so reading starts over from it.
    row.seek(at);
  }
  // An image goes to the geometries together with its chunk list, straight from the shared
  // buffers, so this has to happen before another LOB is read.
  if (image) {
    lob_bytes(row.in, row.marker, row.is_last);
    if (m_lob_bytes.empty())
      row.geometries.add_binary1();
    else
      row.geometries.add_binary2(m_lob_bytes, &m_lob_chunks);
  } else {
    const column_info& info = row.columns[entry];
    uint32_t bytes = 0;
    // Taken before the value is read, so that check_text gets the place where the value starts and
    // not where it ends.
    const int64_t value_at = row.pos();
    ole_variant value = get_blob_value(row.in, bytes, info.definition->vartype, info.charset_id,
                                       row.marker, row.is_last);
    if (value.get_type() == VT_BSTR) check_text(info.definition, value_at, info.national);
    tk_log_message(tk_log_detail, "ole_fld.vt=%d", value.get_type());
    set_field(row, entry, bytes, std::move(value));
  }
  // This prefix marks the row's last LOB. The flag is set after the value has been read and makes
  // the loop in lob_pass stop, even if entries are still queued.
  if (prefixed && b[0] == kNewLob && b[1] == 1) row.is_last = true;
  tk_log_message(prefixed ? tk_log_detail : tk_log_trace, "is_last=%d", row.is_last);
  return 1;
}
