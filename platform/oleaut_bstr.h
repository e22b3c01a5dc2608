// The OLE string: an owned wide text that keeps its whole length.
//
// A Windows BSTR is a length-prefixed UTF-16 buffer that may hold zero
// characters; here it is a value type around std::wstring, so copies are
// deep and nothing is freed by hand. Lengths that callers compare with
// Windows results count UTF-16 code units. The text never changes after
// construction, so the position of its first zero character is found once:
// readers that stream a long text in chunks need it on every chunk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class BSTR {
 public:
  BSTR() = default;
  explicit BSTR(std::wstring text) : m_text(std::move(text)), m_zero(m_text.find(L'\0')) {}
  // A text the caller knows to hold no zero character: hot readers that
  // have already scanned it spare the search.
  struct without_zero {};
  BSTR(std::wstring text, without_zero) : m_text(std::move(text)) {}
  // The first length characters at text, zero characters included.
  BSTR(const wchar_t* text, size_t length) : m_text(text, length), m_zero(m_text.find(L'\0')) {}

  // The whole text, embedded zero characters included.
  const std::wstring& str() const { return m_text; }
  // The text as a zero-terminated string; readers that stop at the first
  // zero character see only the text before it.
  const wchar_t* c_str() const { return m_text.c_str(); }
  // The text up to its first zero character (all of it when it has none).
  std::wstring_view until_zero() const { return std::wstring_view(m_text).substr(0, m_zero); }
  // Number of wide characters held.
  size_t length() const { return m_text.size(); }
  bool empty() const { return m_text.empty(); }

  // Hands the text over to out, leaving the string empty (what out held
  // is dropped): lets a reader reuse the memory of a value it is about to
  // replace.
  void release_into(std::wstring& out) {
    out.swap(m_text);
    m_text.clear();
    m_zero = std::wstring::npos;
  }

  // Lets fill rewrite the text in its own memory; fill returns whether it
  // did, and then must have left no zero character in it. Returns what
  // fill returned.
  template <class Fill>
  bool rewrite_without_zero(Fill&& fill) {
    if (!fill(m_text)) return false;
    m_zero = std::wstring::npos;
    return true;
  }
  friend bool operator==(const BSTR&, const BSTR&) = default;

 private:
  std::wstring m_text;
  size_t m_zero = std::wstring::npos;  // the first zero character, npos without one
};

// A copy of the text up to its first zero character; a null text gives the
// empty string.
BSTR SysAllocString(const wchar_t* text);
// A copy of length characters, zero characters included; a null text gives
// length zero characters.
BSTR SysAllocStringLen(const wchar_t* text, size_t length);
// Length in UTF-16 code units (two for a character above U+FFFF).
size_t SysStringLen(const BSTR& text);
// Empties the string.
void SysFreeString(BSTR& text);
