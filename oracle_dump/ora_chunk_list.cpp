// Value bytes and chunk lists, read a bounded piece at a time.
#include "oracle_dump/ora_chunk_list.h"

#include <algorithm>
#include <limits>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_row_stream.h"

namespace {

constexpr uint64_t kPiece = uint64_t{64} << 10;
constexpr uint64_t kLongestPaddedValue = 0xFFFF;

[[noreturn]] void unexpected_eof() { throw tk_exception(std::string("Unexpected EOF"), tk_error); }

// Appends up to count bytes, growing only by what arrives; returns how
// many came.
uint64_t append_available(std::istream& stream, std::string& out, uint64_t count) {
  uint64_t got = 0;
  // A stream at its end reads nothing and fails, as istream::read does.
  if (count > 0 && stream.eof()) stream.setstate(std::ios_base::failbit);
  while (got < count && stream) {
    const size_t piece = static_cast<size_t>(std::min(count - got, kPiece));
    const size_t old_size = out.size();
    out.resize(old_size + piece);
    // Straight from the buffer, as istream::read without its sentry.
    const auto arrived = static_cast<size_t>(
        stream.rdbuf()->sgetn(out.data() + old_size, static_cast<std::streamsize>(piece)));
    if (arrived < piece) stream.setstate(std::ios_base::eofbit | std::ios_base::failbit);
    out.resize(old_size + arrived);
    got += arrived;
    if (arrived < piece) break;
  }
  return got;
}

uint64_t skip_available(std::istream& stream, uint64_t count) {
  uint64_t skipped = 0;
  while (skipped < count && stream) {
    const auto piece = static_cast<std::streamsize>(std::min(count - skipped, kPiece));
    stream.ignore(piece);
    skipped += static_cast<uint64_t>(stream.gcount());
    if (stream.gcount() < piece) break;
  }
  return skipped;
}

uint64_t read_le(std::istream& stream, int bytes) {
  unsigned char buffer[8];
  stream.read(reinterpret_cast<char*>(buffer), bytes);
  if (stream.gcount() != bytes) unexpected_eof();
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | buffer[i];
  return value;
}

uint8_t read_byte(std::istream& stream) {
  const int c = stream.get();
  if (c == std::char_traits<char>::eof()) unexpected_eof();
  return static_cast<uint8_t>(c);
}

uint16_t read_be16(std::istream& stream) {
  const uint8_t high = read_byte(stream);
  return static_cast<uint16_t>(high << 8 | read_byte(stream));
}

// Reads the two bytes of a continuation mark; false, with the stream back
// where it was and its state cleared, when the stream ends first.
bool read_pair(std::istream& stream, std::streampos at, uint8_t pair[2]) {
  stream.read(reinterpret_cast<char*>(pair), 2);
  if (stream.gcount() == 2) return true;
  stream.clear();
  safe_seekg(stream, at);
  return false;
}

bool is_chunk_marker(uint16_t marker) {
  return marker == 0x0301 || marker == 0x0601 || marker == 0x09F1;
}

bool is_clob_continuation(uint8_t a, uint8_t b) {
  return (a == 2 || a == 3 || a == 6) && (b == 1 || b == 2 || b == 20 || b == 28);
}

}  // namespace

std::string ora_chunk_list::read_value(std::istream& stream, uint64_t length) {
  std::string out;
  read_value(stream, length, out);
  return out;
}

void ora_chunk_list::read_value(std::istream& stream, uint64_t length, std::string& out) {
  if (length <= kPiece) {
    if (const char* bytes = ora_take_bytes(stream, static_cast<size_t>(length))) {
      out.assign(bytes, static_cast<size_t>(length));
      return;
    }
  }
  out.clear();
  if (append_available(stream, out, length) < length) {
    if (length > kLongestPaddedValue) {
      throw tk_exception(std::string("Can't read record. EOF reached"), tk_continuable);
    }
    out.resize(static_cast<size_t>(length), '\0');
  }
}

void ora_chunk_list::skip_value(std::istream& stream, uint64_t length) {
  skip_available(stream, length);
}

void ora_chunk_list::read_chunk(std::istream& stream, std::string& out, uint64_t count) {
  tk_log_message(tk_log_detail, "us_chunk_size=%d", static_cast<int>(count));
  if (append_available(stream, out, count) < count) unexpected_eof();
}

void ora_chunk_list::skip_chunk(std::istream& stream, uint64_t count) {
  if (skip_available(stream, count) < count) unexpected_eof();
}

uint16_t ora_chunk_list::read_u16(std::istream& stream) {
  return static_cast<uint16_t>(read_le(stream, 2));
}

uint32_t ora_chunk_list::read_u32(std::istream& stream) {
  return static_cast<uint32_t>(read_le(stream, 4));
}

uint64_t ora_chunk_list::read_u64(std::istream& stream) { return read_le(stream, 8); }

uint16_t ora_chunk_list::equal_size_chunks(std::istream& stream, std::string& out) {
  uint16_t size = read_u16(stream);
  // Each round consumes at least three bytes or ends, so the end of the
  // stream bounds the list.
  while (size != 0) {
    read_chunk(stream, out, size);
    const uint16_t next = read_u16(stream);
    tk_log_message(tk_log_detail, "new_chunk_size=%d", next);
    if (next != size) return next;
  }
  return 0;
}

void ora_chunk_list::marked_chunks(std::istream& stream, std::string& out) {
  while (stream) {
    const std::streampos at = stream.tellg();
    tk_log_message(tk_log_detail, "After reading chunk, pos: %lld", static_cast<long long>(at));
    uint8_t marker_bytes[2];
    if (!read_pair(stream, at, marker_bytes)) {
      tk_log_message(tk_log_trace, "EOF reached");
      return;
    }
    const auto marker = static_cast<uint16_t>(marker_bytes[0] << 8 | marker_bytes[1]);
    tk_log_message(tk_log_detail, "Chunk marker=%04X", marker);
    if (!is_chunk_marker(marker)) {
      tk_log_message(tk_log_detail, "No more chunks to read");
      safe_seekg(stream, at);
      return;
    }
    const uint8_t first = read_byte(stream);
    tk_log_message(tk_log_detail, "[0]=%02X", first);
    const uint16_t size = first == 0xFE ? read_be16(stream) : first;
    read_chunk(stream, out, size);
  }
}

uint64_t ora_chunk_list::sized_chunks(std::istream& stream, std::string& out, uint64_t total) {
  uint64_t read = 0;
  while (read < total) {
    const uint16_t size = read_u16(stream);
    tk_log_message(tk_log_detail, "chunk_size=%d", size);
    if (size == 0) break;
    read_chunk(stream, out, size);
    read += size;
  }
  return read;
}

uint64_t ora_chunk_list::clob_chunks(std::istream& stream, std::string& out) {
  uint64_t read = 0;
  for (;;) {
    uint16_t size = read_byte(stream);
    if (size == 0) size = read_byte(stream);
    if (size == 0xFF) {
      tk_log_message(tk_log_trace, "Empty CLOB/chunk found");
      break;
    }
    if (size == 0xFE) {
      tk_log_message(tk_log_detail, "2-bytes chunk");
      size = read_be16(stream);
    }
    tk_log_message(tk_log_detail, "chunk_size=%d", size);
    read_chunk(stream, out, size);
    read += size;
    const std::streampos at = stream.tellg();
    tk_log_message(tk_log_detail, "cur_pos=%lld", static_cast<long long>(at));
    uint8_t pair[2];
    if (!read_pair(stream, at, pair)) break;
    if (!is_clob_continuation(pair[0], pair[1])) {
      tk_log_message(tk_log_trace, "No more CLOB-chunks to read, break");
      safe_seekg(stream, at);
      break;
    }
  }
  return read;
}
