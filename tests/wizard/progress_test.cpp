// The conversion page's percentage and table line, and the controls of the
// reading page (108) and the conversion page (107): their texts, a bar
// from 0 to 100, and a read-only log box that every activation empties.
#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "GUI2/wizard_sheet.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/wizard/sheet_fixture.h"
#include "wizard/conversion_progress.h"
#include "wizard/wizard_pages.h"

namespace {

/* ---- The percentage ---- */

constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max() / 2;  // 2^63 - 1

struct percent_case {
  const char* what;
  conversion_counters counters;
  uint32_t percent;
};

TEST(ConversionPercent, AddsTheSharesOfTablesRowsAndReader) {
  const std::vector<percent_case> cases = {
      {"third of five tables, half its rows", {5, 2, 1000, 500, 0}, 50},
      {"no tables yet", {0, 0, 0, 0, 0}, 0},
      {"no tables, other counters ignored", {0, 3, 1000, 500, 80}, 0},
      {"table without rows", {4, 1, 0, 0, 0}, 25},
      {"reader's share of the table", {4, 1, 0, 0, 60}, 40},
      // Each share is truncated on its own: 66 + 0, where the exact sum is 67.3.
      {"shares truncated apart", {3, 2, 0, 0, 2}, 66},
      {"rows share divided by the tables", {3, 1, 3, 1, 0}, 33 + 11},
      {"all tables done", {5, 5, 0, 0, 0}, 100},
      {"more rows than reported", {2, 1, 10, 40, 0}, 100},
      {"reader past the end", {1, 0, 0, 0, 250}, 100},
      {"index past the total", {2, 7, 0, 0, 0}, 100},
      {"rows near 2^63, half done", {1, 0, kHuge, kHuge / 2, 0}, 49},
      {"rows near 2^63, all done", {2, 1, kHuge, kHuge, 0}, 100},
      {"2^64 - 1 rows done of one", {1, 0, 1, std::numeric_limits<uint64_t>::max(), 0}, 100},
      {"most tables", {UINT32_MAX, UINT32_MAX - 1, 0, 0, 0}, 99},
  };
  for (const percent_case& c : cases)
    EXPECT_EQ(conversion_percent(c.counters), c.percent) << c.what;
}

TEST(ProcessingTableText, NamesTheTableWhole) {
  EXPECT_EQ(processing_table_text(L"EMP"), L"Processing table 'EMP'");
  EXPECT_EQ(processing_table_text(L""), L"");
  const std::wstring long_name(300, L'T');
  EXPECT_EQ(processing_table_text(long_name), L"Processing table '" + long_name + L"'");
}

/* ---- Pages 108 and 107 ---- */

// The fixed texts: those without an id of their own (the toolkit gives
// them negative ones).
std::set<std::string> static_texts(wxWindow& page) {
  std::set<std::string> texts;
  for (wxWindow* child : page.GetChildren())
    if (dynamic_cast<wxStaticText*>(child) != nullptr && child->GetId() < 0)
      texts.insert(child->GetLabel().utf8_string());
  return texts;
}

template <typename Control>
Control& control(wxWindow& page, int id) {
  auto* found = dynamic_cast<Control*>(page.FindWindow(id));
  if (found == nullptr) throw std::runtime_error("no control " + std::to_string(id));
  return *found;
}

class ProgressPages : public wizard_test::interactive_sheet {};

struct progress_page_case {
  int id;
  std::set<std::string> texts;
};

TEST_F(ProgressPages, ShowTheirTextsBarAndLog) {
  const std::vector<progress_page_case> cases = {
      {kReadingPage,
       {"Please wait until wizard reads Oracle dump file.", "Reading Oracle dump file..."}},
      {kConversionPage,
       {"Database conversion is in progress. Please wait until wizard completes",
        "migrating your Oracle data into MySQL."}},
  };
  for (const progress_page_case& c : cases) {
    SCOPED_TRACE(c.id);
    wizard_page& page = show(c.id);
    EXPECT_EQ(static_texts(page), c.texts);
    EXPECT_EQ(control<wxGauge>(page, 1321).GetRange(), 100);
    EXPECT_EQ(control<wxGauge>(page, 1321).GetValue(), 0);
    auto& log = control<wxTextCtrl>(page, 1016);
    EXPECT_TRUE(log.IsMultiLine());
    EXPECT_FALSE(log.IsEditable());
    EXPECT_EQ(log.GetValue(), "");
  }
  EXPECT_EQ(control<wxStaticText>(show(kConversionPage), 1323).GetLabel(), "");
}

// Coming back to a page (a second read after a failed one) starts from an
// empty log and an empty bar.
TEST_F(ProgressPages, EachActivationStartsAfresh) {
  for (const int id : {kReadingPage, kConversionPage}) {
    SCOPED_TRACE(id);
    wizard_page& page = show(id);
    control<wxTextCtrl>(page, 1016).AppendText("Reading file '/d/exp.dmp'\n");
    control<wxGauge>(page, 1321).SetValue(70);
    if (id == kConversionPage) control<wxStaticText>(page, 1323).SetLabel("Processing table 'EMP'");
    show(kConversionSettingsPage);
    show(id);
    EXPECT_EQ(control<wxTextCtrl>(page, 1016).GetValue(), "");
    EXPECT_FALSE(control<wxTextCtrl>(page, 1016).IsEditable());
    EXPECT_EQ(control<wxGauge>(page, 1321).GetValue(), 0);
    if (id == kConversionPage) {
      EXPECT_EQ(control<wxStaticText>(page, 1323).GetLabel(), "");
    }
  }
}

// The sheet writes the workers' lines into the page being shown.
TEST_F(ProgressPages, TheSheetsLogLinesReachTheBox) {
  for (const int id : {kReadingPage, kConversionPage}) {
    SCOPED_TRACE(id);
    wizard_page& page = show(id);
    m_sheet.write_log(std::wstring(L"Reading file '/d/exp.dmp'\r\n"));
    EXPECT_EQ(control<wxTextCtrl>(page, 1016).GetValue(), "Reading file '/d/exp.dmp'\n");
  }
}

}  // namespace
