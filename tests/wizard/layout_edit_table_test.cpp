// The layout and screenshot of "Edit Table" over a wide table: 40 columns
// read through the reading page, with a DECIMAL row selected so that
// precision and scale show.
#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TK/tk_unicode.h"
#include "convertor/sql_type_lists.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/window_checks.h"
#include "tests/wizard/work_wizard.h"
#include "wizard/edit_table_dialog.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 40;
constexpr long kDecimalRow = 7;  // every seventh column is NUMBER(9,2)

// WIDE with kColumns columns of three kinds and one row.
std::string wide_dump() {
  using dumpgen::export_form;
  namespace desc = dumpgen::desc_type;
  std::string definition;
  std::string names;
  std::vector<dumpgen::column_descriptor> descriptors;
  std::vector<std::string> cells;
  for (int i = 0; i < kColumns; ++i) {
    const std::string name = "\"COLUMN_WITH_A_LONGER_NAME_" + std::to_string(i) + "\"";
    const std::string sep = i == 0 ? "" : ", ";
    names += sep + name;
    if (i % 7 == 0) {
      definition += sep + name + " NUMBER(9, 2)";
      descriptors.push_back({desc::number, 22});
      cells.push_back(dumpgen::cell(dumpgen::oracle_number("12.5")));
    } else if (i % 3 == 0) {
      definition += sep + name + " DATE";
      descriptors.push_back({desc::date, 7});
      cells.push_back(dumpgen::cell(dumpgen::oracle_date(2001, 2, 3)));
    } else {
      definition += sep + name + " VARCHAR2(30)";
      descriptors.push_back({desc::varchar2, 30});
      cells.push_back(dumpgen::cell("text"));
    }
  }
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.table_marker("WIDE");
  w.create_table("WIDE", definition);
  dumpgen::insert_block(w, "WIDE", names, dumpgen::descriptor_block(export_form::v10, descriptors),
                        {dumpgen::row(export_form::v10, cells)});
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

class EditTableLayout : public convertor_test::settings_home {};

TEST_F(EditTableLayout, FortyColumnsWithADecimalRowSelected) {
  test_support::write_file(scratch("wide.dmp"), wide_dump());
  wizard_test::work_wizard wizard;
  wizard.job.src = tk_utf8_to_ucs2(scratch("wide.dmp"));
  wizard.job.dest = tk_utf8_to_ucs2(scratch("wide.sql"));
  wizard.job.direct = false;
  ASSERT_TRUE(wizard.read_dump());
  sql_type_lists_clear();
  sql_type_lists_set_program(fs::path(__FILE__).parent_path() / ".." / ".." / "wizard" / "data" /
                             "wrenfeld");
  test_support::dialog_driver<edit_table_dialog> driver([](edit_table_dialog& dialog) {
    EXPECT_EQ(dialog.list().GetItemCount(), kColumns);
    dialog.list().SetItemState(kDecimalRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dialog.list().EnsureVisible(kDecimalRow);
    EXPECT_EQ(dialog.shown_row(), kDecimalRow);
    EXPECT_TRUE(dialog.FindWindow(edit_table_dialog::kPrecisionId)->IsShown());
    EXPECT_TRUE(dialog.FindWindow(edit_table_dialog::kScaleId)->IsShown());
    wizard_test::check_and_shoot(dialog, "edit_table.png");
    dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(edit_table(&wizard.sheet, L"WIDE"));
  EXPECT_TRUE(driver.done());
  sql_type_lists_clear();
  sql_type_lists_set_program(std::nullopt);
}

}  // namespace
