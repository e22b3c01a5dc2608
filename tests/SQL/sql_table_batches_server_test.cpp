// Rows written in batches: what the table holds and which rows are
// reported must be what one statement per row gives, on every engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SQL/sql_client_seams.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_table.h"
#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"
#include "tests/SQL/sql_live_fixture.h"
#include "tests/support/log_capture.h"

namespace {

constexpr int kRows = 10000;
// Row 5,000 holds the name the table's CHECK refuses.
constexpr int kRefusedRow = 5000;
constexpr char kRefusedName[] = "refuse me";
// Rows whose ID repeats a taken one: row 1 the row stored before, the
// others rows 5 to 8.
const std::vector<std::pair<int, int>> kDuplicateRows = {
    {1, 0}, {999, 5}, {1000, 6}, {1001, 7}, {kRows, 8}};

int id_of(int record) {
  for (const auto& [row, id] : kDuplicateRows)
    if (row == record) return id;
  return record;
}

udb_record make_row(int record) {
  udb_record row;
  row.add_field(std::make_unique<udb_field>(L"ID", 0, ole_variant(id_of(record))));
  const std::wstring name =
      record == kRefusedRow ? tk_utf8_to_ucs2(kRefusedName) : L"n" + std::to_wstring(record);
  row.add_field(std::make_unique<udb_field>(L"NAME", 0, ole_variant(name)));
  return row;
}

using report = sql_live::row_report;

// The writer's side of the batches: the record being appended, the
// reports, the rows counted; Abort (a throw) at the report numbered so.
struct recorder {
  uint64_t record = 0;
  uint64_t written = 0;
  uint64_t last_written = 0;
  std::vector<report> reports;
  int lost_connections = 0;
  size_t abort_at = 0;
  sql_row_outcomes outcomes;

  recorder() {
    outcomes.current_record = [this] { return record; };
    outcomes.row_written = [this](uint64_t stored) {
      EXPECT_GT(stored, last_written) << "rows stored out of order";
      last_written = stored;
      ++written;
    };
    outcomes.row_failed = [this](uint64_t failed, const tk_exception& failure) {
      reports.push_back({failed, failure.get_code(), failure.what()});
      lost_connections += sql_is_connection_lost(failure);
      if (reports.size() == abort_at) throw tk_final_exception();
    };
  }
};

class SqlTableBatches : public sql_live::live_test {
 protected:
  // T (ID INT primary key, NAME VARCHAR(10)) holding ID 0, created on the
  // engine as the run creates it; the server refuses kRefusedName.
  std::unique_ptr<sql_table> create(sql_database& database, const std::string& engine) {
    m_engine.storage_engine = tk_utf8_to_ucs2(engine);
    sql_live::source_table source;
    source.add(L"ID", VT_I4).b_not_null = true;
    source.add(L"NAME", VT_BSTR, 10);
    source.index(L"PK_T", {L"ID"}, true, true);
    std::unique_ptr<udb_recordset> rows =
        database.create_table(L"T", source.columns, source.indexes);
    auto* table = dynamic_cast<sql_table*>(rows.get());
    if (table == nullptr) return nullptr;
    rows.release();
    test_support::mariadb_refuse_text(admin(), qualified("T"), "NAME", kRefusedName);
    admin().exec("INSERT INTO " + qualified("T") + " VALUES (0, 'before')");
    return std::unique_ptr<sql_table>(table);
  }

  // Appends rows 1 to last; what a row throws goes to the report as a
  // writer reports it.
  static void append_rows(sql_table& table, recorder& seen, int last = kRows) {
    for (int record = 1; record <= last; ++record) {
      seen.record = static_cast<uint64_t>(record);
      udb_record row = make_row(record);
      try {
        table.append_record(row);
      } catch (const tk_exception& e) {
        seen.outcomes.row_failed(seen.record, e);
      }
    }
  }

  std::vector<int> stored_ids() {
    std::vector<int> ids;
    for (const auto& row : admin().rows("SELECT ID FROM " + qualified("T") + " ORDER BY ID"))
      ids.push_back(std::stoi(row[0].value_or("-1")));
    return ids;
  }

  std::optional<std::string> autocommit() {
    if (mysql_query(m_engine.get_connection(), "SELECT @@autocommit") != 0) return std::nullopt;
    MYSQL_RES* rows = mysql_store_result(m_engine.get_connection());
    if (rows == nullptr) return std::nullopt;
    MYSQL_ROW row = mysql_fetch_row(rows);
    std::optional<std::string> value;
    if (row != nullptr && row[0] != nullptr) value = row[0];
    mysql_free_result(rows);
    return value;
  }
};

// The rows the table holds after rows 1 to last, the failing ones aside.
std::vector<int> expected_ids(int last, const std::set<uint64_t>& failed) {
  std::vector<int> ids = {0};
  for (int record = 1; record <= last; ++record)
    if (failed.count(static_cast<uint64_t>(record)) == 0) ids.push_back(id_of(record));
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_F(SqlTableBatches, ReportEachRefusedRowAsOneStatementPerRowDoesOnEveryEngine) {
  // The reports of one statement per row, the reference.
  std::vector<report> per_row;
  {
    auto database = open();
    auto table = create(*database, "InnoDB");
    ASSERT_TRUE(table);
    recorder seen;
    append_rows(*table, seen);
    per_row = seen.reports;
    admin().exec("DROP TABLE " + qualified("T"));
  }
  std::set<uint64_t> failed;
  for (const report& r : per_row) failed.insert(r.record);
  ASSERT_EQ(failed, (std::set<uint64_t>{1, 999, 1000, 1001, kRefusedRow, kRows}));

  for (const char* engine : {"InnoDB", "MyISAM", "Aria"}) {
    SCOPED_TRACE(engine);
    auto database = open();
    auto table = create(*database, engine);
    ASSERT_TRUE(table);
    const size_t inserts_before = sent_starting("INSERT");
    recorder seen;
    table->write_in_batches(seen.outcomes);
    append_rows(*table, seen);
    table->end_batches();
    EXPECT_EQ(seen.reports, per_row);
    EXPECT_EQ(seen.written, static_cast<uint64_t>(kRows - 6));
    EXPECT_EQ(table->get_row_count(), static_cast<uint64_t>(kRows - 6));
    EXPECT_EQ(stored_ids(), expected_ids(kRows, failed));
    EXPECT_EQ(autocommit(), "1");
    if (std::string(engine) == "InnoDB") {
      // One load, undone: its rows again as ten INSERTs of 1,000 rows, the
      // four holding a refused row again row by row.
      EXPECT_EQ(sent_starting("INSERT") - inserts_before, 10u + 4 * 1000u);
    }
    table.reset();
    admin().exec("DROP TABLE " + qualified("T"));
  }
}

// A table the run has just created is not asked for what the run wrote:
// its storage engine, unless the server substituted another one (a warning
// of the CREATE TABLE), and its keys, until a row is written by key.
TEST_F(SqlTableBatches, ACreatedTableIsAskedOnlyWhatTheRunDidNotWrite) {
  const std::string engine_question = "SELECT ENGINE FROM information_schema.TABLES";
  struct engine_case {
    const char* engine;
    const char* sql_mode;
    size_t engine_questions;
  };
  for (const engine_case& c : {engine_case{"InnoDB", "STRICT_TRANS_TABLES", 0},
                               engine_case{"MyISAM", "STRICT_TRANS_TABLES", 0},
                               // Substituted with a warning: the server's own engine.
                               engine_case{"NoSuchEngine", "", 1}}) {
    SCOPED_TRACE(c.engine);
    auto database = open();
    ASSERT_EQ(mysql_query(m_engine.get_connection(),
                          ("SET SESSION sql_mode='" + std::string(c.sql_mode) + "'").c_str()),
              0);
    const size_t questions_before = sent_starting(engine_question);
    const size_t loads_before = sent_starting("LOAD DATA");
    const size_t key_questions_before = sent_starting("SHOW INDEX FROM `T`");
    auto table = create(*database, c.engine);
    ASSERT_TRUE(table);
    recorder seen;
    table->write_in_batches(seen.outcomes);
    append_rows(*table, seen, 10);
    table->end_batches();
    EXPECT_EQ(sent_starting(engine_question) - questions_before, c.engine_questions);
    const bool transactional = std::string(c.engine) != "MyISAM";
    EXPECT_EQ(sent_starting("LOAD DATA") - loads_before, transactional ? 1u : 0u);
    EXPECT_EQ(sent_starting("SHOW INDEX FROM `T`"), key_questions_before);
    EXPECT_EQ(stored_ids(), expected_ids(10, {1}));

    // Rewriting a row by its key reads the keys, once.
    udb_record row;
    row.add_field(std::make_unique<udb_field>(L"ID", 0, ole_variant(2)));
    row.add_field(std::make_unique<udb_field>(L"NAME", 10, ole_variant(L"renamed")));
    table->update1(row);
    table->update1(row);
    EXPECT_EQ(sent_starting("SHOW INDEX FROM `T`"), key_questions_before + 1);
    EXPECT_EQ(admin().value("SELECT NAME FROM " + qualified("T") + " WHERE ID = 2"), "renamed");
    table.reset();
    admin().exec("DROP TABLE " + qualified("T"));
  }
}

TEST_F(SqlTableBatches, AbortAtAReportKeepsTheRowsBeforeItOnly) {
  for (const char* engine : {"InnoDB", "MyISAM"}) {
    SCOPED_TRACE(engine);
    auto database = open();
    auto table = create(*database, engine);
    ASSERT_TRUE(table);
    recorder seen;
    seen.abort_at = 3;
    table->write_in_batches(seen.outcomes);
    // Loaded batches are answered at their end: the abort may come there.
    EXPECT_THROW(
        {
          append_rows(*table, seen);
          table->end_batches();
        },
        tk_final_exception);
    table.reset();  // as the run's way out releases it
    ASSERT_EQ(seen.reports.size(), 3u);
    EXPECT_EQ(seen.reports.back().record, 1000u);
    EXPECT_EQ(stored_ids(), expected_ids(998, {1, 999}));
    EXPECT_EQ(autocommit(), "1");
    admin().exec("DROP TABLE " + qualified("T"));
  }
}

TEST_F(SqlTableBatches, LargeRowsGoAloneInTheirPlace) {
  m_engine.takes_local_loads = false;  // the batches' statements are read back
  auto database = open();
  sql_live::source_table source;
  source.add(L"ID", VT_I4);
  source.add(L"DATA", VT_BSTR, 0);  // LONGTEXT
  std::unique_ptr<udb_recordset> rows =
      database->create_table(L"L", source.columns, source.indexes);
  auto* table = dynamic_cast<sql_table*>(rows.get());
  ASSERT_NE(table, nullptr);
  recorder seen;
  table->write_in_batches(seen.outcomes);
  for (int id = 1; id <= 5; ++id) {
    seen.record = static_cast<uint64_t>(id);
    udb_record row;
    row.add_field(std::make_unique<udb_field>(L"ID", 0, ole_variant(id)));
    const std::wstring data(id == 3 ? 1100000 : 10, L'x');
    row.add_field(std::make_unique<udb_field>(L"DATA", 0, ole_variant(data)));
    ASSERT_NO_THROW(table->append_record(row));
  }
  table->end_batches();
  EXPECT_TRUE(seen.reports.empty());
  EXPECT_EQ(seen.written, 5u);
  // Rows 1-2 in a batch, row 3 prepared, rows 4-5 in a batch, in that order.
  std::vector<std::string> order;
  for (const auto& entry : statements_of(mysql_thread_id(m_engine.get_connection()))) {
    if (entry.command == "Prepare") order.push_back("prepare");
    if (entry.command == "Query" && entry.argument.rfind("INSERT", 0) == 0)
      order.push_back(entry.argument.substr(entry.argument.find("VALUES")));
  }
  const std::string ten(10, 'x');
  EXPECT_EQ(order,
            (std::vector<std::string>{"VALUES (1, '" + ten + "'),(2, '" + ten + "')", "prepare",
                                      "VALUES (4, '" + ten + "'),(5, '" + ten + "')"}));
  EXPECT_EQ(admin().value("SELECT GROUP_CONCAT(ID ORDER BY ID) FROM " + qualified("L")),
            "1,2,3,4,5");
}

TEST_F(SqlTableBatches, ABatchHoldsRowsOfOneColumnListAndCountsThemWhenStored) {
  m_engine.takes_local_loads = false;  // the batches' statements are rewritten
  auto database = open();
  sql_live::source_table source;
  source.add(L"ID", VT_I4);
  source.add(L"NAME", VT_BSTR, 20);
  std::unique_ptr<udb_recordset> rows =
      database->create_table(L"M", source.columns, source.indexes);
  auto* table = dynamic_cast<sql_table*>(rows.get());
  ASSERT_NE(table, nullptr);
  recorder seen;
  table->write_in_batches(seen.outcomes);
  auto append = [&](uint64_t record, std::vector<std::pair<const wchar_t*, ole_variant>> cells) {
    seen.record = record;
    udb_record row;
    for (auto& [name, value] : cells)
      row.add_field(std::make_unique<udb_field>(name, 0, std::move(value)));
    table->append_record(row);
  };
  append(1, {{L"ID", ole_variant(1)}, {L"NAME", ole_variant(L"x")}});
  // A row that does not fit the table fails alone; the batch goes on.
  EXPECT_THROW(append(9, {{L"ID", ole_variant(9)}, {L"NOPE", ole_variant(L"z")}}), tk_exception);
  append(2, {{L"ID", ole_variant(2)}, {L"NAME", ole_variant(L"y")}});
  EXPECT_EQ(sent_starting("INSERT"), 0u);
  EXPECT_EQ(seen.written, 0u);
  // Another column list sends the batch before it; its answer is read
  // when the next batch goes.
  append(3, {{L"ID", ole_variant(3)}});
  EXPECT_EQ(seen.written, 0u);

  // The server refuses the next batch (its statements are made to name a
  // missing table): each of its rows is refused on its own, and none is
  // counted.
  append(4, {{L"ID", ole_variant(4)}});
  sql_client_seams seams;
  seams.rewrite = [](const std::string& statement) {
    const std::string table = "INSERT INTO `M`(";
    return statement.rfind(table, 0) == 0 ? "INSERT INTO `M_gone`(" + statement.substr(table.size())
                                          : statement;
  };
  const sql_client_seams_guard guard(seams);
  table->end_batches();
  // The server's log shows a statement only once the server has begun it,
  // which for a batch sent without waiting is known only now.
  EXPECT_EQ(sent_starting("INSERT INTO `M`(`ID`, `NAME`) VALUES (1, 'x'),(2, 'y')"), 1u);
  EXPECT_EQ(seen.written, 2u);
  ASSERT_EQ(seen.reports.size(), 2u);
  EXPECT_EQ(seen.reports[0].record, 3u);
  EXPECT_EQ(seen.reports[1].record, 4u);
  for (const report& r : seen.reports) EXPECT_EQ(r.code, 0x400000 + 1146) << r;
  EXPECT_EQ(table->get_row_count(), 2u);
  EXPECT_EQ(admin().value("SELECT GROUP_CONCAT(ID ORDER BY ID) FROM " + qualified("M")), "1,2");
  EXPECT_EQ(autocommit(), "1");
}

// A table dropped while batches are on sends what is pending and only logs
// a refusal: a writer that stops on an exception ends no batches itself.
TEST_F(SqlTableBatches, TheDestructorSendsThePendingRowsAndOnlyLogsAFailure) {
  test_support::log_capture log(3);
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    auto database = open();
    auto table = create(*database, "InnoDB");
    ASSERT_TRUE(table);
    recorder seen;
    table->write_in_batches(seen.outcomes);
    append_rows(*table, seen, 3);
    if (refused) admin().exec("DROP TABLE " + qualified("T"));
    EXPECT_NO_THROW(table.reset());
    EXPECT_TRUE(seen.reports.empty());
    EXPECT_EQ(autocommit(), "1");
    if (!refused) {
      EXPECT_EQ(stored_ids(), std::vector<int>({0, 2, 3}));  // row 1 repeats ID 0
      admin().exec("DROP TABLE " + qualified("T"));
    }
  }
  EXPECT_NE(log.text().find("Table 'T': ERROR '"), std::string::npos);
}

TEST_F(SqlTableBatches, ALostConnectionIsReportedOnceForTheBatch) {
  auto database = open();
  auto table = create(*database, "InnoDB");
  ASSERT_TRUE(table);
  recorder seen;
  table->write_in_batches(seen.outcomes);
  append_rows(*table, seen, 900);  // all pending: fewer than a batch
  ASSERT_TRUE(seen.reports.empty());
  admin().exec("KILL " + std::to_string(mysql_thread_id(m_engine.get_connection())));
  table->end_batches();
  ASSERT_EQ(seen.reports.size(), 1u);
  EXPECT_EQ(seen.reports[0].record, 1u);
  EXPECT_EQ(seen.lost_connections, 1) << seen.reports[0];
  EXPECT_EQ(stored_ids(), std::vector<int>{0});
}

}  // namespace
