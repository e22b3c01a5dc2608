// Windows code pages on top of iconv: the process "ANSI code page" and
// conversions between code-page bytes and wide (UTF-32) text.
//
// Decoding never fails on bad bytes: invalid or undefined sequences become
// U+FFFD, an incomplete sequence at the end included. Encoding writes the
// page's default character ("?") for characters the page lacks. Only an
// unknown code page fails, with the last error set to EINVAL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Code page numbers with a meaning of their own; the first three stand for
// the ANSI code page.
inline constexpr int cp_acp = 0;
inline constexpr int cp_oemcp = 1;
inline constexpr int cp_thread_acp = 3;
inline constexpr int cp_utf8 = 65001;

// The process ANSI code page, 65001 (UTF-8) unless changed.
int ansi_code_page();
// Changes the process ANSI code page; meant for start-up and tests. One of
// the aliases above (or -1) restores UTF-8.
void set_ansi_code_page(int code_page);

// The code page a number stands for: 0, -1, 1 and 3 give the ANSI code page,
// others themselves.
int resolve_code_page(int code_page);
// Whether conversions know the (resolved) code page.
bool is_known_code_page(int code_page);
// Whether conversions know the (resolved) code page and decode its bytes
// below 0x80 to the same characters.
bool decodes_ascii_unchanged(int code_page);
// Every code page conversions know, in ascending order.
std::vector<int> known_code_pages();

// Replaces out with the wide form of bytes in the given code page; false
// (last error EINVAL) for an unknown code page.
bool decode_code_page(int code_page, std::string_view bytes, std::wstring& out);
// Replaces out with text encoded in the given code page; false (last error
// EINVAL) for an unknown code page.
bool encode_code_page(int code_page, std::wstring_view text, std::string& out);

namespace detail {
// Code page 720 (Arabic DOS) for bytes 0x80-0xFF; glibc has no converter.
extern const char16_t code_page_720_high[128];
}  // namespace detail

}  // namespace platform
