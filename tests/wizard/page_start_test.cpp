// The first pages of the wizard: the welcome page (103) with its scenario,
// profile loading and help link, and the MySQL settings page (123) with its
// access mode, stored settings and the boxes of a failed connection.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_error_handler.h"
#include "GUI2/wizard_file_dialog.h"
#include "GUI2/wizard_help.h"
#include "GUI2/wizard_sheet.h"
#include "SQL/sql_exception.h"
#include "TK/tk_logger.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unused_port.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/help_topics.h"
#include "tests/wizard/sheet_fixture.h"
#include "wizard/wizard_pages.h"

namespace {

using test_support::click;
using test_support::expect_box;
using test_support::read_file;
using test_support::seen_box;
using test_support::write_file;
using wizard_test::built_help_book;
using wizard_test::help_topic_file;

// Expected title of the error boxes checked here, both for a profile that is not loaded and for a
// connection that is not made.
const std::string kErrorCaption = "Tessolan to MySQL 8.5 Error";
// The cases below append a newline and the server's own message to this text. The line breaks in
// it are not compared as written: the expected text goes through flowing_text first, as the shown
// one has been laid out by the box.
const std::string kAuthText =
    "The program does not support authentication protocol requested by server.\n"
    "See 'Troubleshooting' article of the product documentation.";
const std::string kConnectText =
    "Cannot connect to the MySQL server. Check to verify that MySQL server\n"
    "is launched and the correct host/port values were given.";

std::string utf8(const std::wstring& text) { return tk_ucs2_to_utf8(text); }

// The help page opened by the action, from a closed help window; empty
// when none was opened.
std::string help_opened_by(const std::function<void()>& action) {
  // Closing first drops the page left by an earlier action, so whatever is reported afterwards was
  // opened by this one. Without it a case that expects no help could see the topic of the case
  // before.
  wizard_help_close();
  action();
  return wizard_help_opened_page();
}

// Gives only the tail of a page address, the book's name and the topic's file inside it. Callers
// look for it with find rather than compare for equality, so the folder the book lies in does not
// matter.
std::string topic_page(int help_id) { return "wrenfeld.htb#zip:" + help_topic_file(help_id); }

// The job, the error handler and the interactive sheet on the screen (so
// that boxes are owned as the user sees them), with the help book built
// beside the program.
class start_pages {
 public:
  // The sheet takes over ownership of the pages, and they are all added before it is shown, since
  // show() can only reach pages the sheet already has.
  start_pages() {
    for (auto& page : make_wizard_pages(wizard_mode::interactive)) sheet.add_page(std::move(page));
    sheet.Show();
    wizard_help_set_book(built_help_book());
  }
  // The help book is state outside this object, so it is unset here for whichever test comes next.
  // Pending events are pumped in the destructor's body because the sheet, job, handler and logger
  // are destroyed only after it; a queued event still finds them alive.
  ~start_pages() {
    wizard_help_set_book(std::nullopt);
    sheet.Hide();
    wizard_test::pump_pending_events();
  }

  // Pumping lets the events queued by the page change run before a test reads the controls. The
  // reference is to the page now current, so fetch it again after a move.
  wizard_page& show(int id) {
    sheet.show_page(id);
    wizard_test::pump_pending_events();
    return *sheet.current_page();
  }
  int current_id() const { return sheet.current_page()->frame().id; }
  wxRadioButton& radio(int id) { return find<wxRadioButton>(id); }
  wxTextCtrl& edit(int id) { return find<wxTextCtrl>(id); }
  // Checks a radio as a click does: the group follows, then the page hears
  // of it.
  void choose(int id) {
    wxRadioButton& button = radio(id);
    // SetValue changes the button but sends no wxEVT_RADIOBUTTON, so the event is built and sent
    // by hand below. The value has to be set first, because a page handler that reads the radios
    // must find the new state.
    button.SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(&button);
    event.SetInt(1);
    button.ProcessWindowEvent(event);
    wizard_test::pump_pending_events();
  }

  // As the program has it: off, so that a profile's log file is checked.
  tk_logger logger{nullptr, false, tk_log_user, false};
  wizard_error_handler handler;
  wrenfeld_convertor job{wrenfeld_settings::agent};  // never writes settings
  // Declared last, so it is built after the logger, handler and job and destroyed before them.
  // Keep that order: the pages it holds work on the job.
  wizard_sheet sheet{wrenfeld_convertor::get_title()};

 private:
  template <typename T>
  T& find(int id) {
    // The search starts at the current page and not at the sheet, because ids repeat between
    // pages: 1329 and 1330 are the scenario radios on 103 and the access mode radios on 123. A
    // missing id and a control of another type both give null here, and the throw then fails the
    // test with the id instead of crashing it.
    T* control = dynamic_cast<T*>(sheet.current_page()->FindWindow(id));
    if (control == nullptr) throw std::runtime_error("no control " + std::to_string(id));
    return *control;
  }
};

// Googletest builds a new fixture for each test, so job and sheet start fresh each time. The
// settings home is a base class and therefore exists before m_wizard is built and until after it
// is gone.
class StartPages : public convertor_test::settings_home {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing book is reported
    // once with its cause rather than as a string of failed help checks.
    ASSERT_TRUE(std::filesystem::is_regular_file(built_help_book()))
        << built_help_book() << " is missing: build the wrenfeld_help target first";
  }
  start_pages m_wizard;
};

/* ---- Labels ---- */

// The label of a control found by its id; for an edit, the text in front
// of it.
std::string label_of(wxWindow& page, int id) {
  wxWindow* control = page.FindWindow(id);
  if (control == nullptr) return "<missing>";
  if (dynamic_cast<wxTextCtrl*>(control) != nullptr) {
    // Relies on the order in which the page creates its controls: the label must come directly
    // before its edit. For 1014 on page 123 the sibling in front is the text "H&ost:". The
    // ampersand stays in the result, as GetLabel returns the mnemonic mark too.
    wxWindow* before = control->GetPrevSibling();
    return before == nullptr ? "<no label>" : before->GetLabel().utf8_string();
  }
  return control->GetLabel().utf8_string();
}

// Every static text and box title of the page, as labels.
std::vector<std::string> texts_of(wxWindow& window) {
  std::vector<std::string> texts;
  for (wxWindow* child : window.GetChildren()) {
    // Other controls are passed over but still searched below, so a text nested in a panel or a
    // box is found as well. A window's own label is not included, only those of its descendants.
    if (dynamic_cast<wxStaticText*>(child) != nullptr ||
        dynamic_cast<wxStaticBox*>(child) != nullptr)
      texts.push_back(child->GetLabel().utf8_string());
    for (const std::string& text : texts_of(*child)) texts.push_back(text);
  }
  return texts;
}

struct label_case {
  int page;
  int id;  // 0: a text of the page without an id of its own
  std::string label;
};

TEST_F(StartPages, ControlsCarryTheirLabels) {
  const std::vector<label_case> cases = {
      {103, 1337, "Welcome to the Tessolan to\nMySQL Conversion Wizard\n"},
      {103, 0, "This wizard helps you to migrate data from Oracle dump"},
      {103, 0, "files into MySQL data source. Click 'Next' to continue."},
      {103, 0, "Select conversion scenario:"},
      {103, 1329, "&Move to MySQL server directly"},
      {103, 1330, "&Store into dump file"},
      {103, 1115, "&Load Settings..."},
      {123, 0, "Provide necessary information to establish connection with MySQL server."},
      {123, 0, " Access mode "},
      {123, 1329, "&Local"},
      {123, 1330, "&Remote"},
      {123, 0, " Authorization settings "},
      {123, 1012, "&User name:"},
      {123, 1013, "User pa&ssword:"},
      {123, 0, " Remote settings "},
      {123, 1014, "H&ost:"},
      {123, 0, "(it could be network name or IP address)"},
      {123, 1015, "&Port:"},
      {123, 0, "(default MySQL port is 3306)"},
  };
  // Each case shows its page anew, so the cases can stand in any order. Those with an id are
  // compared exactly at that control; those with id 0 only have to appear somewhere on the page.
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.label);
    wizard_page& page = m_wizard.show(c.page);
    if (c.id != 0) {
      EXPECT_EQ(label_of(page, c.id), c.label) << c.id;
      continue;
    }
    const std::vector<std::string> texts = texts_of(page);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.label), texts.end());
  }
}

TEST_F(StartPages, TheTitleIsLargeAndThePasswordHidden) {
  wizard_page& welcome = m_wizard.show(103);
  EXPECT_EQ(welcome.FindWindow(1337)->GetFont().GetPointSize(), 13);
  m_wizard.show(123);
  EXPECT_TRUE(m_wizard.edit(1013).HasFlag(wxTE_PASSWORD));
  EXPECT_FALSE(m_wizard.edit(1012).HasFlag(wxTE_PASSWORD));
}

/* ---- 103: scenario ---- */

struct scenario_case {
  bool stored_direct;
  int chosen;  // the radio checked before Next
  int next_page;
};

TEST_F(StartPages, TheScenarioRadiosShowTheJobAndDecideTheNextPage) {
  // All four pairs of stored and chosen scenario, so that confirming the stored one is covered as
  // well as changing it. In the second, the page opens with 1329 checked, 1330 is chosen, and Next
  // must lead to 102 and leave direct false.
  const std::vector<scenario_case> cases = {
      {true, 1329, 123},
      {true, 1330, 102},
      {false, 1329, 123},
      {false, 1330, 102},
  };
  for (const scenario_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored_direct) + " " + std::to_string(c.chosen));
    // Must be set before the page is shown, since showing it is what brings the job's value into
    // the radios.
    m_wizard.job.direct = c.stored_direct;
    m_wizard.show(103);
    EXPECT_EQ(m_wizard.radio(1329).GetValue(), c.stored_direct);
    EXPECT_EQ(m_wizard.radio(1330).GetValue(), !c.stored_direct);
    m_wizard.choose(c.chosen);
    click(m_wizard.sheet, wxID_FORWARD);
    EXPECT_EQ(m_wizard.current_id(), c.next_page);
    // Compared after Next and against the chosen radio, not the stored value, so a choice that
    // moves the page but is not written to the job fails here.
    EXPECT_EQ(m_wizard.job.direct, c.chosen == 1329);
  }
}

/* ---- 103: Load Settings ---- */

// What the job holds that a profile may change.
struct job_settings {
  std::wstring src;
  std::string host;
  bool direct;
  int mode;
  bool use_schema;
  bool num2bigint;
  std::vector<std::wstring> edited_tables;  // old name -> new name, flattened
  // The defaulted comparison covers each member, the list included. A field added to the struct is
  // compared without further work, but it must also be filled in settings_of, or both snapshots
  // hold the same default and the check proves nothing.
  bool operator==(const job_settings&) const = default;
};

job_settings settings_of(const wrenfeld_convertor& job) {
  job_settings settings{job.src,        job.host,       job.direct, job.mode,
                        job.use_schema, job.num2bigint, {}};
  // Each table adds two strings, its name and its new name, so that a plain vector comparison
  // notices an added, removed or renamed table. The rename set up below should come out as DEPT
  // followed by DEPARTMENTS.
  for (const auto& [name, table] : job.tables().items()) {
    settings.edited_tables.push_back(name);
    settings.edited_tables.push_back(table->new_name);
  }
  return settings;
}

// Googletest finds this function through the argument's namespace, so it has to stay beside
// job_settings. It prints a summary for failure messages: edits is the number of strings, two for
// each table, and use_schema and num2bigint are not printed.
void PrintTo(const job_settings& s, std::ostream* out) {
  *out << "src=" << tk_ucs2_to_utf8(s.src) << " host=" << s.host << " direct=" << s.direct
       << " mode=" << s.mode << " edits=" << s.edited_tables.size();
}

struct load_case {
  const char* what;
  std::string content;  // empty: no such file
  std::string box;      // after "'<subject>': "
  std::string subject;  // empty: the profile
};

TEST_F(StartPages, LoadSettingsTakesAProfileWholeOrNotAtAll) {
  const std::vector<load_case> cases = {
      {"missing", "", "Profile does not exist. Please verify the correct path/name was given.", ""},
      {"byte order mark", "\xEF\xBB\xBF[Generic settings]\r\nsrc=/other/x.dmp\r\n",
       "Profile cannot be loaded. Please verify its content.", ""},
      // Every other key is taken before the table edits are refused.
      {"half loaded",
       "[Generic settings]\r\nsrc=/other/x.dmp\r\nmode=3\r\n[MySQL settings]\r\nhost=other\r\n"
       "merge schema and table names=1\r\nnumber without precision to bigint=1\r\n"
       "[Type Mappings]\r\ntables:\r\n  - name: EMP\r\n    fields:\r\n        type: INT\r\n",
       "Profile cannot be loaded. Please verify its content.", ""},
      // The refused log file is reported after every other key was taken.
      {"refused log file",
       "[Generic settings]\r\nsrc=/other/x.dmp\r\nlogfile=/no/such/folder/x.log\r\n"
       "[MySQL settings]\r\nhost=other\r\n",
       "Logfile path does not exist. Please verify the correct path was given.",
       "/no/such/folder/x.log"},
  };
  wrenfeld_convertor& job = m_wizard.job;
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The starting values differ from those in the profiles below (host "stored" against "other",
    // mode 1 against 3), so a key that was taken and not put back shows up in the comparison.
    job.src = L"/stored/a.dmp";
    job.host = "stored";
    job.direct = true;
    job.mode = 1;
    // The call names the base class to pick its reset. The loop reuses one job, so the edits are
    // set up again in each pass before the snapshot is taken.
    job.sql_db_mutator::reset();
    job.get_table_mutator2(L"DEPT", L"DEPARTMENTS");
    const job_settings before = settings_of(job);
    const std::string path = scratch("p.zvt");
    // The passes share one path, so the file is removed first; the case with empty content then
    // really finds no file there.
    std::filesystem::remove(path);
    if (!c.content.empty()) write_file(path, c.content);
    // Stands in for the file dialog and returns the path at once, with no window to answer. The
    // lambda holds path by reference, so the previous runner has to be put back before this pass
    // ends.
    const file_dialog_runner previous =
        set_file_dialog_runner([&](const file_dialog_settings&) -> std::optional<std::wstring> {
          return tk_utf8_to_ucs2(path);
        });
    m_wizard.show(103);
    seen_box box;
    // The click does not return until the error box is closed. The macro answers that box with OK,
    // expect_box keeps its contents in box, and the test fails if no box appears.
    wxTEST_DIALOG(click(*m_wizard.sheet.current_page(), 1115), expect_box(wxID_OK, box));
    set_file_dialog_runner(previous);
    // The quoted subject is normally the profile's path. For the refused log file it is the log's
    // own path, giving "'/no/such/folder/x.log': Logfile path does not exist." and the rest.
    EXPECT_EQ(utf8(box.message), "'" + (c.subject.empty() ? path : c.subject) + "': " + c.box);
    EXPECT_EQ(utf8(box.caption), kErrorCaption);
    EXPECT_TRUE(box.style & wxICON_ERROR);
    EXPECT_EQ(m_wizard.current_id(), 103);
    // This is the point of the test: although keys may already have been taken when the load is
    // refused, the job must equal the snapshot made before the click.
    EXPECT_EQ(settings_of(job), before);
  }
}

// The profile's scenario is restored with the rest: the radios show it and
// Next opens its page, from either scenario shown before.
TEST_F(StartPages, ALoadedProfileRestoresItsScenario) {
  const struct {
    bool profile_direct;
    int radio;
    int next_page;
  } cases[] = {
      {false, 1330, 102},
      {true, 1329, 123},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next_page);
    const std::string path = scratch("scenario.zvt");
    write_file(path, std::string("[Generic settings]\r\nsrc=/other/x.dmp\r\n[MySQL settings]\r\n") +
                         "direct mode=" + (c.profile_direct ? "1" : "0") + "\r\n");
    std::vector<file_dialog_settings> shown;
    const file_dialog_runner previous = set_file_dialog_runner(
        [&](const file_dialog_settings& settings) -> std::optional<std::wstring> {
          shown.push_back(settings);
          return tk_utf8_to_ucs2(path);
        });
    // The job starts with the opposite scenario, so the expected radio is unchecked before the
    // click and only the load can check it. With a profile of direct mode 0, radio 1330 goes from
    // off to on and Next leads to 102.
    m_wizard.job.direct = !c.profile_direct;
    m_wizard.show(103);
    EXPECT_FALSE(m_wizard.radio(c.radio).GetValue());
    click(*m_wizard.sheet.current_page(), 1115);
    set_file_dialog_runner(previous);
    // Fatal on purpose, since the lines below read shown[0]. It also proves that one click asks
    // for a file exactly once.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(utf8(shown[0].title), "Select Profile");
    EXPECT_EQ(utf8(shown[0].filter),
              "Profile Files (.zvt)|*.zvt;*.ZVT;*.[zZ][vV][tT]|All Files (*.*)|*.*");
    EXPECT_EQ(shown[0].name, L"");
    EXPECT_TRUE(shown[0].style & wxFD_OPEN);
    EXPECT_EQ(m_wizard.job.src, L"/other/x.dmp");
    EXPECT_EQ(m_wizard.job.direct, c.profile_direct);
    EXPECT_TRUE(m_wizard.radio(c.radio).GetValue());
    click(m_wizard.sheet, wxID_FORWARD);
    EXPECT_EQ(m_wizard.current_id(), c.next_page);
    // Checked again after Next, because leaving the page writes the radios back to the job; radios
    // that had not followed the load would undo it here.
    EXPECT_EQ(m_wizard.job.direct, c.profile_direct);
  }
}

// Loading a profile touches no file: the log it names keeps its bytes
// until a run starts, also when the load is refused afterwards.
TEST_F(StartPages, LoadSettingsLeavesTheProfilesLogFileAsItIs) {
  const std::string log = scratch("earlier.log");
  // Filled with known bytes so that truncating, appending to or rewriting the log would all show
  // when it is read back.
  const std::string earlier(4315, 'x');
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "taken");
    write_file(log, earlier);
    const std::string path = scratch("with_log.zvt");
    // The refused variant ends with the same kind of table edits as the "half loaded" case above,
    // placed after the logfile key, so the log's name has been read by the time the load fails.
    write_file(path, "[Generic settings]\r\nsrc=/other/x.dmp\r\nlogfile=" + log + "\r\n" +
                         (refused ? "[Type Mappings]\r\ntables:\r\n  - name: EMP\r\n"
                                    "    fields:\r\n        type: INT\r\n"
                                  : ""));
    const file_dialog_runner previous =
        set_file_dialog_runner([&](const file_dialog_settings&) -> std::optional<std::wstring> {
          return tk_utf8_to_ucs2(path);
        });
    m_wizard.show(103);
    if (refused) {
      seen_box box;
      wxTEST_DIALOG(click(*m_wizard.sheet.current_page(), 1115), expect_box(wxID_OK, box));
    } else {
      click(*m_wizard.sheet.current_page(), 1115);
      // Shows that the log's name did reach the job. Without this the unchanged file would prove
      // little, as the key might simply have been ignored.
      EXPECT_EQ(m_wizard.job.log_file, log);
    }
    set_file_dialog_runner(previous);
    // The pages that follow trace as the user moves on.
    m_wizard.show(kFilesPage);
    m_wizard.show(kConversionSettingsPage);
    // Read only after the later pages have been shown, so that a log opened by moving on is caught
    // as well as one opened by the load.
    EXPECT_EQ(read_file(log), earlier);
  }
}

// "Load Settings..." opens beside the profile loaded or saved last, else
// beside the dump, else in the documents folder.
TEST_F(StartPages, LoadSettingsOpensBesideTheProfileOrTheDump) {
  // The cases run in order of preference. In the first both paths are set and the profile wins,
  // giving "/p/"; in the second only the dump is left, giving "/d/". The folder is expected with
  // its closing slash.
  const struct {
    const wchar_t* profile;
    const wchar_t* source;
    std::wstring folder;
  } cases[] = {
      {L"/p/job.zvt", L"/d/a.dmp", L"/p/"},
      {L"", L"/d/a.dmp", L"/d/"},
      {L"", L"", file_dialog_default_folder()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(c.folder));
    m_wizard.job.profile_path = c.profile;
    m_wizard.job.src = c.source;
    std::vector<file_dialog_settings> shown;
    const file_dialog_runner previous = set_file_dialog_runner(
        [&](const file_dialog_settings& settings) -> std::optional<std::wstring> {
          shown.push_back(settings);
          // An empty result is a cancelled dialog. Only the settings it was opened with matter
          // here, so nothing is loaded and no box has to be answered.
          return std::nullopt;
        });
    m_wizard.show(103);
    click(*m_wizard.sheet.current_page(), 1115);
    set_file_dialog_runner(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].folder, c.folder);
  }
}

TEST_F(StartPages, CancelledProfileDialogChangesNothing) {
  const file_dialog_runner previous = set_file_dialog_runner(
      [](const file_dialog_settings&) -> std::optional<std::wstring> { return std::nullopt; });
  m_wizard.job.src = L"/stored/a.dmp";
  m_wizard.show(103);
  click(*m_wizard.sheet.current_page(), 1115);
  set_file_dialog_runner(previous);
  EXPECT_EQ(m_wizard.job.src, L"/stored/a.dmp");
  EXPECT_EQ(m_wizard.current_id(), 103);
}

/* ---- 103: the link ---- */

TEST_F(StartPages, TheLinkOpensTheBooksDefaultTopicAndNoWebPage) {
  wizard_page& page = m_wizard.show(103);
  auto* link = dynamic_cast<wxHyperlinkCtrl*>(page.FindWindow(1320));
  ASSERT_NE(link, nullptr);
  // The control holds no address, so there is nothing for a browser to open; the click has to be
  // handled by the page itself.
  EXPECT_EQ(link->GetURL(), wxString());
  EXPECT_EQ(link->GetLabel(), "Open the wizard's help");
  const std::string opened = help_opened_by([&] {
    // The event a click would raise is sent straight to the control's handler, which spares the
    // test from moving a mouse over the link.
    wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(event);
  });
  EXPECT_NE(opened.find(topic_page(kDefaultHelpTopic)), std::string::npos) << opened;
}

/* ---- 123: access mode and the stored settings ---- */

struct access_case {
  const char* what;
  std::string host;  // as stored
  std::string port;
  bool remote;
};

// An empty stored host means local access and any other host in these cases means remote. The host
// and port edits are enabled only for remote, while user and password are filled in either way.
TEST_F(StartPages, TheAccessModeFollowsTheStoredHost) {
  const std::vector<access_case> cases = {
      {"local", "", "3306", false},
      {"remote", "db.example", "3307", true},
  };
  for (const access_case& c : cases) {
    SCOPED_TRACE(c.what);
    m_wizard.job.host = c.host;
    m_wizard.job.port = c.port;
    m_wizard.job.user = "scott";
    m_wizard.job.password = "tiger";
    m_wizard.show(123);
    EXPECT_EQ(m_wizard.radio(1329).GetValue(), !c.remote);
    EXPECT_EQ(m_wizard.radio(1330).GetValue(), c.remote);
    EXPECT_EQ(m_wizard.edit(1014).IsEnabled(), c.remote);
    EXPECT_EQ(m_wizard.edit(1015).IsEnabled(), c.remote);
    EXPECT_EQ(m_wizard.edit(1012).GetValue(), "scott");
    EXPECT_EQ(m_wizard.edit(1013).GetValue(), "tiger");
    // For local access the contents of the disabled edits are left open; only their being disabled
    // is checked.
    if (c.remote) {
      EXPECT_EQ(m_wizard.edit(1014).GetValue(), c.host);
      EXPECT_EQ(m_wizard.edit(1015).GetValue(), c.port);
    }
  }
}

TEST_F(StartPages, RemoteEnablesTheRemoteSettingsWithTheFocusOnThePort) {
  // Without a host the page opens in local mode, so choosing 1330 below is a real change of mode.
  m_wizard.job.host.clear();
  m_wizard.show(123);
  // Keyboard focus belongs to the active window, so the sheet is brought to the front before the
  // focus is checked.
  m_wizard.sheet.Raise();
  m_wizard.choose(1330);
  EXPECT_TRUE(m_wizard.edit(1014).IsEnabled());
  EXPECT_TRUE(m_wizard.edit(1015).IsEnabled());
  EXPECT_EQ(wxWindow::FindFocus(), &m_wizard.edit(1015));
  m_wizard.choose(1329);
  EXPECT_FALSE(m_wizard.edit(1014).IsEnabled());
  EXPECT_FALSE(m_wizard.edit(1015).IsEnabled());
}

struct store_case {
  const char* what;
  int mode;  // the radio checked
  std::string host_edit;
  std::string port_edit;
  std::string host;  // as stored
  std::string port;
};

TEST_F(StartPages, BackStoresTheSettingsOfTheChosenMode) {
  const std::vector<store_case> cases = {
      {"local ignores the remote edits", 1329, "db.example", "9999", "", "3306"},
      {"remote takes them trimmed", 1330, " db.example ", " 3307 ", "db.example", "3307"},
      {"remote with no port", 1330, "db.example", "", "db.example", "3306"},
  };
  for (const store_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A stored host makes the page open in remote mode, and the local case must then clear it
    // rather than just find it empty.
    m_wizard.job.host = "stored.example";
    m_wizard.show(123);
    // ChangeValue sets the text without sending a text event, so the page learns of the edits only
    // when it reads them. They are filled in before the mode is chosen, so the local case has
    // remote values to ignore: "db.example" and "9999" become an empty host and "3306".
    m_wizard.edit(1014).ChangeValue(c.host_edit);
    m_wizard.edit(1015).ChangeValue(c.port_edit);
    m_wizard.edit(1012).ChangeValue("scott");
    m_wizard.edit(1013).ChangeValue("tiger");
    m_wizard.choose(c.mode);
    click(m_wizard.sheet, wxID_BACKWARD);
    EXPECT_EQ(m_wizard.current_id(), 103);
    EXPECT_EQ(m_wizard.job.host, c.host);
    EXPECT_EQ(m_wizard.job.port, c.port);
    EXPECT_EQ(m_wizard.job.user, "scott");
    EXPECT_EQ(m_wizard.job.password, "tiger");
  }
}

/* ---- 123: Next connects ---- */

struct refused_case {
  const char* what;
  std::string port;
  // How the message must begin. What follows in the box is not compared, since the reason given
  // after the host and port comes from outside the wizard.
  std::string box;
};

// A port that is not a number from 1 to 65535 is refused at its field and
// never stored; a connection that fails says so with the host and port.
TEST_F(StartPages, AFailedConnectionIsShownAndThePageStays) {
  // Fetched once and reused, because the same number has to appear in the edit, in the expected
  // text and in the comparison below.
  const std::string free_port = std::to_string(test_support::unused_tcp_port());
  const std::vector<refused_case> cases = {
      {"a port with a letter", "33951x", "The port '33951x' is not a number from 1 to 65535."},
      {"a port not a number", "abc", "The port 'abc' is not a number from 1 to 65535."},
      {"port 0", "0", "The port '0' is not a number from 1 to 65535."},
      {"port 65536", "65536", "The port '65536' is not a number from 1 to 65535."},
      {"a signed port", "+3306", "The port '+3306' is not a number from 1 to 65535."},
      {"nothing listens on the port", free_port,
       std::string(kConnectText) + "\n127.0.0.1:" + free_port + ": "},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.what);
    m_wizard.job.host = "127.0.0.1";
    // A known valid port, set again in each pass, so that a refused entry can be told from a
    // stored one.
    m_wizard.job.port = "3306";
    m_wizard.show(123);
    m_wizard.edit(1015).ChangeValue(c.port);
    seen_box box;
    wxTEST_DIALOG(click(m_wizard.sheet, wxID_FORWARD), expect_box(wxID_OK, box));
    // The box lets its own width break the text's lines.
    EXPECT_EQ(utf8(box.message).rfind(utf8(flowing_text(tk_utf8_to_ucs2(c.box))), 0), 0u)
        << utf8(box.message);
    EXPECT_EQ(utf8(box.caption), kErrorCaption);
    EXPECT_EQ(m_wizard.current_id(), 123);
    // Only the free port is a valid number, so it is stored before the connection is tried and
    // stays stored when that fails. An entry such as "65536" stops at the field, and the job still
    // has "3306".
    const bool refused_at_field = c.port != free_port;
    EXPECT_EQ(m_wizard.job.port, refused_at_field ? "3306" : c.port);
  }
}

struct failure_case {
  const char* what;
  // Throws the failure instead of returning it, so that each one reaches the report the way a real
  // one does, through a catch of the common base class.
  std::function<void()> raise;
  std::string box;
  bool help;  // the authentication topic follows the box
};

TEST(ConnectFailure, EachFailureHasItsTextAndOnlyAuthenticationItsTopic) {
  // Codes 1249, 1250 and 1251 share the authentication text, but 1251 opens no topic, so text and
  // topic have to be decided separately. A code without a text of its own, such as 1146, and an
  // exception without a code show just their message.
  const std::vector<failure_case> cases = {
      {"unsupported protocol", [] { throw sql_auth_not_supported_exception(); },
       "The program does not support authentication protocol requested by server. See "
       "'Troubleshooting' article of the product documentation.",
       true},
      {"1249", [] { throw sql_exception("server says 1249", 1249); },
       std::string(kAuthText) + "\nserver says 1249", true},
      {"1250", [] { throw sql_exception("server says 1250", 1250); },
       std::string(kAuthText) + "\nserver says 1250", true},
      {"1251", [] { throw sql_exception("server says 1251", 1251); },
       std::string(kAuthText) + "\nserver says 1251", false},
      {"refused", [] { throw sql_exception("127.0.0.1:33999: refused", 2003); },
       std::string(kConnectText) + "\n127.0.0.1:33999: refused", false},
      {"access denied",
       [] { throw sql_exception("db:3306: Access denied for user 'scott'@'10.0.0.2'", 1045); },
       "Access denied. Verify the user name and password are correct, and you have\nthe "
       "necessary privileges to connect to the target MySQL server.\ndb:3306: Access denied for "
       "user 'scott'@'10.0.0.2'",
       false},
      {"unknown code", [] { throw sql_exception("Unknown table 'x'", 1146); }, "Unknown table 'x'",
       false},
      {"no code", [] { throw tk_exception("Invalid port number", tk_error); },
       "Invalid port number", false},
  };
  ASSERT_TRUE(std::filesystem::is_regular_file(built_help_book()));
  // This test has no start_pages object, so it sets the book itself and unsets it at the end.
  wizard_help_set_book(built_help_book());
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    seen_box box;
    const std::string opened = help_opened_by([&] {
      try {
        c.raise();
      } catch (const tk_exception& failure) {
        // The exception is caught by reference and passed on within the catch, so the report still
        // sees its real type and, for an sql_exception, its code. The function needs no page or
        // sheet.
        wxTEST_DIALOG(mysql_settings_page::report_connect_failure(failure),
                      expect_box(wxID_OK, box));
      }
    });
    // Here the whole message is compared, unlike in the test with a real connection, because the
    // server's part of the text is made up by the case.
    EXPECT_EQ(utf8(box.message), utf8(flowing_text(tk_utf8_to_ucs2(c.box))));
    EXPECT_EQ(box.shown, 1);
    EXPECT_TRUE(box.style & wxICON_ERROR);
    if (c.help) {
      EXPECT_NE(opened.find(topic_page(1018)), std::string::npos) << opened;
    } else {
      EXPECT_EQ(opened, "");
    }
  }
  wizard_help_set_book(std::nullopt);
  wizard_test::pump_pending_events();
}

/* ---- 123 against the test server ---- */

class StartPagesServer : public test_support::mariadb_test {
 protected:
  // Declared before m_wizard, so the settings home is in place before a wizard is built and
  // outlives it.
  convertor_test::scoped_settings_home m_home;
  // Left empty until the test body fills it, so the sheet is built only after the base class has
  // done its setup.
  std::optional<start_pages> m_wizard;
};

TEST_F(StartPagesServer, AGoodLoginMovesOnToTheFilesPage) {
  m_wizard.emplace();
  m_wizard->job.host = settings().host;
  m_wizard->job.port = std::to_string(settings().port);
  m_wizard->job.user = settings().user;
  m_wizard->job.password = settings().password;
  m_wizard->show(123);
  // The page takes remote mode from a stored host, so this confirms that the server's host reached
  // it. It is fatal because in local mode Next would try a different connection from the one the
  // test means.
  ASSERT_TRUE(m_wizard->radio(1330).GetValue());
  click(m_wizard->sheet, wxID_FORWARD);
  EXPECT_EQ(m_wizard->current_id(), 105);
}

}  // namespace
