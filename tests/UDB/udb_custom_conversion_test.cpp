// The custom conversion hook: declines without rules, asks rules in order.
#include "UDB/udb_custom_conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TK/tk_exception.h"
#include "tests/support/expect_failure.h"

namespace {

// A rule that accepts columns and values or declines both, with fixed texts.
class fixed_rule : public udb_rule {
 public:
  fixed_rule(bool accepts, std::wstring text) : m_accepts(accepts), m_text(std::move(text)) {}

  bool is_acceptable_value(const udb_field*) override { return m_accepts; }
  bool is_acceptable_column(const t_ftd*) override { return m_accepts; }
  std::wstring get_value_text(const udb_field*) override { return m_text + L" value"; }
  std::wstring get_type_text(const t_ftd*) override { return m_text + L" type"; }

 private:
  bool m_accepts;
  std::wstring m_text;
};

// The four calls as the destination makes them; columns and values are not
// looked at by these rules.
struct answers {
  bool column_accepted;
  std::wstring type_text;
  bool value_accepted;
};

answers ask() {
  return {udb_custom_conversion::is_acceptable1(nullptr), udb_custom_conversion::handle1(nullptr),
          udb_custom_conversion::is_acceptable2(nullptr)};
}

TEST(UdbCustomConversion, WithoutRulesEverythingDeclines) {
  ASSERT_FALSE(udb_custom_conversion::has());
  for (const bool with_empty_list : {false, true}) {
    SCOPED_TRACE(with_empty_list ? "empty list" : "no list");
    std::unique_ptr<udb_custom_conversion> list;
    if (with_empty_list) list = std::make_unique<udb_custom_conversion>();
    const answers a = ask();
    EXPECT_FALSE(a.column_accepted);
    EXPECT_EQ(a.type_text, L"");
    EXPECT_FALSE(a.value_accepted);
    EXPECT_EQ(udb_custom_conversion::handle2(nullptr), L"");
  }
}

TEST(UdbCustomConversion, DecliningRules) {
  udb_custom_conversion list;
  list.add_rule(std::make_unique<fixed_rule>(false, L"no"));
  const answers a = ask();
  EXPECT_FALSE(a.column_accepted);
  EXPECT_EQ(a.type_text, L"");
  EXPECT_FALSE(a.value_accepted);
  const auto e =
      test_support::thrown_by<tk_mail_assertion>([&] { udb_custom_conversion::handle2(nullptr); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_EQ(std::string(e->what()), make_err_meggase("udb_rule", 88));
}

TEST(UdbCustomConversion, FirstAcceptingRuleAnswers) {
  udb_custom_conversion list;
  list.add_rule(std::make_unique<fixed_rule>(false, L"first"));
  list.add_rule(std::make_unique<fixed_rule>(true, L"second"));
  list.add_rule(std::make_unique<fixed_rule>(true, L"third"));
  const answers a = ask();
  EXPECT_TRUE(a.column_accepted);
  EXPECT_EQ(a.type_text, L"second type");
  EXPECT_TRUE(a.value_accepted);
  EXPECT_EQ(udb_custom_conversion::handle2(nullptr), L"second value");
}

}  // namespace
