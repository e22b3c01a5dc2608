// Byte-exact wide file names.
#include "platform/path_text.h"

#include <cstdint>

#include "platform/utf.h"

namespace platform {

namespace {

constexpr uint32_t kEscapeBase = 0xDC00;
constexpr uint32_t kFirstEscaped = 0xDC80;  // bytes below 0x80 are always valid
constexpr uint32_t kLastEscaped = 0xDCFF;

bool is_escaped(wchar_t c) {
  const auto value = static_cast<uint32_t>(c);
  return value >= kFirstEscaped && value <= kLastEscaped;
}

// The length of the valid UTF-8 character at text[pos], or 0.
size_t valid_length(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  utf8_lead rules;
  if (!utf8_lead_rules(lead, rules)) return 0;
  const auto extra = static_cast<size_t>(rules.extra);
  if (text.size() - pos <= extra) return 0;
  for (size_t i = 1; i <= extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (i == 1 ? (byte < rules.low || byte > rules.high) : (byte & 0xC0) != 0x80) return 0;
  }
  return extra + 1;
}

}  // namespace

std::wstring path_from_bytes(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const size_t length = valid_length(bytes, pos);
    if (length == 0) {
      out += static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(bytes[pos]));
      ++pos;
      continue;
    }
    out += utf8_to_wide(bytes.substr(pos, length));
    pos += length;
  }
  return out;
}

std::string path_to_bytes(std::wstring_view path) {
  std::string out;
  out.reserve(path.size());
  for (const wchar_t c : path) {
    if (is_escaped(c)) {
      out += static_cast<char>(static_cast<uint32_t>(c) - kEscapeBase);
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::string path_for_display(std::wstring_view path) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const wchar_t c : path) {
    if (!is_escaped(c)) {
      append_utf8(out, c);
      continue;
    }
    const auto byte = static_cast<uint32_t>(c) - kEscapeBase;
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

std::string path_for_display(std::string_view bytes) {
  return path_for_display(path_from_bytes(bytes));
}

}  // namespace platform
