// The table page (127) after a real read of the dump: its lists, the moves
// between them, the selection handed to the job and converted, and the
// "Add Query" dialog (128) with its rules, run for real.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TK/tk_unicode.h"
#include "convertor/sql_type_lists.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/work_dumps.h"
#include "tests/wizard/work_wizard.h"
#include "wizard/add_query_dialog.h"
#include "wizard/edit_table_dialog.h"
#include "wizard/wizard_pages.h"

namespace {

using test_support::click;
using test_support::read_file;
using test_support::write_file;
using wizard_test::pump_until;
using names = std::vector<std::wstring>;
using page = qzu_sel_tables_page;

// The type lists the wizard ships, which "Edit Table" needs to open.
const std::filesystem::path kShippedTypeLists =
    std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "wizard" / "data";

const std::wstring kNoneSelected = L"There are no tables selected. Continue anyway?";

/* ---- Dumps, boxes and dialogs ---- */

// A classic dump whose tables (names in the dump's windows-1252) hold two
// rows of ID NUMBER, NAME VARCHAR2(20).
std::string tables_dump(const std::vector<std::string>& tables) {
  namespace desc = dumpgen::desc_type;
  // The one form goes to the header, the cells' rows and the descriptor block alike, so that the
  // parts of the dump agree on the format they are written in.
  const auto form = dumpgen::export_form::v10;
  dumpgen::statement_writer writer(dumpgen::header_for(form));
  for (const std::string& table : tables) {
    writer.table_marker(table);
    writer.create_table(table, "\"ID\" NUMBER(10, 0), \"NAME\" VARCHAR2(20)");
    // The rows start empty for each table, so none carries over from the table before. Each table
    // gets the same two: 1 with "row 1" and 2 with "row 2".
    std::vector<std::string> rows;
    for (const char* id : {"1", "2"})
      rows.push_back(dumpgen::row(form, {dumpgen::cell(dumpgen::oracle_number(id)),
                                         dumpgen::cell(std::string("row ") + id)}));
    dumpgen::insert_block(
        writer, table, "\"ID\", \"NAME\"",
        dumpgen::descriptor_block(form, {{desc::number, 22}, {desc::varchar2, 20}}), rows);
    writer.end_table();
  }
  // The trailer comes once, after the last table. With an empty list of tables the loop adds
  // nothing and the dump is a header and a trailer, which is what the test of a dump without
  // tables reads.
  writer.exit_trailer();
  return writer.bytes();
}

struct shown_box {
  std::wstring message;
  long style = 0;
};

// Answers the message boxes while our own dialogs run for real.
class box_answerer : public wxModalDialogHook {
 public:
  // The hook works from construction to destruction, so the scope of the object decides which
  // boxes it answers. A test that needs two different answers puts the first answerer in a block
  // of its own, so that it is unregistered before the second one is built.
  explicit box_answerer(int answer = wxID_OK) : m_answer(answer) { Register(); }
  ~box_answerer() override { Unregister(); }
  std::vector<shown_box> boxes;

 protected:
  // The toolkit calls this before it shows a modal dialog. wxID_NONE lets the dialog open as
  // usual, which is how "Add Query" and "Edit Table" get to run; another value becomes the result
  // of ShowModal and the dialog does not appear. A message box is therefore recorded and answered
  // without being seen.
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    if (box == nullptr) return wxID_NONE;
    boxes.push_back({box->GetMessage().ToStdWstring(), box->GetMessageDialogStyle()});
    return m_answer;
  }
  // The base class declares this pure virtual, so it has to be here although there is nothing to
  // do when a dialog closes.
  void Exit(wxDialog*) override {}

 private:
  int m_answer;
};

std::vector<std::wstring> messages_of(const box_answerer& answerer) {
  std::vector<std::wstring> messages;
  for (const shown_box& box : answerer.boxes) messages.push_back(box.message);
  return messages;
}

// Steps on each "Add Query" dialog shown, one step per timer tick while a
// dialog is modal; a step that ends the dialog lets the next one act on
// the dialog shown after it.
class query_dialog_steps : public wxTimer {
 public:
  using step = std::function<void(add_query_dialog&)>;
  // The timer starts in the constructor's body, when the steps are already in place. Ticks arrive
  // only while an event loop runs, so the steps wait until the test opens a dialog, whose modal
  // loop then delivers them. The object has to be built before the call that shows the dialog and
  // must live until that call returns.
  explicit query_dialog_steps(std::vector<step> steps) : m_steps(std::move(steps)) { Start(10); }
  bool done() const { return m_next == m_steps.size(); }

  void Notify() override {
    for (auto node = wxTopLevelWindows.GetFirst(); node != nullptr; node = node->GetNext()) {
      auto* dialog = dynamic_cast<add_query_dialog*>(node->GetData());
      // A dialog that is built but not yet shown, or ended but not yet destroyed, is also among
      // the top level windows. Skipping it keeps the step for a later tick instead of spending it
      // on a dialog that is not running.
      if (dialog == nullptr || !dialog->IsModal()) continue;
      // With no step left nothing would close this dialog and its modal loop would keep the test
      // waiting. Ending it with Cancel turns that into a reported failure.
      if (done()) {
        ADD_FAILURE() << "an Add Query dialog more than the test expects";
        dialog->EndModal(wxID_CANCEL);
        return;
      }
      // The index moves on before the step runs, so a tick that came in while the step is still at
      // work would not repeat it. One step per tick is enough, and the walk stops here because the
      // step may have closed the dialog and changed the list being walked.
      m_steps[m_next++](*dialog);
      return;
    }
  }

 private:
  std::vector<step> m_steps;
  size_t m_next = 0;
};

// The id must belong to a text control of the dialog, since neither the search nor the cast is
// checked here. It serves both "Add Query" and "Edit Table".
wxTextCtrl& edit(wxWindow& dialog, int id) {
  return *static_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

// Steps of the dialog: type into the two edits, press a button.
query_dialog_steps::step type(std::wstring name, std::wstring query) {
  // The texts are captured by value because the step runs on a later tick, when the arguments of
  // this function are gone.
  return [name, query](add_query_dialog& dialog) {
    edit(dialog, add_query_dialog::kNameEdit).SetValue(name);
    edit(dialog, add_query_dialog::kQueryEdit).SetValue(query);
  };
}
query_dialog_steps::step press(int id) {
  return [id](add_query_dialog& dialog) { click(dialog, id); };
}
// Reads what the dialog shows, then presses the button.
query_dialog_steps::step read_then_press(std::pair<std::wstring, std::wstring>& shown, int id) {
  // The pair is captured by reference and filled when the step runs, so it must outlive the steps
  // object. The edits are read before the click, since the button may end the dialog.
  return [&shown, id](add_query_dialog& dialog) {
    shown = {edit(dialog, add_query_dialog::kNameEdit).GetValue().ToStdWstring(),
             edit(dialog, add_query_dialog::kQueryEdit).GetValue().ToStdWstring()};
    click(dialog, id);
  };
}

/* ---- The fixture: a dump read through page 108 ---- */

class TablesPage : public convertor_test::settings_home {
 protected:
  // With direct off the job writes a script file at dest instead of filling a server, so the tests
  // can judge the conversion by reading m_script.
  TablesPage() {
    m_dump = scratch("tables.dmp");
    m_script = scratch("tables.sql");
    m_job.src = tk_utf8_to_ucs2(m_dump);
    m_job.dest = tk_utf8_to_ucs2(m_script);
    m_job.direct = false;
  }

  // Reads a dump of the tables; page 127 shows then.
  void read(const std::vector<std::string>& tables) {
    write_file(m_dump, tables_dump(tables));
    read_again();
  }
  // Reads the same file once more and so builds the page's lists anew from the dump and the job's
  // profile_tables. A failed ASSERT leaves this function only; a caller that must stop too wraps
  // the call in ASSERT_NO_FATAL_FAILURE.
  void read_again() {
    ASSERT_TRUE(m_wizard.read_dump());
    ASSERT_EQ(m_wizard.current_id(), kTablesPage);
  }

  page& tables() { return dynamic_cast<page&>(*m_wizard.sheet.find_page(kTablesPage)); }
  wxListBox& list(int id) { return dynamic_cast<wxListBox&>(*tables().FindWindow(id)); }
  wxListBox& available() { return list(page::kAvailableList); }
  wxListBox& selected() { return list(page::kSelectedList); }

  static names items(const wxListBox& box) {
    names texts;
    for (unsigned i = 0; i < box.GetCount(); ++i) texts.push_back(box.GetString(i).ToStdWstring());
    return texts;
  }
  // The indices are sorted so that a test can compare them with an ascending list, whatever order
  // the toolkit reports them in.
  static std::vector<int> marked(const wxListBox& box) {
    wxArrayInt indices;
    box.GetSelections(indices);
    std::vector<int> sorted(indices.begin(), indices.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  // Extended lists keep several marks at once, so the old ones have to go first or they would be
  // moved along with the new ones. An empty list of indices leaves nothing marked.
  static void mark(wxListBox& box, const std::vector<int>& indices) {
    box.DeselectAll();
    for (const int index : indices) box.SetSelection(index);
  }
  // A double click on the item, as the list box reports it.
  static void double_click(wxListBox& box, int index) {
    // The event is handled before the call returns, including a dialog that the handler opens. It
    // carries the item's index but sets no mark, which a real double click would do; a test that
    // depends on the mark sets it beforehand.
    wxCommandEvent event(wxEVT_LISTBOX_DCLICK, box.GetId());
    event.SetEventObject(&box);
    event.SetInt(index);
    box.ProcessWindowEvent(event);
  }
  // Next on the sheet, then the run until the finish page.
  void next_and_convert() {
    click(m_wizard.sheet, wxID_FORWARD);
    ASSERT_EQ(m_wizard.current_id(), kConversionPage);
    pump_until([&] { return m_wizard.current_id() == kFinishPage; });
  }
  void wait_for_focus(wxWindow& window) {
    // Other programs' windows may hold the X focus; raised, the sheet gives
    // it to the control the page chose.
    while (wxWindow::FindFocus() != &window) {
      m_wizard.sheet.Raise();
      wizard_test::pump_pending_events();
    }
  }

  // m_wizard stands before m_job because m_job is a reference to the job inside it, and members
  // are initialized in the order of their declaration.
  wizard_test::work_wizard m_wizard;
  wrenfeld_convertor& m_job = m_wizard.job;
  std::string m_dump;
  std::string m_script;
};

/* ---- Texts ---- */

TEST_F(TablesPage, ControlsCarryTheirTexts) {
  read({"A"});
  const struct {
    int id;
    const char* label;
  } controls[] = {
      {page::kPageText,
       "Select Oracle tables to convert into MySQL format. Double click on an item in\n"
       "'Selected tables' list to edit it."},
      {page::kAvailableLabel, "&Available tables:"},
      {page::kSelectedLabel, "&Selected tables:"},
      {page::kAdd, "A&dd >"},
      {page::kAddAll, "Add a&ll >"},
      {page::kRemove, "< &Remove"},
      {page::kRemoveAll, "< Re&move all"},
      {page::kAddQuery, "&Add Query"},
      {page::kMoveUp, "^"},
      {page::kMoveDown, "v"},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.id);
    wxWindow* window = tables().FindWindow(control.id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLabel().utf8_string(), control.label);
  }
  // The three buttons exist and carry their texts, as the loop above has checked, yet they are not
  // shown.
  for (const int hidden : {page::kAddQuery, page::kMoveUp, page::kMoveDown})
    EXPECT_FALSE(tables().FindWindow(hidden)->IsShown()) << hidden;
  for (const int id : {page::kAvailableList, page::kSelectedList})
    EXPECT_TRUE(list(id).HasFlag(wxLB_EXTENDED | wxLB_HSCROLL)) << id;
}

TEST(AddQueryDialog, ControlsCarryTheirTexts) {
  add_query_dialog dialog(nullptr, L"Q", L"SELECT 1");
  EXPECT_EQ(dialog.GetId(), 128);
  EXPECT_EQ(dialog.GetTitle(), "Add Query");
  // An edit's label is the text just before it.
  const struct {
    int id;
    const char* label;
  } edits[] = {{add_query_dialog::kNameEdit, "&Store as Table:"},
               {add_query_dialog::kQueryEdit, "&Query:"}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.label);
    wxWindow* control = dialog.FindWindow(e.id);
    ASSERT_NE(dynamic_cast<wxTextCtrl*>(control), nullptr);
    // The previous sibling is the control created just before the edit. A control put between a
    // label and its edit would therefore break this check even if the dialog looked the same.
    auto* label = dynamic_cast<wxStaticText*>(control->GetPrevSibling());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel().utf8_string(), e.label);
  }
  EXPECT_TRUE(edit(dialog, add_query_dialog::kQueryEdit).IsMultiLine());
  EXPECT_EQ(dialog.FindWindow(add_query_dialog::kTestQuery)->GetLabel(), "&Test Query");
  for (const int id : {wxID_OK, wxID_CANCEL, wxID_HELP})
    EXPECT_NE(dynamic_cast<wxButton*>(dialog.FindWindow(id)), nullptr) << id;
}

/* ---- The lists ---- */

TEST_F(TablesPage, ListsAreSortedWithoutRegardToCaseAndAddAllRemoveAllGiveThemBack) {
  // The byte C4 is U+00C4 in windows-1252. Names that differ in case only still have a fixed
  // order: "ab" stands before "AB" in the dump, but AB comes first in the list. The umlaut sorts
  // behind c, by its code, and not beside a as a dictionary would have it.
  read({"c", "\xC4rger", "ab", "B", "AB", "a"});
  const names sorted = {L"a", L"AB", L"ab", L"B", L"c", L"\u00C4rger"};
  EXPECT_EQ(items(available()), sorted);
  EXPECT_EQ(marked(available()), std::vector<int>{0});
  click(tables(), page::kAddAll);
  EXPECT_EQ(items(available()), names{});
  EXPECT_EQ(items(selected()), sorted);
  EXPECT_EQ(marked(selected()), std::vector<int>{0});
  wait_for_focus(selected());
  click(tables(), page::kRemoveAll);
  EXPECT_EQ(items(available()), sorted);
  EXPECT_EQ(items(selected()), names{});
  wait_for_focus(available());
}

// The marked indices count in the available list as it was before the click, marked_after in the
// shorter list that remains.
struct add_case {
  std::vector<int> marked;
  names available_after;
  names selected_after;
  std::vector<int> marked_after;  // in the available list
};

TEST_F(TablesPage, AddMovesTheMarkedAndMarksTheItemAfterThem) {
  // The mark goes to the item behind the last marked one, at its new index. With 1 and 3 marked,
  // that item is E at index 4; two items leave before it, so it ends at 4 - 2 = 2. With 3 and 4
  // marked the result would be 5 - 2 = 3, past the three items left, so the last one at 2 is
  // taken.
  const std::vector<add_case> cases = {
      {{1, 3}, {L"A", L"C", L"E"}, {L"B", L"D"}, {2}},
      {{0}, {L"B", L"C", L"D", L"E"}, {L"A"}, {0}},
      {{3, 4}, {L"A", L"B", L"C"}, {L"D", L"E"}, {2}},  // past the end: the last
      {{}, {L"A", L"B", L"C", L"D", L"E"}, {}, {}},     // nothing marked: nothing moves
  };
  // The dump holds the names in reverse, so the expected lists also depend on the page's sorting.
  read({"E", "D", "C", "B", "A"});
  for (const add_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.marked));
    // The moves of the case before were not stored in the job, so a new read puts the five tables
    // back into the available list and empties the selected one.
    ASSERT_NO_FATAL_FAILURE(read_again());
    mark(available(), c.marked);
    click(tables(), page::kAdd);
    EXPECT_EQ(items(available()), c.available_after);
    EXPECT_EQ(items(selected()), c.selected_after);
    EXPECT_EQ(marked(available()), c.marked_after);
  }
}

TEST_F(TablesPage, RemoveIsTheMirrorAndTheLastRemovalFocusesTheAvailableList) {
  read({"A", "B", "C"});
  click(tables(), page::kAddAll);
  // A and C leave, and the index behind them, 3 - 2 = 1, is past the single item left, so the mark
  // falls back to B at 0. The second Remove below relies on that mark: no new one is set before
  // it.
  mark(selected(), {0, 2});
  click(tables(), page::kRemove);
  EXPECT_EQ(items(selected()), names{L"B"});
  EXPECT_EQ(items(available()), (names{L"A", L"C"}));
  EXPECT_EQ(marked(selected()), std::vector<int>{0});

  click(tables(), page::kRemove);
  EXPECT_EQ(items(selected()), names{});
  EXPECT_EQ(items(available()), (names{L"A", L"B", L"C"}));
  EXPECT_EQ(marked(available()), std::vector<int>{0});
  wait_for_focus(available());
}

TEST_F(TablesPage, ADoubleClickInTheAvailableListAdds) {
  read({"A", "B", "C"});
  mark(available(), {2});
  double_click(available(), 2);
  EXPECT_EQ(items(available()), (names{L"A", L"B"}));
  EXPECT_EQ(items(selected()), names{L"C"});
}

// The reorder buttons stay hidden; their handlers work all the same, and
// the order they make is the order handed over.
TEST_F(TablesPage, MovesUpAndDownKeepTheirOrderUntilTheNextAddition) {
  read({"A", "B", "C", "D", "E"});
  // E stays behind in the available list so that there is still something to add after the moves.
  mark(available(), {0, 1, 2, 3});
  click(tables(), page::kAdd);
  // The handlers are called directly because their buttons cannot be clicked while hidden. Each
  // row starts from the order the row before it left: C moves from 2 to 1, then to 0, and then
  // stays there. The mark follows the moved item, so A going down from 1 is marked at 2.
  const struct {
    void (page::*move)();
    int marked_before;
    names after;
    int marked_after;
  } steps[] = {
      {&page::on_move_up, 2, {L"A", L"C", L"B", L"D"}, 1},
      {&page::on_move_up, 1, {L"C", L"A", L"B", L"D"}, 0},
      {&page::on_move_up, 0, {L"C", L"A", L"B", L"D"}, 0},    // the first stays
      {&page::on_move_down, 3, {L"C", L"A", L"B", L"D"}, 3},  // the last stays
      {&page::on_move_down, 1, {L"C", L"B", L"A", L"D"}, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.marked_before);
    mark(selected(), {step.marked_before});
    (tables().*step.move)();
    EXPECT_EQ(items(selected()), step.after);
    EXPECT_EQ(marked(selected()), std::vector<int>{step.marked_after});
  }
  mark(selected(), {});
  tables().on_move_up();  // nothing current
  EXPECT_EQ(items(selected()), (names{L"C", L"B", L"A", L"D"}));

  // The addition does not sort the items already there: E, which is greater than the others, goes
  // to the end and C, B, A, D stay as moved. on_next then hands over exactly this order.
  double_click(available(), 0);  // E
  EXPECT_EQ(items(selected()), (names{L"C", L"B", L"A", L"D", L"E"}));
  EXPECT_EQ(tables().on_next(), kConversionPage);
  EXPECT_EQ(m_job.selected_tables, (names{L"C", L"B", L"A", L"D", L"E"}));
}

/* ---- The selection handed over ---- */

TEST_F(TablesPage, AProfilesSelectionShowsAndNextHandsOverItsTablesOnly) {
  // An entry with an empty text is a table and one with a text is a query. The profile must be in
  // the job before the read, because the page fills its lists from it when it is shown.
  m_job.profile_tables = {{L"A", L""},
                          {L"Q", L"SELECT ID FROM A"},
                          {L"MISSING", L""},
                          {L"C", L""},
                          {L"b", L"SELECT 2"}};  // a table's name in other case
  read({"A", "B", "C"});
  // MISSING is not in the dump and appears in neither list. The query b does not appear either, as
  // its name is that of table B in other case, and B stays available.
  EXPECT_EQ(items(available()), names{L"B"});
  EXPECT_EQ(items(selected()), (names{L"A", L"C", L"Q"}));
  EXPECT_EQ(tables().selected_queries(), (udb_converter::entry_list{{L"Q", L"SELECT ID FROM A"}}));

  EXPECT_EQ(tables().on_next(), kConversionPage);
  // Next splits the selection: the tables go to selected_tables and profile_tables is left with
  // the queries. The plain tables and MISSING are gone from it, but b is kept although the page
  // did not show it.
  EXPECT_EQ(m_job.selected_tables, (names{L"A", L"C"}));
  EXPECT_EQ(m_job.profile_tables,
            (udb_converter::entry_list{{L"Q", L"SELECT ID FROM A"}, {L"b", L"SELECT 2"}}));
}

// The user removes C: only A is converted, once, and a profile saved
// afterwards selects exactly A.
TEST_F(TablesPage, ATableRemovedFromTheProfilesSelectionIsNotConverted) {
  m_job.profile_tables = {{L"A", L""}, {L"C", L""}};
  read({"A", "B", "C"});
  // The selected list is A, C here, so index 1 is C.
  mark(selected(), {1});
  click(tables(), page::kRemove);
  ASSERT_EQ(items(selected()), names{L"A"});
  ASSERT_NO_FATAL_FAILURE(next_and_convert());
  EXPECT_EQ(m_job.get_outcome(), run_outcome::completed);

  const std::string script = read_file(m_script);
  EXPECT_EQ(work_dumps::count(script, "CREATE TABLE `A`"), 1u) << script;
  EXPECT_EQ(work_dumps::count(script, "`C`"), 0u) << script;
  EXPECT_EQ(work_dumps::count(script, "`B`"), 0u) << script;
  const std::string profile = scratch("saved.zvt");
  ASSERT_TRUE(m_job.store_profile_file(tk_utf8_to_ucs2(profile)));
  // The blank line straight after A ends the section, so the match also proves that no second
  // entry follows A.
  EXPECT_NE(read_file(profile).find("[Selected Tables]\r\nA\r\n\r\n"), std::string::npos)
      << read_file(profile);
}

TEST_F(TablesPage, BackStoresNothingAndTheNextVisitRebuildsFromTheProfile) {
  m_job.profile_tables = {{L"A", L""}, {L"C", L""}, {L"Q", L"SELECT 1"}};
  read({"A", "B", "C"});
  click(tables(), page::kRemoveAll);
  click(m_wizard.sheet, wxID_BACKWARD);
  EXPECT_EQ(m_wizard.current_id(), kConversionSettingsPage);
  // Emptying the list changed the page alone. The job takes the selection over on Next, so after
  // Back selected_tables is still empty and the three profile entries are intact, ready for the
  // next visit.
  EXPECT_EQ(m_job.selected_tables, names{});
  EXPECT_EQ(m_job.profile_tables.size(), 3u);

  read_again();
  EXPECT_EQ(items(available()), names{L"B"});
  EXPECT_EQ(items(selected()), (names{L"A", L"C", L"Q"}));
  EXPECT_EQ(tables().selected_queries().size(), 1u);
}

/* ---- Nothing selected ---- */

// Yes goes on to the run, which refuses a list of no table before it
// touches the script.
TEST_F(TablesPage, NextWithNothingSelectedAsksAndYesLeavesTheScriptAsItWas) {
  // The earlier content serves as a marker: had the run opened the script for writing, this text
  // would be gone.
  write_file(m_script, "earlier script");
  read({"A", "B"});
  {
    box_answerer no(wxID_NO);
    click(m_wizard.sheet, wxID_FORWARD);
    ASSERT_EQ(messages_of(no), names{kNoneSelected});
    EXPECT_EQ(no.boxes[0].style & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    EXPECT_EQ(m_wizard.current_id(), kTablesPage);
  }
  box_answerer yes(wxID_YES);
  ASSERT_NO_FATAL_FAILURE(next_and_convert());
  // This answerer is still active during the run and may also catch boxes that the refused run
  // shows, so the first message alone is compared.
  EXPECT_EQ(messages_of(yes).front(), kNoneSelected);
  EXPECT_EQ(m_job.selected_tables, names{});
  EXPECT_TRUE(m_wizard.sheet.work_failed());
  EXPECT_EQ(read_file(m_script), "earlier script");
}

TEST_F(TablesPage, ADumpWithoutTablesAsksNothing) {
  read({});
  // The answer No would keep the page from going on, so a question asked by mistake would show in
  // the result of on_next as well as in the list of boxes.
  box_answerer answerer(wxID_NO);
  EXPECT_EQ(tables().on_next(), kConversionPage);
  EXPECT_EQ(messages_of(answerer), names{});
}

/* ---- Scrolling ---- */

// More tables than the list shows: the selected first table is the list's
// top item, from the page's first drawing on (the toolkit scrolls a list
// when it first gets its size). wxLB_EXTENDED lists have no GetSelection.
TEST_F(TablesPage, TheSelectedFirstTableIsTheListsTopItem) {
  std::vector<std::string> many;
  // The names run from T100 to T129. Three digits in each make the sorted order the same as the
  // order of the numbers, so the first table is T100.
  for (int i = 0; i < 30; ++i) many.push_back("T" + std::to_string(100 + i));
  m_wizard.sheet.SetSize(wxSize(800, 600));
  read(many);
  wxListBox& list = available();
  pump_until([&] { return list.IsShownOnScreen() && list.GetCountPerPage() > 1; });
  // If the whole list fitted into its window, the top item would be 0 whatever the page did, and
  // the checks below would prove nothing.
  ASSERT_LT(list.GetCountPerPage(), static_cast<int>(list.GetCount()));
  // A scroll can come late, through events still waiting, so the top item is looked at again after
  // each of twenty turns of the event queue.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    wizard_test::pump_pending_events();
    ASSERT_TRUE(list.IsSelected(0));
    ASSERT_EQ(list.GetTopItem(), 0);
  }
}

/* ---- Queries ---- */

struct select_case {
  const wchar_t* text;
  bool passes;
  const wchar_t* left;  // the text after the check
};

// The check works on the caller's string and removes the leading blanks even when it then fails.
// Emptiness counts before the blanks go: "" passes, while a text of blanks alone fails and is left
// empty. Six letters are compared without regard to case and what follows them is not looked at,
// so SELECTX passes.
TEST(QueryCheck, LeadingBlanksGoAndTheRestMustBeginWithSelect) {
  const select_case cases[] = {
      {L"", true, L""},
      {L"  select * from t", true, L"select * from t"},
      {L"\t\r\n SeLeCt 1", true, L"SeLeCt 1"},
      {L"SELECT*", true, L"SELECT*"},
      {L"SELECTX", true, L"SELECTX"},
      {L"SELEC", false, L"SELEC"},
      {L" \t\r\n ", false, L""},
      {L"WITH x AS (SELECT 1) SELECT * FROM x", false, L"WITH x AS (SELECT 1) SELECT * FROM x"},
      {L"\u00A0SELECT 1", false, L"\u00A0SELECT 1"},  // only the four blanks are leading blanks
  };
  for (const select_case& c : cases) {
    SCOPED_TRACE(tk_ucs2_to_utf8(c.text));
    std::wstring text = c.text;
    EXPECT_EQ(query_starts_with_select(text), c.passes);
    EXPECT_EQ(text, c.left);
  }
}

// A job whose query test refuses every text.
class refusing_job : public wrenfeld_convertor {
 public:
  refusing_job() : wrenfeld_convertor(wrenfeld_settings::agent) {}
  bool check_query(const std::wstring&) override { return false; }
};

std::wstring refused_text() {
  const std::wstring address = tk_utf8_to_ucs2(SUPPORT_ADDRESS);
  return L"You have an error in your query syntax. Make sure that it is a correct SQL "
         L"SELECT-statement. Contact " +
         address + L" if the error persists.";
}

// The texts are plain pointers, so a string built at run time must outlive the cases. "kept" has a
// default because it is compared only when the dialog ended with OK.
struct dialog_case {
  const wchar_t* name;
  const wchar_t* query;
  int button;                 // OK or Test Query
  const wchar_t* box;         // empty: none
  long icon;                  // the box's
  bool ends;                  // the dialog ended with OK
  const wchar_t* kept = L"";  // the query OK keeps
};

void run_dialog_cases(const std::vector<dialog_case>& cases) {
  for (const dialog_case& c : cases) {
    SCOPED_TRACE(tk_ucs2_to_utf8(c.name) + " / " + tk_ucs2_to_utf8(c.query));
    box_answerer answerer;
    add_query_dialog dialog(nullptr, L"", L"");
    // The third step closes a dialog that stayed open, after a refusal or after Test Query;
    // without it ask() would not return. If OK has ended the dialog, the step is left over, which
    // is why done() is not checked here.
    query_dialog_steps steps({type(c.name, c.query), press(c.button), [](add_query_dialog& d) {
                                if (d.IsModal()) click(d, wxID_CANCEL);
                              }});
    const bool ok = dialog.ask();
    EXPECT_EQ(ok, c.ends);
    if (c.ends) {
      EXPECT_EQ(dialog.name(), c.name);
      EXPECT_EQ(dialog.query(), c.kept);
    }
    if (*c.box == 0) {
      EXPECT_EQ(messages_of(answerer), names{});
      continue;
    }
    ASSERT_EQ(messages_of(answerer), names{c.box});
    EXPECT_TRUE(answerer.boxes[0].style & c.icon);
  }
}

TEST(AddQueryDialog, OkAndTestQueryFollowTheRules) {
  // The dialog is not handed a job; it is enough that one exists while the cases run. An empty
  // query shows how the two buttons differ: Test Query calls it correct, while OK refuses it as
  // empty.
  wrenfeld_convertor job{wrenfeld_settings::agent};
  const wchar_t* const kNotSelect = L"The query must start with SELECT.";
  const int test = add_query_dialog::kTestQuery;
  run_dialog_cases({
      {L"", L"SELECT 1", wxID_OK, L"Table name is empty!", wxICON_INFORMATION, false},
      {L"T", L"  select * from t", wxID_OK, L"", 0, true, L"select * from t"},
      {L"T", L"SELECT 1\nFROM dual\r\nWHERE 1 = 1", wxID_OK, L"", 0, true,
       L"SELECT 1\nFROM dual\r\nWHERE 1 = 1"},
      {L"T", L"SELEC", wxID_OK, kNotSelect, wxICON_ERROR, false},
      {L"T", L"   ", wxID_OK, kNotSelect, wxICON_ERROR, false},
      {L"T", L"WITH x AS (SELECT 1) SELECT * FROM x", wxID_OK, kNotSelect, wxICON_ERROR, false},
      {L"T", L"", wxID_OK, L"Query is empty!", wxICON_ERROR, false},
      {L"T", L"", test, L"The query is correct.", wxICON_INFORMATION, false},
      {L"T", L"select 1", test, L"The query is correct.", wxICON_INFORMATION, false},
      {L"T", L"SELEC", test, kNotSelect, wxICON_ERROR, false},
  });
}

TEST(AddQueryDialog, TestQueryReportsTheJobsRefusal) {
  refusing_job job;
  // The string is kept in a local variable because the case below holds just a pointer into it.
  const std::wstring refused = refused_text();
  run_dialog_cases(
      {{L"T", L"SELECT 1", add_query_dialog::kTestQuery, refused.c_str(), wxICON_ERROR, false}});
}

TEST(AddQueryDialog, HelpAsksForItsTopic) {
  add_query_dialog dialog(nullptr, L"", L"");
  std::vector<int> asked;
  dialog.set_help([&](int id) { asked.push_back(id); });
  // Help leaves the dialog open, so a second step has to cancel it, and ask() returns false.
  query_dialog_steps steps({press(wxID_HELP), press(wxID_CANCEL)});
  EXPECT_FALSE(dialog.ask());
  EXPECT_EQ(asked, std::vector<int>{1019});
}

TEST_F(TablesPage, AddQueryRefusesASelectedNameAndAsksAgainWithWhatWasTyped) {
  m_job.profile_tables = {{L"Emp", L""}};
  read({"Emp", "DEPT"});
  std::pair<std::wstring, std::wstring> again;
  box_answerer answerer;
  {
    // The typed EMP clashes with the selected Emp, as case does not count. OK has ended the first
    // dialog by then, so the third step acts on the one shown after the message. Its query has
    // lost the leading blank, since OK had already trimmed it. The block ends these steps before
    // the next ones start; otherwise two timers would act on the same dialog.
    query_dialog_steps steps(
        {type(L"EMP", L" select 1"), press(wxID_OK), read_then_press(again, wxID_CANCEL)});
    tables().on_add_query();
    EXPECT_TRUE(steps.done());
  }
  EXPECT_EQ(messages_of(answerer), names{L"Duplicate table name. Try again."});
  EXPECT_EQ(again, (std::pair<std::wstring, std::wstring>{L"EMP", L"select 1"}));
  EXPECT_EQ(items(selected()), names{L"Emp"});

  // Only the selected list counts: an available table's name is taken.
  query_dialog_steps steps({type(L"dept", L"SELECT 2"), press(wxID_OK)});
  tables().on_add_query();
  EXPECT_EQ(items(selected()), (names{L"dept", L"Emp"}));
  EXPECT_EQ(tables().selected_queries(), (udb_converter::entry_list{{L"dept", L"SELECT 2"}}));
  EXPECT_EQ(answerer.boxes.size(), 1u);
}

TEST_F(TablesPage, ADoubleClickOnAQueryEditsItInPlaceAndOnATableOpensEditTable) {
  m_job.profile_tables = {{L"EMP", L""}, {L"Q1", L"SELECT 1"}, {L"Q2", L"SELECT 2"}};
  read({"EMP", "DEPT"});
  ASSERT_EQ(items(selected()), (names{L"EMP", L"Q1", L"Q2"}));
  std::pair<std::wstring, std::wstring> shown;
  {
    // The query Q1 at index 1 is replaced, not added to. Its new name A0 sorts to the front, so
    // EMP moves from 0 to 1, and the double click on 1 further down opens the table.
    query_dialog_steps steps({type(L"A0", L"select 3"), press(wxID_OK)});
    double_click(selected(), 1);
    EXPECT_TRUE(steps.done());
  }
  EXPECT_EQ(items(selected()), (names{L"A0", L"EMP", L"Q2"}));
  EXPECT_EQ(tables().selected_queries(),
            (udb_converter::entry_list{{L"A0", L"select 3"}, {L"Q2", L"SELECT 2"}}));
  {
    query_dialog_steps steps({read_then_press(shown, wxID_CANCEL)});
    double_click(selected(), 2);
  }
  EXPECT_EQ(shown, (std::pair<std::wstring, std::wstring>{L"Q2", L"SELECT 2"}));
  EXPECT_EQ(tables().selected_queries().size(), 2u);

  // The type lists are shared by the whole program. They are loaded from the shipped folder for
  // this dialog and cleared and unset again afterwards, so that later tests do not find them.
  sql_type_lists_clear();
  sql_type_lists_set_program(kShippedTypeLists / "wrenfeld");
  box_answerer answerer;
  std::wstring edited;
  test_support::dialog_driver<edit_table_dialog> driver([&](edit_table_dialog& dialog) {
    edited = edit(dialog, edit_table_dialog::kTableNameId).GetValue().ToStdWstring();
    click(dialog, wxID_CANCEL);
  });
  double_click(selected(), 1);
  sql_type_lists_clear();
  sql_type_lists_set_program(std::nullopt);
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(messages_of(answerer), names{});
  EXPECT_EQ(edited, L"EMP");
}

}  // namespace
