// The end lines of a classic dump.
#include "oracle_dump/ora_dump_end_lines.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "oracle_dump/ora_dump_reader.h"

namespace {

constexpr std::string_view kEndLines = "EXIT\nEXIT\n";
// The filler is read backwards in pieces of this size.
constexpr int64_t kPiece = 64 * 1024;

// Reads count bytes at offset into out; false when the dump has fewer.
bool read_at(dump_stream& stream, int64_t offset, char* out, int64_t count) {
  stream.clear();
  safe_seekg(stream, offset);
  stream.read(out, count);
  return stream.gcount() == count;
}

// The offset just after the last byte that is not zero; 0 for none.
int64_t data_end(dump_stream& stream, int64_t length) {
  std::array<char, kPiece> piece;
  // Each pass moves the end down by a whole piece, so the loop ends.
  for (int64_t end = length; end > 0;) {
    const int64_t start = std::max<int64_t>(0, end - kPiece);
    if (!read_at(stream, start, piece.data(), end - start)) return end;
    for (int64_t at = end - start; at > 0; --at)
      if (piece[static_cast<size_t>(at - 1)] != '\0') return start + at;
    end = start;
  }
  return 0;
}

}  // namespace

bool ora_dump_has_end_lines(dump_stream& stream, int64_t length) {
  const int64_t end = data_end(stream, length);
  const auto size = static_cast<int64_t>(kEndLines.size());
  bool whole = false;
  if (end >= size) {
    std::array<char, kEndLines.size()> tail;
    whole = read_at(stream, end - size, tail.data(), size) &&
            std::string_view(tail.data(), tail.size()) == kEndLines;
  }
  stream.clear();
  safe_seekg(stream, 0);
  return whole;
}

std::string ora_dump_cut_message(int64_t length) {
  return "The dump file ends at byte " + std::to_string(length) +
         " before its end: it was cut short, and what followed is lost.";
}
