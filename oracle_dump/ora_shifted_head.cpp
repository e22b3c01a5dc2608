// Heads moved by a shift of a few bytes.
#include "oracle_dump/ora_shifted_head.h"

// Tries shifts of 1 to 3 bytes, smallest first, at each place up to which line and head still
// agree, and returns the length of the first fit.
size_t ora_shifted_head_length(std::string_view line, std::string_view head) {
  if (line.substr(0, head.size()) == head) return 0;
  constexpr size_t kMostShifted = 3;
  for (size_t shift = 1; shift <= kMostShifted && shift < head.size(); ++shift) {
    for (size_t at = 1; at < head.size(); ++at) {
      if (line.substr(0, at) != head.substr(0, at)) break;
      // For head INSERT, line INSRT fits at 3 with shift 1, giving 5.
      const bool taken_out = at + shift < head.size() && line.size() >= head.size() - shift &&
                             line.substr(at, head.size() - shift - at) == head.substr(at + shift);
      if (taken_out) return head.size() - shift;
      const bool put_in = line.size() >= head.size() + shift &&
                          line.substr(at + shift, head.size() - at) == head.substr(at);
      if (put_in) return head.size() + shift;
    }
  }
  return 0;
}
