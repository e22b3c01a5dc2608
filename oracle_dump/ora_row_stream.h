// Small pieces shared by the readers of classic row data: the errors a
// damaged row or descriptor block raises, and reading from the dump stream
// without building a sentry per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <typeinfo>

#include "oracle_dump/bounded_stream_buffer.h"
#include "oracle_dump/dump_stream_buffer.h"

// Kind 1: "The program cannot read Oracle dump file. It may be corrupted or
// does not comply with Oracle dump file format."
[[noreturn]] void ora_cannot_read();
// Kind 0: "Can't read record. EOF reached".
[[noreturn]] void ora_eof_reached();

// The window buffer under a dump stream; null for any other buffer (the
// callers then take the ordinary istream way).
inline dump_stream_buffer* ora_dump_buffer(const std::istream& stream) {
  std::streambuf* buffer = stream.rdbuf();
  if (buffer == nullptr || &typeid(*buffer) != &typeid(dump_stream_buffer)) return nullptr;
  return static_cast<dump_stream_buffer*>(buffer);
}

// The window buffer under a dump stream or a bounded row stream; null for
// any other buffer. The types' identity objects are compared by address
// (each has one, emitted with its destructor): comparing by name would cost
// a string compare per value on a miss. A miss only means the ordinary way.
inline stream_window* ora_stream_window(const std::istream& stream) {
  std::streambuf* buffer = stream.rdbuf();
  if (buffer == nullptr) return nullptr;
  const std::type_info& type = typeid(*buffer);
  if (&type == &typeid(dump_stream_buffer)) return static_cast<dump_stream_buffer*>(buffer);
  if (&type == &typeid(bounded_stream_buffer)) return static_cast<bounded_stream_buffer*>(buffer);
  return nullptr;
}

// The next count bytes of a good stream when its window holds them all,
// without moving; null otherwise. The bytes stay valid until the stream is
// read or moved.
inline const char* ora_peek_bytes(std::istream& stream, size_t count) {
  if (!stream.good()) return nullptr;
  const stream_window* buffer = ora_stream_window(stream);
  return buffer != nullptr ? buffer->peek(count) : nullptr;
}

// As ora_peek_bytes, and the stream steps over the bytes handed out: what a
// successful read of count bytes does. Null (nothing read) when the window
// does not hold them; the caller then reads the ordinary way.
inline const char* ora_take_bytes(std::istream& stream, size_t count) {
  if (!stream.good()) return nullptr;
  stream_window* buffer = ora_stream_window(stream);
  const char* bytes = buffer != nullptr ? buffer->peek(count) : nullptr;
  if (bytes != nullptr) buffer->consume(count);
  return bytes;
}

// stream.clear(), skipped for a good stream, where it changes nothing: the
// row loops call it several times a row.
inline void ora_clear_state(std::istream& stream) {
  if (stream.rdstate() != std::ios_base::goodbit) stream.clear();
}

// The stream's position; -1 for a failed stream, as tellg. Inline: the
// row loops ask for it several times a row.
inline int64_t ora_stream_position(std::istream& stream) {
  if (stream.fail()) return -1;
  if (const dump_stream_buffer* buffer = ora_dump_buffer(stream))
    return static_cast<int64_t>(buffer->tell());
  return static_cast<int64_t>(stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}
// A little-endian 16-bit word; false (the stream failed) when the stream
// ends first.
bool ora_read_u16(std::istream& stream, uint16_t& value);

// The count bytes at position at of the buffer, fewer where the dump ends
// first; the buffer is left after them.
std::string ora_read_bytes_at(std::streambuf& buffer, int64_t at, size_t count);
