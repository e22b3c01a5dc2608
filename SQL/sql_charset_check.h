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

#include <optional>
#include <string>
#include <string_view>

class sql_charset_check {
 public:
  // The check for the character set named (without regard to case); an
  // empty or unknown name checks nothing.
  explicit sql_charset_check(const std::wstring& charset);

  // The first character of the text that the set cannot hold; none when
  // every character fits or the set is not checked.
  std::optional<wchar_t> first_lacking(std::wstring_view text) const;

  // Whether the check can find a character the set lacks at all.
  bool is_checked() const { return m_kind != kind::unchecked && m_kind != kind::everything; }

 private:
  enum class kind { unchecked, everything, bmp, code_page };

  bool holds(wchar_t character) const;

  kind m_kind = kind::unchecked;
  int m_code_page = 0;
};
