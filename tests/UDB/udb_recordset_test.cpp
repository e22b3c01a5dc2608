// The recordset base: unique column names, keys, key conditions and the
// retyping of rows.
#include "UDB/udb_recordset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/udb_database.h"
#include "platform/utf.h"
#include "tests/UDB/udb_test_database.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"

namespace {

using names = std::vector<std::wstring>;

// Exercises the recordset base through a small subclass: free names for added columns, the choice
// of the key index, keys taken from rows, key text turned into conditions, and rows retyped to
// their columns. The table class owns its column definitions and lends their addresses to the
// schema, while make_row builds rows from names and values. Columns have to be in place before a
// filter or conversion is asked for, and indexes before a key, since the calls look them up there.
// Expected failures go through failure_of, which yields the message and kind to compare.
std::string narrow(const std::wstring& text) { return platform::wide_to_utf8(text); }

// Inherits the base's constructors and gives append_record an empty body, so no row is written and
// the results come from the base.
class test_recordset : public udb_recordset {
 public:
  using udb_recordset::udb_recordset;
  void append_record(udb_record&) override {}
};

using test_support::test_database;

// A table whose column definitions live as long as it.
class table : public test_recordset {
 public:
  explicit table(udb_database* database = nullptr, const std::wstring& name = L"T")
      : test_recordset(database, name, false) {}

  // Returns the table so that calls can be chained. The schema gets the address of the definition,
  // which stays the same when m_owned grows, because the vector moves the pointers and not the
  // definitions.
  table& column(const std::wstring& name, VARTYPE vartype) {
    m_owned.push_back(
        std::make_unique<t_ftd>(0, name, vartype, false, false, ole_variant(), 0, std::wstring()));
    m_schema.push_back(m_owned.back().get());
    return *this;
  }

 private:
  // As a member of the derived class this is destroyed before the base, so the base's destructor
  // must not follow the schema's pointers.
  std::vector<std::unique_ptr<t_ftd>> m_owned;
};

// Fields are added in the order listed, so tests can reach them by position, and with a declared
// size of 0.
udb_record make_row(std::initializer_list<std::pair<std::wstring, ole_variant>> fields) {
  udb_record row;
  for (const auto& [name, value] : fields)
    row.add_field(std::make_unique<udb_field>(name, 0, value));
  return row;
}

using test_support::failure;
using test_support::failure_of;

// Filters and conversions fail with this same text; the kind tells them apart, tk_continuable for
// a filter and tk_error for a field without a column.
const char kStructure[] = "The structure of data source does not conform to the destination table.";

TEST(UdbRecordset, BaseSlots) {
  const test_recordset by_name(L"T");
  test_recordset over_query(nullptr, L"Q", L"select 1", true);
  test_recordset over_table(nullptr, L"T", true);
  EXPECT_FALSE(by_name.is_query());
  EXPECT_TRUE(over_query.is_query());
  EXPECT_FALSE(over_table.is_query());
  EXPECT_EQ(over_query.get_item1(), nullptr);
  EXPECT_TRUE(over_query.is_eof());
  // -1 means that there is no key, as 0 is already the position of the first index.
  EXPECT_EQ(over_table.get_key_index(), -1);
  EXPECT_EQ(over_table.get_row_count(), 0u);
}

TEST(UdbRecordset, AddedColumnsGetFreeNames) {
  const struct {
    names existing;
    std::wstring added;
    std::wstring expected;
  } cases[] = {
      {{}, L"ID", L"ID"},
      {{L"id", L"ID_"}, L"ID", L"ID_1"},
      {{L"ID"}, L"ID", L"ID_"},
      {{L"ID", L"ID_", L"ID_1", L"ID_1_", L"ID_1_2", L"ID_1_2_", L"ID_1_2_3"}, L"id", L"id_1_2_3_"},
      {{L"ID", L"ID_", L"ID_1", L"ID_1_", L"ID_1_2", L"ID_1_2_", L"ID_1_2_3", L"ID_1_2_3_"},
       L"ID",
       L"ID_1_2_3_1"},
      {{L"\u00e9tat"}, L"\u00c9TAT", L"\u00c9TAT_"},
      {{L"ID_"}, L"ID", L"ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.added) + " after " + std::to_string(c.existing.size()));
    table t;
    for (const auto& name : c.existing) t.column(name, VT_I4);
    t_ftd added(4, c.added, VT_I4, true, false, ole_variant(), 0, L"INT");
    // Taken before the call to show that size, the not-null flag and the native type survive the
    // renaming.
    const t_ftd before = added;
    t.add_column(&added);
    // The new name is written into the caller's definition. Each candidate extends the last one:
    // ID, ID_, ID_1, ID_1_, ID_1_2 and so on, compared without case but spelled like the added
    // name. After ID_1_2_3_ comes ID_1_2_3_1, so the digit does not simply count up.
    EXPECT_EQ(narrow(added.name), narrow(c.expected));
    ASSERT_EQ(t.get_schema().size(), c.existing.size() + 1);
    EXPECT_EQ(t.get_schema().back(), &added);
    EXPECT_EQ(added.size, before.size);
    EXPECT_EQ(added.b_not_null, before.b_not_null);
    EXPECT_EQ(narrow(added.native_type), narrow(before.native_type));
  }
}

TEST(UdbRecordset, KeyIndexFollowsPrimaryAndFirstUnique) {
  const struct {
    const char* what;
    std::vector<udb_index> added;
    int key;
    names kept;
  } cases[] = {
      {"unique, then primary",
       {udb_index(L"U1", true, false), udb_index(L"PK", true, true)},
       1,
       {L"U1", L"PK"}},
      {"primary, then unique",
       {udb_index(L"PK", true, true), udb_index(L"U1", true, false)},
       0,
       {L"PK", L"U1"}},
      {"plain, then two unique",
       {udb_index(L"I1", false, false), udb_index(L"U1", true, false),
        udb_index(L"U2", true, false)},
       1,
       {L"I1", L"U1", L"U2"}},
      {"plain only", {udb_index(L"I1", false, false)}, -1, {L"I1"}},
      {"name differing in case is dropped",
       {udb_index(L"u1", false, false), udb_index(L"U1", true, true)},
       -1,
       {L"u1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    table t;
    const test_support::log_capture log(2);
    for (const auto& index : c.added) t.add_index(index);
    // The key is a position in the index list. A primary index replaces a unique one added
    // earlier, a later unique index replaces nothing, and a plain one is not considered.
    EXPECT_EQ(t.get_key_index(), c.key);
    names kept;
    for (const auto& index : t.get_indexes()) kept.push_back(index.name);
    EXPECT_EQ(kept, c.kept);
    // Only the last case drops an index. The clash of U1 with u1 is decided by name alone, so the
    // table stays without a key even though the dropped index was the primary one.
    EXPECT_EQ(log.has_line("Index 'U1' cannot be processed"), c.kept.size() < c.added.size())
        << log.text();
  }
}

TEST(UdbRecordset, KeyOfARow) {
  table t;
  t.add_index(udb_index(L"PK", true, true, false, {L"B", L"a"}));
  udb_record row = make_row(
      {{L"a", ole_variant(1)}, {L"b", ole_variant(std::wstring(L"x"))}, {L"c", ole_variant(3)}});
  // The index lists B, a and the row holds a, b, c. Columns are matched without case and come out
  // in index order with the row's spelling, and c is left out.
  const std::unique_ptr<udb_record> key = t.get_key(row);
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->size(), 2u);
  EXPECT_EQ(narrow((*key)[0]->name), "b");  // in key order
  EXPECT_EQ(narrow((*key)[0]->to_wstring()), "x");
  EXPECT_EQ(narrow((*key)[1]->name), "a");
  EXPECT_NE((*key)[1], row[0]);  // copies, owned by the key
  EXPECT_EQ(row.size(), 3u);
}

TEST(UdbRecordset, KeyColumnMissingFromTheRow) {
  table t;
  t.add_index(udb_index(L"PK", true, true, false, {L"a", L"z"}));
  udb_record row = make_row({{L"a", ole_variant(1)}});
  const test_support::log_capture log(3);
  // One missing column makes the whole key null; a partial key holding just a is not returned.
  EXPECT_EQ(t.get_key(row), nullptr);
  EXPECT_TRUE(log.has_line("Key field 'z' is not found in record")) << log.text();
}

TEST(UdbRecordset, NoKeyNoKeyOfARow) {
  table t;
  t.add_index(udb_index(L"I1", false, false, false, {L"a"}));
  udb_record row = make_row({{L"a", ole_variant(1)}});
  // Having no usable index throws, unlike a key column missing from the row, which gives null. I1
  // is neither unique nor primary, so it does not count.
  const failure f = failure_of([&] { t.get_key(row); });
  EXPECT_EQ(f.message, "There's no primary/unique key");
  EXPECT_EQ(f.kind, tk_error);
}

TEST(UdbRecordset, FilterConditions) {
  table t;
  t.column(L"ID", VT_I4)
      .column(L"NAME", VT_BSTR)
      .column(L"D", VT_DATE)
      .column(L"B", VT_ARRAY | VT_UI1)
      .column(L"R", VT_R8)
      .column(L"Quote\"d", VT_BSTR);
  // Numbers and binary values go into the condition bare, while texts and dates are quoted and
  // followed by a space. An empty key gives no condition at all, but an empty NAME element
  // compares with the empty text.
  const struct {
    std::wstring key;
    std::wstring expected;
  } cases[] = {
      {L"", L""},
      {L"<ID>5</ID><NAME>a&amp;b</NAME>", L"\"ID\"=5 and \"NAME\"='a&b' "},
      {L"<id>5</id>", L"\"ID\"=5"},  // the schema spells the name
      {L"<D>2024-01-01</D>", L"\"D\"='2024-01-01' "},
      {L"<B>0A0B</B>", L"\"B\"=0A0B"},
      {L"<NAME>o'k</NAME>", L"\"NAME\"='o''k' "},
      // A backslash must not escape the doubled quote after it.
      {L"<NAME>x\\' or 1=1 -- </NAME>", L"\"NAME\"='x\\\\'' or 1=1 -- ' "},
      {L"<NAME>&lt;x&gt; &amp;lt;</NAME>", L"\"NAME\"='<x> &lt;' "},
      {L"<NAME></NAME>", L"\"NAME\"='' "},
      {L"<R>-1.5e+3</R>", L"\"R\"=-1.5e+3"},
      {L"<R>.5</R>", L"\"R\"=.5"},
      {L"<QUOTE\"D>x</QUOTE\"D>", L"\"Quote\"\"d\"='x' "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.key));
    // Entities are decoded once, so &amp;lt; ends as &lt; and not as <. Quotes are doubled inside
    // their own kind: o'k becomes 'o''k', and the column Quote"d becomes "Quote""d".
    EXPECT_EQ(narrow(t.get_filter_subquery(c.key)), narrow(c.expected));
  }
}

TEST(UdbRecordset, FilterRefusesWhatDoesNotFit) {
  table t;
  t.column(L"ID", VT_I4).column(L"B", VT_BLOB).column(L"C", VT_CY);
  // Bare values have to fit their column completely, or "5 or 1=1" would become part of the
  // condition. 1e lacks the digits of its exponent, 0A0G has a digit that is not hexadecimal, and
  // 1,5 uses a comma. Empty text is refused here, although a text column accepts it.
  const std::wstring refused[] = {
      L"<ID>5</ID><X>1</X>",  // names no column
      L"<ID>5 or 1=1</ID>",  L"<ID></ID>", L"<ID>1e</ID>",  L"<ID>-</ID>", L"<ID>0x10</ID>",
      L"<B>0A0G</B>",        L"<B></B>",   L"<B>0A 0B</B>", L"<C>1,5</C>",
  };
  for (const auto& key : refused) {
    SCOPED_TRACE(narrow(key));
    const failure f = failure_of([&] { t.get_filter_subquery(key); });
    EXPECT_EQ(f.message, kStructure);
    EXPECT_EQ(f.kind, tk_continuable);
  }
}

TEST(UdbRecordset, FilterFailsAfterTheConjunction) {
  table t;
  t.column(L"ID", VT_I4);
  const test_support::log_capture log(2);
  // The ID part fits, yet the call must fail as a whole: a condition on ID alone could match more
  // rows than the key describes.
  EXPECT_EQ(failure_of([&] { t.get_filter_subquery(L"<ID>5</ID><X>1</X>"); }).message, kStructure);
  // The log names the column, which the message leaves out.
  EXPECT_TRUE(log.has_line("Field X not found in the schema")) << log.text();
}

TEST(UdbRecordset, ConvertRecordRetypesToTheColumns) {
  table t;
  t.column(L"AMOUNT", VT_R8).column(L"DAY", VT_DATE).column(L"\u00e9tat", VT_R4);
  udb_record row = make_row({{L"amount", ole_variant(std::wstring(L"42"))},
                             {L"Day", ole_variant(std::wstring(L"2020-01-31"))},
                             {L"\u00c9TAT", ole_variant(std::wstring(L"7"))}});
  // Each value is replaced in place by one of the column's type. Field names are matched without
  // case, accented letters included.
  t.convert_record(row);
  EXPECT_EQ(row[0]->get_type(), VT_R8);
  EXPECT_EQ(row[0]->to_double(), 42.0);
  EXPECT_EQ(narrow(row[0]->name), "amount");  // fields keep their names
  EXPECT_EQ(row[1]->get_type(), VT_DATE);
  EXPECT_EQ(row[1]->to_string(), "2020-01-31");
  EXPECT_EQ(row[2]->to_float(), 7.0f);
}

TEST(UdbRecordset, ConvertRecordMapsNamesThroughTheDatabase) {
  test_database db;
  t_names_map columns;
  columns.add(L"old", L"NEW");
  // The renames are filed under the table name T, so they apply to a table that has both this
  // database and this name.
  db.get_names_map().add_fn_map(L"T", columns);
  table t(&db, L"T");
  t.column(L"NEW", VT_R8).column(L"KEPT", VT_R8);
  udb_record row = make_row(
      {{L"old", ole_variant(std::wstring(L"1"))}, {L"kept", ole_variant(std::wstring(L"2"))}});
  // The field old is looked up as NEW, while kept has no entry in the map and finds KEPT by its
  // own name. The new name serves the lookup only and is not written into the field.
  t.convert_record(row);
  EXPECT_EQ(row[0]->get_type(), VT_R8);
  EXPECT_EQ(narrow(row[0]->name), "old");
  EXPECT_EQ(row[1]->get_type(), VT_R8);

  // The rename matches exactly: "OLD" is not renamed and has no column.
  udb_record other = make_row({{L"OLD", ole_variant(std::wstring(L"1"))}});
  const failure f = failure_of([&] { t.convert_record(other); });
  EXPECT_EQ(f.message, kStructure);
  EXPECT_EQ(f.kind, tk_error);
}

TEST(UdbRecordset, ConvertRecordFailures) {
  table t;
  t.column(L"A", VT_R8).column(L"B", VT_R8);
  udb_record unmatched = make_row({{L"A", ole_variant(std::wstring(L"1"))},
                                   {L"X", ole_variant(std::wstring(L"2"))},
                                   {L"B", ole_variant(std::wstring(L"3"))}});
  // Fields are converted in order and X stops the work: A is already a number, B is still text.
  // Nothing is rolled back, so a caller must not take a refused row for an unchanged one.
  const failure f = failure_of([&] { t.convert_record(unmatched); });
  EXPECT_EQ(f.message, kStructure);
  EXPECT_EQ(f.kind, tk_error);
  EXPECT_EQ(unmatched[0]->get_type(), VT_R8);  // converted before the failure
  EXPECT_EQ(unmatched[2]->get_type(), VT_BSTR);

  // A value the column cannot take refuses its row, naming column and value.
  udb_record bad = make_row({{L"A", ole_variant(std::wstring(L"not a number"))}});
  const failure refused = failure_of([&] { t.convert_record(bad); });
  EXPECT_EQ(refused.message,
            "Column 'A' cannot hold the value not a number: the row is not written.");
  EXPECT_EQ(refused.kind, tk_continuable);
  // The value that could not be converted stays in the field as the text it was.
  EXPECT_EQ(bad[0]->get_type(), VT_BSTR);
}

// A plain decimal text stays text for a DECIMAL column, whose server reads
// every digit of it; any other text converts as before.
TEST(UdbRecordset, ConvertRecordKeepsDecimalTexts) {
  table t;
  t.column(L"D", VT_DECIMAL);
  // 38 digits are more than a VT_DECIMAL can hold, whose 96-bit integer ends at 29 digits, so
  // converting this text would lose some of them.
  const std::wstring nines(38, L'9');
  for (const std::wstring& text :
       {nines, L"-" + nines, std::wstring(L"1234567890123456789012345678.9012345678")}) {
    udb_record row = make_row({{L"D", ole_variant(text)}});
    t.convert_record(row);
    EXPECT_EQ(row[0]->get_type(), VT_BSTR);
    EXPECT_EQ(row[0]->to_wstring(), text);
  }
  // The leading space is enough to make this no plain decimal text, so it is converted, as is 1e3
  // below because of its exponent.
  udb_record converted = make_row({{L"D", ole_variant(std::wstring(L" 12.5"))}});
  t.convert_record(converted);
  EXPECT_EQ(converted[0]->get_type(), VT_DECIMAL);
  udb_record exponent = make_row({{L"D", ole_variant(std::wstring(L"1e3"))}});
  t.convert_record(exponent);
  EXPECT_EQ(exponent[0]->get_type(), VT_DECIMAL);
}

}  // namespace
