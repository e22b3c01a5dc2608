// Quoting, escaping and UTF-8 encoding in one pass.
#include "SQL/sql_literal_append.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "SQL/sql_literal_buffer.h"

namespace {

// For each ASCII character, the letter its escape puts after the
// backslash; 0 for the characters that go as they are, and CR itself for
// the one that goes as it is but is noted.
struct escape_letters {
  char letters[128];
  constexpr escape_letters() : letters() {
    letters['\\'] = '\\';
    letters['\''] = '\'';
    letters[0] = '0';
    letters[0x1A] = 'Z';
    letters['\r'] = '\r';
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

#if defined(__SSE2__)
static_assert(sizeof(wchar_t) == 4, "eight characters fill two vector registers");

// Of eight characters narrowed to 16 bits with signed saturation (which
// keeps 0-0x7F and moves every other value out of that range), the mask of
// those that do not go as they are: two bits a character, lowest first.
inline unsigned not_plain_mask(__m128i words) {
  __m128i bad = _mm_or_si128(_mm_cmplt_epi16(words, _mm_set1_epi16(1)),
                             _mm_cmpgt_epi16(words, _mm_set1_epi16(0x7F)));
  bad = _mm_or_si128(bad, _mm_cmpeq_epi16(words, _mm_set1_epi16('\\')));
  bad = _mm_or_si128(bad, _mm_cmpeq_epi16(words, _mm_set1_epi16('\'')));
  bad = _mm_or_si128(bad, _mm_cmpeq_epi16(words, _mm_set1_epi16(0x1A)));
  bad = _mm_or_si128(bad, _mm_cmpeq_epi16(words, _mm_set1_epi16('\r')));
  return static_cast<unsigned>(_mm_movemask_epi8(bad));
}

// Copies the characters from c that go as they are, as far as the first
// that does not or the last four, and advances c and p past them. Writes
// up to eight bytes at p whatever it copies: four bytes of room a
// character covers that.
inline void copy_plain_run(const wchar_t*& c, const wchar_t* end, char*& p) {
  for (; end - c >= 8; c += 8, p += 8) {
    const __m128i words = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    if (const unsigned bad = not_plain_mask(words)) {
      const auto plain = static_cast<unsigned>(__builtin_ctz(bad)) / 2;
      c += plain;
      p += plain;
      return;
    }
  }
  if (end - c >= 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i words = _mm_packs_epi32(four, four);
    const unsigned bad = not_plain_mask(words) & 0xFF;
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(p, &bytes, 4);
    const unsigned plain = bad != 0 ? static_cast<unsigned>(__builtin_ctz(bad)) / 2 : 4;
    c += plain;
    p += plain;
  }
}
#else
// Whether four characters all go as they are: ASCII that takes no escape
// and is no CR.
inline bool all_plain(const wchar_t* c) {
  const auto any = static_cast<uint32_t>(c[0] | c[1] | c[2] | c[3]);
  return any < 0x80 && (kEscapes.letters[c[0]] | kEscapes.letters[c[1]] | kEscapes.letters[c[2]] |
                        kEscapes.letters[c[3]]) == 0;
}

// Copies the characters from c that go as they are, four at a time while
// four are left, and advances c and p past them.
inline void copy_plain_run(const wchar_t*& c, const wchar_t* end, char*& p) {
  for (; end - c >= 4 && all_plain(c); c += 4, p += 4) {
    p[0] = static_cast<char>(c[0]);
    p[1] = static_cast<char>(c[1]);
    p[2] = static_cast<char>(c[2]);
    p[3] = static_cast<char>(c[3]);
  }
}
#endif

// Writes the quoted text at out (room for 4 bytes a character and the two
// apostrophes) and returns the end; sets carriage_return when it met one.
char* put_quoted(char* out, std::wstring_view text, bool& carriage_return) {
  char* p = out;
  *p++ = '\'';
  const wchar_t* c = text.data();
  const wchar_t* const end = c + text.size();
  while (c != end) {
    // Most text is plain ASCII: a run at a time while it is.
    copy_plain_run(c, end, p);
    if (c == end) break;
    const wchar_t one = *c++;
    if (static_cast<uint32_t>(one) >= 0x80) {
      p = put_utf8(p, one);
      continue;
    }
    const char escape = kEscapes.letters[one];
    if (escape == 0) {
      *p++ = static_cast<char>(one);
    } else if (escape == '\r') {
      carriage_return = true;
      *p++ = '\r';
    } else {
      *p++ = '\\';
      *p++ = escape;
    }
  }
  *p++ = '\'';
  return p;
}

}  // namespace

void sql_put_quoted_utf8(sql_literal_buffer& out, std::wstring_view text) {
  // Four bytes a character at most (an escape takes two), two apostrophes.
  const size_t most = 4 * text.size() + 2;
  bool carriage_return = false;
  if (char* at = out.room(most)) {
    out.commit(put_quoted(at, text, carriage_return));
  } else {
    // Too long for the buffer: quoted in the text's own room, grown to the
    // worst case and cut back.
    std::string& whole = out.text();
    const size_t start = whole.size();
    whole.resize(start + most);
    const char* end = put_quoted(whole.data() + start, text, carriage_return);
    whole.resize(static_cast<size_t>(end - whole.data()));
  }
  if (carriage_return) out.note_carriage_return();
}

void sql_append_quoted_utf8(std::string& out, std::wstring_view text) {
  sql_literal_buffer buffer(out);
  sql_put_quoted_utf8(buffer, text);
  buffer.flush();
}
