// Whether text values fit the MySQL character set of their column.
//
// A script, and a live connection, always carry UTF-8; the server converts
// each value into its column's character set as it stores it, and a
// character that set lacks becomes "?" (or, in a strict sql_mode, the row
// is refused). The script writer checks every text value first, so that
// such a loss is reported for its row instead of happening on replay.
//
// The check knows the sets whose characters a code page of the platform
// layer gives exactly, or as a superset (then a rare loss may still go
// unreported, but a value that fits is never refused); sets without such a
// code page are not checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class sql_charset_check {
 public:
  // The check for the character set named (without regard to case); an
  // empty or unknown name checks nothing.
  explicit sql_charset_check(const std::wstring& charset);

  // The first character of the text that the set cannot hold; none when
  // every character fits or the set is not checked.
  std::optional<wchar_t> first_lacking(std::wstring_view text) const;
  // Whether first_lacking could find a character at all: a quick test that
  // settles nearly every text, inline for the rows that check each value.
  bool may_lack(std::wstring_view text) const { return is_checked() && !surely_fits(text); }

  // Whether the check can find a character the set lacks at all.
  bool is_checked() const { return m_kind != kind::unchecked && m_kind != kind::everything; }

 private:
  enum class kind { unchecked, everything, bmp, code_page };

  // Every character up to this one fits.
  uint32_t widest_sure() const { return m_kind == kind::bmp ? 0xFFFF : 0x7F; }
  // Whether no character lies above widest_sure. The bound is a power of
  // two less one, so the OR of all characters tells; four at a time.
  bool surely_fits(std::wstring_view text) const {
    const auto code = [&text](size_t i) { return static_cast<uint32_t>(text[i]); };
    uint32_t bits = 0;
    size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) bits |= code(i) | code(i + 1) | code(i + 2) | code(i + 3);
    for (; i < text.size(); ++i) bits |= code(i);
    return (bits & ~widest_sure()) == 0;
  }
  // Whether the code page holds the character: asks the platform layer.
  bool holds(wchar_t character) const;
  // The same for a character above U+007F, answered for the BMP from a
  // table that is filled 256 characters at a time as values need them.
  bool page_holds(uint32_t character) const;

  static constexpr size_t kBlockWords = 256 / 64;    // a bit per filled block
  static constexpr size_t kBmpWords = 0x10000 / 64;  // a bit per held character

  kind m_kind = kind::unchecked;
  int m_code_page = 0;
  // The last character in the code page, kept so that checking allocates
  // nothing per value.
  mutable std::string m_encoded;
  // Empty until a value needs it: kBlockWords, then kBmpWords.
  mutable std::vector<uint64_t> m_page_table;
};
