// The signs of a transfer in text mode.
#include "oracle_dump/ora_text_mode.h"

#include <sstream>
#include <string>
#include <string_view>

#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_pump_job_table.h"

namespace {

constexpr std::streamsize kFirstLineBytes = 64;
// The header's fields and the job's name lie well within its first block.
constexpr std::streamsize kPumpHeaderBytes = 4096;
constexpr std::streamsize kSearchBytes = 64 * 1024;

// Gives fewer than count bytes when the stream is shorter. Such a read sets eofbit and failbit, so
// the state is cleared before the stream is rewound for the next reader.
std::string read_from_start(std::istream& stream, std::streamsize count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  stream.clear();
  safe_seekg(stream, 0);
  stream.read(bytes.data(), count);
  bytes.resize(static_cast<size_t>(stream.gcount()));
  stream.clear();
  safe_seekg(stream, 0);
  return bytes;
}

}  // namespace

bool ora_classic_lines_end_in_cr_lf(std::istream& stream) {
  const std::string head = read_from_start(stream, kFirstLineBytes);
  const size_t line_end = head.find('\n');
  // No line feed within the bytes read gives false; line_end > 0 keeps the index from wrapping
  // when the feed comes first.
  return line_end != std::string::npos && line_end > 0 && head[line_end - 1] == '\r';
}

bool ora_pump_transferred_in_text_mode(std::istream& stream, int64_t length) {
  std::string header = read_from_start(stream, kPumpHeaderBytes);
  // The search resumes at the line feed now at that place, so each feed loses one CR only: CR CR
  // LF becomes CR LF.
  for (size_t at = header.find("\r\n"); at != std::string::npos; at = header.find("\r\n", at))
    header.erase(at, 1);
  std::istringstream undone(header);
  const int64_t said = ora_pump_expected_length(undone);
  if (said <= 0 || length <= said) return false;
  // With 1000 bytes said and a length of 1012, exactly 12 feeds must be found; a 13th ends the
  // scan with false.
  const int64_t added = length - said;
  // Count the line feeds, each after a CR, up to one more than were added.
  int64_t feeds = 0;
  // Carries the last byte across blocks, since a CR LF pair may straddle two reads.
  char before = '\0';
  std::string bytes(static_cast<size_t>(kSearchBytes), '\0');
  stream.clear();
  safe_seekg(stream, 0);
  while (feeds <= added) {
    stream.read(bytes.data(), kSearchBytes);
    const auto read = static_cast<size_t>(stream.gcount());
    if (read == 0) break;
    const std::string_view block(bytes.data(), read);
    for (size_t at = block.find('\n'); at != std::string_view::npos && feeds <= added;
         at = block.find('\n', at + 1)) {
      if ((at > 0 ? block[at - 1] : before) != '\r') {
        // added is positive here, so -1 can never equal it.
        feeds = -1;
        break;
      }
      ++feeds;
    }
    if (feeds < 0) break;
    before = block.back();
  }
  stream.clear();
  safe_seekg(stream, 0);
  return feeds == added;
}
