// Indexes, their merge rule, the column-prefix test, sequences and foreign
// keys.
#include "UDB/udb_indexes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/udb_relationship.h"
#include "UDB/udb_sequence.h"
#include "platform/utf.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"

namespace {

using names = std::vector<std::wstring>;

std::string narrow(const std::wstring& text) { return platform::wide_to_utf8(text); }

// The five kinds the merge cases combine. A constraint without uniqueness is a kind of its own
// because the merge rule looks at the constraint mark separately from the unique mark.
enum kind { plain, unique_index, constraint, unique_constraint, primary_key };

udb_index make(const std::wstring& name, kind k, const names& fields) {
  // A primary key is also marked unique. The marks come out as unique, primary, constraint: true,
  // false, false for unique_index; true, true, false for primary_key; false, false, true for
  // constraint.
  const bool unique = k == unique_index || k == unique_constraint || k == primary_key;
  return udb_index(name, unique, k == primary_key, k == constraint || k == unique_constraint,
                   fields);
}

// Trace lines of the merge rule; only one is expected per case.
const char* const kMergeLines[] = {
    "Primary key with the same name exists, skip it.",
    "Upgrade existing index to primary key.",
    "Unique constraint with the same name exists, skip it.",
    "Set unique constraint attributes for existing index.",
    "Unique index with the same name exists, skip it.",
    "Set unique attribute for existing index.",
};

// Adding a name that exists, in whatever case, keeps one entry: either the old index stays whole
// or the new one takes its place whole, fields included. An existing primary key stays. Otherwise
// a new primary key wins, a constraint wins over plain and unique indexes, and a unique index wins
// over a plain one.
TEST(UdbIndexes, RepeatedNamesMerge) {
  const struct {
    const char* what;
    udb_index existing;
    udb_index added;
    bool replaced;  // the entry becomes the added index
    // The merge lines this case must log; those not listed must be absent. Plain after plain lists
    // none, and a unique constraint after a unique index lists two.
    std::vector<const char*> trace;
  } cases[] = {
      {"primary after plain",
       make(L"pk_emp", plain, {L"a"}),
       make(L"PK_EMP", primary_key, {L"b"}),
       true,
       {"Upgrade existing index to primary key."}},
      {"plain after primary",
       make(L"PK", primary_key, {L"a"}),
       make(L"pk", plain, {L"b"}),
       false,
       {"Primary key with the same name exists, skip it."}},
      {"primary after primary",
       make(L"PK", primary_key, {L"a"}),
       make(L"pk", primary_key, {L"b"}),
       false,
       {"Primary key with the same name exists, skip it."}},
      {"unique after plain",
       make(L"u1", plain, {L"a"}),
       make(L"U1", unique_index, {L"b", L"c"}),
       true,
       {"Set unique attribute for existing index."}},
      {"plain after unique",
       make(L"U1", unique_index, {L"a"}),
       make(L"u1", plain, {L"b"}),
       false,
       {"Unique index with the same name exists, skip it."}},
      {"plain after plain", make(L"I1", plain, {L"a"}), make(L"i1", plain, {L"b"}), false, {}},
      {"unique constraint after unique",
       make(L"U1", unique_index, {L"a"}),
       make(L"u1", unique_constraint, {L"b"}),
       true,
       {"Set unique constraint attributes for existing index.",
        "Unique index with the same name exists, skip it."}},
      {"constraint that is not unique after plain",
       make(L"C1", plain, {L"a"}),
       make(L"c1", constraint, {L"b"}),
       true,
       {"Set unique constraint attributes for existing index."}},
      {"unique after unique constraint",
       make(L"U1", unique_constraint, {L"a"}),
       make(L"u1", unique_index, {L"b"}),
       false,
       {"Unique constraint with the same name exists, skip it."}},
      {"primary after unique constraint",
       make(L"U1", unique_constraint, {L"a"}),
       make(L"u1", primary_key, {L"b"}),
       true,
       {"Upgrade existing index to primary key."}},
      {"constraint after primary",
       make(L"PK", primary_key, {L"a"}),
       make(L"pk", unique_constraint, {L"b"}),
       false,
       {"Primary key with the same name exists, skip it."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    udb_indexes list;
    // An unrelated entry comes first, so the merge has to search past it and the merged index
    // stays at position 1.
    list.push_back(make(L"OTHER", plain, {L"x"}));
    list.push_back(c.existing);
    // The capture starts after the first two additions, so it holds only what the repeated name
    // logs.
    const test_support::log_capture log;
    list.push_back(c.added);
    // Still two entries means the repeated name was not appended; it also guards the access to
    // position 1.
    ASSERT_EQ(list.size(), 2u);
    const udb_index& entry = list[1];
    const udb_index& expected = c.replaced ? c.added : c.existing;
    // The spelling shows which index survived: when PK_EMP replaces pk_emp the stored name changes
    // case with it. The field lists differ in each case for the same reason.
    EXPECT_EQ(narrow(entry.name), narrow(expected.name));
    EXPECT_EQ(entry.fields, expected.fields);
    EXPECT_EQ(entry.unique, expected.unique);
    EXPECT_EQ(entry.primary, expected.primary);
    EXPECT_EQ(entry.unique_constraint, expected.unique_constraint);
    for (const char* line : kMergeLines) {
      bool wanted = false;
      for (const char* t : c.trace) wanted = wanted || std::string(t) == line;
      // Checks each merge line both ways, so an extra line fails the case just as a missing one
      // does.
      EXPECT_EQ(log.has_line(line), wanted) << line << "\n" << log.text();
    }
  }
}

TEST(UdbIndexes, NewNamesAreAppended) {
  udb_indexes list;
  const test_support::log_capture log;
  list.push_back(make(L"A", plain, {L"x"}));
  list.push_back(make(L"B", unique_index, {L"y"}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(narrow(list[0].name), "A");
  EXPECT_EQ(narrow(list[1].name), "B");
  EXPECT_TRUE(log.has_line("Index does not exist, add it")) << log.text();
  // The name being added is traced on entry, before it is known whether it will be appended or
  // merged.
  EXPECT_TRUE(log.has_line("udb_indexes::push_back(B)")) << log.text();
}

TEST(UdbIndexes, LookupsByName) {
  udb_indexes list;
  list.push_back(make(L"\u00e9tat_idx", plain, {L"a"}));
  list.push_back(make(L"U1", unique_index, {L"a", L"b"}));
  // find2 gives a position, or -1 when nothing matches, and ignores case for accented letters as
  // well as ASCII ones.
  EXPECT_EQ(list.find2(L"u1"), 1);
  EXPECT_EQ(list.find2(L"\u00c9TAT_IDX"), 0);
  EXPECT_EQ(list.find2(L"none"), -1);
  // A name is acceptable for a new index only while no entry has it, whatever the case: U1 blocks
  // u1.
  EXPECT_FALSE(list.is_acceptable_name(L"u1"));
  EXPECT_TRUE(list.is_acceptable_name(L"u2"));
  // get_index returns a reference to the stored entry, so adding a field through it changes the
  // list itself, from two fields to three.
  list.get_index(L"u1").fields.push_back(L"c");
  EXPECT_EQ(list[1].fields.size(), 3u);
  // Unlike find2, get_index has no value for "not found": an unknown name is an internal error and
  // throws.
  const auto e = test_support::thrown_by<tk_mail_assertion>([&] { list.get_index(L"none"); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_EQ(std::string(e->what()), make_err_meggase("udb_idx", 179));
}

TEST(UdbIndexes, IndexOnFields) {
  udb_indexes list;
  list.push_back(make(L"I1", plain, {L"a", L"b"}));
  list.push_back(make(L"U1", unique_index, {L"A", L"B", L"C"}));
  list.push_back(make(L"U2", unique_index, {L"c"}));
  // The columns asked for must lead an index, in order and ignoring case. I1 on a, b answers for
  // A, while b alone leads none of the three.
  EXPECT_TRUE(list.has_index_on_fields({L"A"}, false));
  // The search stops at the first index that fits and judges its uniqueness. U1 also begins with A
  // and is unique, but I1 comes earlier and decides.
  EXPECT_FALSE(list.has_index_on_fields({L"A"}, true));  // the first match is not unique
  // I1 has only two columns and cannot cover three, so the search goes on to U1, which is unique.
  EXPECT_TRUE(list.has_index_on_fields({L"a", L"b", L"c"}, true));
  EXPECT_TRUE(list.has_index_on_fields({L"C"}, true));
  EXPECT_FALSE(list.has_index_on_fields({L"b"}, false));
}

TEST(UdbIndex, StartsWithFields) {
  const udb_index index = make(L"I", plain, {L"a", L"b", L"c"});
  const struct {
    names given;
    bool expected;
  } cases[] = {
      {{L"A", L"B"}, true},
      {{L"B"}, false},
      {{L"A", L"B", L"C", L"D"}, false},
      {{}, true},
      {{L"a", L"b", L"c"}, true},
      {{L"a", L"c"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.size());
    // The given columns must be a prefix of the index's own: A, B fits a, b, c, but a, c skips
    // one, and four columns are more than the index has. No columns at all fit every index.
    EXPECT_EQ(index.starts_with_fields(c.given), c.expected);
  }
  // An index without fields has no prefix but the empty one.
  EXPECT_FALSE(udb_index().starts_with_fields({L"a"}));
  EXPECT_TRUE(udb_index().starts_with_fields({}));
}

TEST(UdbSequence, ArgumentsLandInTheirMembers) {
  const test_support::log_capture log(2);
  // The four numbers all differ, so two arguments stored in each other's place would show.
  const udb_sequence s(L"S", 1, 2, 3, 4, true);
  EXPECT_EQ(narrow(s.name), "S");
  EXPECT_EQ(s.start_value, 1);
  EXPECT_EQ(s.increment, 2);
  EXPECT_EQ(s.min_value, 3);
  EXPECT_EQ(s.max_value, 4);
  EXPECT_TRUE(s.cycle);
  // The constructor traces its arguments in the order given; the cycle flag appears as 1.
  EXPECT_TRUE(log.has_line("udb_sequence::ctor(S,1,2,3,4,1)")) << log.text();
}

TEST(UdbRelationship, ArgumentsLandInTheirMembers) {
  // Each text differs from the others, so a swap of the two tables or the two column lists would
  // show. Two columns a side also prove that the pairs keep their order, DEPTNO with ID and X with
  // Y.
  const udb_relationship r(L"FK", L"second", L"EMP", L"DEPT", {L"DEPTNO", L"X"}, {L"ID", L"Y"},
                           L"ON DELETE CASCADE");
  EXPECT_EQ(narrow(r.fk_name), "FK");
  EXPECT_EQ(narrow(r.second_name), "second");
  EXPECT_EQ(narrow(r.fk_table), "EMP");
  EXPECT_EQ(narrow(r.pk_table), "DEPT");
  EXPECT_EQ(r.fk_fields, (names{L"DEPTNO", L"X"}));
  EXPECT_EQ(r.pk_fields, (names{L"ID", L"Y"}));
  EXPECT_EQ(narrow(r.properties), "ON DELETE CASCADE");
}

}  // namespace
