// The inline cells of a Data Pump row that need no stream: numbers, dates
// and text, decoded where they lie in the dump's buffer straight into the
// row's field, whose text memory the next text reuses. Each field ends as
// the generic way (a decoded ole_variant refilled into the field) leaves it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/udb_record.h"
#include "oracle_dump/cell_fill.h"
#include "oracle_dump/ora_datetime.h"
#include "oracle_dump/ora_dump_charsets.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_pump_row.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_number.h"
#include "oracle_dump/pump_cell_decode.h"

using namespace pump_row;

namespace {

// Text memory up to this many characters stays with its field.
constexpr size_t kKeptTextLength = 4000;

// The name, declared size and flags a new udb_field(name, size, value) has.
[[gnu::always_inline]] inline void frame(udb_field& field, const std::wstring& name,
                                         uint32_t size) {
  field.size = size;
  if (!udb_same_name(field.name, name)) field.name = name;
  field.b_flag1 = false;
  field.b_flag2 = false;
}

// The field's text memory, for the text that replaces it.
std::wstring text_memory_of(udb_field& field) {
  std::wstring text;
  if (field.src.bstrVal.str().capacity() <= kKeptTextLength) field.src.bstrVal.release_into(text);
  return text;
}

// What refilling the field with value gives, apart from the frame.
void take_value(udb_field& field, ole_variant&& value) {
  field.src = std::move(value.src);
  field.i8 = value.i8;
  field.ui8 = value.ui8;
  field.date = value.date;
}

}  // namespace

// Inline here: the plain-row loop calls it for nearly every field.
[[gnu::always_inline]] inline void ora_dump_pump_reader_th::fill_inline_cell(
    udb_field& field, const column_info& info, const char* bytes, uint32_t size) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes);
  switch (info.kind) {
    case pump_cell_kind::text: {
      const int decoding = info.national ? m_reader.get_nchar_set() : m_reader.get_char_set();
      if (decoding == cp_utf8 && ora_refill_ascii_text(field, bytes, size, kKeptTextLength)) break;
      std::wstring text = text_memory_of(field);
      if (decoding == cp_utf8 && ora_widen_ascii(bytes, size, text)) {
        ora_store_plain_text(field, std::move(text));
        break;
      }
      m_reader.get_wstring(bytes, size, info.national, text);
      field.assign_text(std::move(text));
      break;
    }
    case pump_cell_kind::number: {
      DECIMAL decimal;
      bool zero = false;
      if (!ora_number::decode_small(data, size, decimal, zero))
        take_value(field, ora_number::decode(data, size));
      else if (zero)
        field.assign_int(0);
      else
        field.assign_decimal(decimal);
      break;
    }
    case pump_cell_kind::date: {
      ole_date date;
      DATE day = 0;
      if (ora_quick_date(data, size, date, day))
        ora_store_date(field, date, day);
      else if (ora_datetime::date(data, size, date))
        field.assign_date(date);
      else
        field.assign_text(ora_datetime::unheld_date_text(data, size));
      break;
    }
    default:
      take_value(field, pump_cell_value(info.kind, info.definition->vartype, data, size));
      break;
  }
}

void ora_dump_pump_reader_th::fill_inline_cell_or_null(row_state& row, udb_field& field,
                                                       const column_info& info,
                                                       const char* bytes, uint32_t size) {
  try {
    fill_inline_cell(field, info, bytes, size);
  } catch (const tk_exception& failure) {
    // The cell's length lies within the row: only this value is lost.
    if (failure.get_kind() != tk_continuable) throw;
    field.assign_empty();
    note_value(info.definition, row.pos() - size, bytes, size, true);
    return;
  }
  if (info.kind == pump_cell_kind::text) check_text(info.definition, row.pos() - size, info.national);
}

bool ora_dump_pump_reader_th::read_inline_cell(row_state& row, const column_info& info,
                                               uint32_t size, uint32_t declared) {
  // Traced steps take the generic way, which logs them.
  if (info.kind == pump_cell_kind::other || !row.in.good() || tk_log_may_pass(tk_log_trace))
    return false;
  if (info.kind != pump_cell_kind::text && !pump_cell_fits(info.kind, size)) return false;
  const char* bytes = row.buffer.peek(size);
  if (bytes == nullptr) return false;
  row.buffer.consume(size);
  udb_field& field = *(*row.record)[row.column];
  fill_inline_cell_or_null(row, field, info, bytes, size);
  frame(field, info.definition->name, declared);
  ++row.column;
  return true;
}

void ora_dump_pump_reader_th::read_plain_fields(row_state& row) {
  // The general way reads the stream; a failed one it treats its own way.
  if (!row.in.good() || row.fld_count >= row.rec_fields ||
      row.geometries.get_field_no() >= pump_geom_reader::piece_gtype)
    return;
  bounded_stream_buffer& buffer = row.buffer;
  const char* at = buffer.next();
  const char* const window_end = buffer.window_end();
  // The window ends at the data end at the latest, which lies in the dump.
  // The row's own length bounds its fields further.
  const size_t body =
      row.length > row_state::header_length ? row.length - row_state::header_length : 0;
  const char* const row_end = at + std::min(body, static_cast<size_t>(window_end - at));
  udb_record& record = *row.record;
  const column_info* const columns = row.columns.data();
  // The loop keeps its counts to itself and gives them back at every exit;
  // a cell that throws ends the row, whose counts then no longer matter.
  const size_t last = std::min(row.size(), row.column + (row.rec_fields - row.fld_count));
  size_t column = row.column;
  const size_t first = column;
  for (; column < last; ++column) {
    const column_info& info = columns[column];
    // A field needs two bytes before the dump's end, as read_field demands.
    if (info.kind == pump_cell_kind::other || at >= row_end || window_end - at < 2) break;
    const auto size = static_cast<uint8_t>(*at);
    if (size == kEndOfRow || size == kChunkedField) break;
    udb_field& field = *record[column];
    if (size == kNullField) {
      buffer.consume(1);
      ++at;
      field.assign_empty();
      frame(field, info.definition->name, info.declared);
      continue;
    }
    if (row_end - at <= size) break;
    if (info.kind != pump_cell_kind::text && !pump_cell_fits(info.kind, size)) break;
    const char* bytes = at + 1;
    // Consumed first: a damaged cell throws with the buffer after it.
    buffer.consume(1 + size);
    at = bytes + size;
    fill_inline_cell_or_null(row, field, info, bytes, size);
    frame(field, info.definition->name, info.declared);
    if (!info.long_text) continue;
    // The chunk header test of read_field, on the bytes at hand.
    if (window_end - at < 2) {
      row.column = column + 1;
      row.fld_count = static_cast<uint16_t>(row.fld_count + (row.column - first));
      count_chunk_header(row);
      return;
    }
    const auto a = static_cast<uint8_t>(at[0]);
    const auto b = static_cast<uint8_t>(at[1]);
    if ((a == kLastChunk || a == kChunkFollows || a == kLastChunkOfRow) &&
        (b == 1 || b == 2 || b == 20 || b == 28))
      ++m_short_continuations;
  }
  row.column = column;
  row.fld_count = static_cast<uint16_t>(row.fld_count + (column - first));
}

void ora_dump_pump_reader_th::add_empty(row_state& row) {
  const t_ftd* definition = row.definition(row.column);
  if (definition == nullptr) {
    add_field(row, 0, ole_variant());
    return;
  }
  udb_field& field = *(*row.record)[row.column];
  field.assign_empty();
  frame(field, definition->name, static_cast<uint32_t>(std::max(definition->size, 0)));
  ++row.column;
}
