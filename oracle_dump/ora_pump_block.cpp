// Data Pump metadata blocks: chunks and text.
#include "oracle_dump/ora_pump_block.h"

#include <algorithm>

#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "oracle_dump/ora_dump_charsets.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_text.h"
#include "oracle_dump/ora_pump_markers.h"

namespace {

constexpr int64_t kShortHeader = 4;
constexpr int64_t kLongHeader = 5;
using pump_block::kFirst;
using pump_block::kMarker;

// The bytes [at, at + count) of the stream; false when it has fewer.
bool read_at(std::istream& stream, int64_t at, size_t count, std::string& out) {
  stream.clear();
  safe_seekg(stream, at);
  out.resize(count);
  stream.read(out.data(), static_cast<std::streamsize>(count));
  return stream.gcount() == static_cast<std::streamsize>(count);
}

uint8_t byte_of(const std::string& bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

}  // namespace

bool ora_pump_block::extract_xml(std::istream& stream, int64_t start, int64_t end, std::string& out,
                                 std::string& problem) {
  tk_log_message(tk_log_trace, "ora_dump_reader::extract_xml(%lld,%lld)",
                 static_cast<long long>(start), static_cast<long long>(end));
  out.clear();
  if (start < 0 || end - start < kShortHeader) {
    problem = "the block is shorter than its header";
    return false;
  }
  std::string header;
  std::string chunk;
  int64_t at = start;
  bool first = true;
  while (at < end) {
    int64_t header_size = kShortHeader;
    int64_t length = 0;
    if (end - at < 2 || !read_at(stream, at, 2, header)) {
      problem = "a chunk header is cut short";
      return false;
    }
    const uint8_t b0 = byte_of(header, 0);
    const uint8_t b1 = byte_of(header, 1);
    if (b0 == kFirst && b1 == kMarker) {
      if (end - at < kShortHeader || !read_at(stream, at, kShortHeader, header)) {
        problem = "a chunk header is cut short";
        return false;
      }
      length = byte_of(header, 2) << 8 | byte_of(header, 3);
    } else if ((b0 == pump_row::kChunkFollows || b0 == pump_row::kLastChunkOfRow) && b1 == kFirst) {
      header_size = kLongHeader;
      if (end - at < kLongHeader || !read_at(stream, at, kLongHeader, header)) {
        problem = "a chunk header is cut short";
        return false;
      }
      if (byte_of(header, 2) != kMarker) {
        problem = "a chunk header lacks its FE byte";
        return false;
      }
      length = byte_of(header, 3) << 8 | byte_of(header, 4);
    } else if (first) {
      length = end - at - kShortHeader;
    } else {
      problem = "a chunk header is not one of the known forms";
      return false;
    }
    at += header_size;
    // A chunk never reaches past the block.
    length = std::clamp<int64_t>(length, 0, end - at);
    if (!read_at(stream, at, static_cast<size_t>(length), chunk)) {
      problem = "the dump ends inside the block";
      return false;
    }
    out += chunk;
    at += length;
    first = false;
  }
  stream.clear();
  return true;
}

std::string ora_pump_block::to_utf8(const std::string& block, int char_set, int ansi_cp) {
  if (!block.empty() && block[0] == '\0') {
    const std::wstring text = utf16be_to_wstring(block.data(), block.size());
    return tk_ucs2_to_utf8(text);
  }
  const std::string text = block.substr(0, block.find('\0'));
  if (char_set == cp_utf8) return text;
  return tk_ucs2_to_utf8(ansi_cp == 0 ? tk_acp_to_ucs2(text) : tk_ansi_to_ucs2(text, ansi_cp));
}
