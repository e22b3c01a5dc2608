// Column definitions and schemas: lookups by name, the empty definition of
// a miss, copies of definitions and who deletes them, lists that own them.
#include "UDB/udb_schema.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UDB/udb_owned_schema.h"
#include "platform/utf.h"
#include "tests/support/log_capture.h"

namespace {

// Checks column definitions, the schema that lists them by address, and the owning schema that
// keeps copies of its own. A plain schema borrows its definitions, so the tests hold them in
// locals or unique_ptrs, and counted_ftd shows when one is deleted. Lookups go by name without
// regard to case, and a miss is answered with false, -1, VT_NULL or an empty definition, depending
// on the call.
std::string narrow(const std::wstring& text) { return platform::wide_to_utf8(text); }

// Takes the name first, whereas the constructor it calls wants the size first.
t_ftd column(const std::wstring& name, int32_t size, VARTYPE vartype) {
  return t_ftd(size, name, vartype, false, false, ole_variant(), 0, L"");
}

// Counts its destructions, as a reader's own column record would be one.
class counted_ftd : public t_ftd {
 public:
  explicit counted_ftd(int& deleted) : m_deleted(deleted) {}
  ~counted_ftd() override { ++m_deleted; }

 private:
  int& m_deleted;
};

TEST(TFtd, ConstructorSetsTheRest) {
  // The capture has to exist before the definition, because the constructor itself writes the
  // lines checked below.
  const test_support::log_capture log;
  const t_ftd c(12, L"\u00e9tat", VT_BSTR, true, false, ole_variant(std::wstring(L"x")),
                t_ftd_fixed_char, L"CHAR(12)");
  EXPECT_EQ(c.precision, 0);
  EXPECT_EQ(c.scale, 0);
  EXPECT_EQ(narrow(c.comment), "");
  EXPECT_TRUE(c.b_not_null);
  EXPECT_FALSE(c.b_auto_number);
  EXPECT_EQ(c.dw_reserved, 4u);
  EXPECT_EQ(narrow(c.native_type), "CHAR(12)");
  EXPECT_TRUE(log.has_line("t_ftd::ctor2")) << log.text();
  // The name is logged as UTF-8, so the accented letter appears as the two bytes C3 A9; vartype 8
  // is VT_BSTR.
  EXPECT_TRUE(
      log.has_line("\tfield name='\xc3\xa9tat', vartype=8, size=12, b_not_null=1, reserved=4"))
      << log.text();
}

TEST(TFtd, CopyIsDeep) {
  t_ftd original(10, L"NAME", VT_BSTR, false, false, ole_variant(std::wstring(L"abc")), 0, L"");
  original.comment = L"note";
  original.precision = 5;
  const t_ftd copy(original);
  // Changing the original after the copy would show through if the two shared the text of the
  // default value.
  original.default_value = std::wstring(L"changed");
  original.name = L"OTHER";
  EXPECT_EQ(narrow(copy.default_value.to_wstring()), "abc");
  EXPECT_EQ(narrow(copy.name), "NAME");
  EXPECT_EQ(narrow(copy.comment), "note");
  EXPECT_EQ(copy.precision, 5);
}

TEST(UdbSchema, EmptySchemaAnswersAbsence) {
  udb_schema schema;
  const test_support::log_capture log(3);
  EXPECT_FALSE(schema.find_field(L"ID"));
  EXPECT_EQ(schema.get_field_idx(L"ID"), -1);
  EXPECT_EQ(schema.get_field_size(L"ID"), -1);
  // An absent column has the type VT_NULL here, while the empty definition returned by get_field1
  // carries VT_EMPTY.
  EXPECT_EQ(schema.get_field_type(L"ID"), VT_NULL);
  // Only the size lookup tells the user.
  EXPECT_EQ(log.text(), "Field 'ID' not found\r\n");
}

TEST(UdbSchema, LookupsIgnoreCaseAndTheFirstMatchWins) {
  t_ftd lower = column(L"id", 4, VT_I4);
  t_ftd upper = column(L"ID", 8, VT_R8);
  t_ftd state = column(L"\u00e9tat", 20, VT_BSTR);
  udb_schema schema;
  schema.push_back(&lower);
  // The null entry still takes a position, so the column added last is found at 3 and not at 2.
  schema.push_back(nullptr);  // passed over
  schema.push_back(&upper);
  schema.push_back(&state);
  const struct {
    std::wstring name;
    t_ftd* expected;
    int position;
  } cases[] = {
      {L"Id", &lower, 0},        {L"ID", &lower, 0},     {L"iD", &lower, 0},
      {L"\u00c9TAT", &state, 3}, {L"ETAT", nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.name));
    EXPECT_EQ(schema.find_field(c.name), c.expected != nullptr);
    EXPECT_EQ(schema.get_field_idx(c.name), c.position);
    // On a miss the next calls would return the schema's empty definition, for which the case has
    // no address to compare.
    if (c.expected == nullptr) continue;
    EXPECT_EQ(&schema.get_field1(c.name), c.expected);
    EXPECT_EQ(&schema.get_field2(c.name.c_str()), c.expected);
    EXPECT_EQ(schema.get_field_size(c.name), c.expected->size);
    EXPECT_EQ(schema.get_field_type(c.name), c.expected->vartype);
  }
}

TEST(UdbSchema, MissReturnsAFreshEmptyDefinitionEachTime) {
  t_ftd id = column(L"ID", 4, VT_I4);
  udb_schema schema;
  schema.push_back(&id);
  const test_support::log_capture log(2);
  t_ftd& first = schema.get_field1(L"nope");
  EXPECT_TRUE(log.has_line("Field 'nope' not found")) << log.text();
  // A careless caller writes into it.
  first = t_ftd(7, L"junk", VT_I8, true, true, ole_variant(static_cast<long long>(9)), 9, L"X");
  first.comment = L"c";
  // The return type is spelled out because a lambda would otherwise return a copy, whose address
  // could not match the first reference. A null name counts as a miss too.
  const std::function<t_ftd&()> misses[] = {
      [&]() -> t_ftd& { return schema.get_field2(L"other"); },
      [&]() -> t_ftd& { return schema.get_field1(L"more"); },
      [&]() -> t_ftd& { return schema.get_field2(nullptr); },
  };
  for (const auto& miss : misses) {
    t_ftd* again = &miss();
    EXPECT_EQ(again, &first);  // the first reference stays valid
    EXPECT_EQ(again->size, 0);
    EXPECT_EQ(narrow(again->name), "");
    EXPECT_EQ(again->vartype, VT_EMPTY);
    EXPECT_FALSE(again->b_not_null);
    EXPECT_FALSE(again->b_auto_number);
    EXPECT_EQ(again->default_value.get_type(), VT_EMPTY);
    EXPECT_EQ(again->default_value.i8, 0);
    EXPECT_EQ(again->dw_reserved, 0u);
    EXPECT_EQ(narrow(again->native_type), "");
    EXPECT_EQ(narrow(again->comment), "");
    // Dirties the definition again, so that each round has to show its own clearing.
    again->name = L"junk";
  }
  EXPECT_EQ(schema.size(), 1u);
  EXPECT_FALSE(schema.find_field(L"junk"));
}

TEST(UdbSchema, DefinitionsOutliveTheSchema) {
  int deleted = 0;
  std::vector<std::unique_ptr<counted_ftd>> owned;
  for (int i = 0; i < 3; ++i) owned.push_back(std::make_unique<counted_ftd>(deleted));
  {
    auto schema = std::make_unique<udb_schema>(false);
    for (const auto& definition : owned) schema->push_back(definition.get());
    // The copy takes over the addresses, so both lists name the same three definitions. If either
    // list deleted them, the count below would not be 0.
    const udb_schema copy(*schema);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_FALSE(copy.b_flag);
    EXPECT_EQ(copy.n_auto_number, 1);
    EXPECT_EQ(copy.n_reserved, 1);
  }
  EXPECT_EQ(deleted, 0);
  owned.clear();
  EXPECT_EQ(deleted, 3);
}

TEST(UdbOwnedSchema, CopiesDefinitionsAndSettings) {
  t_ftd id = column(L"ID", 4, VT_I4);
  t_ftd name = column(L"NAME", 30, VT_BSTR);
  udb_schema source(false);
  source.n_auto_number = 7;
  source.push_back(&id);
  source.push_back(nullptr);
  source.push_back(&name);
  udb_owned_schema owned(source);
  const udb_schema& copy = owned.schema();
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_FALSE(copy.b_flag);
  EXPECT_EQ(copy.n_auto_number, 7);
  for (size_t i = 0; i < copy.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(copy[i], nullptr);  // a missing definition becomes an empty one
    // The address must differ from the source's, since the owner deletes its definitions and the
    // source's belong to the test.
    EXPECT_NE(copy[i], source[i]);
  }
  EXPECT_EQ(narrow(copy[1]->name), "");
  copy[2]->name = L"EDITED";
  EXPECT_EQ(narrow(name.name), "NAME");
  // The entry is found under its edited name, so a lookup reads the names as they are now; 30 is
  // the size copied from NAME.
  EXPECT_EQ(copy.get_field_size(L"EDITED"), 30);
}

// The definitions live as long as their owner, wherever it is moved, and
// repointing the lent list's entries leaves them owned (ASan: no leak, no
// double delete).
TEST(UdbOwnedSchema, MovesKeepTheDefinitionsAndEmptyTheSource) {
  t_ftd id = column(L"ID", 4, VT_I4);
  udb_schema source;
  source.push_back(&id);
  udb_owned_schema first(source);
  // This address follows the definition through both moves, which hand it over instead of copying
  // it again.
  t_ftd* const copy = first.schema()[0];
  udb_owned_schema second(std::move(first));
  EXPECT_TRUE(first.schema().empty());
  ASSERT_EQ(second.schema().size(), 1u);
  EXPECT_EQ(second.schema()[0], copy);
  // The braces keep this a variable; with udb_schema() the line would declare a function.
  udb_owned_schema third(udb_schema{});
  third = std::move(second);
  EXPECT_TRUE(second.schema().empty());
  EXPECT_EQ(third.schema()[0], copy);
  EXPECT_EQ(narrow(copy->name), "ID");

  int deleted = 0;
  udb_owned_schema counted;
  counted.push_back(std::make_unique<counted_ftd>(deleted));
  // The list and the ownership are separate: the counted definition leaves the list but stays with
  // its owner, and id is not taken over.
  counted.schema()[0] = &id;  // as a column edit repoints an entry
  // Replacing the owner deletes the counted definition exactly once and must leave id alone, which
  // is a local of the test.
  counted = udb_owned_schema(udb_schema{});
  EXPECT_EQ(deleted, 1);
}

}  // namespace
