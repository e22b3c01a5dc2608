// The hashed name indexes find what a comparison of every name would find.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UDB/udb_name_set.h"
#include "UDB/udb_table_names.h"
#include "platform/text_compare.h"

namespace {

struct lookup_case {
  const char* what;
  udb_name_set::fold_function fold;
  std::wstring name;
  // The stored spelling is expected, not the one searched for, which is how the cases tell DEPT
  // from dept.
  const wchar_t* found;  // null: none
};

TEST(UdbNameSet, FindsTheFirstNameEqualUnderTheFold) {
  udb_name_set names;
  names = std::vector<std::wstring>{L"\u00c9mp", L"DEPT", L"dept", L"Stra\u00dfe"};
  const lookup_case cases[] = {
      {"case", platform::upper_locale, L"\u00e9MP", L"\u00c9mp"},
      {"first of two spellings", platform::upper_locale, L"Dept", L"DEPT"},
      {"a diacritic counts", platform::upper_locale, L"EMP", nullptr},
      {"a longer name", platform::upper_locale, L"DEPTS", nullptr},
      {"a prefix", platform::upper_locale, L"DEP", nullptr},
      {"the server drops the diacritic", platform::fold_server_collation, L"EMP", L"\u00c9mp"},
      {"and folds sharp s", platform::fold_server_collation, L"STRASE", L"Stra\u00dfe"},
  };
  for (const lookup_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fold changes while the set already holds names, so those names must be found under the
    // new fold without being added again.
    names.set_fold(c.fold);
    const std::wstring* found = names.find(c.name);
    // Asserted first, because the comparison after it reads through the pointer.
    ASSERT_EQ(found != nullptr, c.found != nullptr);
    if (found != nullptr) {
      EXPECT_EQ(*found, c.found);
    }
    EXPECT_EQ(names.contains(c.name), c.found != nullptr);
  }
  names.push_back(L"EMP");
  // Under this fold the new EMP equals the older accented name, and the earlier entry wins. Under
  // upper_locale the answer would have been EMP.
  EXPECT_EQ(*names.find(L"emp"), L"\u00c9mp");  // still the server's fold
}

TEST(UdbTableNames, PositionsFollowTheOrderAndErasures) {
  udb_table_names names;
  names = std::vector<std::wstring>{L"A", L"emp", L"EMP", L"B"};
  EXPECT_EQ(names.find(L"Emp", false), 1);
  // Ignoring case, the first spelling wins at 1; an exact search passes over it and finds 2.
  EXPECT_EQ(names.find(L"EMP", true), 2);
  EXPECT_EQ(names.find(L"Emp", true), -1);
  EXPECT_EQ(names.find(L"C", false), -1);
  names.erase(1);
  // With emp erased, EMP moves from 2 to 1 and B from 3 to 2, so the stored positions must move
  // down too.
  EXPECT_EQ(names.find(L"emp", false), 1);
  EXPECT_EQ(names.find(L"b", false), 2);
  names.push_back(L"c");
  EXPECT_EQ(names.find(L"C", false), 3);
  names.clear();
  EXPECT_EQ(names.find(L"A", false), -1);
}

}  // namespace
