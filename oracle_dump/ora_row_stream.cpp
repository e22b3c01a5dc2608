// Errors and stream reads of classic row data.
#include "oracle_dump/ora_row_stream.h"

#include <algorithm>
#include <string>

#include "TK/tk_exception.h"

// Raises the two errors of classic row data and reads words and byte runs from the dump. A 16-bit
// word comes from the stream's window when both bytes are there, otherwise straight from the
// stream buffer, whose calls set no state bits, so a short read marks the stream as failed by
// hand.
void ora_cannot_read() {
  throw tk_exception(std::string("The program cannot read Oracle dump file. It may be corrupted "
                                 "or does not comply with Oracle dump file format."),
                     tk_error);
}

void ora_eof_reached() {
  throw tk_exception(std::string("Can't read record. EOF reached"), tk_continuable);
}

bool ora_read_u16(std::istream& stream, uint16_t& value) {
  if (const char* bytes = ora_take_bytes(stream, 2)) {
    value = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) |
                                  static_cast<uint8_t>(bytes[1]) << 8);
    return true;
  }
  // Byte by byte: inside the buffer's window each is a pointer step.
  constexpr int kEnd = std::char_traits<char>::eof();
  std::streambuf* buffer = stream.rdbuf();
  const int low = stream.fail() ? kEnd : buffer->sbumpc();
  const int high = low == kEnd ? kEnd : buffer->sbumpc();
  if (high == kEnd) {
    stream.setstate(std::ios_base::eofbit | std::ios_base::failbit);
    return false;
  }
  // The low byte comes first: 34 12 gives 0x1234.
  value = static_cast<uint16_t>(low | high << 8);
  return true;
}

std::string ora_read_bytes_at(std::streambuf& buffer, int64_t at, size_t count) {
  std::string bytes(count, '\0');
  buffer.pubseekpos(at, std::ios_base::in);
  // sgetn may deliver fewer bytes than asked, so the string shrinks to what came.
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(
      buffer.sgetn(bytes.data(), static_cast<std::streamsize>(count)), 0)));
  return bytes;
}
