// Quoting, escaping and UTF-8 encoding in one pass.
#include "SQL/sql_literal_append.h"

#include <cstdint>

namespace {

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

// Writes the quoted text at out (room for 4 bytes a character and the two
// apostrophes) and returns the end.
char* put_quoted(char* out, std::wstring_view text) {
  char* p = out;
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
  return p;
}

// Texts up to this many characters are quoted on the stack and appended in
// one copy: growing the string to the worst case first would clear memory
// that is mostly cut off again.
constexpr size_t kStackChars = 256;

}  // namespace

void sql_append_quoted_utf8(std::string& out, std::wstring_view text) {
  if (text.size() <= kStackChars) {
    char buffer[4 * kStackChars + 2];
    const char* end = put_quoted(buffer, text);
    out.append(buffer, static_cast<size_t>(end - buffer));
    return;
  }
  // Four bytes a character at most (an escape takes two), two apostrophes.
  const size_t start = out.size();
  out.resize(start + 4 * text.size() + 2);
  const char* end = put_quoted(out.data() + start, text);
  out.resize(static_cast<size_t>(end - out.data()));
}
