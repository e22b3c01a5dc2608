// The view rewriter and the foreign-key rule check: what reaches the DDL.
#include "SQL/sql_view_text.h"

#include <gtest/gtest.h>

#include <string>

#include "SQL/sql_fk_rule.h"
#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"

namespace {

struct view_case {
  const wchar_t* input;
  const wchar_t* expected;  // null: refused
};

std::string narrow(const std::wstring& text) { return tk_ucs2_to_utf8(text); }

// Each input rewritten as the case says; a case without an expected text
// must be refused with the DATEDIFF message.
template <size_t N>
void expect_rewrites(const view_case (&cases)[N], const udb_names_map& names) {
  for (const view_case& c : cases) {
    SCOPED_TRACE(narrow(c.input));
    if (c.expected != nullptr) {
      EXPECT_EQ(narrow(sql_view_converter::refine_view_in(c.input, names)), narrow(c.expected));
      continue;
    }
    try {
      sql_view_converter::refine_view_in(c.input, names);
      ADD_FAILURE() << "accepted";
    } catch (const tk_exception& failure) {
      EXPECT_EQ(failure.get_kind(), tk_continuable);
      EXPECT_EQ(std::string(failure.what()), "View text cannot be converted: DATEDIFF(mm, \u2026)");
    }
  }
}

TEST(RefineViewIn, RewritesOnlyWhatKeepsTheMeaning) {
  const view_case cases[] = {
      {L"select  isnull([a],0),\n len(b) from [t]",
       L"select ifnull(`a`,0), char_length(b) from `t`;"},
      {L"ISNULL(a, b)", L"ifnull(a, b);"},
      {L"isnull(a)", L"isnull(a);"},
      {L"isnull(f(x, y), b)", L"isnull(f(x, y), b);"},
      {L"isnull(a, ',')", L"ifnull(a, ',');"},
      {L"GetDate()", L"now();"},
      {L"select getdate (), GETDATE() from t", L"select now (), now() from t;"},
      {L"replicate('x', 3)", L"repeat('x', 3);"},
      {L"replicate('x', 3, 4)", L"replicate('x', 3, 4);"},
      {L"dateadd(day, 1, d)", L"dateadd(day, 1, d);"},
      {L"datediff(dd, a, b)", L"datediff(b, a);"},
      {L"datediff(DAY, f(a, 1), b) + datediff(d,x,y)", L"datediff(b, f(a, 1)) + datediff(y, x);"},
      {L"datediff(a, b)", L"datediff(a, b);"},
      {L"datediff(mm, a, b)", nullptr},
      {L"select strlen(x), x_getdate from t", L"select strlen(x), x_getdate from t;"},
      {L"select len from t", L"select len from t;"},
      {L"select `getdate`(), t.len(x) from t", L"select `getdate`(), t.len(x) from t;"},
      {L"select 'isnull(a, b) [x] len(y)', \"getdate()\" from t",
       L"select 'isnull(a, b) [x] len(y)', \"getdate()\" from t;"},
      {L"select datediff(", L"select datediff(;"},
      {L"select datediff(dd, a", L"select datediff(dd, a;"},
      {L"select 'open", L"select 'open;"},
      {L"", L";"},
  };
  expect_rewrites(cases, udb_names_map());
}

TEST(RefineViewIn, RenamesNamesOutsideLiteralsOnly) {
  udb_names_map names;
  names.add_tn_mapping(L"EMP", L"EMPLOYEES");
  t_names_map columns;
  columns.add(L"DEPTNO", L"DEPT_NO");
  names.add_fn_map(L"EMPLOYEES", columns);
  const view_case cases[] = {
      {L"select 'isnull(a, b) [x] EMP' from EMP",
       L"select 'isnull(a, b) [x] EMP' from `EMPLOYEES`;"},
      {L"select [DEPTNO] from [EMP]", L"select `DEPT_NO` from `EMPLOYEES`;"},
      {L"select emp.deptno from emp_hist emp",
       L"select `EMPLOYEES`.`DEPT_NO` from emp_hist `EMPLOYEES`;"},
  };
  expect_rewrites(cases, names);
}

TEST(CheckedForeignKeyRule, PassesOnlyReferentialActions) {
  struct rule_case {
    const wchar_t* rule;
    const wchar_t* expected;  // null: refused
  };
  const rule_case cases[] = {
      {L"", L""},
      {L"  \t", L""},
      {L"on  delete   cascade", L"ON DELETE CASCADE"},
      {L"ON UPDATE SET NULL ON DELETE no action", L"ON UPDATE SET NULL ON DELETE NO ACTION"},
      {L"on delete restrict", L"ON DELETE RESTRICT"},
      {L"ON DELETE CASCADE; DROP TABLE x", nullptr},
      {L"ON DELETE CASCADE ON DELETE SET NULL", nullptr},
      {L"ON DELETE", nullptr},
      {L"ON DELETE SET DEFAULT", nullptr},
      {L"ON INSERT CASCADE", nullptr},
      {L"ENABLE", nullptr},
      {L"ON DELETE NO", nullptr},
  };
  for (const rule_case& c : cases) {
    SCOPED_TRACE(narrow(c.rule));
    if (c.expected != nullptr) {
      EXPECT_EQ(narrow(sql_checked_fk_rule(c.rule)), narrow(c.expected));
      continue;
    }
    try {
      sql_checked_fk_rule(c.rule);
      ADD_FAILURE() << "accepted";
    } catch (const tk_exception& failure) {
      EXPECT_EQ(failure.get_kind(), tk_continuable);
      EXPECT_EQ(std::string(failure.what()), "Unsupported foreign key rule: " + narrow(c.rule));
    }
  }
}

}  // namespace
