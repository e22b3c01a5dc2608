// A head of text (a statement's keywords, a block's opening) with bytes
// taken out or put in at one place: where it stood is still told, and the
// bytes it takes now.
#pragma once

#include <cstddef>
#include <string_view>

// The bytes of line that head takes where the line begins with head but
// for 1 to 3 bytes taken out or put in at one place after its first byte;
// 0 where it does not, or begins with head itself.
size_t ora_shifted_head_length(std::string_view line, std::string_view head);
