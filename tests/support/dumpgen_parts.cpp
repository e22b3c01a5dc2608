// The multi-file parts of synthetic dumps.
#include "tests/support/dumpgen_parts.h"

#include <stdexcept>

namespace dumpgen {

namespace {

constexpr size_t kClassicHeader = 256;
constexpr size_t kDatapumpHeader = 4096;
constexpr uint16_t kFirstPart = 1;
constexpr size_t kClearedFrom = 11;
constexpr size_t kClearedCount = 4;

// The header bytes of a classic later part, cut or padded to 256 bytes.
// Like every part of a multi-file dump it records the size the parts were
// cut at: the export's, else the part's own.
std::string classic_part_header(classic_header header, uint16_t number, size_t part_size) {
  header.part_flag = number;
  if (header.part_size == 0) header.part_size = part_size;
  header.buffer_size = kClassicHeader;
  std::string bytes = classic_header_bytes(header);
  bytes.resize(kClassicHeader, '\0');
  return bytes;
}

}  // namespace

classic_offsets classic_header_offsets(const classic_header& header) {
  classic_offsets offsets{};
  size_t at = 3;  // first byte and session character set
  for (const auto& line : header.stray_lines) at += line.size() + 1;
  offsets.tag = at;
  for (const auto* line : {&header.version_word, &header.user_line, &header.mode_line})
    at += line->size() + 1;
  for (const auto& line : header.more_lines) at += line.size() + 1;
  offsets.charsets = at;
  offsets.part_flag = at + 6;
  offsets.part_size = at + 8;
  return offsets;
}

std::string classic_later_part(const classic_header& export_header, uint16_t number, size_t filler,
                               const std::string& data) {
  return classic_part_header(export_header, number, kClassicHeader + filler + data.size()) +
         std::string(filler, '\0') + data;
}

std::string classic_later_part(uint16_t number, size_t filler, const std::string& data) {
  return classic_later_part(classic_header(), number, filler, data);
}

std::string datapump_later_part(const datapump_header& export_header, uint16_t number,
                                size_t filler, const std::string& data) {
  datapump_header header = export_header;
  header.part_number = number;
  header.block_size = kDatapumpHeader;
  return datapump_header_bytes(header) + std::string(filler, '\0') + data;
}

std::string datapump_later_part(uint16_t number, size_t filler, const std::string& data) {
  return datapump_later_part(datapump_header(), number, filler, data);
}

split_dump split_classic(classic_header header, const std::string& body,
                         const std::vector<size_t>& cuts, size_t filler) {
  size_t previous = 0;
  for (size_t cut : cuts) {
    if (cut <= previous || cut >= body.size() || body[cut] == '\0')
      throw std::invalid_argument("cut must be ascending, inside the body, at a non-zero byte");
    previous = cut;
  }
  const size_t first_end = cuts.empty() ? body.size() : cuts.front();
  header.part_flag = kFirstPart;
  header.part_size = 0;
  const size_t header_length = classic_header_bytes(header).size();
  header.part_size = header_length + first_end;

  split_dump split;
  const std::string first_header = classic_header_bytes(header);
  split.parts.push_back(first_header + body.substr(0, first_end));
  for (size_t i = 0; i < cuts.size(); ++i) {
    const size_t end = i + 1 < cuts.size() ? cuts[i + 1] : body.size();
    split.parts.push_back(classic_later_part(header, static_cast<uint16_t>(i + 2), filler,
                                             body.substr(cuts[i], end - cuts[i])));
  }
  std::string joined_header = first_header;
  const size_t cleared = classic_header_offsets(header).charsets + kClearedFrom;
  joined_header.replace(cleared, kClearedCount, kClearedCount, '\0');
  split.joined = joined_header + body;
  return split;
}

std::string table_sections(int tables, int rows, size_t row_bytes) {
  std::string body;
  uint32_t seed = 12345;
  for (int t = 1; t <= tables; ++t) {
    const std::string name = "T" + std::to_string(t);
    body += "TABLE \"" + name + "\"\n";
    body += "CREATE TABLE \"" + name + "\" (\"ID\" NUMBER, \"DATA\" RAW(2000))\n";
    for (int r = 0; r < rows; ++r) {
      std::string row(row_bytes, '\0');
      for (size_t i = 0; i < row_bytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        row[i] = static_cast<char>((seed >> 16) % 7 == 0 ? 0 : (seed >> 8) & 0xFF);
      }
      row[0] = '\x01';
      body += row;
    }
  }
  return body;
}

}  // namespace dumpgen
