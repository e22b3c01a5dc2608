// The layout and screenshots of "Edit Table": over a wide table (40
// columns read through the reading page, a DECIMAL row selected so that
// precision and scale show), and over a table with 30-character names.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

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

// The dump is built with this many columns and the dialog's row count is checked against it, so
// the two follow each other. It must stay above kDecimalRow, or the row to select would not exist.
constexpr int kColumns = 40;
// Rows count from 0 and wide_dump() makes a number of each index divisible by 7, so 0, 14 or 21
// would also be decimal rows. Row 0 is the one a dialog opens on, so a later one proves that the
// selection moved.
constexpr long kDecimalRow = 7;  // every seventh column is NUMBER(9,2)

// One column of a dump's table: its name, Oracle type, descriptor and
// the cell of the one row.
struct dump_column {
  std::string name;
  std::string type;
  // Has to agree with the type text above: the type goes into CREATE TABLE, the descriptor into
  // the insert block that announces the cells.
  dumpgen::column_descriptor descriptor;
  // Already encoded by dumpgen::cell(), so table_dump() passes the bytes on as they are.
  std::string cell;
};

// A classic dump of the table with one row.
std::string table_dump(const std::string& table, const std::vector<dump_column>& columns) {
  using dumpgen::export_form;
  std::string definition;
  std::string names;
  std::vector<dumpgen::column_descriptor> descriptors;
  std::vector<std::string> cells;
  for (const dump_column& column : columns) {
    // The names collected so far tell whether this is the first column. Columns A NUMBER and B
    // DATE give the names "A", "B" and the definition "A" NUMBER, "B" DATE, each name in double
    // quotes.
    const std::string sep = names.empty() ? "" : ", ";
    names += sep + "\"" + column.name + "\"";
    definition += sep + "\"" + column.name + "\" " + column.type;
    // Filled in the same pass as the names, so that position n means the same column in the names,
    // the descriptors and the row.
    descriptors.push_back(column.descriptor);
    cells.push_back(column.cell);
  }
  // The writer appends in call order: marker, CREATE TABLE, rows and end belong to one table, and
  // the trailer closes the whole dump. The header, the descriptors and the row must all use the
  // same export form.
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.table_marker(table);
  w.create_table(table, definition);
  dumpgen::insert_block(w, table, names, dumpgen::descriptor_block(export_form::v10, descriptors),
                        {dumpgen::row(export_form::v10, cells)});
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

namespace desc = dumpgen::desc_type;

// WIDE with kColumns columns of three kinds.
std::string wide_dump() {
  std::vector<dump_column> columns;
  for (int i = 0; i < kColumns; ++i) {
    // The prefix has 26 characters, so the names come to 27 or 28 with their number.
    const std::string name = "COLUMN_WITH_A_LONGER_NAME_" + std::to_string(i);
    // The test for 7 comes before the one for 3, so column 21, divisible by both, is a number. Of
    // 40 columns 6 are numbers, 12 dates and 22 text.
    if (i % 7 == 0)
      columns.push_back({name,
                         "NUMBER(9, 2)",
                         {desc::number, 22},
                         dumpgen::cell(dumpgen::oracle_number("12.5"))});
    else if (i % 3 == 0)
      columns.push_back(
          {name, "DATE", {desc::date, 7}, dumpgen::cell(dumpgen::oracle_date(2001, 2, 3))});
    else
      columns.push_back({name, "VARCHAR2(30)", {desc::varchar2, 30}, dumpgen::cell("text")});
  }
  return table_dump("WIDE", columns);
}

// COMPANY with 30-character names, a small number first.
std::string company_dump() {
  // The tests address these columns by row: 0 is the SMALLINT, 1 the text with a length, 2 the
  // decimal with precision and scale, 3 the date. A change of order here has to be followed there.
  return table_dump("COMPANY", {{"COMPANYNAME_ABBREVIATION_CODE1",
                                 "NUMBER(4)",
                                 {desc::number, 22},
                                 dumpgen::cell(dumpgen::oracle_number("12"))},
                                {"COMPANYNAME_OF_THE_CUSTOMER_XY",
                                 "VARCHAR2(30)",
                                 {desc::varchar2, 30},
                                 dumpgen::cell("text")},
                                {"COMPANYNAME_TURNOVER_IN_EUROS1",
                                 "NUMBER(12, 2)",
                                 {desc::number, 22},
                                 dumpgen::cell(dumpgen::oracle_number("12.5"))},
                                {"COMPANYNAME_FOUNDATION_DATE_XY",
                                 "DATE",
                                 {desc::date, 7},
                                 dumpgen::cell(dumpgen::oracle_date(2001, 2, 3))}});
}

// COUNTS: a NUMBER without precision, then a NUMBER(4).
std::string counts_dump() {
  // ID must stay first, since the test looks at row 0. Its value needs more than 32 bits.
  return table_dump(
      "COUNTS",
      {{"ID", "NUMBER", {desc::number, 22}, dumpgen::cell(dumpgen::oracle_number("12345678901"))},
       {"N", "NUMBER(4)", {desc::number, 22}, dumpgen::cell(dumpgen::oracle_number("7"))}});
}

// The shipped type lists while the dialog is open, and a wizard that has
// read a dump written into the scratch folder.
class EditTableLayout : public convertor_test::settings_home {
 protected:
  // The lists are shared by the whole process, so they are cleared before the source tree's own
  // are named. The path starts from this source file, up two folders to the root. m_wizard is a
  // member and therefore already built when this body runs.
  EditTableLayout() {
    sql_type_lists_clear();
    sql_type_lists_set_program(fs::path(__FILE__).parent_path() / ".." / ".." / "wizard" / "data" /
                               "wrenfeld");
  }
  ~EditTableLayout() override {
    // Undoes the constructor's setting, so that a later test in this process does not inherit the
    // path.
    sql_type_lists_clear();
    sql_type_lists_set_program(std::nullopt);
  }
  // Returns void because ASSERT_TRUE can only be used in such a function. The option and the paths
  // are set on the job before read_dump() runs.
  void read(const std::string& name, const std::string& bytes, bool num2bigint = false) {
    m_wizard.job.num2bigint = num2bigint;
    test_support::write_file(scratch(name + ".dmp"), bytes);
    m_wizard.job.src = tk_utf8_to_ucs2(scratch(name + ".dmp"));
    m_wizard.job.dest = tk_utf8_to_ucs2(scratch(name + ".sql"));
    m_wizard.job.direct = false;
    ASSERT_TRUE(m_wizard.read_dump());
  }

  wizard_test::work_wizard m_wizard;
};

TEST_F(EditTableLayout, FortyColumnsWithADecimalRowSelected) {
  read("wide", wide_dump());
  // edit_table() below blocks while the dialog is open, so the driver with its checks has to exist
  // first. The checks must finish with EndModal, or the call would not return; done() afterwards
  // shows that they ran at all.
  test_support::dialog_driver<edit_table_dialog> driver([](edit_table_dialog& dialog) {
    EXPECT_EQ(dialog.list().GetItemCount(), kColumns);
    dialog.list().SetItemState(kDecimalRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Brings the row into view for the screenshot, as a list of 40 rows may have to scroll.
    dialog.list().EnsureVisible(kDecimalRow);
    EXPECT_EQ(dialog.shown_row(), kDecimalRow);
    EXPECT_TRUE(dialog.FindWindow(edit_table_dialog::kPrecisionId)->IsShown());
    EXPECT_TRUE(dialog.FindWindow(edit_table_dialog::kScaleId)->IsShown());
    wizard_test::check_and_shoot(dialog, "edit_table.png");
    dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(edit_table(&m_wizard.sheet, L"WIDE"));
  EXPECT_TRUE(driver.done());
}

// Long column names fit the list, a SMALLINT shows no length, and choosing
// another row (another type) moves nothing.
TEST_F(EditTableLayout, ThirtyCharacterNamesFitAndTheLayoutStays) {
  read("company", company_dump());
  test_support::dialog_driver<edit_table_dialog> driver([](edit_table_dialog& dialog) {
    wizard_test::settle_layout(dialog);
    wxListCtrl& list = dialog.list();
    ASSERT_EQ(list.GetItemCount(), 4);
    // The summed column widths must fit the client area, so that the list needs no horizontal
    // scrolling.
    int columns = 0;
    for (int column = 0; column < list.GetColumnCount(); ++column)
      columns += list.GetColumnWidth(column);
    EXPECT_GE(list.GetColumnWidth(1), list.GetTextExtent("COMPANYNAME_OF_THE_CUSTOMER_XY").x);
    EXPECT_GE(list.GetClientSize().x, columns);
    EXPECT_LE(dialog.GetSize().x, wxDisplay(&dialog).GetClientArea().width);

    EXPECT_EQ(dialog.shown_row(), 0);
    const auto& type = dynamic_cast<wxChoice&>(*dialog.FindWindow(edit_table_dialog::kTypeId));
    // NUMBER(4) goes up to 9999, which a SMALLINT with its limit of 32767 holds.
    EXPECT_EQ(type.GetStringSelection(), "SMALLINT");
    EXPECT_FALSE(dialog.FindWindow(edit_table_dialog::kLengthId)->IsShown());
    EXPECT_FALSE(dialog.FindWindow(edit_table_dialog::kLengthLabelId)->IsShown());
    wizard_test::check_and_shoot(dialog, "edit_table_30_character_names.png");

    // Taken while row 0 is shown, as the measure for the rows below. The length field is hidden at
    // this point, yet its position counts too: it must not shift when it appears.
    const wxSize size = dialog.GetSize();
    const wxPoint ok = dialog.FindWindow(wxID_OK)->GetPosition();
    const wxPoint length = dialog.FindWindow(edit_table_dialog::kLengthId)->GetPosition();
    // Row 0 is already shown, so it comes last, which also checks the way back. Row 1 shows the
    // length only, row 2 the precision only, row 0 neither.
    for (const long row : {1L, 2L, 0L}) {
      list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      wizard_test::settle_layout(dialog);
      EXPECT_EQ(dialog.shown_row(), row);
      EXPECT_EQ(dialog.FindWindow(edit_table_dialog::kLengthId)->IsShown(), row == 1) << row;
      EXPECT_EQ(dialog.FindWindow(edit_table_dialog::kPrecisionId)->IsShown(), row == 2) << row;
      EXPECT_EQ(dialog.GetSize(), size) << row;
      EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetPosition(), ok) << row;
      EXPECT_EQ(dialog.FindWindow(edit_table_dialog::kLengthId)->GetPosition(), length) << row;
    }
    dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(edit_table(&m_wizard.sheet, L"COMPANY"));
  EXPECT_TRUE(driver.done());
}

// An edit shows in the list at once, and the dialog keeps its margins
// with it.
TEST_F(EditTableLayout, AnEditShowsInTheListAtOnce) {
  read("company", company_dump());
  test_support::dialog_driver<edit_table_dialog> driver([](edit_table_dialog& dialog) {
    wxListCtrl& list = dialog.list();
    list.SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wizard_test::settle_layout(dialog);
    ASSERT_EQ(dialog.shown_row(), 1);
    // SetValue sends a text event as typing does, which ChangeValue would not.
    dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(edit_table_dialog::kFieldNameId))
        .SetValue("POSTCODE");
    auto& type = dynamic_cast<wxChoice&>(*dialog.FindWindow(edit_table_dialog::kTypeId));
    ASSERT_TRUE(type.SetStringSelection("CHAR"));
    // SetStringSelection changes the choice without sending an event, so the event of a user's
    // pick is built and sent by hand. Without it the dialog would not hear of the new type.
    wxCommandEvent chosen(wxEVT_CHOICE, edit_table_dialog::kTypeId);
    chosen.SetEventObject(&type);
    chosen.SetInt(type.GetSelection());
    type.ProcessWindowEvent(chosen);
    // Set after the type, so that the 10 is entered for CHAR and not for the former type.
    dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(edit_table_dialog::kLengthId)).SetValue("10");
    wizard_test::settle_layout(dialog);
    // Read while the dialog is still open: the list has to follow the edit without OK. Column 1
    // holds the field name, column 2 the type with its length.
    EXPECT_EQ(list.GetItemText(1, 1), "POSTCODE");
    EXPECT_EQ(list.GetItemText(1, 2), "CHAR(10)");
    wizard_test::check_and_shoot(dialog, "edit_table_after_edit.png");
    dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(edit_table(&m_wizard.sheet, L"COMPANY"));
  EXPECT_TRUE(driver.done());
}

// Under "NUMBER w/o precision -> bigint" the dialog shows BIGINT for a
// NUMBER without precision, as the run writes it.
TEST_F(EditTableLayout, ANumberWithoutPrecisionShowsAsBigintUnderNum2bigint) {
  // The flag must be given to read(), which sets it before the dump is read; the other tests leave
  // it off.
  read("counts", counts_dump(), true);
  test_support::dialog_driver<edit_table_dialog> driver([](edit_table_dialog& dialog) {
    ASSERT_EQ(dialog.list().GetItemCount(), 2);
    EXPECT_EQ(dialog.list().GetItemText(0, 2), "BIGINT");
    // No row is selected first, because the dialog opens on row 0, which is ID. List and type
    // field must agree.
    const auto& type = dynamic_cast<wxChoice&>(*dialog.FindWindow(edit_table_dialog::kTypeId));
    EXPECT_EQ(type.GetStringSelection(), "BIGINT");
    wizard_test::check_and_shoot(dialog, "edit_table_num2bigint.png");
    dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(edit_table(&m_wizard.sheet, L"COUNTS"));
  EXPECT_TRUE(driver.done());
}

}  // namespace
