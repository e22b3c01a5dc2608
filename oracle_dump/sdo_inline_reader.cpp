// The inline SDO_GEOMETRY value of classic rows.
#include "oracle_dump/sdo_inline_reader.h"

#include <optional>
#include <string>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_number.h"

namespace {

constexpr size_t kGtypeOffset = 7;
constexpr size_t kPointOffset = 12;
constexpr size_t kElemInfoOffset = 20;
constexpr uint32_t kShortestWithOrdinates = 26;
constexpr uint32_t kShortestWithElemInfo = 40;
constexpr uint8_t kNullNumber = 0xFF;
constexpr uint8_t kLongGap = 0xFE;

// A cursor that never leaves [0, length).
class value_cursor {
 public:
  value_cursor(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

  bool seek(size_t position) {
    m_at = position;
    return m_at <= m_length;
  }
  bool skip(size_t count) { return seek(m_at + count); }
  size_t position() const { return m_at; }

  std::optional<uint8_t> byte_at(size_t position) const {
    if (position >= m_length) return std::nullopt;
    return m_bytes[position];
  }
  std::optional<uint8_t> read_byte() {
    const std::optional<uint8_t> value = byte_at(m_at);
    if (value) ++m_at;
    return value;
  }

  // One length-prefixed NUMBER; an empty optional inside the result is a
  // NULL number. Nothing when it runs past the value or is no NUMBER.
  std::optional<std::optional<double>> read_number() {
    const std::optional<uint8_t> size = read_byte();
    if (!size) return std::nullopt;
    if (*size == kNullNumber || *size == 0) return std::optional<double>();
    if (*size > m_length - m_at) return std::nullopt;
    double value = 0;
    try {
      value = ora_number::decode_double(m_bytes + m_at, *size);
    } catch (const tk_exception&) {
      return std::nullopt;
    }
    m_at += *size;
    return std::optional<double>(value);
  }

 private:
  const uint8_t* m_bytes;
  size_t m_length;
  size_t m_at = 0;
};

// Appends count numbers to target; false when they run past the value.
bool read_numbers(value_cursor& cursor, size_t count, std::vector<double>& target, bool ordinates) {
  for (size_t i = 0; i < count; ++i) {
    const std::optional<std::optional<double>> number = cursor.read_number();
    if (!number) return false;
    if (!*number) continue;
    target.push_back(**number);
    if (ordinates)
      tk_log_message(tk_log_detail, "Got SDO_ORDINATES[%d]=%g", static_cast<int>(i), **number);
    else
      tk_log_message(tk_log_detail, "Got ELEM_INFO[%d]=%g", static_cast<int>(i), **number);
  }
  return true;
}

bool read_elem_info(value_cursor& cursor, sdo_geometry& geometry) {
  if (!cursor.seek(kElemInfoOffset)) return false;
  const std::optional<uint8_t> count = cursor.read_byte();
  if (!count) return false;
  tk_log_message(tk_log_detail, "SDO_ELEM_INFO_ARRAY size=%d", *count);
  if (!read_numbers(cursor, *count, geometry.elem_info, false)) return false;
  const size_t after = cursor.position();
  const std::optional<uint8_t> marker = cursor.byte_at(after + 3);
  if (!marker) return false;
  const size_t gap = *marker == kLongGap ? 11 : 7;
  tk_log_message(tk_log_detail, "Gonna skip %d bytes", static_cast<int>(gap));
  return cursor.skip(gap);
}

bool read_value(value_cursor& cursor, uint32_t length, sdo_geometry& geometry) {
  if (!cursor.seek(kGtypeOffset)) return false;
  const std::optional<std::optional<double>> gtype = cursor.read_number();
  if (!gtype) return false;
  geometry.type = *gtype && **gtype > -2147483648.0 && **gtype < 2147483648.0
                      ? static_cast<int32_t>(**gtype)
                      : 0;
  tk_log_message(tk_log_detail, "SDO_GTYPE=%d", static_cast<int>(geometry.type));
  size_t count = 2;
  if (length < kShortestWithOrdinates) {
    tk_log_message(tk_log_detail, "Got Point, sdo_geometry type=5");
    if (!cursor.seek(kPointOffset)) return false;
  } else if (length >= kShortestWithElemInfo) {
    if (!read_elem_info(cursor, geometry)) return false;
    const std::optional<uint8_t> ordinates = cursor.read_byte();
    if (!ordinates) return false;
    count = *ordinates;
  }
  tk_log_message(tk_log_detail, "SDO_ORDINATES size=%d", static_cast<int>(count));
  return read_numbers(cursor, count, geometry.coordinates, true);
}

}  // namespace

bool sdo_inline_reader::read(const uint8_t* bytes, size_t length, sdo_geometry& geometry) {
  tk_log_message(tk_log_trace, "ora_dump_reader_th::read_sdo_geometry(%d)",
                 static_cast<int>(length));
  geometry.clean();
  value_cursor cursor(bytes, length);
  if (read_value(cursor, static_cast<uint32_t>(length), geometry)) return true;
  tk_log_message(tk_log_user,
                 "SDO_GEOMETRY value of %d bytes is damaged: its counts run past it; the value "
                 "is NULL",
                 static_cast<int>(length));
  geometry.clean();
  return false;
}

bool sdo_inline_reader::read(std::istream& stream, uint32_t length, sdo_geometry& geometry) {
  tk_log_message(tk_log_detail, "Reading sdo_geometry at position: %lld",
                 static_cast<long long>(stream.tellg()));
  const std::string bytes = ora_chunk_list::read_value(stream, length);
  return read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), geometry);
}
