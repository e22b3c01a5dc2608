// Version 8 token handler.
#include "oracle_dump/ora_dump_reader_th_8.h"

#include <string_view>

#include "TK/tk_log.h"
#include "oracle_dump/ora_chunk_list.h"

namespace {

// Parses the export version out of the dump's header text, and reads binary values either as a
// chunk list or as one plain value, depending on the length word.
constexpr std::string_view kExportPrefix = "EXPORT:V";

// Up to two decimal digits at text[at]; false when there is none.
bool take_number(std::string_view text, size_t& at, int32_t& value) {
  // The two-digit cap keeps number at 99 or below; a third digit stays unread, so a take_point
  // that follows fails on it.
  size_t digits = 0;
  int32_t number = 0;
  while (digits < 2 && at < text.size() && text[at] >= '0' && text[at] <= '9') {
    number = number * 10 + (text[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0) return false;
  value = number;
  return true;
}

bool take_point(std::string_view text, size_t& at) {
  if (at >= text.size() || text[at] != '.') return false;
  ++at;
  return true;
}

}  // namespace

ora_dump_reader_th_8::ora_dump_reader_th_8(ora_dump_reader& reader)
    : ora_dump_reader_th(reader, 0) {}

ora_dump_reader_th_8::~ora_dump_reader_th_8() = default;

void ora_dump_reader_th_8::set_export_version(const std::string& header_text) {
  const std::string_view text(header_text);
  if (text.substr(0, kExportPrefix.size()) != kExportPrefix) return;
  size_t at = kExportPrefix.size();
  // Each part is stored as soon as it parses: "EXPORT:V08.01.07" gives 8, 1 and 7, while text that
  // breaks off after "V08." sets major to 8 and leaves minor and patch as they were.
  if (!take_number(text, at, m_export_version.major) || !take_point(text, at)) return;
  if (!take_number(text, at, m_export_version.minor) || !take_point(text, at)) return;
  take_number(text, at, m_export_version.patch);
}

ole_variant ora_dump_reader_th_8::get_longraw_value(std::istream& stream, uint32_t length_word) {
  const std::string bytes = length_word == 0xFFFD
                                ? longraw_chunks(stream, false)
                                : ora_chunk_list::read_value(stream, length_word);
  tk_log_message(tk_log_detail, "Just before constructing ole_variant");
  return byte_string(bytes);
}
