// The table page with many long names, some of them selected, and "Add
// Query" with a query of several lines fit their controls; both leave a
// screenshot in the build's artifacts/wizard folder.
#include <gtest/gtest.h>
#include <wx/listbox.h>

#include <string>
#include <vector>

#include "GUI2/wizard_sheet.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/temp_dir.h"
#include "tests/wizard/window_checks.h"
#include "wizard/add_query_dialog.h"
#include "wizard/wizard_pages.h"

namespace {

using namespace wizard_test;

// A classic dump of the tables, one row of ID NUMBER each.
std::string tables_dump(const std::vector<std::string>& tables) {
  const auto form = dumpgen::export_form::v10;
  dumpgen::statement_writer writer(dumpgen::header_for(form));
  for (const std::string& table : tables) {
    writer.table_marker(table);
    writer.create_table(table, "\"ID\" NUMBER(10, 0)");
    dumpgen::insert_block(writer, table, "\"ID\"",
                          dumpgen::descriptor_block(form, {{dumpgen::desc_type::number, 22}}),
                          {dumpgen::row(form, {dumpgen::cell(dumpgen::oracle_number("1"))})});
    writer.end_table();
  }
  writer.exit_trailer();
  return writer.bytes();
}

TEST(TablesLayout, ThePageFitsTwoHundredLongNames) {
  wrenfeld_convertor job{wrenfeld_settings::agent};
  test_support::temp_dir files;
  std::vector<std::string> tables;
  for (int i = 0; i < 200; ++i) {
    std::string number = std::to_string(i);
    number.insert(0, 3 - number.size(), '0');
    tables.push_back("CUSTOMER_ORDER_LINE_ITEMS_" + number + "X");  // 30 characters
    if (i % 9 == 0) job.profile_tables.emplace_back(tk_utf8_to_ucs2(tables.back()), L"");
  }
  const std::string dump = files.file("many.dmp");
  test_support::write_file(dump, tables_dump(tables));
  job.src = tk_utf8_to_ucs2(dump);
  job.dest = tk_utf8_to_ucs2(files.file("many.sql"));
  job.direct = false;

  wizard_sheet sheet(wrenfeld_convertor::get_title());
  for (auto& page : make_wizard_pages(wizard_mode::interactive)) sheet.add_page(std::move(page));
  // From inside the sheet's own run, so that it has the program's size.
  sheet.CallAfter([&] {
    sheet.show_page(kReadingPage);
    while (sheet.current_page()->frame().id == kReadingPage) pump_events();
    wizard_page& page = *sheet.current_page();
    EXPECT_EQ(page.frame().id, kTablesPage);
    auto& available =
        dynamic_cast<wxListBox&>(*page.FindWindow(qzu_sel_tables_page::kAvailableList));
    auto& selected = dynamic_cast<wxListBox&>(*page.FindWindow(qzu_sel_tables_page::kSelectedList));
    EXPECT_EQ(available.GetCount(), 177u);
    EXPECT_EQ(selected.GetCount(), 23u);
    for (const int marked : {2, 3, 7}) selected.SetSelection(marked);
    selected.SetFirstItem(0);  // marking scrolls to the marked item
    check_and_shoot(sheet, "page_127_200_tables.png");
    sheet.end(wizard_sheet::ending::cancelled);
  });
  EXPECT_EQ(sheet.run(), wizard_sheet::ending::cancelled);
}

TEST(TablesLayout, AddQueryFitsAQueryOfFiveLines) {
  wrenfeld_convertor job{wrenfeld_settings::agent};
  add_query_dialog dialog(nullptr, L"MONTHLY_SALES_BY_REGION",
                          L"SELECT r.NAME, SUM(o.TOTAL) AS TOTAL\n"
                          L"FROM ORDERS o\n"
                          L"JOIN REGIONS r ON r.ID = o.REGION_ID\n"
                          L"WHERE o.ORDERED >= DATE '2024-01-01'\n"
                          L"GROUP BY r.NAME");
  check_and_shoot(dialog, "dialog_128.png");
  dialog.Hide();
}

}  // namespace
