// File names as wide text, for names that are not valid UTF-8.
//
// A name on disk is a string of bytes; the converters keep paths as wide
// text. A byte that is not part of valid UTF-8 is kept as the wide value
// 0xDC00 + byte (a lone surrogate, which no decoded text holds), so that
// the name reaches the file system again as the bytes given. Shown to a
// person, such a byte is written "\xE9".
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The wide form of a name given as bytes; valid UTF-8 decodes as usual.
std::wstring path_from_bytes(std::string_view bytes);

// The bytes of a name made by path_from_bytes (or of any wide text: other
// characters are encoded as UTF-8).
std::string path_to_bytes(std::wstring_view path);

// The name for a message, in UTF-8: each byte that is not valid UTF-8
// written as "\xHH".
std::string path_for_display(std::wstring_view path);
std::string path_for_display(std::string_view bytes);

}  // namespace platform
