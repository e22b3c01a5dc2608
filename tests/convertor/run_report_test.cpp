// The closing texts of a run: the totals line and what a stopped run left.
#include "convertor/run_report.h"

#include <gtest/gtest.h>

#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"

namespace {

TEST(RunReport, TotalsLineIsTheConsolesClosingLine) {
  run_totals totals;
  totals.tables = 3;
  totals.rows_written = 52144;
  totals.rows_failed = 2;
  EXPECT_EQ(run_totals_line(totals), "Converted 3 tables: 52144 rows written, 2 rows failed.");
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
