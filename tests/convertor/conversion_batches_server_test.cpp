// A live run writes a table's rows in batches: every refused row is still
// reported with its table, record number and the server's text, the others
// are all stored, and Abort at a report keeps only the rows before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/conversion_fakes.h"
#include "tests/support/log_capture.h"
#include "tests/support/mariadb_test.h"

namespace convertor_test {
namespace {

constexpr long kRows = 10000;
// Rows 1 and 5,000 hold the name the server refuses (a CHECK it gets once
// the run has created T); rows 999, 1,000, 1,001 and 10,000 repeat the IDs
// of rows 2 to 5.
const std::set<long> kRefused = {1, 5000};
constexpr char kRefusedName[] = "refuse me";
const std::vector<std::pair<long, long>> kRepeats = {{999, 2}, {1000, 3}, {1001, 4}, {kRows, 5}};

long id_of(long record) {
  for (const auto& [row, id] : kRepeats)
    if (row == record) return id;
  return record;
}

source_table numbered_rows() {
  source_table t;
  t.name = L"T";
  t.columns = {column(L"ID", VT_I4, true), column(L"NAME", VT_BSTR)};
  t.columns[1].size = 10;
  t.indexes.push_back(udb_index(L"PK_T", true, true, false, {L"ID"}));
  for (long record = 1; record <= kRows; ++record)
    t.rows.push_back({ole_variant(static_cast<int>(id_of(record))),
                      ole_variant(kRefused.count(record) != 0 ? tk_utf8_to_ucs2(kRefusedName)
                                                              : L"n" + std::to_wstring(record))});
  return t;
}

// The source's table, calling the hook (once in all) as its first row is
// read: the run has created the table by then.
class hooked_table : public fake_source_table {
 public:
  hooked_table(const source_table& source, int& rows_read, std::function<void()>& hook)
      : fake_source_table(source, rows_read), m_hook(hook) {}
  udb_record* get_item1() override {
    if (m_hook) std::exchange(m_hook, nullptr)();
    return fake_source_table::get_item1();
  }

 private:
  std::function<void()>& m_hook;
};

class hooked_source : public fake_source {
 public:
  hooked_source(source_table table, std::function<void()> hook)
      : fake_source({std::move(table)}), m_hook(std::move(hook)) {}
  std::unique_ptr<udb_recordset> get_table(const std::wstring& name, int option) override {
    fake_source::get_table(name, option);  // refuses another name
    return std::make_unique<hooked_table>(tables.front(), rows_read, m_hook);
  }

 private:
  std::function<void()> m_hook;
};

class ConversionBatches : public test_support::mariadb_test {
 protected:
  void SetUp() override {
    mariadb_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_database = own_database("batched_rows");
    admin().exec("DROP DATABASE IF EXISTS " + m_database);
    job.store_mysql_settings(settings().host, settings().user, settings().password,
                             std::to_string(settings().port));
    job.connect_mysql_server();
    job.dest = tk_utf8_to_ucs2(m_database);
    job.src = L"/nonexistent/T.dmp";
    job.run_source = std::make_unique<hooked_source>(numbered_rows(), [this] {
      test_support::mariadb_refuse_text(admin(), m_database + ".T", "NAME", kRefusedName);
    });
    job.selected_tables = {L"T"};
    job.check_dest();
  }

  std::vector<long> stored_ids() {
    std::vector<long> ids;
    for (const auto& row : admin().rows("SELECT ID FROM " + m_database + ".T ORDER BY ID"))
      ids.push_back(std::stol(row.at(0).value_or("-1")));
    return ids;
  }

  // The IDs of rows 1 to last but the refused ones.
  static std::vector<long> ids_up_to(long last) {
    std::vector<long> ids;
    for (long record = 1; record <= last; ++record) {
      const bool repeat = id_of(record) != record;
      if (kRefused.count(record) == 0 && !repeat) ids.push_back(record);
    }
    return ids;
  }

  test_support::log_capture log{3};
  recording_handler handler;
  wrenfeld_convertor job{wrenfeld_settings::agent};
  std::string m_database;
};

TEST_F(ConversionBatches, EveryRefusedRowIsReportedAndTheOthersStored) {
  job();
  std::vector<std::string> contexts;
  for (const report& r : handler.reports) {
    contexts.push_back(r.context);
    const bool refused = r.context == "T, record #1" || r.context == "T, record #5000";
    EXPECT_NE(r.message.find(refused ? "CONSTRAINT `REFUSED_TEXT` failed" : "Duplicate entry"),
              std::string::npos)
        << r.context << ": " << r.message;
    EXPECT_FALSE(r.no_stop);
  }
  EXPECT_EQ(contexts,
            (std::vector<std::string>{"T, record #1", "T, record #999", "T, record #1000",
                                      "T, record #1001", "T, record #5000", "T, record #10000"}));
  EXPECT_EQ(stored_ids(), ids_up_to(kRows));
  EXPECT_EQ(job.get_totals().rows_written, static_cast<uint64_t>(kRows - 6));
  EXPECT_EQ(job.get_totals().rows_failed, 6u);
  EXPECT_TRUE(log.has_line("Table 'T' (10000 records) is converted"));
  EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
}

TEST_F(ConversionBatches, AbortAtTheThirdReportKeepsTheRowsBeforeIt) {
  handler.abort_at = 3;
  job();
  ASSERT_EQ(handler.reports.size(), 3u);
  EXPECT_EQ(handler.reports.back().context, "T, record #1000");
  EXPECT_EQ(stored_ids(), ids_up_to(999));
  EXPECT_EQ(job.get_outcome(), run_outcome::aborted);
}

// A date column's type follows the rows the table holds: the refused row,
// the only one with a time of day, must not turn DATE into DATETIME,
// although its batch had taken it before the server refused it.
TEST_F(ConversionBatches, DateStatisticsCountOnlyTheRowsStored) {
  source_table days;
  days.name = L"D";
  days.columns = {column(L"ID", VT_I4, true), column(L"DAY", VT_DATE)};
  days.indexes.push_back(udb_index(L"PK_D", true, true, false, {L"ID"}));
  days.rows = {{ole_variant(1), day("2000-01-01 00:00:00")},
               {ole_variant(1), day("2000-01-02 10:30:00")},
               {ole_variant(2), day("2000-01-03 00:00:00")}};
  job.run_source = std::make_unique<fake_source>(std::vector<source_table>{days});
  job.selected_tables = {L"D"};
  job();
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].context, "D, record #2");
  EXPECT_EQ(admin().value("SELECT GROUP_CONCAT(DAY ORDER BY ID) FROM " + m_database + ".D"),
            "2000-01-01,2000-01-03");
  EXPECT_EQ(admin().value("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                          m_database + "' AND TABLE_NAME='D' AND COLUMN_NAME='DAY'"),
            "date");
}

}  // namespace
}  // namespace convertor_test
