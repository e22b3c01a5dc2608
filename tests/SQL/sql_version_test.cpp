// Server version texts, the invalid-version assertion and the 4.1.0
// authentication rule.
#include "SQL/sql_version.h"

#include <gtest/gtest.h>

#include "SQL/sql_exception.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"

namespace {

TEST(SqlVersion, ParsesVersionTexts) {
  const struct {
    const char* text;
    std::optional<uint32_t> expected;
  } cases[] = {
      {"5.7.44-log", 0x5072C},
      {"8.0.36", 0x80024},
      {"10.11.19-MariaDB-0+deb12u1", 0x0A0B13},
      {"5.5.5-10.11.19-MariaDB", 0x50505},
      {"4.1.0", 0x40100},
      {"3.20.1", 0x31401},
      {" 5. 1. 2", 0x50102},  // blanks before each number, as "%d" skips them
      {"5.1", std::nullopt},
      {"5.1.", std::nullopt},
      {"5..1", std::nullopt},
      {"5.1.x", std::nullopt},
      {"", std::nullopt},
      {"MariaDB", std::nullopt},
      {"5 .1.2", std::nullopt},         // the dot must follow the number directly
      {"99999999999.0.0", 0xFFFF0000},  // saturated, never undefined
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sql_parse_version(c.text), c.expected);
  }
}

TEST(SqlVersion, TextWithoutThreeNumbersIsAnInternalError) {
  test_support::log_capture log(3);
  const auto e = test_support::thrown_by<tk_mail_assertion>([&] { sql_server_version("5.1"); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_STREQ(e->what(), make_err_meggase("sql_engi", 346).c_str());
  EXPECT_EQ(e->get_kind(), tk_internal);
  EXPECT_TRUE(log.has_line("Invalid MySQL version: 5.1"));
}

TEST(SqlVersion, ServerVersionTraces) {
  test_support::log_capture log(1);
  EXPECT_EQ(sql_server_version("8.0.36"), 0x80024u);
  EXPECT_TRUE(log.has_line("Got MySQL server version: 8.0.36"));
  EXPECT_TRUE(log.has_line("Hex version: 00080024"));
}

TEST(SqlVersion, OnlyExactly410WithAPasswordIsRefused) {
  const struct {
    uint32_t version;
    const char* password;
    bool refused;
  } cases[] = {
      {0x40100, "secret", true},  {0x40100, "", false},        {0x40101, "secret", false},
      {0x400FF, "secret", false}, {0x0A0B13, "secret", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.version << " '" << c.password << "'");
    if (!c.refused) {
      EXPECT_NO_THROW(sql_check_auth_support(c.version, c.password));
      continue;
    }
    try {
      sql_check_auth_support(c.version, c.password);
      ADD_FAILURE() << "accepted";
    } catch (const sql_auth_not_supported_exception& e) {
      EXPECT_EQ(e.get_kind(), tk_error);
      EXPECT_EQ(e.get_code(), 0);
      EXPECT_STREQ(e.what(),
                   "The program does not support authentication protocol requested by server. "
                   "See 'Troubleshooting' article of the product documentation.");
    }
  }
}

TEST(SqlVersion, DatabaseNamesAreQuotedFrom410) {
  EXPECT_FALSE(sql_quotes_database_names(0x31401));
  EXPECT_FALSE(sql_quotes_database_names(0x400FF));
  EXPECT_TRUE(sql_quotes_database_names(0x40100));
}

}  // namespace
