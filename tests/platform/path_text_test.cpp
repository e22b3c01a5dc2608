// Wide file names that keep the bytes of names that are not valid UTF-8.
#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathText, EveryNameComesBackAsItsBytesAndShowsItsOddBytesEscaped) {
  struct name_case {
    const char* title;
    std::string bytes;
    std::string shown;
  };
  const name_case cases[] = {
      {"ASCII", "dir/exp.dmp", "dir/exp.dmp"},
      {"UTF-8", "данные/数据.dmp", "данные/数据.dmp"},
      {"a real replacement character", "\xEF\xBF\xBD.dmp", "\xEF\xBF\xBD.dmp"},
      {"Latin-1", "caf\xE9.dmp", "caf\\xE9.dmp"},
      {"two Latin-1 bytes in a row", "\xE9\xE8", "\\xE9\\xE8"},
      {"a lone continuation byte", "a\x80z", "a\\x80z"},
      {"a cut sequence at the end", "x\xE2\x82", "x\\xE2\\x82"},
      {"a cut sequence before ASCII", "\xE2\x82z", "\\xE2\\x82z"},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"an encoded surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"bytes F5 and FF", "\xF5\xFF", "\\xF5\\xFF"},
  };
  for (const name_case& c : cases) {
    const std::wstring wide = platform::path_from_bytes(c.bytes);
    EXPECT_EQ(platform::path_to_bytes(wide), c.bytes) << c.title;
    EXPECT_EQ(platform::path_for_display(wide), c.shown) << c.title;
    EXPECT_EQ(platform::path_for_display(c.bytes), c.shown) << c.title;
  }
  EXPECT_EQ(platform::path_from_bytes("caf\xC3\xA9"), L"caf\u00E9");
}

}  // namespace
