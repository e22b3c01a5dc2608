// "Edit Table" over a dump read through the reading page: the edits it
// stores in the job's mutators and what the run then creates, held edits,
// check-box clicks on other rows, refused entries, the type lists and the
// missing data files.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TK/tk_list_file.h"
#include "TK/tk_unicode.h"
#include "convertor/sql_type_lists.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/test_server_login.h"
#include "tests/wizard/work_wizard.h"
#include "wizard/edit_table_dialog.h"

namespace {

namespace fs = std::filesystem;
using test_support::click;
using test_support::expect_box;
using test_support::read_file;
using test_support::seen_box;
using test_support::write_file;
using wizard_test::pump_pending_events;
using wizard_test::pump_until;
using dialog = edit_table_dialog;

// Starts from the folder of this source file, as the compiler was given it, and goes two levels up
// from tests/wizard to reach wizard/data. The lists are thus read from the source tree; moving
// this file to another depth breaks the path.
const fs::path kShipped = fs::path(__FILE__).parent_path() / ".." / ".." / "wizard" / "data";

// The rows of the dialog for EMP.
enum emp_row { empno, ename, sal, comm, hiredate, code };

// The rows of the dialog for NOTES.
enum notes_row { note_id, summary, body };

// EMP (EMPNO NUMBER(4) primary key, ENAME VARCHAR2(10), SAL and COMM
// NUMBER(7,2), HIREDATE DATE, CODE RAW(16)) with three rows, and NOTES
// whose texts are too long for a VARCHAR row: SUMMARY VARCHAR2(65535) and
// BODY VARCHAR2(65536).
std::string emp_dump() {
  using dumpgen::cell;
  using dumpgen::export_form;
  namespace desc = dumpgen::desc_type;
  // Takes a number as decimal text and encodes it as an Oracle number inside a row cell, so 1600.5
  // is written without passing through a binary float.
  auto number = [](const char* value) { return cell(dumpgen::oracle_number(value)); };
  // The writer appends in call order, so the dump holds each table's marker, its CREATE TABLE, its
  // rows, then its key and end. The bytes are taken after the trailer.
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.table_marker("EMP");
  w.create_table("EMP",
                 "\"EMPNO\" NUMBER(4, 0), \"ENAME\" VARCHAR2(10), \"SAL\" NUMBER(7, 2), "
                 "\"COMM\" NUMBER(7, 2), \"HIREDATE\" DATE, \"CODE\" RAW(16)");
  std::vector<std::string> rows;
  const char* names[] = {"SMITH", "ALLEN", "WARD"};
  const char* salaries[] = {"800", "1600.5", "1250.25"};
  // Gives EMPNO 7369 to 7371, HIREDATE 1981-02-01 to 1981-02-03 and CODE as four equal letters: i
  // = 1 makes "bbbb", which the script shows as 0x62626262. The script and server expectations
  // below repeat these values, so change them together.
  for (int i = 0; i < 3; ++i) {
    rows.push_back(
        dumpgen::row(export_form::v10,
                     {number(std::to_string(7369 + i).c_str()), cell(names[i]), number(salaries[i]),
                      number("300"), cell(dumpgen::oracle_date(1981, 2, 1 + i)),
                      cell(std::string(4, 'a' + i))}));
  }
  // The column names, the descriptors and the cells of each row match by position; a column added
  // to one of them has to be added to the others and to the CREATE TABLE text.
  dumpgen::insert_block(w, "EMP", "\"EMPNO\", \"ENAME\", \"SAL\", \"COMM\", \"HIREDATE\", \"CODE\"",
                        dumpgen::descriptor_block(export_form::v10, {{desc::number, 22},
                                                                     {desc::varchar2, 10},
                                                                     {desc::number, 22},
                                                                     {desc::number, 22},
                                                                     {desc::date, 7},
                                                                     {desc::raw, 16}}),
                        rows);
  w.alter_primary_key("EMP", "PK_EMP", "\"EMPNO\"");
  w.end_table();
  w.table_marker("NOTES");
  w.create_table("NOTES",
                 "\"ID\" NUMBER(4, 0), \"SUMMARY\" VARCHAR2(65535), \"BODY\" VARCHAR2(65536)");
  // The descriptors give 4000 for both texts and the cells are short. The 65535 and 65536 that the
  // length test relies on stand in the CREATE TABLE text alone.
  dumpgen::insert_block(
      w, "NOTES", "\"ID\", \"SUMMARY\", \"BODY\"",
      dumpgen::descriptor_block(
          export_form::v10, {{desc::number, 22}, {desc::varchar2, 4000}, {desc::varchar2, 4000}}),
      {dumpgen::row(export_form::v10, {number("1"), cell("short"), cell("long")})});
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

// The files' lines end in CR LF.
std::string without_cr(std::string text) {
  // Removes each CR, not just those before LF, so the expected texts below can be written with
  // plain line feeds.
  std::erase(text, '\r');
  return text;
}

/* ---- acting on the dialog as the user does ---- */

wxTextCtrl& edit_of(dialog& d, int id) { return *dynamic_cast<wxTextCtrl*>(d.FindWindow(id)); }
std::string text(dialog& d, int id) { return edit_of(d, id).GetValue().utf8_string(); }
// ChangeValue sends no text event, so the dialog can learn of the value only by reading the
// control later, as when the row is left or OK is clicked. key_in is the variant that does send
// the event.
void type_in(dialog& d, int id, const std::string& value) {
  edit_of(d, id).ChangeValue(wxString::FromUTF8(value));
}
wxChoice& types(dialog& d) { return *dynamic_cast<wxChoice*>(d.FindWindow(dialog::kTypeId)); }
std::string chosen_type(dialog& d) { return types(d).GetStringSelection().utf8_string(); }
// Keeps the order of the control, because tests compare the first item and, in one case, the whole
// list.
std::vector<std::string> offered(dialog& d) {
  std::vector<std::string> items;
  for (const wxString& item : types(d).GetStrings()) items.push_back(item.utf8_string());
  return items;
}
// Setting a wxChoice from code sends no event, so the event a user's choice would cause is built
// and sent by hand. Without it the dialog would not adapt its size fields to the new type.
void choose(dialog& d, const std::string& type) {
  // A type that is not offered fails here and leaves choose alone; the calling act goes on with
  // the old type still selected.
  ASSERT_TRUE(types(d).SetStringSelection(wxString::FromUTF8(type))) << type;
  wxCommandEvent event(wxEVT_CHOICE, dialog::kTypeId);
  event.SetEventObject(&types(d));
  event.SetInt(types(d).GetSelection());
  types(d).ProcessWindowEvent(event);
}
// Moving the selection makes the dialog leave the row it shows, which checks and holds that row's
// entries and may raise an error box. Pending events are run before returning, so the caller sees
// the settled state.
void select(dialog& d, long row) {
  d.list().SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  pump_pending_events();
}
// Searches from before the first row, and gives -1 when no row is selected.
long selected_row(dialog& d) {
  return d.list().GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}
bool shown(dialog& d, int id) { return d.FindWindow(id)->IsShown(); }

/* ---- the job ---- */

// The shipped type lists for the test's time.
class shipped_type_lists {
 public:
  // Lists loaded by an earlier test are dropped before the program path changes. The path stands
  // for a program inside the data folder, as the lists are looked for beside the program.
  shipped_type_lists() {
    sql_type_lists_clear();
    sql_type_lists_set_program(kShipped / "wrenfeld");
  }
  // Undoes both settings, since they are global to the process and would otherwise reach the next
  // test.
  ~shipped_type_lists() {
    sql_type_lists_clear();
    sql_type_lists_set_program(std::nullopt);
  }
};

// A wizard whose job reads the test dump, written into a folder, and
// converts to a script there.
class dump_wizard : public wizard_test::work_wizard {
 public:
  // Writes the dump and fills in the job but does not read anything yet. The caller runs
  // read_dump, and can change job options before it, as the test for NUMBER without precision
  // does. The folder must outlive the wizard, because source and script lie in it.
  explicit dump_wizard(const test_support::temp_dir& folder, const std::string& dump = emp_dump())
      : m_script(folder.file("emp.sql")) {
    write_file(folder.file("emp.dmp"), dump);
    job.src = tk_utf8_to_ucs2(folder.file("emp.dmp"));
    job.dest = tk_utf8_to_ucs2(m_script);
    job.direct = false;
  }
  // Opens the dialog for a table and acts in it; edit_table's answer.
  bool edit(const std::function<void(dialog&)>& act, const wchar_t* table = L"EMP") {
    // The driver has to exist before edit_table is called: the dialog is modal, so that call does
    // not return until it is closed, and the act runs in the meantime.
    test_support::dialog_driver<dialog> driver(act);
    const bool stored = edit_table(&sheet, table);
    // Catches an act that was not carried through, for example because no dialog opened; the
    // expectations inside it would otherwise go unchecked without notice.
    EXPECT_TRUE(driver.done());
    return stored;
  }
  // Runs the conversion of one table.
  void convert_table(const wchar_t* table) {
    // Replaces the selection rather than adding to it, so the script holds this one table and
    // searches in it cannot match the other.
    job.selected_tables = {table};
    convert();
  }
  const std::string& script() const { return m_script; }

 private:
  // Held as a member so that the shipped lists stay in force for as long as the wizard exists.
  shipped_type_lists m_lists;
  std::string m_script;
};

// Fixture for the tests that edit the standard dump: it owns the folder, the wizard and its job,
// and each test starts with the dump already read and no edits stored.
class EditTable : public convertor_test::settings_home {
 protected:
  // A fatal failure here makes googletest skip the test body, so no test runs on a dump that was
  // not read.
  void SetUp() override { ASSERT_TRUE(m_wizard.read_dump()); }

  bool edit(const std::function<void(dialog&)>& act, const wchar_t* table = L"EMP") {
    return m_wizard.edit(act, table);
  }
  // Gives null both when the table has no stored edits and when it has some but none for this
  // field. A test that needs to tell these apart has to look at the table mutator itself.
  const sql_field_mutator* field(const wchar_t* name, const wchar_t* table_name = L"EMP") const {
    const sql_table_mutator* table = m_job.get_table_mutator3(table_name);
    return table == nullptr ? nullptr : table->get_field_mutator(name);
  }
  // The script of a run that converts the table.
  std::string convert(const wchar_t* table = L"EMP") {
    // Runs the conversion with whatever edits the job holds at this moment, so it belongs after
    // the dialog was closed with OK.
    m_wizard.convert_table(table);
    return without_cr(read_file(m_wizard.script()));
  }

  // Members are built in this order and destroyed in reverse: the folder must be there before the
  // wizard writes its dump into it, and the job reference needs the wizard.
  test_support::temp_dir m_folder;
  dump_wizard m_wizard{m_folder};
  wrenfeld_convertor& m_job = m_wizard.job;
};

// The edits of the end-to-end case: renamed table, NAME VARCHAR(50),
// SALARY DECIMAL(10,2), COMM left out.
void make_the_edits(dialog& d) {
  // The table name belongs to no row, so it can be typed before a row is selected. The name, type
  // and size fields serve whichever row is shown, which is why each group below starts with its
  // select.
  type_in(d, dialog::kTableNameId, "EMPLOYEES");
  select(d, ename);
  type_in(d, dialog::kFieldNameId, "NAME");
  choose(d, "VARCHAR");
  type_in(d, dialog::kLengthId, "50");
  select(d, sal);
  type_in(d, dialog::kFieldNameId, "SALARY");
  choose(d, "DECIMAL");
  // The type is chosen before the sizes are typed, since the type decides which size fields are
  // shown.
  type_in(d, dialog::kPrecisionId, "10");
  type_in(d, dialog::kScaleId, "2");
  select(d, comm);
  // Clearing the box is what marks the column as left out; its name and type stay as they were,
  // which the expected profile shows under COMM.
  d.list().CheckItem(comm, false);
}

// Starts without the opening bracket because the comparison begins at the words themselves. The
// fields stand in name order, not in table or edit order, and EMPNO and HIREDATE are missing as
// they were not edited. SAL keeps a length of 8 beside its typed precision. The blanks after empty
// values are part of the text.
const char kGoldenMappings[] = R"(Type Mappings]
database:
tables:
  - name: EMP
    new_name: EMPLOYEES
    fields:
      - name:COMM
        new_name: COMM
        status: deleted
        type: DECIMAL
        default_value: 
        character_set: 
        length: 8
        scale: 2
        precision: 7
      - name:ENAME
        new_name: NAME
        status: changed
        type: VARCHAR
        default_value: 
        character_set: 
        length: 50
        scale: 0
        precision: 0
      - name:SAL
        new_name: SALARY
        status: changed
        type: DECIMAL
        default_value: 
        character_set: 
        length: 8
        scale: 2
        precision: 10)";

TEST_F(EditTable, EditsReachTheMutatorsTheProfileAndTheScript) {
  EXPECT_TRUE(edit([](dialog& d) {
    make_the_edits(d);
    click(d, wxID_OK);
  }));
  const sql_table_mutator* table = m_job.get_table_mutator3(L"EMP");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->new_name, L"EMPLOYEES");
  // ENAME, SAL and COMM; rows that were not touched get no mutator.
  EXPECT_EQ(table->fields().items().size(), 3u);
  ASSERT_NE(field(L"ENAME"), nullptr);
  EXPECT_EQ(field(L"ENAME")->new_name, L"NAME");
  EXPECT_EQ(field(L"ENAME")->native_type.type_name, L"VARCHAR");
  EXPECT_EQ(field(L"ENAME")->native_type.length, 50);
  ASSERT_NE(field(L"SAL"), nullptr);
  EXPECT_EQ(field(L"SAL")->native_type.precision, 10);
  EXPECT_EQ(field(L"SAL")->native_type.scale, 2);
  ASSERT_NE(field(L"COMM"), nullptr);
  EXPECT_EQ(field(L"COMM")->status, udb_mutator_deleted);

  ASSERT_TRUE(m_job.store_profile_file(tk_utf8_to_ucs2(scratch("emp.profile"))));
  const std::string profile = without_cr(read_file(scratch("emp.profile")));
  const size_t mappings = profile.find("Type Mappings");
  ASSERT_NE(mappings, std::string::npos) << profile;
  // Cuts from the heading to the end of the first "precision: 10", whose 13 characters are added
  // to its position. COMM has 7 and ENAME 0, so that first match is SAL's line, the last of the
  // expected text.
  EXPECT_EQ(profile.substr(mappings, profile.find("precision: 10", mappings) + 13 - mappings),
            kGoldenMappings);

  const std::string script = convert();
  // Checks names, types and order in one piece: EMPNO keeps its default SMALLINT, the renamed
  // columns stay in their places, and HIREDATE follows SALARY directly because COMM is gone.
  EXPECT_NE(script.find("CREATE TABLE `EMPLOYEES` (\n"
                        "  `EMPNO` SMALLINT NOT NULL,\n"
                        "  `NAME` VARCHAR(50) CHARACTER SET utf8,\n"
                        "  `SALARY` DECIMAL(10,2),\n"
                        "  `HIREDATE` DATE,\n"
                        "  `CODE` VARBINARY(16),\n"
                        "  PRIMARY KEY (`EMPNO`)\n"),
            std::string::npos)
      << script;
  // The second row, i = 1. There is no 300 between salary and date, so the value of the dropped
  // column is left out of the data as well as its definition.
  EXPECT_NE(script.find("(7370, 'ALLEN', 1600.5, '1981-02-02', 0x62626262)"), std::string::npos);
  EXPECT_EQ(script.find("`COMM`"), std::string::npos);
}

// Reopening shows the held edits; checking COMM again gives "changed".
TEST_F(EditTable, HeldEditsShowAgainAndTakeNewStatus) {
  edit([](dialog& d) {
    make_the_edits(d);
    click(d, wxID_OK);
  });
  // The second opening builds its rows from the stored mutators, so these values come from the job
  // and not from the first dialog, which is closed.
  EXPECT_TRUE(edit([](dialog& d) {
    EXPECT_EQ(text(d, dialog::kTableNameId), "EMPLOYEES");
    EXPECT_FALSE(d.list().IsItemChecked(comm));
    select(d, ename);
    EXPECT_EQ(text(d, dialog::kFieldNameId), "NAME");
    EXPECT_EQ(chosen_type(d), "VARCHAR");
    EXPECT_EQ(text(d, dialog::kLengthId), "50");
    select(d, sal);
    EXPECT_EQ(text(d, dialog::kFieldNameId), "SALARY");
    EXPECT_EQ(chosen_type(d), "DECIMAL");
    select(d, comm);
    d.list().CheckItem(comm, true);
    click(d, wxID_OK);
  }));
  // Checking the box again does not remove the held edit: the mutator stays with another status.
  // ENAME, which was just visited, keeps its new name.
  EXPECT_EQ(field(L"COMM")->status, udb_mutator_changed);
  EXPECT_EQ(field(L"ENAME")->new_name, L"NAME");
}

// The list's name and type of a row.
std::string listed(dialog& d, long row) {
  // Column 1 holds the name and column 2 the type with its sizes, joined here by a blank, as in
  // "SALARY DECIMAL(10,2)".
  return d.list().GetItemText(row, 1).utf8_string() + " " +
         d.list().GetItemText(row, 2).utf8_string();
}

// Typing as the user does: the edit tells its change.
void key_in(dialog& d, int id, const std::string& value) {
  // Unlike ChangeValue, SetValue sends a text event, which is what lets the dialog update the list
  // while the row is still selected.
  edit_of(d, id).SetValue(wxString::FromUTF8(value));
}

// Each change shows in the list at once, with the sizes its type takes; a
// row left keeps its edit there, and reopening shows every held edit
// without selecting a row.
TEST_F(EditTable, TheListShowsEachEditAtOnceAndAfterReopening) {
  EXPECT_TRUE(edit([](dialog& d) {
    select(d, ename);
    key_in(d, dialog::kFieldNameId, "POSTCODE");
    // Checked before the row is left, so the list must have followed the text event itself.
    EXPECT_EQ(d.list().GetItemText(ename, 1), "POSTCODE");
    choose(d, "CHAR");
    key_in(d, dialog::kLengthId, "10");
    EXPECT_EQ(listed(d, ename), "POSTCODE CHAR(10)");
    select(d, sal);
    // Filled without telling (a pasted value): shown once the row is left.
    type_in(d, dialog::kFieldNameId, "SALARY");
    choose(d, "DECIMAL");
    type_in(d, dialog::kPrecisionId, "10");
    select(d, hiredate);
    // Only the precision was typed; the scale of 2 comes from the column's own NUMBER(7,2). The
    // new name had sent no event, so leaving the row is what brought it into the list.
    EXPECT_EQ(listed(d, sal), "SALARY DECIMAL(10,2)");
    EXPECT_EQ(listed(d, ename), "POSTCODE CHAR(10)");
    click(d, wxID_OK);
  }));
  // False because this opening is cancelled; the edits stored by the first one are unaffected.
  EXPECT_FALSE(edit([](dialog& d) {
    EXPECT_EQ(listed(d, ename), "POSTCODE CHAR(10)");
    EXPECT_EQ(listed(d, sal), "SALARY DECIMAL(10,2)");
    EXPECT_EQ(d.list().GetItemText(empno, 1), "EMPNO");
    click(d, wxID_CANCEL);
  }));
}

TEST_F(EditTable, CancelAndAnUnchangedOkStoreNothing) {
  EXPECT_FALSE(edit([](dialog& d) {
    make_the_edits(d);
    click(d, wxID_CANCEL);
  }));
  EXPECT_EQ(m_job.get_table_mutator3(L"EMP"), nullptr);
  // Leaving SAL and HIREDATE with their default values counts as no edit, so OK has nothing to
  // store and the answer is false, as after Cancel.
  EXPECT_FALSE(edit([](dialog& d) {
    select(d, sal);
    select(d, hiredate);
    click(d, wxID_OK);
  }));
  EXPECT_EQ(m_job.get_table_mutator3(L"EMP"), nullptr);
}

// A check box of a row that is not selected: the row is selected first,
// row 0 keeps its own edit, and the clicked row its own name and type.
class EditTableCheckBox : public EditTable, public ::testing::WithParamInterface<bool> {};

// Runs once with the box changed from code and once with a real mouse click, and expects the same
// outcome from both.
TEST_P(EditTableCheckBox, SelectsItsRowFirst) {
  const bool real_click = GetParam();
  std::wstring default_type;
  EXPECT_TRUE(edit([&](dialog& d) {
    EXPECT_EQ(selected_row(d), 0);
    // Left pending in row 0 without an event. If the dialog switched to the clicked row before
    // taking this value, X would be lost or end up on COMM.
    type_in(d, dialog::kFieldNameId, "X");
    if (real_click) {
      // Simulated mouse input goes to whatever window lies at that screen position, so the dialog
      // has to be in front.
      d.Raise();
      d.list().SetFocus();
      wxRect rect;
      ASSERT_TRUE(d.list().GetItemRect(comm, rect));
      // The size of a check box depends on the platform and theme, so it is asked for instead of
      // fixed; half of it leads to the middle of the box.
      const wxSize box = wxRendererNative::Get().GetCheckBoxSize(&d.list());
      // The box stands at the row's left edge, a small margin in; the
      // rectangle is in the list's own coordinates.
      const wxPoint at =
          d.list().ClientToScreen(wxPoint(rect.x + 5 + box.x / 2, rect.y + rect.height / 2));
      wxUIActionSimulator mouse;
      // The pointer is moved and the resulting events handled before the click, so that the list
      // already knows where the mouse is.
      mouse.MouseMove(at);
      pump_pending_events();
      mouse.MouseClick();
      // The click comes back through the window system at some later time, so the test waits for
      // its effect, the cleared box, before it checks the rows.
      pump_until([&] { return !d.list().IsItemChecked(comm); });
    } else {
      d.list().CheckItem(comm, false);
    }
    // The list's selection, the row the dialog is showing and the text in the name field must
    // agree; one of them lagging behind would put later edits on the wrong column.
    EXPECT_EQ(selected_row(d), comm);
    EXPECT_EQ(d.shown_row(), comm);
    EXPECT_EQ(text(d, dialog::kFieldNameId), "COMM");
    click(d, wxID_OK);
  }));
  // The pending name went to EMPNO, the row it was typed for, while COMM below keeps its own name
  // and type and is just marked as deleted.
  ASSERT_NE(field(L"EMPNO"), nullptr);
  EXPECT_EQ(field(L"EMPNO")->new_name, L"X");
  ASSERT_NE(field(L"COMM"), nullptr);
  EXPECT_EQ(field(L"COMM")->new_name, L"COMM");
  EXPECT_EQ(field(L"COMM")->native_type.type_name, L"DECIMAL");
  EXPECT_EQ(field(L"COMM")->status, udb_mutator_deleted);
  const std::string script = convert();
  EXPECT_NE(script.find("CREATE TABLE `EMP`"), std::string::npos) << script;
  EXPECT_NE(script.find("`X`"), std::string::npos) << script;
  EXPECT_EQ(script.find("`COMM`"), std::string::npos) << script;
}

// Bool yields false, which uses CheckItem, and true, which uses the mouse and therefore needs a
// display that accepts simulated input.
INSTANTIATE_TEST_SUITE_P(ByInjectionAndByMouse, EditTableCheckBox, ::testing::Bool());

/* ---- refused entries ---- */

const char kEmptyName[] = "Name cannot be empty. Try again.";
const char kNotNumber[] = "Length, precision and scale must be whole numbers.";

// An empty field name keeps its row selected with one box; on OK that
// row's changes are dropped and the rest stored.
TEST_F(EditTable, AnEmptyFieldNameKeepsItsRowAndIsDroppedOnOk) {
  // One record per box, so that the refusal on moving and the one on closing can be checked apart.
  seen_box moving;
  seen_box closing;
  EXPECT_TRUE(edit([&](dialog& d) {
    // A valid edit made first. It is held when the row is left, and has to survive the refusal
    // that follows on ENAME.
    type_in(d, dialog::kFieldNameId, "ID");
    select(d, ename);
    type_in(d, dialog::kFieldNameId, "");
    choose(d, "TEXT");
    wxTEST_DIALOG(select(d, sal), expect_box(wxID_OK, moving));
    // Going back to the refused row can depend on events that are still queued, so they are run
    // before the selection is read.
    pump_pending_events();
    EXPECT_EQ(selected_row(d), ename);
    EXPECT_EQ(d.shown_row(), ename);
    EXPECT_EQ(chosen_type(d), "TEXT");
    wxTEST_DIALOG(click(d, wxID_OK), expect_box(wxID_OK, closing));
  }));
  // Exactly one box: selecting ENAME again must not check its empty name a second time.
  EXPECT_EQ(moving.shown, 1);
  EXPECT_EQ(moving.message, L"Name cannot be empty. Try again.");
  EXPECT_EQ(closing.message, L"Name cannot be empty. Try again.");
  ASSERT_NE(field(L"EMPNO"), nullptr);
  EXPECT_EQ(field(L"EMPNO")->new_name, L"ID");
  // The whole edit of the row is dropped, including the TEXT type that was valid by itself. The OK
  // still answered true because of the stored EMPNO edit.
  EXPECT_EQ(field(L"ENAME"), nullptr);
}

TEST_F(EditTable, AnEmptyTableNameIsRefusedAndTheDialogStays) {
  seen_box box;
  EXPECT_FALSE(edit([&](dialog& d) {
    type_in(d, dialog::kTableNameId, "");
    wxTEST_DIALOG(click(d, wxID_OK), expect_box(wxID_OK, box));
    // The refused OK must leave the dialog running, so the act has to end it with Cancel, which
    // explains the false answer.
    EXPECT_TRUE(d.IsModal());
    click(d, wxID_CANCEL);
  }));
  EXPECT_EQ(box.message, L"Name cannot be empty. Try again.");
  EXPECT_EQ(m_job.get_table_mutator3(L"EMP"), nullptr);
}

TEST_F(EditTable, SizesThatAreNotWholeNumbersKeepTheRow) {
  // A sign, trailing letters, a leading blank, and 2 to the power of 32, which would wrap to 0 in
  // a 32-bit integer. A lenient number parser would accept some of these.
  for (const char* length : {"-5", "12x", " 7", "4294967296"}) {
    SCOPED_TRACE(length);
    seen_box box;
    EXPECT_FALSE(edit([&](dialog& d) {
      select(d, ename);
      type_in(d, dialog::kLengthId, length);
      wxTEST_DIALOG(select(d, sal), expect_box(wxID_OK, box));
      pump_pending_events();
      EXPECT_EQ(selected_row(d), ename);
      // The refused text stays in the field as typed, so the user can correct it.
      EXPECT_EQ(text(d, dialog::kLengthId), length);
      click(d, wxID_CANCEL);
    }));
    EXPECT_EQ(box.message, L"Length, precision and scale must be whole numbers.");
  }
}

/* ---- types and their attributes ---- */

TEST_F(EditTable, AttributesShowForTheSelectedType) {
  edit([](dialog& d) {
    // Right after opening, on EMPNO: a SMALLINT takes no length.
    EXPECT_EQ(chosen_type(d), "SMALLINT");
    EXPECT_FALSE(shown(d, dialog::kLengthId));
    EXPECT_FALSE(shown(d, dialog::kPrecisionId));
    select(d, sal);
    EXPECT_EQ(chosen_type(d), "DECIMAL");
    for (const int id :
         {dialog::kPrecisionLabelId, dialog::kPrecisionId, dialog::kScaleLabelId, dialog::kScaleId})
      EXPECT_TRUE(shown(d, id)) << id;
    EXPECT_FALSE(shown(d, dialog::kLengthId));
    // Precision and scale are filled from the column's NUMBER(7,2), without any edit being held.
    EXPECT_EQ(text(d, dialog::kPrecisionId), "7");
    EXPECT_EQ(text(d, dialog::kScaleId), "2");
    select(d, ename);
    EXPECT_TRUE(shown(d, dialog::kLengthLabelId));
    EXPECT_TRUE(shown(d, dialog::kLengthId));
    EXPECT_FALSE(shown(d, dialog::kScaleId));
    // The first type offered is the one the column gets by default.
    EXPECT_EQ(offered(d).front(), "VARCHAR");
    choose(d, "TEXT");
    // Changing the type within a row hides the length at once; no other row has to be selected for
    // it.
    EXPECT_FALSE(shown(d, dialog::kLengthId));
    click(d, wxID_CANCEL);
  });
}

// Type lists of the test's own in the current directory.
class EditTableOwnLists : public EditTable {
 protected:
  // Writes both lists and then drops the loaded ones, so that the next use reads these files. Call
  // it before opening the dialog.
  void use_lists(const std::string& map, const std::string& typ) {
    write_file(m_cwd_dir.file("sql.map"), map);
    write_file(m_cwd_dir.file("sql.typ"), typ);
    sql_type_lists_clear();
  }
  // Declared before m_cwd because the directory must exist before it is entered, and is then left
  // before it is removed.
  test_support::temp_dir m_cwd_dir;
  test_support::scoped_cwd m_cwd{m_cwd_dir.path()};
};

// DATE is found as a whole name after DATETIME; a type missing from its
// own list keeps its type name; a copy in the current directory wins.
TEST_F(EditTableOwnLists, TypesAreFoundByTheirWholeNameAndKeptWhenMissing) {
  // Looking for DATE by its beginning would hit the DATETIME entry first and give its types in the
  // other order. VARCHAR is absent from its own list, and these attributes name no sizes for it.
  use_lists(
      "DATETIME:\n- DATE\n- DATETIME\nDATE:\n- DATETIME\n- DATE\nVARCHAR:\n- TEXT\n"
      "DECIMAL:\n- DECIMAL\n",
      "DECIMAL:\n- PRECISION\n- SCALE\n");
  edit([](dialog& d) {
    select(d, hiredate);
    choose(d, "DATE");
    click(d, wxID_OK);
  });
  EXPECT_EQ(field(L"HIREDATE")->native_type.type_name, L"DATE");
  edit([](dialog& d) {
    select(d, hiredate);
    // The order shows which entry was found: DATE's list starts with DATETIME, while DATETIME's
    // list starts with DATE.
    EXPECT_EQ(offered(d), (std::vector<std::string>{"DATETIME", "DATE"}));
    EXPECT_EQ(chosen_type(d), "DATE");
    select(d, ename);
    // VARCHAR offers just TEXT here, so nothing can be selected for ENAME. The rename that follows
    // makes the dialog store the row in exactly this state.
    EXPECT_EQ(types(d).GetSelection(), wxNOT_FOUND);
    type_in(d, dialog::kFieldNameId, "NAME2");
    select(d, sal);
    click(d, wxID_OK);
  });
  ASSERT_NE(field(L"ENAME"), nullptr);
  // With no selection to read, the type and the length of 10 must come from the column's existing
  // type, or the rename would lose them.
  EXPECT_EQ(field(L"ENAME")->native_type.type_name, L"VARCHAR");
  EXPECT_EQ(field(L"ENAME")->native_type.length, 10);
}

// A held edit's character set (from a profile) survives its row.
TEST_F(EditTable, AHeldCharacterSetIsKept) {
  // The profile is loaded after the dump was read and leaves an edit in the job just as the dialog
  // would, but with a character set.
  write_file(scratch("held.profile"),
             "[Type Mappings]\ntables:\n  - name: EMP\n    new_name: EMP\n    fields:\n"
             "      - name:ENAME\n        new_name: ENAME\n        type: VARCHAR\n"
             "        character_set: latin1\n        length: 20\n");
  ASSERT_TRUE(m_job.load_profile_file(tk_utf8_to_ucs2(scratch("held.profile"))));
  ASSERT_NE(field(L"ENAME"), nullptr);
  ASSERT_EQ(field(L"ENAME")->native_type.charset, L"latin1");
  edit([](dialog& d) {
    select(d, ename);
    EXPECT_EQ(text(d, dialog::kLengthId), "20");
    // Just the length is changed, so storing the row builds a new edit, and the character set has
    // to be carried over from the held one.
    type_in(d, dialog::kLengthId, "30");
    select(d, sal);
    click(d, wxID_OK);
  });
  EXPECT_EQ(field(L"ENAME")->native_type.charset, L"latin1");
  EXPECT_EQ(field(L"ENAME")->native_type.length, 30);
}

// Returning a field to its defaults replaces the held edit.
TEST_F(EditTable, DefaultsStoredOverAHeldEdit) {
  // The first opening stores a rename, which gives the second one a held edit to replace.
  edit([](dialog& d) {
    select(d, ename);
    type_in(d, dialog::kFieldNameId, "NAME");
    click(d, wxID_OK);
  });
  edit([](dialog& d) {
    select(d, ename);
    // The name is now the same as in the dump. Where no edit is held such a row stores nothing,
    // but here it must overwrite the old entry, or the column would remain NAME.
    type_in(d, dialog::kFieldNameId, "ENAME");
    click(d, wxID_OK);
  });
  ASSERT_NE(field(L"ENAME"), nullptr);
  EXPECT_EQ(field(L"ENAME")->new_name, L"ENAME");
  EXPECT_NE(convert().find("`ENAME` VARCHAR(10)"), std::string::npos);
}

TEST_F(EditTable, ARenamedVarbinaryKeepsItsLength) {
  edit([](dialog& d) {
    select(d, code);
    EXPECT_EQ(chosen_type(d), "VARBINARY");
    // The 16 comes from RAW(16) and must be written back with the new name, since the script
    // declares the column by this length.
    EXPECT_EQ(text(d, dialog::kLengthId), "16");
    type_in(d, dialog::kFieldNameId, "CODE2");
    click(d, wxID_OK);
  });
  EXPECT_NE(convert().find("`CODE2` VARBINARY(16)"), std::string::npos);
}

// A default length from 65536 up is none to the dialog: it shows empty,
// and leaving the row stores none (-1); one below shows and stays as it is.
TEST_F(EditTable, LengthsFrom65536ShowEmptyAndAreStoredAsNone) {
  // Answers true although nothing is typed: merely leaving BODY changes its length from 65536 to
  // none, and that difference counts as an edit.
  EXPECT_TRUE(edit(
      [](dialog& d) {
        select(d, summary);
        EXPECT_EQ(chosen_type(d), "MEDIUMTEXT");
        EXPECT_EQ(text(d, dialog::kLengthId), "65535");
        select(d, body);
        EXPECT_EQ(chosen_type(d), "MEDIUMTEXT");
        EXPECT_EQ(text(d, dialog::kLengthId), "");
        // Moves off BODY before OK, so that the row's values are taken by leaving it.
        select(d, note_id);
        click(d, wxID_OK);
      },
      L"NOTES"));
  // 65535 is shown and read back unchanged, so visiting SUMMARY leaves no edit. Together with BODY
  // this pins the limit from both sides.
  EXPECT_EQ(field(L"SUMMARY", L"NOTES"), nullptr);
  ASSERT_NE(field(L"BODY", L"NOTES"), nullptr);
  EXPECT_EQ(field(L"BODY", L"NOTES")->native_type.length, -1);
  EXPECT_EQ(field(L"BODY", L"NOTES")->native_type.type_name, L"MEDIUMTEXT");
  const std::string script = convert(L"NOTES");
  EXPECT_NE(script.find("`BODY` MEDIUMTEXT"), std::string::npos) << script;
  EXPECT_NE(script.find("VALUES(1, 'short', 'long');"), std::string::npos) << script;
}

/* ---- the type the run writes ---- */

// COUNTS ("ID" NUMBER, "N" NUMBER(4, 0)) with one row.
std::string counts_dump() {
  using dumpgen::cell;
  using dumpgen::export_form;
  namespace desc = dumpgen::desc_type;
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.table_marker("COUNTS");
  w.create_table("COUNTS", "\"ID\" NUMBER, \"N\" NUMBER(4, 0)");
  // 12345678901 is beyond the range of a 32-bit integer, so a column for it needs a wider type.
  dumpgen::insert_block(
      w, "COUNTS", "\"ID\", \"N\"",
      dumpgen::descriptor_block(export_form::v10, {{desc::number, 22}, {desc::number, 22}}),
      {dumpgen::row(export_form::v10, {cell(dumpgen::oracle_number("12345678901")),
                                       cell(dumpgen::oracle_number("7"))})});
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

// A NUMBER without precision shows, and is offered, as the type the run
// writes under "NUMBER w/o precision -> bigint" as it is ticked when the
// dump is read.
TEST(EditTableNumbers, ANumberWithoutPrecisionShowsTheTypeTheRunWrites) {
  // The option, the type expected in the dialog, and the start of the column's definition in the
  // script.
  const struct {
    bool num2bigint;
    const char* type;
    const char* column;
  } cases[] = {
      {true, "BIGINT", "`ID` BIGINT"},
      {false, "DOUBLE", "`ID` DOUBLE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Settings, folder and wizard are new in each pass, so the second case cannot inherit the
    // option or the dump of the first.
    convertor_test::scoped_settings_home home;
    test_support::temp_dir folder;
    dump_wizard wizard(folder, counts_dump());
    // Has to be set before read_dump, because the column types are settled while the dump is read.
    wizard.job.num2bigint = c.num2bigint;
    ASSERT_TRUE(wizard.read_dump());
    wizard.edit(
        [&](dialog& d) {
          // Row 0 is ID. The list, the selected type and the first type offered must all name the
          // same type.
          EXPECT_EQ(d.list().GetItemText(0, 2).utf8_string(), c.type);
          EXPECT_EQ(chosen_type(d), c.type);
          const std::vector<std::string> types = offered(d);
          ASSERT_FALSE(types.empty());
          EXPECT_EQ(types.front(), c.type);
          click(d, wxID_CANCEL);
        },
        L"COUNTS");
    // The dialog was cancelled, so no edit is held and the script shows the type the run picks by
    // itself.
    wizard.convert_table(L"COUNTS");
    const std::string script = without_cr(read_file(wizard.script()));
    EXPECT_NE(script.find(c.column), std::string::npos) << script;
  }
}

/* ---- missing data files ---- */

class EditTableFiles : public EditTableOwnLists {
 protected:
  // Runs after the wizard member has set the shipped lists, and replaces that path with one below
  // the test's empty directory, so neither list is found until a test writes it.
  EditTableFiles() { sql_type_lists_set_program(fs::path(m_cwd_dir.path()) / "bin" / "wrenfeld"); }
};

TEST_F(EditTableFiles, WithoutSqlMapEveryOpeningSaysSo) {
  // Opened twice to show that the failed search is repeated and reported again. edit_table is
  // called without a driver because no dialog appears.
  for (int opening = 0; opening < 2; ++opening) {
    seen_box box;
    wxTEST_DIALOG(EXPECT_FALSE(edit_table(&m_wizard.sheet, L"EMP")), expect_box(wxID_OK, box));
    EXPECT_EQ(box.message, L"Cannot find sql.map. Custom type mapping is not available.");
  }
  // Once it is there, the dialog opens.
  write_file("sql.map", "VARCHAR:\n- VARCHAR\n");
  // The relative names fall in the test's own current directory. Nothing is cleared in between, so
  // the next opening must look for the files again by itself.
  write_file("sql.typ", "VARCHAR:\n- LENGTH\n");
  edit([](dialog& d) { click(d, wxID_CANCEL); });
}

// The dialog opens with sql.map alone; the missing sql.typ comes to light when a row is selected.
TEST_F(EditTableFiles, WithoutSqlTypTheFirstRowSelectionSaysSo) {
  write_file("sql.map", "VARCHAR:\n- VARCHAR\n");
  seen_box box;
  // The act clicks neither OK nor Cancel after the box, yet the answer is false and the name typed
  // before is not stored.
  EXPECT_FALSE(edit([&](dialog& d) {
    type_in(d, dialog::kFieldNameId, "X");
    wxTEST_DIALOG(select(d, ename), expect_box(wxID_OK, box));
  }));
  EXPECT_EQ(box.message, L"Cannot find sql.typ. Custom type mapping is not available.");
  EXPECT_EQ(m_job.get_table_mutator3(L"EMP"), nullptr);
}

/* ---- the shipped types on the server ---- */

class EditTableServerTypes : public test_support::mariadb_test {};

// Each offered type, with length 10 or precision 10 and scale 2 where
// "sql.typ" says it takes them, makes a column the server creates.
TEST_F(EditTableServerTypes, EveryOfferedTypeMakesAColumn) {
  // Reads the shipped map directly, to go through its entries; the type functions used below load
  // their own copy through the lists set up next.
  tk_yaml_config map;
  ASSERT_TRUE(map.load((kShipped / "sql.map").c_str()));
  shipped_type_lists lists;
  ASSERT_TRUE(sql_type_attributes_load());
  const std::string database = own_database("wz_edit_types");
  admin().exec("CREATE DATABASE `" + database + "`");
  int table = 0;
  // The key of each map entry serves as the type name to be tested.
  for (const auto& [key, types] : map.lists()) {
    const sql_type_attributes takes = sql_type_attributes_of(key);
    sql_native_type type;
    type.type_name = key;
    // Sizes are set just where the type takes them, since the server rejects a size on types that
    // allow none. Expected results are such as VARCHAR(10) or DECIMAL(10,2).
    if (takes.length) type.length = 10;
    if (takes.precision) type.precision = 10;
    if (takes.scale) type.scale = 2;
    const std::string column = tk_ucs2_to_utf8(get_sql_native_type1(type));
    SCOPED_TRACE(column);
    // Each type gets its own table, t1, t2 and so on. A refusal is recorded without stopping the
    // loop, so one run reports every type the server rejects, with its column text in the trace.
    EXPECT_NO_THROW(admin().exec("CREATE TABLE `" + database + "`.t" + std::to_string(++table) +
                                 " (c " + column + ")"));
  }
}

// The edited EMP on the server: converted live, as the wizard does when
// connected, or to a script that is then replayed.
enum class delivery { live, script };

// Runs the same edits by both ways of delivery and compares the result on the server, so the
// script and the live connection are held to one expectation.
class EditTableServer : public test_support::mariadb_client_test,
                        public ::testing::WithParamInterface<delivery> {
 protected:
  void SetUp() override {
    mariadb_client_test::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it must be
    // checked here before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Different names keep the two variants from meeting in one database.
    m_database = own_database(GetParam() == delivery::live ? "wz_edit_live" : "wz_edit_script");
    if (GetParam() == delivery::live) {
      // For a live run the login is put into the job, and the destination set by the wizard's
      // constructor, a script path, is replaced by the database name.
      wizard_test::log_in_to_test_server(m_wizard.job, settings());
      m_wizard.job.dest = tk_utf8_to_ucs2(m_database);
      m_wizard.job.mode = 0;
    }
    ASSERT_TRUE(m_wizard.read_dump());
  }
  // Converts EMP into m_database.
  void convert() {
    m_wizard.convert_table(L"EMP");
    // The run reports its problems in the sheet's list, which is checked before the result on the
    // server is looked at.
    EXPECT_TRUE(m_wizard.sheet.error_list().empty());
    if (GetParam() == delivery::live) return;
    // The script is replayed into a database that has to exist already, so it is created first;
    // the live run has returned by then.
    admin().exec("CREATE DATABASE `" + m_database + "`");
    std::string output;
    // Expects the exit value 0 and prints the client's output otherwise. A failure leaves this
    // function, not the test that called it.
    ASSERT_EQ(
        test_support::replay_script(client(), settings(), m_wizard.script(), m_database, output), 0)
        << output;
  }

  // Declared first so that the test's own settings are in place before the wizard is built.
  convertor_test::scoped_settings_home m_home;
  test_support::temp_dir m_folder;
  dump_wizard m_wizard{m_folder};
  std::string m_database;
};

TEST_P(EditTableServer, TheEditedTableIsCreatedWithTheDumpsRows) {
  // Without stored edits the rest would look for a table that is not there, so the test stops
  // here.
  ASSERT_TRUE(m_wizard.edit([](dialog& d) {
    make_the_edits(d);
    click(d, wxID_OK);
  }));
  convert();
  // The server answers with one row: the table name, then the statement, which is read as column
  // 1. It writes type names in lower case, unlike the script.
  const auto created = admin().rows("SHOW CREATE TABLE `" + m_database + "`.EMPLOYEES");
  ASSERT_EQ(created.size(), 1u);
  const std::string text = created[0][1].value_or("");
  EXPECT_NE(text.find("`NAME` varchar(50)"), std::string::npos) << text;
  EXPECT_NE(text.find("`SALARY` decimal(10,2)"), std::string::npos) << text;
  EXPECT_NE(text.find("`CODE` varbinary(16)"), std::string::npos) << text;
  EXPECT_NE(text.find("PRIMARY KEY (`EMPNO`)"), std::string::npos) << text;
  // The search is case-sensitive and also matches longer words, so a COMMENT clause in the
  // statement would fail it too.
  EXPECT_EQ(text.find("COMM"), std::string::npos) << text;
  const auto rows = admin().rows("SELECT EMPNO, NAME, SALARY, HIREDATE, HEX(CODE) FROM `" +
                                 m_database + "`.EMPLOYEES ORDER BY EMPNO");
  using row = std::vector<std::optional<std::string>>;
  // The two decimals come from the edited DECIMAL(10,2): 1600.5 in the dump is read back as
  // 1600.50. HEX turns "aaaa" into 61616161, which makes the binary column comparable as text.
  EXPECT_EQ(rows, (std::vector<row>{{"7369", "SMITH", "800.00", "1981-02-01", "61616161"},
                                    {"7370", "ALLEN", "1600.50", "1981-02-02", "62626262"},
                                    {"7371", "WARD", "1250.25", "1981-02-03", "63636363"}}));
}

INSTANTIATE_TEST_SUITE_P(LiveAndByScript, EditTableServer,
                         ::testing::Values(delivery::live, delivery::script),
                         [](const ::testing::TestParamInfo<delivery>& info) {
                           // Becomes the end of the test's name, so it has to be unique and made
                           // of letters, digits or underscores.
                           return info.param == delivery::live ? "live" : "script";
                         });

}  // namespace
