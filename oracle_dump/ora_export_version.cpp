// The version word of a classic export header.
#include "oracle_dump/ora_export_version.h"

#include <cstdio>

namespace {

constexpr std::string_view kPrefix = "EXPORT:V";
// "vv.rr.pp" after the prefix.
constexpr size_t kNumbers = 8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The two digits at `at` as a number; -1 when they are no digits.
int two_digits(std::string_view text, size_t at) {
  if (!is_digit(text[at]) || !is_digit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Whether the export utility shipped with the release. Where the release
// numbers choose the row framing (8.0.4 to 8.0.6 against the rest of
// version 8) the patch level is checked too; from version 18 on, any
// release of the version.
bool shipped(int major, int minor, int patch) {
  switch (major) {
    case 7:
      return minor <= 3;
    case 8:
      return (minor == 0 && patch >= 1 && patch <= 6) || minor == 1;
    case 9:
      return minor == 0 || minor == 2;
    case 10:
    case 11:
    case 12:
      return minor == 1 || minor == 2;
    case 18:
    case 19:
    case 21:
    case 23:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_export_version_word(std::string_view word) {
  return word.substr(0, kPrefix.size()) == kPrefix;
}

int export_version_of_word(std::string_view word) {
  if (!is_export_version_word(word)) return 0;
  const std::string_view numbers = word.substr(kPrefix.size());
  if (numbers.size() < kNumbers || numbers.size() > kNumbers + 1) return 0;
  if (numbers[2] != '.' || numbers[5] != '.') return 0;
  if (numbers.size() > kNumbers && (numbers[kNumbers] < 'A' || numbers[kNumbers] > 'Z')) return 0;
  const int major = two_digits(numbers, 0);
  const int minor = two_digits(numbers, 3);
  const int patch = two_digits(numbers, 6);
  if (major < 0 || minor < 0 || patch < 0 || !shipped(major, minor, patch)) return 0;
  return major;
}

size_t export_longest_name(std::string_view word) {
  constexpr size_t kShortNames = 30;
  constexpr size_t kLongNames = 128;
  const int major = export_version_of_word(word);
  if (major == 0) return kLongNames;
  const int minor = two_digits(word.substr(kPrefix.size()), 3);
  return major < 12 || (major == 12 && minor < 2) ? kShortNames : kLongNames;
}

std::string quoted_header_word(std::string_view word) {
  std::string text;
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}
