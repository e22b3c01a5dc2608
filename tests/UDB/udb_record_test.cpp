// Fields and records: sizes of values, lookups by name, the empty field of
// a miss and ownership of the fields.
#include "UDB/udb_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/utf.h"
#include "tests/support/log_capture.h"

namespace {

// Checks how a field reports its size and how a record finds, measures and owns its fields. Rows
// are filled through make_field, bytes supplies binary values under a chosen type tag, and
// counted_field raises a counter held by the test so that deletions become visible. Tests that
// look up a missing name keep the returned reference across later lookups, because the record has
// to keep that one empty field valid and clear it again for the next miss.
std::string narrow(const std::wstring& text) { return platform::wide_to_utf8(text); }

// Counts its destructions, to see who deletes fields.
class counted_field : public udb_field {
 public:
  counted_field(const std::wstring& name, int& deleted)
      : udb_field(name, 0, ole_variant(1)), m_deleted(deleted) {}
  ~counted_field() override { ++m_deleted; }

 private:
  // Refers to a local of the test, which has to be declared before the record: locals go in
  // reverse order, and the last fields are deleted with the record.
  int& m_deleted;
};

std::unique_ptr<udb_field> make_field(const std::wstring& name, uint32_t size,
                                      const ole_variant& value) {
  return std::make_unique<udb_field>(name, size, value);
}

// The tag is overwritten after the array is stored, so the same bytes can be measured under
// several binary tags.
ole_variant bytes(size_t count, VARTYPE tag) {
  ole_variant value(std::vector<uint8_t>(count, 0xAB));
  value.src.vt = tag;
  return value;
}

TEST(UdbField, SizeOfTheValue) {
  ole_variant no_array(3);
  no_array.src.vt = VT_BLOB;  // a binary tag without an array behind it
  const struct {
    const char* what;
    ole_variant value;
    uint32_t declared;
    uint32_t expected;
  } cases[] = {
      {"empty", ole_variant(), 10, 10},
      {"text", ole_variant(std::wstring(L"abc")), 50, 3},
      {"empty text", ole_variant(std::wstring()), 50, 0},
      {"text above U+FFFF counts UTF-16 units", ole_variant(std::wstring(L"\U0001F600")), 50, 2},
      {"byte array", bytes(7, VT_ARRAY | VT_UI1), 100, 7},
      {"blob", bytes(5, VT_BLOB), 100, 5},
      {"safe array tag", bytes(4, VT_SAFEARRAY), 100, 4},
      {"binary tag without array", no_array, 9, 9},
      {"integer", ole_variant(7), 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A text or byte array is measured by itself: "abc" gives 3 although 50 is declared. An empty
    // value, an integer or a binary tag without an array falls back to the declared size.
    EXPECT_EQ(udb_field(L"F", c.declared, c.value).get_size(), c.expected);
  }
}

TEST(UdbField, CopiesAreDeepAndCarryEverything) {
  udb_field original(L"NAME", 30, ole_variant(std::wstring(L"abc")), true, false);
  const udb_field copy(original);
  // Overwriting the original after the copy is taken would expose a name or text shared between
  // the two.
  original = udb_field(L"OTHER", 1, ole_variant(5));
  EXPECT_EQ(narrow(copy.name), "NAME");
  EXPECT_EQ(copy.size, 30u);
  EXPECT_TRUE(copy.b_flag1);
  EXPECT_FALSE(copy.b_flag2);
  EXPECT_EQ(copy.get_type(), VT_BSTR);
  EXPECT_EQ(narrow(copy.to_wstring()), "abc");
}

TEST(UdbRecord, EmptyRecordFindsNothing) {
  udb_record row;
  EXPECT_FALSE(row.find_field(L"ID"));
  // A pointer lookup answers a miss with null, whereas get_field answers it with an empty field.
  EXPECT_EQ(row.lookup(L"ID"), nullptr);
  EXPECT_EQ(row.get_total_size(), 0u);
}

TEST(UdbRecord, NamesIgnoreCaseAndTheFirstMatchWins) {
  udb_record row;
  row.add_field(make_field(L"id", 4, ole_variant(1)));
  row.add_field(make_field(L"ID", 4, ole_variant(2)));
  row.add_field(make_field(L"\u00e9tat", 10, ole_variant(std::wstring(L"x"))));
  const struct {
    std::wstring name;
    std::wstring found;
  } cases[] = {
      {L"Id", L"id"}, {L"ID", L"id"}, {L"\u00c9TAT", L"\u00e9tat"}, {L"ETAT", L""}, {L"I", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.name));
    EXPECT_EQ(row.find_field(c.name), !c.found.empty());
    EXPECT_EQ(narrow(row.get_field(c.name).name), narrow(c.found));
  }
  EXPECT_EQ(row.get_field(L"Id").to_long(), 1);
}

TEST(UdbRecord, MissReturnsAFreshEmptyFieldEachTime) {
  udb_record row;
  row.add_field(make_field(L"ID", 4, ole_variant(1)));
  udb_field& miss = row.get_field(L"nope");
  EXPECT_EQ(miss.get_type(), VT_EMPTY);
  EXPECT_EQ(narrow(miss.name), "");
  EXPECT_EQ(miss.size, 0u);
  // A careless caller writes into it.
  miss = udb_field(L"junk", 99, ole_variant(static_cast<long long>(5)), true, true);
  EXPECT_EQ(row.get_field(L"ID").to_long(), 1);
  // The second miss hands out the same object, cleared again, so whatever a caller wrote into the
  // first one is lost here.
  udb_field& again = row.get_field(L"other");
  EXPECT_EQ(&again, &miss);  // the first reference stays valid
  EXPECT_EQ(again.get_type(), VT_EMPTY);
  EXPECT_EQ(narrow(again.name), "");
  EXPECT_EQ(again.size, 0u);
  EXPECT_EQ(again.i8, 0);
  EXPECT_FALSE(again.b_flag1);
  EXPECT_EQ(row.size(), 1u);
  EXPECT_FALSE(row.find_field(L"junk"));
}

TEST(UdbRecord, TotalSizeCountsValuesThatAreNotEmpty) {
  udb_record row;
  row.add_field(make_field(L"E", 10, ole_variant()));
  row.add_field(make_field(L"S", 50, ole_variant(std::wstring(L"abc"))));
  row.add_field(make_field(L"U", 50, ole_variant(std::wstring(L"\U0001F600"))));
  row.add_field(make_field(L"B", 100, bytes(7, VT_ARRAY | VT_UI1)));
  row.add_field(make_field(L"I", 4, ole_variant(3)));
  // E adds 0 rather than its declared 10, although a lone empty field reports 10 as its size. The
  // rest add 3, 2, 7 and 4, which makes 16.
  EXPECT_EQ(row.get_total_size(), 0u + 3 + 2 + 7 + 4);
}

TEST(UdbRecord, NullEntryIsReportedAndSkipped) {
  udb_record row;
  row.add_field(make_field(L"A", 4, ole_variant(1)));
  row.add_field(nullptr);
  row.add_field(make_field(L"B", 50, ole_variant(std::wstring(L"abcde"))));
  const test_support::log_capture log(3);
  EXPECT_EQ(row.get_total_size(), 9u);
  // The number is the position counted from zero: A is 0, the null entry 1 and B 2. The sum goes
  // on after it, 4 + 5 = 9.
  EXPECT_TRUE(log.has_line("Incorrect field #1")) << log.text();
  // Lookups pass over it too.
  EXPECT_TRUE(row.find_field(L"B"));
  // Fields lent out of the record count the same.
  const std::vector<const udb_field*> lent(std::as_const(row).begin(), std::as_const(row).end());
  EXPECT_EQ(udb_total_size(lent), 9u);
}

TEST(UdbRecord, TotalSizeStopsAtTheLargest32BitValue) {
  udb_record row;
  for (const char* name : {"A", "B", "C"})
    row.add_field(make_field(platform::utf8_to_wide(name), 0x7FFFFFFFu, ole_variant(1)));
  // Two sizes of 2147483647 make 4294967294, which still fits. The third would wrap the sum round
  // to 2147483645, so the total stays at the limit instead.
  EXPECT_EQ(row.get_total_size(), 0xFFFFFFFFu);
}

TEST(UdbRecord, OwnsItsFields) {
  int deleted = 0;
  {
    udb_record row;
    row.add_field(std::make_unique<counted_field>(L"A", deleted));
    row.add_field(std::make_unique<counted_field>(L"B", deleted));
    row.reset();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(row.empty());
    row.add_field(std::make_unique<counted_field>(L"C", deleted));
    // Moving hands C over without deleting it, so the count stays at 2.
    udb_record moved(std::move(row));
    EXPECT_EQ(deleted, 2);
    udb_record target;
    target.add_field(std::make_unique<counted_field>(L"D", deleted));
    target = std::move(moved);  // D goes, C moves on
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(target.find_field(L"C"));
  }
  // Leaving the block deletes C once, through target; row and moved no longer hold it.
  EXPECT_EQ(deleted, 4);
}

TEST(UdbRecord, PopBackDeletesTheLastField) {
  int deleted = 0;
  udb_record row;
  row.add_field(std::make_unique<counted_field>(L"A", deleted));
  row.add_field(std::make_unique<counted_field>(L"B", deleted));
  row.pop_back();
  EXPECT_EQ(deleted, 1);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(narrow(row.back()->name), "A");
}

// The empty field of a miss belongs to the record: a move takes it along,
// and both records answer misses afterwards (run under ASan, a field freed
// twice or read after its record fails here).
TEST(UdbRecord, MovesTakeTheEmptyFieldOfAMissAlong) {
  for (const bool assign : {false, true}) {
    SCOPED_TRACE(assign ? "move assignment" : "move construction");
    udb_record source;
    source.add_field(make_field(L"A", 4, ole_variant(1)));
    // The address of this empty field is the mark by which the test later sees that it moved
    // along.
    udb_field& missed = source.get_field(L"NONE");
    udb_record target;
    target.add_field(make_field(L"B", 4, ole_variant(2)));
    // The target already has an empty field of its own, with a name written into it, which the
    // move has to replace.
    target.get_field(L"OTHER").name = L"written";
    if (assign) {
      target = std::move(source);
    } else {
      udb_record moved(std::move(source));
      target = std::move(moved);
    }
    EXPECT_EQ(&target.get_field(L"MISSING"), &missed);
    EXPECT_TRUE(target.get_field(L"MISSING").name.empty());
    EXPECT_TRUE(target.find_field(L"A"));
    EXPECT_FALSE(target.find_field(L"B"));
    EXPECT_TRUE(source.empty());
    // The moved-from record must still clear its empty field between misses, so the name written
    // here may not show up in the next lookup.
    source.get_field(L"MISSING").name = L"written";
    EXPECT_TRUE(source.get_field(L"MISSING").name.empty());
  }
}

}  // namespace
