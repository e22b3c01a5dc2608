// The names map: lookups of renamed tables and columns, and the rewriting
// of SQL text with the renames.
#include "UDB/udb_names_map.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf.h"
#include "tests/support/log_capture.h"

namespace {

std::string narrow(const std::wstring& text) { return platform::wide_to_utf8(text); }

// Builds a map from source and target pairs, for use as a column map or directly as the renames of
// do_global_replace2.
t_names_map make_map(std::initializer_list<std::pair<std::wstring, std::wstring>> pairs) {
  t_names_map map;
  for (const auto& [source, target] : pairs) map.add(source, target);
  return map;
}

// A name is replaced where it stands as a whole word, whatever its ASCII case. Letters, digits,
// the underscore, $ and # join a word, so emp2 and emp$x stay, while a dot, comma, bracket or
// blank ends it, so emp.id has its table renamed.
TEST(UdbNamesMap, TableRenameRewritesWholeWordsOnly) {
  udb_names_map names;
  names.add_tn_mapping(L"emp", L"emp_1");
  const struct {
    std::wstring text;
    std::wstring expected;
  } cases[] = {
      {L"select * from EMP where emp.id=1", L"select * from `emp_1` where `emp_1`.id=1"},
      {L"emp", L"`emp_1`"},
      {L"(Emp),emp;", L"(`emp_1`),`emp_1`;"},
      {L"select * from employee", L"select * from employee"},
      {L"select * from emp_hist", L"select * from emp_hist"},
      {L"select * from the_emp", L"select * from the_emp"},
      {L"select * from emp$x, x#emp, temp, emp2", L"select * from emp$x, x#emp, temp, emp2"},
      {L"\u00e9emp emp\u00e9", L"\u00e9emp emp\u00e9"},  // letters beyond ASCII join words
      {L"\u00c9MP", L"\u00c9MP"},                        // only A-Z fold in the search
      {L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    // The last two arguments are the opening and closing quotes put around each inserted name.
    EXPECT_EQ(narrow(names.do_global_replace1(c.text, L"`", L"`")), narrow(c.expected));
  }
}

// One table renamed while another shares the beginning of its name.
TEST(UdbNamesMap, RenameDoesNotTouchLongerTableNames) {
  udb_names_map names;
  names.add_tn_mapping(L"emp", L"emp_1");
  // A table mapped to its own name still gets quotes. The shorter emp must not match inside
  // emp_hist, either before or after that name is quoted.
  names.add_tn_mapping(L"emp_hist", L"emp_hist");
  EXPECT_EQ(narrow(names.do_global_replace1(L"select * from emp_hist, emp", L"`", L"`")),
            "select * from `emp_hist`, `emp_1`");
}

TEST(UdbNamesMap, QuotesAreAddedOnlyWhereMissing) {
  const struct {
    std::wstring target;
    std::wstring open;
    std::wstring close;
    std::wstring expected;
  } cases[] = {
      {L"`emp_1`", L"`", L"`", L"x `emp_1` y"}, {L"`emp_1", L"`", L"`", L"x `emp_1` y"},
      {L"emp_1`", L"`", L"`", L"x `emp_1` y"},  {L"emp_1", L"", L"", L"x emp_1 y"},
      {L"emp_1", L"[", L"]", L"x [emp_1] y"},
  };
  // Each side is looked at by itself: a target that already has the opening quote receives only
  // the closing one, and the reverse. With empty quote texts the target goes in bare.
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.target));
    const t_names_map map = make_map({{L"emp", c.target}});
    EXPECT_EQ(narrow(udb_names_map::do_global_replace2(map, L"x emp y", c.open, c.close)),
              narrow(c.expected));
  }
}

// A query that quotes the name itself keeps one pair of quotes.
TEST(UdbNamesMap, NamesTheTextQuotesGetNoSecondQuotes) {
  const struct {
    std::wstring target;
    std::wstring text;
    std::wstring open;
    std::wstring close;
    std::wstring expected;
  } cases[] = {
      {L"emp_1", L"from `emp` join emp", L"`", L"`", L"from `emp_1` join `emp_1`"},
      {L"`emp_1`", L"from `EMP`", L"`", L"`", L"from `emp_1`"},
      {L"emp_1", L"from [emp]", L"[", L"]", L"from [emp_1]"},
      {L"emp_1", L"from `emp", L"`", L"`", L"from ``emp_1`"},  // only one side: not enclosed
      {L"emp_1", L"from \"emp\"", L"`", L"`", L"from \"`emp_1`\""},
  };
  // When the given quotes stand on both sides of the name in the text, they are replaced together
  // with it. Quotes of another sort, such as double quotes when backticks are asked for, are
  // ordinary text and stay around the result.
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    const t_names_map map = make_map({{L"emp", c.target}});
    EXPECT_EQ(narrow(udb_names_map::do_global_replace2(map, c.text, c.open, c.close)),
              narrow(c.expected));
  }
}

TEST(UdbNamesMap, InsertedTextIsNotSearchedAgain) {
  // The target contains the source as a whole word. The search must go on behind the inserted
  // text, or it would find its own output again and never finish: a+a gives "a a+a a".
  const t_names_map map = make_map({{L"a", L"a a"}});
  EXPECT_EQ(narrow(udb_names_map::do_global_replace2(map, L"a+a", L"", L"")), "a a+a a");
}

TEST(UdbNamesMap, ColumnRenamesFollowTheTableRenames) {
  udb_names_map names;
  names.add_tn_mapping(L"emp", L"emp_1");
  // Column maps are filed under the table's old name, even though emp itself is renamed.
  names.add_fn_map(L"emp", make_map({{L"id", L"id_1"}}));
  names.add_fn_map(L"dept", make_map({{L"name", L"name_1"}}));
  // Both kinds of rename apply in one call. dept has a column map but no rename of its own, so it
  // stays bare while its column is quoted, and idx is left alone because id is only its beginning.
  EXPECT_EQ(
      narrow(names.do_global_replace1(
          L"select emp.id, dept.name, idx from emp, dept where emp.id = 1", L"`", L"`")),
      "select `emp_1`.`id_1`, dept.`name_1`, idx from `emp_1`, dept where `emp_1`.`id_1` = 1");
}

TEST(UdbNamesMap, EmptySourceNameIsSkipped) {
  // An empty source would match at every position without moving forward, so it is passed over,
  // and the pair after it must still work.
  const t_names_map map = make_map({{L"", L"x"}, {L"emp", L"emp_1"}});
  EXPECT_EQ(narrow(udb_names_map::do_global_replace2(map, L"select * from emp", L"`", L"`")),
            "select * from `emp_1`");
  udb_names_map names;
  // The same holds when the empty name comes in as a table rename or inside a column map.
  names.add_tn_mapping(L"", L"x");
  names.add_fn_map(L"emp", make_map({{L"", L"y"}}));
  EXPECT_EQ(narrow(names.do_global_replace1(L"select 1", L"`", L"`")), "select 1");
}

TEST(UdbNamesMap, TableLookups) {
  udb_names_map names;
  names.add_tn_mapping(L"emp", L"emp_1");
  names.add_tn_mapping(L"\u00e9t\u00e9", L"ete_1");
  // Two tables whose names differ only in case: each finds its own entry,
  // wherever the map orders it.
  names.add_tn_mapping(L"Dept", L"Dept_2");
  // Added after Dept, yet it is DEPT that answers for dept when case is ignored; an entry spelled
  // exactly as asked comes before either.
  names.add_tn_mapping(L"DEPT", L"DEPT");
  const struct {
    std::wstring name;
    bool exact;
    std::wstring expected;
  } cases[] = {
      {L"emp", true, L"emp_1"},
      {L"EMP", true, L"EMP"},
      {L"EMP", false, L"emp_1"},
      {L"\u00c9T\u00c9", false, L"ete_1"},  // names ignore case beyond ASCII too
      {L"\u00c9T\u00c9", true, L"\u00c9T\u00c9"},
      {L"DEPT", false, L"DEPT"},
      {L"Dept", false, L"Dept_2"},
      {L"dept", false, L"DEPT"},
      {L"dept", true, L"dept"},
      {L"bonus", false, L"bonus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.name) + (c.exact ? " exact" : ""));
    // A name without an entry comes back unchanged, so callers can use the result directly. With
    // the exact flag set, EMP does not find emp and is returned as EMP.
    EXPECT_EQ(narrow(names.get_tn_mapped_name(c.name, c.exact)), narrow(c.expected));
  }
}

TEST(UdbNamesMap, ColumnLookups) {
  udb_names_map names;
  names.add_fn_map(L"emp", make_map({{L"id", L"id_1"}, {L"Name", L"name_1"}}));
  const struct {
    std::wstring table;
    std::wstring column;
    bool exact;
    std::wstring expected;
  } cases[] = {
      {L"emp", L"id", true, L"id_1"},        {L"emp", L"ID", true, L"ID"},
      {L"emp", L"ID", false, L"id_1"},       {L"emp", L"name", false, L"name_1"},
      {L"emp", L"salary", false, L"salary"}, {L"EMP", L"id", false, L"id"},  // tables match exactly
      {L"dept", L"id", false, L"id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.table + L"." + c.column) + (c.exact ? " exact" : ""));
    // The exact flag governs the column name only. An unknown table or column gives back the
    // column name as it was passed.
    EXPECT_EQ(narrow(names.get_fn_mapped_name(c.table, c.column, c.exact)), narrow(c.expected));
  }
}

TEST(UdbNamesMap, MissingColumnMapIsTraced) {
  const test_support::log_capture log;
  udb_names_map names;
  EXPECT_EQ(narrow(names.get_fn_mapped_name(L"d\u00e9pt", L"id", false)), "id");
  // The lookup still succeeds by returning the column itself; the trace is the only sign that the
  // table had no map. The name is logged in UTF-8.
  EXPECT_TRUE(log.has_line("Table 'd\xc3\xa9pt' not found")) << log.text();
}

// Searches the map from target back to source. Unlike the forward lookup it takes no flag for
// ignoring case, and a new name that is not found is returned as given.
TEST(UdbNamesMap, OriginalColumnNames) {
  const test_support::log_capture log;
  udb_names_map names;
  names.add_fn_map(L"emp", make_map({{L"id", L"id_1"}, {L"name", L"NAME_1"}}));
  const struct {
    std::wstring table;
    std::wstring new_name;
    std::wstring expected;
  } cases[] = {
      {L"emp", L"id_1", L"id"},       {L"emp", L"NAME_1", L"name"},
      {L"emp", L"name_1", L"name_1"},  // new names match exactly
      {L"emp", L"salary", L"salary"}, {L"dept", L"id_1", L"id_1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.table + L"." + c.new_name));
    EXPECT_EQ(narrow(names.get_fn_orig_name(c.table, c.new_name)), narrow(c.expected));
  }
  // The capture covers the whole loop, so these lines may come from any of the cases above: the
  // hit on id_1 and the lookup in dept.
  EXPECT_TRUE(log.has_line("Got orignal name: id")) << log.text();
  EXPECT_TRUE(log.has_line("Table 'dept' not found")) << log.text();
}

TEST(UdbNamesMap, LaterRenamesReplaceEarlierOnes) {
  udb_names_map names;
  names.add_tn_mapping(L"emp", L"emp_1");
  names.add_tn_mapping(L"emp", L"emp_2");
  names.add_fn_map(L"emp", make_map({{L"id", L"id_1"}}));
  // A second map for the same table must win for the columns it names, just as a repeated table
  // rename does.
  names.add_fn_map(L"emp", make_map({{L"id", L"id_2"}}));
  EXPECT_EQ(narrow(names.get_tn_mapped_name(L"emp", true)), "emp_2");
  EXPECT_EQ(narrow(names.get_fn_mapped_name(L"emp", L"id", true)), "id_2");
}

}  // namespace
