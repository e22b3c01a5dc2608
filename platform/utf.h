// UTF-8 <-> wide (UTF-32) conversion that never fails.
//
// Malformed UTF-8 decodes to U+FFFD per maximal bad subsequence, and wide
// values that are not Unicode scalar values (surrogates, values above
// U+10FFFF) encode as U+FFFD, as the Windows conversions do without their
// strict flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The rules for a UTF-8 lead byte: how many continuation bytes follow, the
// range the first of them must lie in (which excludes overlong forms,
// surrogates and values past U+10FFFF), and the value bits the lead
// carries. False for a byte that cannot lead a character above U+007F.
struct utf8_lead {
  int extra = 0;
  unsigned char low = 0x80, high = 0xBF;
  uint32_t value = 0;
};
bool utf8_lead_rules(unsigned char lead, utf8_lead& rules);

// Appends the UTF-8 form of one wide character.
void append_utf8(std::string& out, wchar_t character);

// The UTF-8 form of a wide text.
std::string wide_to_utf8(std::wstring_view text);

// Appends the UTF-8 form of a wide text.
void append_wide_as_utf8(std::string& out, std::wstring_view text);

// The wide form of a UTF-8 text.
std::wstring utf8_to_wide(std::string_view text);

// Number of UTF-16 code units a wide text takes (two above U+FFFF).
size_t utf16_length(std::wstring_view text);

}  // namespace platform
