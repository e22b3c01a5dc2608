// The dump-kind test and the version-tag matcher.
#include "merge/dump_kind.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "TK/tk_log.h"

namespace {

const char kTag[] = "EXPORT:V";
constexpr size_t kTagLength = sizeof kTag - 1;
// The tag's number is read with a field width of two.
constexpr int kNumberWidth = 2;
// Bytes that precede the words in which the tag is looked for.
constexpr size_t kSkippedBytes = 3;
constexpr int kMaxWords = 5;
// Data Pump's two leading version bytes never exceed these.
constexpr unsigned kMaxPumpFirstByte = 5;
constexpr int kMaxPumpSecondByte = 3;

// The blanks of the "C" locale, written out so no locale can change them.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The classic version number found at the start of one of the words, or 0.
int version_in_words(const char* begin, const char* end) {
  const char* p = begin;
  for (int word = 0; word < kMaxWords; ++word) {
    while (p < end && is_blank(*p)) ++p;
    if (p == end) return 0;
    const char* word_end = p;
    while (word_end < end && !is_blank(*word_end)) ++word_end;
    if (const auto version = match_version_tag(p, word_end)) return *version;
    p = word_end;
  }
  return 0;
}

}  // namespace

bool has_data_pump_magic(const char* bytes, size_t count) {
  const unsigned first = count > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
  const int second = count > 1 ? static_cast<int8_t>(bytes[1]) : 0;
  return first <= kMaxPumpFirstByte && second <= kMaxPumpSecondByte;
}

size_t header_size(dump_kind kind) {
  return kind == dump_kind::data_pump ? data_pump_header_size : classic_header_size;
}

std::optional<int> match_version_tag(const char* text, const char* end) {
  const char* p = text;
  for (size_t i = 0; i < kTagLength; ++i, ++p)
    if (p == end || *p != kTag[i]) return std::nullopt;
  while (p < end && is_blank(*p)) ++p;
  bool negative = false;
  int used = 0;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
    ++used;
  }
  int value = 0;
  int digits = 0;
  for (; used < kNumberWidth && p < end && is_digit(*p); ++used, ++p, ++digits)
    value = value * 10 + (*p - '0');
  if (digits == 0) return std::nullopt;
  return negative ? -value : value;
}

dump_kind detect_dump_kind(std::istream& in) {
  std::vector<char> window(dump_kind_window);
  in.read(window.data(), static_cast<std::streamsize>(window.size()));
  const size_t count = static_cast<size_t>(in.gcount());

  const int version =
      count > kSkippedBytes ? version_in_words(window.data() + kSkippedBytes, window.data() + count)
                            : 0;
  tk_log_message(tk_log_trace, "Version2 number %d", version);
  if (version != 0) return dump_kind::classic;

  if (has_data_pump_magic(window.data(), count)) return dump_kind::data_pump;
  const auto* bytes = reinterpret_cast<const unsigned char*>(window.data());
  tk_log_message(tk_log_trace, "ERROR: invalid arrchmagic %d,%d", count > 0 ? bytes[0] : 0,
                 count > 1 ? static_cast<int8_t>(bytes[1]) : 0);
  return dump_kind::neither;
}

dump_kind detect_dump_kind(const char* path) {
  tk_log_message(tk_log_trace, "check_for_pump(%s)", path);
  std::ifstream in(path, std::ios::binary);
  return detect_dump_kind(in);
}
