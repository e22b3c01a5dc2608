// The list of tables a run never reached, as its last report names them.
#include "convertor/not_started_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> tables(size_t count) {
  std::vector<std::wstring> names;
  for (size_t i = 1; i <= count; ++i) names.push_back(L"T" + std::to_wstring(i));
  return names;
}

std::string quoted(size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i <= to; ++i) text += (i > from ? ", 'T" : "'T") + std::to_string(i) + "'";
  return text;
}

TEST(NotStartedTables, CountsAndNamesTheRestCutAfterTwenty) {
  struct text_case {
    size_t total;
    size_t first;
    std::string expected;
  };
  const text_case cases[] = {
      {3, 3, ""},
      {3, 7, ""},
      {0, 0, ""},
      {3, 2, "1 table was not started: 'T3'."},
      {3, 1, "2 tables were not started: 'T2', 'T3'."},
      {21, 1, "20 tables were not started: " + quoted(2, 21) + "."},
      {22, 1, "21 tables were not started: " + quoted(2, 21) + " and 1 more."},
      {30, 0, "30 tables were not started: " + quoted(1, 20) + " and 10 more."},
  };
  for (const text_case& c : cases) {
    EXPECT_EQ(not_started_tables_text(tables(c.total), c.first), c.expected)
        << c.total << " from " << c.first;
  }
}

}  // namespace
