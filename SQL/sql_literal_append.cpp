// Quoting, escaping and UTF-8 encoding in one pass; GUIDs found in place.
#include "SQL/sql_literal_append.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t kGuidLength = 36;
// Texts of this length or more are not searched.
constexpr size_t kSearchedLimit = 91;
// A trimmed text holds a GUID only within these lengths.
constexpr size_t kShortestText = 36;
constexpr size_t kLongestText = 45;

bool is_guid_character(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F') ||
         c == L'-';
}

bool is_guid_text(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(), is_guid_character);
}

// The text without the spaces around it.
std::wstring_view trimmed(std::wstring_view text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring_view::npos) return {};
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// For each ASCII character, the letter its escape puts after the
// backslash; 0 for the characters that go as they are.
struct escape_letters {
  char letters[128];
  constexpr escape_letters() : letters() {
    letters['\\'] = '\\';
    letters['\''] = '\'';
    letters[0] = '0';
    letters[0x1A] = 'Z';
  }
};
constexpr escape_letters kEscapes;

// Writes the UTF-8 form of c at out and returns the end.
char* put_utf8(char* out, wchar_t character) {
  auto c = static_cast<uint32_t>(character);
  if (c >= 0xD800 && (c <= 0xDFFF || c > 0x10FFFF)) c = 0xFFFD;
  if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

}  // namespace

void sql_append_quoted_utf8(std::string& out, std::wstring_view text) {
  // Four bytes a character at most (an escape takes two), two apostrophes.
  const size_t start = out.size();
  out.resize(start + 4 * text.size() + 2);
  char* p = out.data() + start;
  *p++ = '\'';
  for (const wchar_t c : text) {
    if (static_cast<uint32_t>(c) >= 0x80) {
      p = put_utf8(p, c);
      continue;
    }
    const char escape = kEscapes.letters[c];
    if (escape != 0) *p++ = '\\';
    *p++ = escape != 0 ? escape : static_cast<char>(c);
  }
  *p++ = '\'';
  out.resize(static_cast<size_t>(p - out.data()));
}

std::wstring_view sql_guid_in_text(std::wstring_view input) {
  if (input.size() < kShortestText || input.size() >= kSearchedLimit) return {};
  const std::wstring_view text = trimmed(input);
  const size_t length = text.size();
  if (length < kShortestText || length > kLongestText) return {};
  if (length == kGuidLength) return is_guid_text(text) ? text : std::wstring_view();
  if (length == kGuidLength + 2 && text.front() == L'{' && text.back() == L'}') {
    const std::wstring_view guid = text.substr(1, kGuidLength);
    return is_guid_text(guid) ? guid : std::wstring_view();
  }
  // Named form: "guid" (else "GUID"), later a '{', the GUID and a '}'.
  size_t start = text.find(L"guid");
  if (start == std::wstring_view::npos) start = text.find(L"GUID");
  if (start == std::wstring_view::npos) return {};
  for (size_t i = start + 4; i + kGuidLength + 1 < length; ++i) {
    if (text[i] != L'{') continue;
    const std::wstring_view guid = text.substr(i + 1, kGuidLength);
    if (!is_guid_text(guid) || text[i + kGuidLength + 1] != L'}') return {};
    return guid;
  }
  return {};
}
