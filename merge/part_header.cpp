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
    header.identity.push_back({name, std::string(bytes + from, *end - from)});
    from = *end + 1;
  }
  // A tag at offset 2 leaves room for one byte of the session set only.
  std::string charsets(bytes + kSessionCharsetAt, std::min(kSessionCharsetSize, tag - kSessionCharsetAt));
  if (version >= kFirstVersionWithCharsets) {
    const auto at = find_classic_charsets(bytes, count);
    if (!at || count - *at < kCharsetBytes + kPartFlagSize) return std::nullopt;
    charsets.append(bytes + *at, kCharsetBytes);
    header.number = be16_at(bytes + *at + kCharsetBytes);
  }
  header.identity.push_back({"character set", charsets});
  return header;
}

std::optional<part_header> read_data_pump(const char* bytes, size_t count) {
  if (count < data_pump_header_size || !has_data_pump_magic(bytes, count)) return std::nullopt;
  const char* name = bytes + kPumpJobNameAt;
  const size_t name_size = strnlen(name, kPumpJobNameMax);
  part_header header;
  header.identity = {
      {"version", std::string(bytes + kPumpVersionAt, kPumpVersionSize)},
      {"job name", std::string(name, name_size)},
      {"job identifier", std::string(bytes + kPumpGuidAt, kPumpGuidSize)},
      {"character set", std::string(bytes + kPumpCharsetAt, 2)},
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

std::optional<std::string> differing_field(const part_header& a, const part_header& b) {
  for (size_t i = 0; i < a.identity.size(); ++i) {
    if (i >= b.identity.size()) return a.identity[i].name;
    if (a.identity[i].bytes != b.identity[i].bytes) return a.identity[i].name;
  }
  if (b.identity.size() > a.identity.size()) return b.identity[a.identity.size()].name;
  return std::nullopt;
}
