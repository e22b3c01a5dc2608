// The bytes after a seam that repeat those before it.
#include "oracle_dump/ora_repeated_block.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ora_repeated_length, LongestStartOfWhatFollowsThatEndsWhatCameBefore) {
  // The result is the length of the longest prefix of after that is also a suffix of before. For
  // "abab" and "ababz" both 2 and 4 fit, and 4 must win. For "xaab" and "aabz" the repeated 'a'
  // must not shorten the match of 3.
  const struct {
    const char* label;
    std::string before;
    std::string after;
    size_t repeated;
  } cases[] = {
      {"nothing before", "", "abc", 0},
      {"nothing after", "abc", "", 0},
      {"no repeat", "abcd", "xyz", 0},
      {"a block repeated whole", "xxabcd", "abcdyy", 4},
      {"the longest of two repeats", "abab", "ababz", 4},
      {"what follows found before, but not at its end", "zabc", "ab", 0},
      {"bytes that repeat themselves", std::string(8, '\0'), std::string(5, '\0') + "x", 5},
      {"what follows repeated whole", "qqab", "ab", 2},
      {"a start that reappears inside the block", "xaab", "aabz", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ora_repeated_length(c.before, c.after), c.repeated);
  }
}

}  // namespace
