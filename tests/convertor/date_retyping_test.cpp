// Date statistics and the retyping statements they lead to, from the values
// of a table's rows to the ALTER TABLE text, and the statements run once,
// after their own table, on a destination that may refuse them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_exception.h"
#include "TK/tk_exception.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_database.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "convertor/dates_map.h"
#include "convertor/mysql_converter_impl.h"
#include "tests/UDB/udb_test_database.h"
#include "tests/support/log_capture.h"
#include "values/ole_date.h"

namespace {

// A converter as a script run in the default dialect sets it up.
struct script_converter : mysql_converter_impl {
  // The tests that build statements use this type. Those that only run prepared ones use
  // mysql_converter_impl directly and leave the version alone.
  script_converter() { engine.server_version = 0x40100; }
};

// The order of the list becomes the column order, which the row fields built by row_of must match.
// Callers pass the addresses of their own locals.
udb_schema schema_of(std::initializer_list<t_ftd*> columns) {
  udb_schema schema;
  for (t_ftd* column : columns) schema.push_back(column);
  return schema;
}

// A date value as a dump delivers it; "" for a NULL cell, "!" + text for a
// value that is text and no date.
ole_variant cell(const std::string& text) {
  // The empty case goes first, so that a NULL cell never reaches ole_date as a text to parse.
  if (text.empty()) return ole_variant();
  if (text[0] == '!') return ole_variant(text.substr(1));
  return ole_variant(ole_date(text));
}

// Fields are called C0, C1 and so on, never the names of the schema's columns, so a value finds
// its column by position alone.
std::unique_ptr<udb_record> row_of(const std::vector<std::string>& texts) {
  auto row = std::make_unique<udb_record>();
  for (size_t i = 0; i < texts.size(); ++i)
    row->add_field(std::make_unique<udb_field>(L"C" + std::to_wstring(i), 0, cell(texts[i])));
  return row;
}

// The statements one table stores: column D (a date column) fed the values.
std::vector<std::wstring> statements_for(const std::vector<std::string>& values,
                                         bool not_null = false) {
  // The date column sits second, behind a number that stays NULL in each row, so statistics that
  // read the wrong field would see no date at all.
  t_ftd number(10, L"N", VT_I4, false, false, ole_variant(), 0, L"");
  t_ftd date(8, L"D", VT_DATE, not_null, false, ole_variant(), t_ftd_trusted_date, L"");
  const udb_schema columns = schema_of({&number, &date});
  dates_map map(L"T", columns, true);
  for (const std::string& value : values) {
    auto row = row_of({"", value});
    map.add_rec_stat(row.get());
  }
  script_converter impl;
  impl.date_post_process(L"T", columns, udb_indexes(), map);
  return impl.queries;
}

// Each mix is fed row by row to a new map and gives at most one statement. NULL cells do not
// count: two dates and a NULL still give DATE, while only NULLs, or no rows, leave the column as
// created.
TEST(DateStatistics, EachMixOfValuesGivesItsType) {
  struct mix {
    const char* what;
    std::vector<std::string> values;
    const wchar_t* statement;  // null: none
  };
  // CHAR(19) is the width of a full date with time: 10 for "2001-02-03", 1 for the space and 8 for
  // "04:05:06". Order matters for text values: text first, or text after times, gives CHAR(19),
  // while text after a date leaves DATE. Once dates and times of day have met, later values do not
  // undo the mix.
  const mix mixes[] = {
      {"dates only", {"2001-02-03", "1999-12-31", ""}, L"ALTER TABLE `T` MODIFY `D` DATE"},
      {"times only", {"10:00:00", "", "23:59:59"}, L"ALTER TABLE `T` MODIFY `D` TIME"},
      {"date then time of day",
       {"2001-02-03", "10:00:00"},
       L"ALTER TABLE `T` MODIFY `D` CHAR(19) CHARACTER SET utf8"},
      {"time then date",
       {"10:00:00", "2001-02-03"},
       L"ALTER TABLE `T` MODIFY `D` CHAR(19) CHARACTER SET utf8"},
      {"time then date with time",
       {"10:00:00", "2001-02-03 04:05:06"},
       L"ALTER TABLE `T` MODIFY `D` CHAR(19) CHARACTER SET utf8"},
      {"date with time then time",
       {"2001-02-03 04:05:06", "10:00:00"},
       L"ALTER TABLE `T` MODIFY `D` CHAR(19) CHARACTER SET utf8"},
      {"dates with and without time", {"2001-02-03", "2001-02-03 04:05:06", "2002-01-01"}, nullptr},
      {"dates with time only", {"2001-02-03 04:05:06"}, nullptr},
      {"all NULL", {"", ""}, nullptr},
      {"no rows", {}, nullptr},
      {"first value no date",
       {"!abc", "2001-02-03"},
       L"ALTER TABLE `T` MODIFY `D` CHAR(19) CHARACTER SET utf8"},
      {"a later value no date", {"2001-02-03", "!abc"}, L"ALTER TABLE `T` MODIFY `D` DATE"},
      {"times then text",
       {"10:00:00", "!abc"},
       L"ALTER TABLE `T` MODIFY `D` CHAR(19) CHARACTER SET utf8"},
      {"mixed stays mixed",
       {"2001-02-03", "10:00:00", "2001-02-03 04:05:06"},
       L"ALTER TABLE `T` MODIFY `D` CHAR(19) CHARACTER SET utf8"},
  };
  for (const mix& m : mixes) {
    // Names the failing mix, since all of them share the same assertion lines.
    SCOPED_TRACE(m.what);
    const auto stored = statements_for(m.values);
    if (m.statement == nullptr) {
      EXPECT_TRUE(stored.empty()) << (stored.empty()
                                          ? ""
                                          : std::string(stored[0].begin(), stored[0].end()));
    } else {
      // This has to stop the test on a wrong count, because the next line reads the first element.
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(stored[0], m.statement);
    }
  }
}

TEST(DateStatistics, OnlyDateColumnsAreWatchedAndShortRowsChangeNothing) {
  t_ftd text(10, L"S", VT_BSTR, false, false, ole_variant(), 0, L"");
  t_ftd date(8, L"D", VT_DATE, false, false, ole_variant(), 1, L"");
  // The null entry stands for a column without a description. It gets no entry but still takes up
  // a position, so D must come out with index 2, not 1.
  const std::vector<t_ftd*> columns{&text, nullptr, &date};
  dates_map only(L"T", columns, true);
  ASSERT_EQ(only.entries().size(), 1u);
  EXPECT_EQ(only.entries()[0].index, 2u);
  EXPECT_EQ(only.entries()[0].name, L"D");
  EXPECT_EQ(only.entries()[0].date_flag, 1);
  // With false the text column is watched too, its date_flag being the 0 it was built with. The
  // null column is left out here as well, hence two entries and not three.
  dates_map every(L"T", columns, false);
  ASSERT_EQ(every.entries().size(), 2u);
  EXPECT_EQ(every.entries()[0].date_flag, 0);

  // The row has one field, at position 0, while the watched column is at 2. That field holds a
  // real date, so reading any wrong position would set seen.
  auto short_row = row_of({"2001-02-03"});
  only.add_rec_stat(short_row.get());
  // A null record is accepted and counts as no value.
  only.add_rec_stat(nullptr);
  EXPECT_FALSE(only.entries()[0].seen);
}

// The statements stored for table T whose only column holds one date.
std::vector<std::wstring> retypings_of_one_date(t_ftd& column) {
  const udb_schema columns = schema_of({&column});
  dates_map map(L"T", columns, true);
  auto row = row_of({"2001-02-03"});
  map.add_rec_stat(row.get());
  script_converter impl;
  impl.date_post_process(L"T", columns, udb_indexes(), map);
  return impl.queries;
}

TEST(DateRetyping, NotNullAndDefaultFollowTheColumn) {
  // The single row would give a bare DATE. MODIFY restates the whole column definition, so NOT
  // NULL and the default must be repeated or the column would lose them.
  t_ftd date(8, L"D", VT_DATE, true, false, ole_variant(ole_date("2001-02-03")), 1, L"");
  const std::vector<std::wstring> statements = retypings_of_one_date(date);
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_EQ(statements[0], L"ALTER TABLE `T` MODIFY `D` DATE NOT NULL DEFAULT '2001-02-03'");
}

// Later rows take the current moment with its time of day: DATE would cut
// it, so the column stays as created.
TEST(DateRetyping, AColumnDefaultingToTheCurrentMomentKeepsItsType) {
  // The default value itself is empty, so only the flag tells of the current moment. The date fed
  // by the helper would otherwise lead to DATE, as in the test above.
  t_ftd date(8, L"D", VT_DATE, true, false, ole_variant(), t_ftd_trusted_date | t_ftd_current_date,
             L"");
  EXPECT_TRUE(retypings_of_one_date(date).empty());
}

TEST(DateRetyping, ALongTableNameIsCutInsideTheBackquotes) {
  // 70 characters go in and 63 come out, with the closing backquote still in place. Cutting the
  // name after quoting it would lose that backquote and break the statement.
  const std::wstring name(70, L'X');
  t_ftd date(8, L"D", VT_DATE, false, false, ole_variant(), 1, L"");
  const udb_schema columns = schema_of({&date});
  dates_map map(name, columns, true);
  auto row = row_of({"10:00:00"});
  map.add_rec_stat(row.get());
  script_converter impl;
  impl.date_post_process(name, columns, udb_indexes(), map);
  ASSERT_EQ(impl.queries.size(), 1u);
  EXPECT_EQ(impl.queries[0], L"ALTER TABLE `" + std::wstring(63, L'X') + L"` MODIFY `D` TIME");
}

// Source (A date, B text, C date); the edits delete A and rename C to BORN,
// so the created table is (B, BORN).
TEST(DateRetyping, StatementsFollowTheColumnsThroughTheTableEdits) {
  t_ftd a(8, L"A", VT_DATE, false, false, ole_variant(), 1, L"");
  t_ftd b(20, L"B", VT_BSTR, false, false, ole_variant(), 0, L"");
  t_ftd c(8, L"C", VT_DATE, false, false, ole_variant(), 1, L"");
  // The map is built on the source columns, so it watches A at 0 and C at 2, and the row below is
  // laid out the same way.
  dates_map map(L"T", {&a, &b, &c}, true);
  auto row = row_of({"2001-02-03", "!x", "1999-01-01"});
  map.add_rec_stat(row.get());

  t_ftd b2 = b;
  t_ftd born = c;
  born.name = L"BORN";
  const udb_schema created = schema_of({&b2, &born});
  // The callback takes a source name and returns its position in the created table, or -1 for a
  // deleted column. It is applied after the row is counted, as rows come in source order. C moves
  // from 2 to 1 and takes the name BORN from the created schema; A saw a date too but gets no
  // statement.
  map.follow_columns([](const std::wstring& source) -> long {
    if (source == L"A") return -1;
    return source == L"C" ? 1 : 0;
  });
  script_converter impl;
  impl.date_post_process(L"T", created, udb_indexes(), map);
  ASSERT_EQ(impl.queries.size(), 1u);
  EXPECT_EQ(impl.queries[0], L"ALTER TABLE `T` MODIFY `BORN` DATE");
}

TEST(DateRetyping, AnEntryOutsideTheCreatedColumnsGetsNoStatement) {
  t_ftd a(8, L"A", VT_DATE, false, false, ole_variant(), 1, L"");
  t_ftd b(8, L"B", VT_DATE, false, false, ole_variant(), 1, L"");
  dates_map map(L"T", {&a, &b}, true);
  auto row = row_of({"2001-02-03", "2001-02-03"});
  map.add_rec_stat(row.get());
  script_converter impl;
  // The map watches positions 0 and 1 but the schema passed here has only position 0. The entry
  // for B must be skipped, not used to index past the end.
  impl.date_post_process(L"T", schema_of({&a}), udb_indexes(), map);
  ASSERT_EQ(impl.queries.size(), 1u);
  EXPECT_EQ(impl.queries[0], L"ALTER TABLE `T` MODIFY `A` DATE");
}

// A destination that records statements and refuses those it is told to.
class statement_sink : public test_support::test_database {
 public:
  std::unique_ptr<udb_recordset> query(const std::wstring& statement) override {
    // Recorded before the refusal, so seen lists each attempt, including those that throw.
    seen.push_back(statement);
    if (statement.find(L"`BAD`") != std::wstring::npos)
      throw sql_exception("Incorrect date value", 1292);
    // There is no result set to hand back, so code under test must cope with a null one.
    return nullptr;
  }
  std::vector<std::wstring> seen;
};

TEST(DateRetyping, EachStoredStatementRunsOnceAndRefusalsAreOnlyLogged) {
  test_support::log_capture log(3);
  mysql_converter_impl impl;
  statement_sink sink;
  impl.queries = {L"ALTER TABLE `BAD` MODIFY `D` DATE"};
  // The sink throws here, and the exception must stay inside the call, or the test would end at
  // this line.
  impl.mysql_refine_types(sink);
  EXPECT_TRUE(impl.queries.empty()) << "a refused statement is not kept either";
  impl.queries.push_back(L"ALTER TABLE `GOOD` MODIFY `D` TIME");
  impl.mysql_refine_types(sink);
  // The list is empty by now, so this call must send nothing; a repeat would show up as a third
  // element in seen.
  impl.mysql_refine_types(sink);
  const std::vector<std::wstring> expected{L"ALTER TABLE `BAD` MODIFY `D` DATE",
                                           L"ALTER TABLE `GOOD` MODIFY `D` TIME"};
  EXPECT_EQ(sink.seen, expected);
  EXPECT_TRUE(impl.queries.empty());
  EXPECT_TRUE(log.has_line("Got exception: Incorrect date value"));
}

TEST(DateRetyping, AScriptsOpenTableLockEndsBeforeTheStatements) {
  mysql_converter_impl impl;
  statement_sink sink;
  // While LOCK TABLES is in force, MySQL lets a session use only the tables it has locked, so the
  // lock has to end before other tables are altered.
  impl.engine.tables_locked = true;
  impl.mysql_refine_types(sink);
  EXPECT_TRUE(sink.seen.empty()) << "nothing to run, the lock stays";
  EXPECT_TRUE(impl.engine.tables_locked);
  impl.queries = {L"ALTER TABLE `EMP` MODIFY `D` DATE"};
  impl.mysql_refine_types(sink);
  // The first call cleared both the list and the flag, so neither UNLOCK TABLES nor the ALTER may
  // be sent again.
  impl.mysql_refine_types(sink);
  const std::vector<std::wstring> expected{L"UNLOCK TABLES", L"ALTER TABLE `EMP` MODIFY `D` DATE"};
  EXPECT_EQ(sink.seen, expected);
  EXPECT_FALSE(impl.engine.tables_locked);
}

TEST(DateRetyping, StoringAStatementIsLoggedForTheUser) {
  test_support::log_capture log(3);
  // The result is dropped on purpose: the log line must appear when the statement is stored, with
  // no destination involved. The capture has to exist before this call.
  statements_for({"2001-02-03"});
  EXPECT_TRUE(log.has_line("Store SQL query: ALTER TABLE `T` MODIFY `D` DATE"));
}

}  // namespace
