// UTF-8 <-> UTF-32 conversion with substitution.
#include "platform/utf.h"

#include <cstdint>

namespace platform {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool is_scalar_value(uint32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character at text[*pos] and advances *pos past it. A bad
// sequence yields U+FFFD and consumes its maximal well-formed prefix (at
// least one byte), so decoding always makes progress.
wchar_t decode_one(std::string_view text, size_t* pos) {
  const auto lead = static_cast<unsigned char>(text[*pos]);
  ++*pos;
  if (lead < 0x80) return static_cast<wchar_t>(lead);
  utf8_lead rules;
  if (!utf8_lead_rules(lead, rules)) return kReplacement;
  uint32_t value = rules.value;
  for (int i = 0; i < rules.extra; ++i) {
    if (*pos >= text.size()) return kReplacement;
    const auto byte = static_cast<unsigned char>(text[*pos]);
    if (i == 0 ? (byte < rules.low || byte > rules.high) : !is_continuation(byte))
      return kReplacement;
    value = (value << 6) | (byte & 0x3F);
    ++*pos;
  }
  return static_cast<wchar_t>(value);
}

}  // namespace

bool utf8_lead_rules(unsigned char lead, utf8_lead& rules) {
  rules = utf8_lead();
  if (lead >= 0xC2 && lead <= 0xDF) {
    rules.extra = 1, rules.value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    rules.extra = 2, rules.value = lead & 0x0F;
    if (lead == 0xE0) rules.low = 0xA0;
    if (lead == 0xED) rules.high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    rules.extra = 3, rules.value = lead & 0x07;
    if (lead == 0xF0) rules.low = 0x90;
    if (lead == 0xF4) rules.high = 0x8F;
  } else {
    return false;
  }
  return true;
}

void append_utf8(std::string& out, wchar_t character) {
  auto c = static_cast<uint32_t>(character);
  if (!is_scalar_value(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_wide_as_utf8(std::string& out, std::wstring_view text) {
  for (wchar_t c : text) append_utf8(out, c);
}

std::string wide_to_utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  append_wide_as_utf8(out, text);
  return out;
}

std::wstring utf8_to_wide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) out += decode_one(text, &pos);
  return out;
}

size_t utf16_length(std::wstring_view text) {
  size_t units = 0;
  for (wchar_t c : text) units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace platform
