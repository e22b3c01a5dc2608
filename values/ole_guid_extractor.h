// Recognises a GUID in the text of a cell value.
//
// The MySQL side writes a text cell that is, or names, a GUID as the GUID's
// 36-character text (8-4-4-4-12 hexadecimal digits and dashes). Three
// shapes are accepted after trimming blanks: the bare GUID, the GUID in
// braces, and a short text that names it with "guid" or "GUID" followed by
// "{", the 36 characters and "}". In every shape the 36 characters must be
// hexadecimal digits or dashes; where the dashes sit is not checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The GUID the text is or names, found as described above: a view into
// the text, empty when there is none.
std::wstring_view ole_guid_in_text(std::wstring_view text);

class ole_guid_extractor {
 public:
  int32_t position;   // index in text of the GUID's first character; -1 before the search
  std::wstring text;  // the trimmed text searched; empty when it was too long to search
  bool found;         // a GUID was found

  // Searches a wide text.
  explicit ole_guid_extractor(const std::wstring& text);
  // Searches a text in the ANSI code page.
  explicit ole_guid_extractor(const std::string& text);

  // Replaces the result with the search of a text.
  void initialize(const std::wstring& text);
  // The GUID in the ANSI code page; the empty text when none was found.
  std::string get_guid() const;
  // The GUID; the empty text when none was found.
  std::wstring get_wguid() const;
};
