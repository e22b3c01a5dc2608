// Reading the export's fields and the part number from a part's header.
#include "merge/part_header.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "merge/classic_size_field.h"

namespace {

// Classic headers: the session character set stands in bytes 1 and 2,
// before the version word; the version, user and mode lines follow it.
constexpr size_t kSessionCharsetAt = 1;
constexpr size_t kSessionCharsetSize = 2;
constexpr size_t kMaxLineLength = 256;
// From version 8 on: six character-set bytes, then the 16-bit part flag.
constexpr int kFirstVersionWithCharsets = 8;
constexpr size_t kCharsetBytes = 6;
constexpr size_t kPartFlagSize = 2;

// Data Pump headers, at fixed offsets.
constexpr size_t kPumpVersionAt = 0;
constexpr size_t kPumpVersionSize = 2;
constexpr size_t kPumpGuidAt = 15;
constexpr size_t kPumpGuidSize = 16;
constexpr size_t kPumpPartNumberAt = 33;
constexpr size_t kPumpCharsetAt = 39;
constexpr size_t kPumpJobNameAt = 67;
// The job name field ends where the platform name begins.
constexpr size_t kPumpJobNameMax = 66;

// A classic header line starts with a letter that names it ("DSCOTT",
// "RUSERS"); the message shows what follows it.
std::string line_value(const std::string& line) {
  return line.size() > 1 && (line[0] == 'D' || line[0] == 'R') ? line.substr(1) : line;
}

std::string hex_text(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

unsigned be16_at(const char* bytes) {
  return static_cast<unsigned>(static_cast<unsigned char>(bytes[0])) << 8 |
         static_cast<unsigned char>(bytes[1]);
}

// The end of the line that starts at `from` (its line feed), or nothing
// when no line feed follows within a line's length and the `count` bytes.
std::optional<size_t> line_end(const char* bytes, size_t count, size_t from) {
  if (from >= count) return std::nullopt;
  const size_t window = std::min(kMaxLineLength, count - from);
  const void* found = std::memchr(bytes + from, '\n', window);
  if (found == nullptr) return std::nullopt;
  return static_cast<size_t>(static_cast<const char*>(found) - bytes);
}

std::optional<part_header> read_classic(const char* bytes, size_t count) {
  size_t tag = 0;
  int version = 0;
  for (size_t at = first_tag_offset; at <= last_tag_offset && at < count; ++at) {
    if (const auto found = match_version_tag(bytes + at, bytes + count)) {
      tag = at;
      version = *found;
      break;
    }
  }
  if (version == 0) return std::nullopt;

  part_header header;
  static const char* const kLineNames[] = {"version", "user", "mode"};
  size_t from = tag;
  for (const char* name : kLineNames) {
    const auto end = line_end(bytes, count, from);
    if (!end) return std::nullopt;
    std::string line(bytes + from, *end - from);
    std::string shown = name == kLineNames[0] ? line : line_value(line);
    header.identity.push_back({name, std::move(line), std::move(shown)});
    from = *end + 1;
  }
  // A tag at offset 2 leaves room for one byte of the session set only.
  std::string charsets(bytes + kSessionCharsetAt, std::min(kSessionCharsetSize, tag - kSessionCharsetAt));
  std::string shown = charsets.size() == kSessionCharsetSize
                          ? std::to_string(be16_at(charsets.data()))
                          : hex_text(charsets);
  if (version >= kFirstVersionWithCharsets) {
    const auto at = find_classic_charsets(bytes, count);
    if (!at || count - *at < kCharsetBytes + kPartFlagSize) return std::nullopt;
    charsets.append(bytes + *at, kCharsetBytes);
    // The session's set, then the dump's set and its national set.
    shown += ", " + std::to_string(be16_at(bytes + *at + 2)) + ", " +
             std::to_string(be16_at(bytes + *at + 4));
    header.number = be16_at(bytes + *at + kCharsetBytes);
  }
  header.identity.push_back({"character set", charsets, shown});
  return header;
}

std::optional<part_header> read_data_pump(const char* bytes, size_t count) {
  if (count < data_pump_header_size || !has_data_pump_magic(bytes, count)) return std::nullopt;
  const char* name = bytes + kPumpJobNameAt;
  const size_t name_size = strnlen(name, kPumpJobNameMax);
  part_header header;
  const std::string version(bytes + kPumpVersionAt, kPumpVersionSize);
  const std::string guid(bytes + kPumpGuidAt, kPumpGuidSize);
  header.identity = {
      {"version", version,
       std::to_string(static_cast<unsigned char>(version[0])) + "." +
           std::to_string(static_cast<unsigned char>(version[1]))},
      {"job name", std::string(name, name_size), std::string(name, name_size)},
      {"job identifier", guid, hex_text(guid)},
      {"character set", std::string(bytes + kPumpCharsetAt, 2),
       std::to_string(be16_at(bytes + kPumpCharsetAt))},
  };
  header.number = be16_at(bytes + kPumpPartNumberAt);
  return header;
}

}  // namespace

std::optional<part_header> read_part_header(dump_kind kind, const char* bytes, size_t count) {
  switch (kind) {
    case dump_kind::classic:
      return read_classic(bytes, count);
    case dump_kind::data_pump:
      return read_data_pump(bytes, count);
    case dump_kind::neither:
      break;
  }
  return std::nullopt;
}

std::optional<size_t> differing_field(const part_header& a, const part_header& b) {
  for (size_t i = 0; i < a.identity.size(); ++i) {
    if (i >= b.identity.size() || a.identity[i].bytes != b.identity[i].bytes) return i;
  }
  if (b.identity.size() > a.identity.size()) return a.identity.size();
  return std::nullopt;
}

std::string field_text(const part_header& header, size_t index, const char* name) {
  if (index >= header.identity.size()) return std::string("no ") + name;
  return std::string(name) + " " + header.identity[index].shown;
}
