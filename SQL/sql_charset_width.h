// How many bytes one character may take in a MySQL character set: the
// server counts a row's and a value's limits in bytes, the type policy its
// sizes in characters.
#pragma once

#include <optional>
#include <string>

// The number a result gives for the binary character set: bytes, not text.
inline constexpr unsigned sql_binary_charset_number = 63;

// The characters a result column of length bytes holds in the character
// set of that number; none for a set the client library does not know.
std::optional<unsigned long> sql_result_characters(unsigned long length, unsigned charset_number);

// The maximum bytes per character of the character set named (without
// regard to case). A name the table does not know counts as 4, the widest,
// so a type chosen with it fits every set.
int sql_charset_max_bytes(const std::wstring& charset);

// Whether the character set holds only characters up to U+FFFF (utf8,
// utf8mb3, ucs2): a column of it refuses any other, also in a default.
bool sql_charset_is_bmp_only(const std::wstring& charset);
