// The closing texts of a run: the totals line and what a stopped run left.
#include "convertor/run_report.h"

#include <gtest/gtest.h>

#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"

namespace {

TEST(RunReport, TotalsLineCountsEachOutcomeInItsNumber) {
  const struct {
    run_totals totals;  // tables, written, failed, present, updated
    const char* line;
  } cases[] = {
      {{3, 52144, 2, 0, 0}, "Converted 3 tables: 52144 rows written, 2 rows failed."},
      {{1, 1, 1, 0, 0}, "Converted 1 table: 1 row written, 1 row failed."},
      {{0, 0, 0, 0, 0}, "Converted 0 tables: 0 rows written, 0 rows failed."},
      {{1, 0, 0, 14, 0}, "Converted 1 table: 0 rows written, 0 rows failed, 14 rows already present."},
      {{2, 3, 0, 1, 0}, "Converted 2 tables: 3 rows written, 0 rows failed, 1 row already present."},
      {{1, 2, 0, 0, 5}, "Converted 1 table: 2 rows written, 0 rows failed, 5 rows updated."},
  };
  for (const auto& c : cases) EXPECT_EQ(run_totals_line(c.totals), c.line);
}

// A table that ended at a damaged row is not among the whole ones: it
// follows by name, with its loss where the dump states its row count.
TEST(RunReport, TotalsLineNamesEachTableThatEndedEarly) {
  run_totals totals{7, 18412, 0, 0, 0};
  totals.cut_tables = {{L"PRODUCT", 19999}, {L"ORDERS", std::nullopt}, {L"ONE", 1}};
  EXPECT_EQ(run_totals_line(totals),
            "Converted 7 tables: 18412 rows written, 0 rows failed. PRODUCT ended at a damaged "
            "row; its later rows are lost (19999 rows). ORDERS ended at a damaged row; its later "
            "rows are lost. ONE ended at a damaged row; its later rows are lost (1 row).");
}

TEST(RunReport, CountsAreGroupedByThousands) {
  const struct {
    uint64_t count;
    const wchar_t* text;
  } cases[] = {{0, L"0"},          {999, L"999"},      {1000, L"1,000"},
               {12001, L"12,001"}, {52144, L"52,144"}, {1234567, L"1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(grouped_count(c.count), c.text) << c.count;
}

TEST(RunReport, IncompleteTextNamesWhatTheStopLeftOut) {
  const struct {
    run_stop_point stop;
    const char* text;
  } cases[] = {
      {{L"ZIPCODE", 12001, 52144, 3, false},
       "Table 'ZIPCODE' has 12,001 of 52,144 rows; 3 tables were not converted."},
      {{L"ZIPCODE", 0, 52144, 1, false},
       "Table 'ZIPCODE' has 0 of 52,144 rows; 1 table was not converted."},
      {{L"LAST", 5, 14, 0, false}, "Table 'LAST' has 5 of 14 rows."},
      {{L"WHOLE", 14, 14, 0, false}, "Table 'WHOLE' has 14 of 14 rows."},
      {{L"ONE", 0, 1, 0, false}, "Table 'ONE' has 0 of 1 row."},
      // A classic dump states no count: what the run wrote, and a warning.
      {{L"UNCOUNTED", 7, std::nullopt, 0, false},
       "Table 'UNCOUNTED' has 7 rows and may lack more."},
      {{L"SINGLE", 1, std::nullopt, 0, false}, "Table 'SINGLE' has 1 row and may lack more."},
      {{L"EMPTY", 0, std::nullopt, 0, false}, "Table 'EMPTY' has 0 rows and may lack more."},
      {{L"", 0, std::nullopt, 2, false}, "2 tables were not converted."},
      {{L"", 0, std::nullopt, 0, true}, "The foreign keys were not all created."},
      {{L"", 0, std::nullopt, 0, false}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tk_ucs2_to_utf8(run_incomplete_text(c.stop)), c.text) << c.text;
}

}  // namespace
