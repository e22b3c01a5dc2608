// The end lines of a classic dump.
#include "oracle_dump/ora_dump_end_lines.h"

#include <algorithm>
#include <array>
#include <string>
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

// A changed byte in the filler leaves the dump whole: its content ends at
// the end lines. More non-zero bytes than this after them are data, and
// the end lines before them a value that happens to read so.
constexpr size_t kMaxFillerDamage = 16;

// Whether the last piece before end holds the end lines followed by
// filler with a few changed bytes.
bool end_lines_before_damaged_filler(dump_stream& stream, int64_t end) {
  const int64_t start = std::max<int64_t>(0, end - kPiece);
  std::string piece(static_cast<size_t>(end - start), '\0');
  if (!read_at(stream, start, piece.data(), end - start)) return false;
  const size_t marker = piece.rfind(kEndLines);
  if (marker == std::string::npos) return false;
  size_t changed = 0;
  for (size_t at = marker + kEndLines.size(); at < piece.size(); ++at)
    changed += piece[at] != '\0' ? 1 : 0;
  return changed <= kMaxFillerDamage;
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
    if (!whole) whole = end_lines_before_damaged_filler(stream, end);
  }
  stream.clear();
  safe_seekg(stream, 0);
  return whole;
}

std::string ora_dump_cut_message(int64_t length) {
  return "The dump file ends at byte " + std::to_string(length) +
         " before its end: it was cut short, and what followed is lost.";
}
