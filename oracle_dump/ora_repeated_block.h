// A block of a dump written twice, one copy right after the other, reads
// as bytes that repeat those just before them.
#pragma once

#include <cstddef>
#include <string_view>

// How many bytes at the start of after repeat the last bytes of before:
// the length of the longest start of after that before ends with, 0 when
// none. Linear in the sizes of both.
size_t ora_repeated_length(std::string_view before, std::string_view after);
