// The exception family: texts, codes, kinds and the assertion encoding.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "TK/tk_exception.h"
#include "platform/input_file.h"
#include "platform/last_error.h"

namespace {

struct expected_exception {
  const char* name;
  tk_exception exception;
  std::string message;
  int code;
  int kind;
};

TEST(TkException, FamilyCarriesItsTextsCodesAndKinds) {
  const expected_exception cases[] = {
      {"empty narrow text", tk_exception("", tk_error), "Unknown exception", 0, 1},
      {"kind only", tk_exception(tk_error), "Unknown exception", 0, 1},
      {"empty wide text", tk_exception(L"", tk_error), "", 0, 1},
      {"wide text in UTF-8", tk_exception(L"Zo\u00eb", tk_continuable), "Zo\xc3\xab", 0, 0},
      {"assertion", tk_mail_assertion("ab", 12), "Internal error: \ncode=61625c3132", 0, 2},
      {"cast", ole_cast_exception(), "Cannot cast from source type to destination type", 0, 0},
      {"type", ole_type_exception(), "The operating type is not supported yet", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exception.what(), c.message);
    EXPECT_EQ(c.exception.get_code(), c.code);
    EXPECT_EQ(c.exception.get_kind(), c.kind);
    const tk_exception copy = c.exception;  // thrown by value, so copies must keep all
    EXPECT_STREQ(copy.what(), c.exception.what());
    EXPECT_EQ(copy.get_code(), c.code);
    EXPECT_EQ(copy.get_kind(), c.kind);
  }
}

TEST(TkException, SystemErrorAfterFailedOpen) {
  // The platform layer records the failure; nothing else sets the error.
  platform::set_last_error(0);
  platform::input_file file;
  ASSERT_FALSE(file.open("/nonexistent-folder-for-tests/x.dmp"));

  const tk_exception_ex plain;
  EXPECT_EQ(plain.get_code(), ENOENT);
  EXPECT_EQ(plain.get_kind(), 1);
  EXPECT_EQ(std::string(plain.what()), strerror(ENOENT));

  const tk_exception_ex prefixed("Cannot convert to UTF8 string: ", tk_continuable);
  EXPECT_EQ(std::string(prefixed.what()),
            std::string("Cannot convert to UTF8 string: ") + strerror(ENOENT));
  EXPECT_EQ(prefixed.get_kind(), 0);
}

TEST(TkException, AssertionPlaceIsCutAt275Characters) {
  const std::string long_name(600, 'x');
  const tk_mail_assertion assertion(long_name, 5);
  const std::string prefix = "Internal error: \ncode=";
  const std::string message = assertion.what();
  ASSERT_EQ(message.size(), prefix.size() + 2 * 275);
  EXPECT_EQ(message.substr(prefix.size(), 4), "7878");
}

TEST(TkException, FinalExceptionIsNotCaughtAsTkException) {
  bool caught_as_tk = false;
  bool caught_as_final = false;
  try {
    try {
      throw tk_final_exception();
    } catch (const tk_exception&) {
      caught_as_tk = true;
    }
  } catch (const tk_final_exception&) {
    caught_as_final = true;
  }
  EXPECT_FALSE(caught_as_tk);
  EXPECT_TRUE(caught_as_final);
}

}  // namespace
