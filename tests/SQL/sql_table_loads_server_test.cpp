// Batches that go as LOAD DATA must leave the table and the reports
// exactly as one INSERT per row does: the same values, the same refused
// rows with the server's own text, also when the server refuses loads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SQL/sql_table.h"
#include "TK/tk_exception.h"
#include "tests/SQL/sql_live_fixture.h"
#include "tests/support/mariadb_test.h"

namespace {

using cells = std::vector<std::optional<std::string>>;

// A row of V: ID, TXT VARCHAR(12), NUM DOUBLE, AMOUNT DECIMAL(10,2),
// STAMP DATETIME, BYTES BLOB; an empty variant is NULL.
struct row_values {
  int id;
  ole_variant txt, num, amount, stamp, bytes;
};

struct load_case {
  const char* what;
  std::vector<row_values> rows;
  bool loads;    // the batch goes as LOAD DATA
  bool inserts;  // rows go as INSERT (a load undone, a batch without fields)
};

const std::vector<uint8_t> kBytes = {0x00, 0x09, 0x0A, 0x5C, 0xFF};
// Lead bytes of UTF-8 sequences cut by a field end, a line end or the
// escape, then every byte value.
const std::vector<uint8_t> kAllBytes = [] {
  std::vector<uint8_t> bytes = {0xE0, 0x5C, 0xF0, 0x09, 0xC3, 0x0A, 0xE2, 0x82, 0x5C, 0x4E};
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  return bytes;
}();

const std::vector<load_case> kCases = {
    {"texts holding the field ends and escapes",
     {{1, L"a\tb", 1.5, L"12.34", L"2020-01-02 03:04:05", {}},
      {2, L"line\nnext\r", -0.1, L"-0.5", L"1999-12-31", {}},
      {3, L"back\\slash'", 1e300, L"7", {}, {}},
      {4, L"\\N", {}, {}, {}, {}},
      {5, L"", 0.0, L"0", L"2000-02-29 23:59:59", {}},
      {6, L"caf\u00e9", 2.5, L"99999999.99", {}, {}}},
     true,
     false},
    {"numbers given as numbers and texts",
     {{1, L"007", 7.25, 12.5, {}, {}},
      {2, static_cast<int32_t>(42), static_cast<int32_t>(-3), static_cast<int32_t>(8), {}, {}},
      {3, L"x", L"1e3", L"1.005", {}, {}}},
     true,
     false},
    {"refused rows among stored ones",
     {{1, L"fits", 1.0, L"1", {}, {}},
      {2, L"thirteen char", 2.0, L"2", {}, {}},        // too long: NULL
      {1, L"again", 3.0, L"3", {}, {}},                // a taken key
      {4, L"fits too", 4.0, L"123456789012", {}, {}},  // out of range
      {5, L"date", 5.0, L"5", L"2020-13-01", {}},      // no such date
      {6, L"last", 6.0, L"6", {}, {}}},
     true,
     true},
    {"bytes go as a load",
     {{1, L"b", 1.0, L"1", {}, ole_variant(kBytes)},
      {2, L"c", {}, {}, {}, {}},
      {3, L"d", {}, {}, {}, ole_variant(kAllBytes)},
      {4, L"e", {}, {}, {}, ole_variant(std::vector<uint8_t>{0x5C, 0x4E})}},
     true,
     false},
    {"refused rows among bytes",
     {{1, L"b", 1.0, L"1", {}, ole_variant(kAllBytes)},
      {1, L"taken key", 2.0, L"2", {}, ole_variant(kBytes)},
      {3, L"thirteen char", 3.0, L"3", {}, ole_variant(kAllBytes)},
      {4, L"d", 4.0, L"4", {}, ole_variant(kBytes)}},
     true,
     true},
};

using report = sql_live::row_report;

class SqlTableLoads : public sql_live::live_test {
 protected:
  std::unique_ptr<sql_table> create(sql_database& database, const std::wstring& name) {
    sql_live::source_table source;
    source.add(L"ID", VT_I4).b_not_null = true;
    source.add(L"TXT", VT_BSTR, 12);
    source.add(L"NUM", VT_R8);
    t_ftd& amount = source.add(L"AMOUNT", VT_DECIMAL);
    amount.precision = 10;
    amount.scale = 2;
    source.add(L"STAMP", VT_DATE);
    source.add(L"BYTES", VT_ARRAY | VT_UI1, 0);
    source.index(L"PK_" + name, {L"ID"}, true, true);
    std::unique_ptr<udb_recordset> rows =
        database.create_table(name, source.columns, source.indexes);
    auto* table = dynamic_cast<sql_table*>(rows.get());
    if (table == nullptr) return nullptr;
    rows.release();
    return std::unique_ptr<sql_table>(table);
  }

  static udb_record make_row(const row_values& values) {
    udb_record row;
    row.add_field(std::make_unique<udb_field>(L"ID", 0, ole_variant(values.id)));
    row.add_field(std::make_unique<udb_field>(L"TXT", 0, values.txt));
    row.add_field(std::make_unique<udb_field>(L"NUM", 0, values.num));
    row.add_field(std::make_unique<udb_field>(L"AMOUNT", 0, values.amount));
    row.add_field(std::make_unique<udb_field>(L"STAMP", 0, values.stamp));
    row.add_field(std::make_unique<udb_field>(L"BYTES", 0, values.bytes));
    return row;
  }

  // The rows one INSERT each: the reports as append_record throws them.
  std::vector<report> write_one_by_one(sql_table& table, const load_case& c) {
    std::vector<report> reports;
    for (size_t k = 0; k < c.rows.size(); ++k) {
      udb_record row = make_row(c.rows[k]);
      try {
        table.append_record(row);
      } catch (const tk_exception& e) {
        reports.push_back({k + 1, e.get_code(), e.what()});
      }
    }
    return reports;
  }

  // The rows in batches: the reports as the outcomes receive them.
  std::vector<report> write_in_batches(sql_table& table, const load_case& c) {
    std::vector<report> reports;
    uint64_t record = 0;
    sql_row_outcomes outcomes;
    outcomes.current_record = [&] { return record; };
    outcomes.row_written = [this](uint64_t) { ++m_written; };
    outcomes.row_failed = [&](uint64_t failed, const tk_exception& failure) {
      reports.push_back({failed, failure.get_code(), failure.what()});
    };
    table.write_in_batches(outcomes);
    for (const row_values& values : c.rows) {
      ++record;
      udb_record row = make_row(values);
      try {
        table.append_record(row);
      } catch (const tk_exception& e) {
        outcomes.row_failed(record, e);
      }
    }
    table.end_batches();
    return reports;
  }

  uint64_t m_written = 0;

  std::vector<cells> contents(const std::string& table) {
    return admin().rows("SELECT ID, HEX(TXT), NUM, AMOUNT, STAMP, HEX(BYTES) FROM " +
                        qualified(table) + " ORDER BY ID");
  }

  // Each case into a table of one INSERT per row and one of batches.
  void check_cases() {
    for (const load_case& c : kCases) {
      SCOPED_TRACE(c.what);
      auto database = open();
      auto reference = create(*database, L"R");
      auto batched = create(*database, L"V");
      ASSERT_TRUE(reference && batched);
      const std::vector<report> expected = write_one_by_one(*reference, c);
      const size_t loads_before = sent_starting("LOAD DATA");
      const size_t inserts_before = sent_starting("INSERT INTO `V`");
      EXPECT_EQ(write_in_batches(*batched, c), expected);
      EXPECT_EQ(contents("V"), contents("R"));
      EXPECT_EQ(batched->get_row_count(), reference->get_row_count());
      if (m_engine.takes_local_loads) {
        EXPECT_EQ(sent_starting("LOAD DATA") > loads_before, c.loads);
        EXPECT_EQ(sent_starting("INSERT INTO `V`") > inserts_before, c.inserts);
      }
      batched.reset();
      reference.reset();
      admin().exec("DROP TABLE " + qualified("R") + ", " + qualified("V"));
    }
  }
};

TEST_F(SqlTableLoads, StoreAndReportWhatOneInsertPerRowDoes) { check_cases(); }

// Loads grow from 1,000 rows and commit together: a row in the second
// load that the server refuses (a CHECK of the table) takes back that load
// alone, and the first stays.
TEST_F(SqlTableLoads, AnUndoneLoadTakesBackItsOwnRowsOnly) {
  constexpr int kRows = 2500;
  constexpr int kRefused = 1500;
  auto database = open();
  auto batched = create(*database, L"V");
  ASSERT_TRUE(batched);
  test_support::mariadb_refuse_text(admin(), qualified("V"), "TXT", "refuse me");
  load_case c{"many rows", {}, true, true};
  for (int id = 1; id <= kRows; ++id)
    c.rows.push_back({id, id == kRefused ? L"refuse me" : L"row", 1.0, L"1", {}, {}});
  // The refused row alone, one INSERT, into V itself: the server's text
  // names the table. The refusal leaves V empty.
  const load_case refused_alone{"the refused row", {c.rows[kRefused - 1]}, false, true};
  const std::vector<report> expected = write_one_by_one(*batched, refused_alone);
  ASSERT_EQ(expected.size(), 1u);
  const std::vector<report> reports = write_in_batches(*batched, c);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (report{kRefused, expected[0].code, expected[0].text}));
  EXPECT_EQ(m_written, kRows - 1u);
  EXPECT_EQ(batched->get_row_count(), kRows - 1u);
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM " + qualified("V")), std::to_string(kRows - 1));
  EXPECT_EQ(sent_starting("ROLLBACK TO SAVEPOINT"), 1u);
}

TEST_F(SqlTableLoads, AServerRefusingLoadsGetsTheInsertsOfTheBatches) {
  const test_support::mariadb_global off(admin(), "local_infile", "0");
  check_cases();
  EXPECT_FALSE(m_engine.takes_local_loads);
  EXPECT_EQ(sent_starting("LOAD DATA"), 1u);  // the first batch only
}

}  // namespace
