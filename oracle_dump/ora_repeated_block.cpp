#include "oracle_dump/ora_repeated_block.h"

#include <vector>

size_t ora_repeated_length(std::string_view before, std::string_view after) {
  if (before.empty() || after.empty()) return 0;
  // Knuth-Morris-Pratt: border[i] is the longest proper start of after that
  // after[0, i] ends with; the match over before then ends at its end.
  std::vector<size_t> border(after.size(), 0);
  for (size_t i = 1, k = 0; i < after.size(); ++i) {
    while (k > 0 && after[i] != after[k]) k = border[k - 1];
    if (after[i] == after[k]) ++k;
    border[i] = k;
  }
  size_t matched = 0;
  for (const char c : before) {
    if (matched == after.size()) matched = border[matched - 1];
    while (matched > 0 && c != after[matched]) matched = border[matched - 1];
    if (c == after[matched]) ++matched;
  }
  return matched;
}
