// The file page (105): its texts, the destination it proposes, the browse
// buttons, the checks of Next with their boxes, and the refusals that keep
// the dump from being written: nothing on this page deletes or overwrites
// a file, whatever the user answers.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GUI2/overwrite_dialog.h"
#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_error_handler.h"
#include "GUI2/wizard_file_dialog.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_logger.h"
#include "TK/tk_system.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/sheet_fixture.h"
#include "tests/wizard/test_server_login.h"
#include "wizard/wizard_pages.h"

namespace {

using test_support::click;
using test_support::expect_box;
using test_support::read_file;
using test_support::seen_box;
using test_support::write_file;

constexpr int kSource = sel_file_page::kSourceEdit;
constexpr int kDest = sel_file_page::kDestEdit;
constexpr int kLog = sel_file_page::kLogEdit;

const std::string kDumpContent = "EXPORT:V10.02.01\nnot converted here\n";
const std::string kMissingSource =
    "Source file does not exist.\r\nPlease verify the correct path was given.";

std::string utf8(const std::wstring& text) { return tk_ucs2_to_utf8(text); }
std::wstring wide(const std::string& text) { return tk_utf8_to_ucs2(text); }

// The job, the error handler and the interactive sheet on the screen, so
// that boxes are owned and captioned as the user sees them.
class files_wizard {
 public:
  files_wizard() {
    for (auto& page : make_wizard_pages(wizard_mode::interactive)) sheet.add_page(std::move(page));
    sheet.Show();
  }
  ~files_wizard() {
    sheet.Hide();
    wizard_test::pump_pending_events();
  }

  wizard_page& show(int id) {
    sheet.show_page(id);
    wizard_test::pump_pending_events();
    return *sheet.current_page();
  }
  wizard_page& page() { return *sheet.current_page(); }
  int current_id() const { return sheet.current_page()->frame().id; }
  wxTextCtrl& edit(int id) {
    auto* control = dynamic_cast<wxTextCtrl*>(page().FindWindow(id));
    if (control == nullptr) throw std::runtime_error("no edit " + std::to_string(id));
    return *control;
  }
  std::string text(int id) { return edit(id).GetValue().utf8_string(); }
  // The three edits as the user types them.
  void type(const std::string& source, const std::string& dest, const std::string& log) {
    edit(kSource).ChangeValue(wxString::FromUTF8(source));
    edit(kDest).ChangeValue(wxString::FromUTF8(dest));
    edit(kLog).ChangeValue(wxString::FromUTF8(log));
  }
  // Presses Next (Back) and answers the one box it shows; the box's text,
  // caption and style go to seen.
  void press_answering(int button, int answer, seen_box& seen) {
    wxTEST_DIALOG(click(sheet, button), expect_box(answer, seen));
    wizard_test::pump_pending_events();
  }
  void press(int button) {
    click(sheet, button);
    wizard_test::pump_pending_events();
  }

  // Off, as the program starts: a log file named on the page switches it on.
  tk_logger logger{nullptr, false, tk_log_user, false};
  wizard_error_handler handler;
  wrenfeld_convertor job{wrenfeld_settings::agent};  // never writes settings
  wizard_sheet sheet{wrenfeld_convertor::get_title()};
};

class FilesPage : public convertor_test::settings_home {
 protected:
  FilesPage() {
    write_file(m_dump, kDumpContent);
    m_wizard.job.direct = false;
  }

  const std::string m_dump = scratch("exp.dmp");
  files_wizard m_wizard;
};

/* ---- Texts ---- */

// The label of an edit is the text created just before it.
std::string label_before(wxWindow& page, int id) {
  wxWindow* control = page.FindWindow(id);
  if (control == nullptr) return "<missing>";
  wxWindow* before = control->GetPrevSibling();
  return before == nullptr ? "<no label>" : before->GetLabel().utf8_string();
}

TEST_F(FilesPage, ControlsCarryTheirLabelsInBothScenarios) {
  const struct {
    bool direct;
    const char* dest_label;
    bool dest_browse;
  } cases[] = {
      {true, "My&SQL database name:", false},
      {false, "My&SQL dump file path:", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dest_label);
    m_wizard.job.direct = c.direct;
    m_wizard.job.src = wide(m_dump);
    wizard_page& page = m_wizard.show(kFilesPage);
    EXPECT_EQ(label_before(page, kSource), "Oracle dump file path:");
    EXPECT_EQ(label_before(page, kDest), c.dest_label);
    EXPECT_EQ(page.FindWindow(sel_file_page::kDestLabel)->GetLabel().utf8_string(), c.dest_label);
    EXPECT_EQ(label_before(page, kLog), "&Logfile (leave blank to disable logging):");
    for (int button :
         {sel_file_page::kSourceBrowse, sel_file_page::kDestBrowse, sel_file_page::kLogBrowse}) {
      ASSERT_NE(dynamic_cast<wxButton*>(page.FindWindow(button)), nullptr) << button;
      EXPECT_EQ(page.FindWindow(button)->GetLabel().utf8_string(), "Browse...") << button;
    }
    EXPECT_EQ(page.FindWindow(sel_file_page::kDestBrowse)->IsShown(), c.dest_browse);
    bool intro = false;
    for (wxWindow* child : page.GetChildren()) {
      intro |= dynamic_cast<wxStaticText*>(child) != nullptr &&
               child->GetLabel() ==
                   "On this page you can specify the source, destination and conversion settings.";
    }
    EXPECT_TRUE(intro);
  }
}

/* ---- What the page shows ---- */

// The destination shown on activation: the stored one as it was typed,
// else one made from the dump's name: a database the dump's name, a
// script the dump's name with .sql in the dump's folder.
TEST_F(FilesPage, ShowsTheStoredNameElseAProposal) {
  const struct {
    bool direct;
    const char* src;
    const char* dest;
    const char* shown;
  } cases[] = {
      {false, "/d/exp.dmp", "", "/d/exp.sql"},
      {true, "/d/exp.dmp", "", "exp"},
      {false, "", "mydb", "mydb"},
      {true, "", "sales.2024", "sales.2024"},
      {false, "/d/exp.dmp", "/out/job.txt", "/out/job.txt"},
      {false, "/d/exp.dmp", "/out/noext", "/out/noext"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    m_wizard.job.direct = c.direct;
    m_wizard.job.src = wide(c.src);
    m_wizard.job.dest = wide(c.dest);
    m_wizard.show(kFilesPage);
    EXPECT_EQ(m_wizard.text(kSource), c.src);
    EXPECT_EQ(m_wizard.text(kDest), c.shown);
  }
}

// With neither a source nor a destination stored, the edits keep what they
// show.
TEST_F(FilesPage, NothingStoredLeavesTheEdits) {
  m_wizard.job.log_file = "/stored/trace.log";
  m_wizard.show(kFilesPage);
  m_wizard.type("typed.dmp", "typed.sql", "typed.log");
  m_wizard.show(kScriptOptionsPage);
  m_wizard.show(kFilesPage);
  EXPECT_EQ(m_wizard.text(kSource), "typed.dmp");
  EXPECT_EQ(m_wizard.text(kDest), "typed.sql");
  EXPECT_EQ(m_wizard.text(kLog), "typed.log");
}

/* ---- Next: the checks and their boxes ---- */

struct check_case {
  const char* what;
  bool direct;
  std::string source;
  std::string dest;
  std::string log;
  std::string message;
  bool error;  // the error icon, else the information icon
};

// Every refusal that needs no server: the box's exact text and icon, the
// page stays, and the dump is unchanged.
TEST_F(FilesPage, NextRefusesWithTheCheckText) {
  const std::string folder = scratch("");
  const std::string link = scratch("link.dmp");
  ASSERT_EQ(symlink(m_dump.c_str(), link.c_str()), 0);
  const std::string existing_log = scratch("old.log");
  write_file(existing_log, "");
  const std::vector<check_case> cases = {
      {"empty source", false, "", scratch("out.sql"), "", "You should enter Oracle dump file name",
       false},
      {"source is a folder", false, folder, scratch("out.sql"), "", kMissingSource, true},
      {"missing source", false, scratch("none.dmp"), scratch("out.sql"), "", kMissingSource, true},
      {"empty script", false, m_dump, "", "", "You should enter MySQL dump file name", false},
      {"empty database", true, m_dump, "", "", "You should enter MySQL database name", false},
      {"script in a missing folder", false, m_dump, scratch("none/out.sql"), "",
       "Destination path does not exist: there is no folder '" + scratch("none") +
           "'.\nPlease verify the correct path was given.",
       true},
      {"script is a folder", false, m_dump, folder, "",
       "Destination name should specify a file, not a folder.", true},
      {"script is the dump", false, m_dump, m_dump, "",
       "Destination name specifies the source file.", true},
      {"script is the dump by a relative name", false, m_dump, "./exp.dmp", "",
       "Destination name specifies the source file.", true},
      {"script is a link to the dump", false, m_dump, link, "",
       "Destination name specifies the source file.", true},
      {"log is the dump", false, m_dump, scratch("out.sql"), m_dump,
       "'" + m_dump + "': Logfile name specifies the source file.", true},
      {"log is a link to the dump, live", true, m_dump, "db", link,
       "'" + link + "': Logfile name specifies the source file.", true},
      {"log in a missing folder", false, m_dump, scratch("out.sql"), scratch("none/x.log"),
       "'" + scratch("none/x.log") +
           "': Logfile path does not exist.\nPlease verify the correct path was given.",
       true},
      {"log in a read-only folder", false, m_dump, scratch("out.sql"), "/proc/sys/x.log",
       "'/proc/sys/x.log': Cannot create log file. Make sure you have sufficient\nprivileges to "
       "create files in the directory.",
       true},
  };
  // The relative name is read against the current directory.
  test_support::scoped_cwd in_scratch(folder);
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.what);
    m_wizard.job.direct = c.direct;
    m_wizard.show(kFilesPage);
    m_wizard.type(c.source, c.dest, c.log);
    seen_box box;
    m_wizard.press_answering(wxID_FORWARD, wxID_OK, box);
    // The box lets its own width break the text's lines.
    EXPECT_EQ(utf8(box.message), utf8(flowing_text(tk_utf8_to_ucs2(c.message))));
    EXPECT_EQ(utf8(box.caption),
              std::string("Tessolan to MySQL 8.5 ") + (c.error ? "Error" : "Message"));
    EXPECT_TRUE(box.style & (c.error ? wxICON_ERROR : wxICON_INFORMATION));
    EXPECT_EQ(m_wizard.current_id(), kFilesPage);
    EXPECT_EQ(read_file(m_dump), kDumpContent);
  }
}

// The values typed stay in the job after a refused Next, and the log file
// named there is the one the job keeps.
TEST_F(FilesPage, ARefusedNextKeepsTheNewNames) {
  const std::string log = scratch("trace.log");
  m_wizard.job.src = L"/old/a.dmp";
  m_wizard.job.dest = L"/old/a.sql";
  m_wizard.show(kFilesPage);
  m_wizard.type(m_dump, scratch("none/out.sql"), log);
  seen_box box;
  m_wizard.press_answering(wxID_FORWARD, wxID_OK, box);
  EXPECT_EQ(m_wizard.current_id(), kFilesPage);
  EXPECT_EQ(utf8(m_wizard.job.src), m_dump);
  EXPECT_EQ(utf8(m_wizard.job.dest), scratch("none/out.sql"));
  EXPECT_EQ(m_wizard.job.log_file, log);
}

// Back stores too: a log file that is the dump is refused before anything
// is written to it, and the page stays; a script named like the dump is only
// refused by Next, and Back writes nothing to it.
TEST_F(FilesPage, BackRefusesTheDumpAsLogFile) {
  const std::string link = scratch("link.dmp");
  ASSERT_EQ(symlink(m_dump.c_str(), link.c_str()), 0);
  for (const std::string& log : {m_dump, link}) {
    SCOPED_TRACE(log);
    m_wizard.show(kFilesPage);
    m_wizard.type(m_dump, scratch("out.sql"), log);
    seen_box box;
    m_wizard.press_answering(wxID_BACKWARD, wxID_OK, box);
    EXPECT_EQ(utf8(box.message), "'" + log + "': Logfile name specifies the source file.");
    EXPECT_TRUE(box.style & wxICON_ERROR);
    EXPECT_EQ(m_wizard.current_id(), kFilesPage);
    EXPECT_EQ(read_file(m_dump), kDumpContent);
  }
  m_wizard.type(m_dump, m_dump, "");
  m_wizard.press(wxID_BACKWARD);
  EXPECT_EQ(m_wizard.current_id(), kScriptOptionsPage);
  EXPECT_EQ(read_file(m_dump), kDumpContent);
}

// Long paths are taken and shown whole.
TEST_F(FilesPage, TakesA300CharacterPathWhole) {
  std::string folder = scratch("long");
  while (folder.size() < 300) folder += "/" + std::string(40, 'f');
  std::filesystem::create_directories(folder);
  const std::string source = folder + "/exp.dmp";
  const std::string script = folder + "/out.sql";
  ASSERT_GE(source.size(), 300u);
  write_file(source, kDumpContent);
  m_wizard.show(kFilesPage);
  m_wizard.type(source, script, "");
  m_wizard.press(wxID_FORWARD);
  EXPECT_EQ(m_wizard.current_id(), kConversionSettingsPage);
  EXPECT_EQ(utf8(m_wizard.job.src), source);
  EXPECT_EQ(utf8(m_wizard.job.dest), script);
  m_wizard.show(kFilesPage);
  EXPECT_EQ(m_wizard.text(kSource), source);
  EXPECT_EQ(m_wizard.text(kDest), script);
}

// An existing script is only asked about: No stays, Yes moves on with the
// file as it was (the conversion replaces it) and the mode untouched.
TEST_F(FilesPage, AnExistingScriptIsAskedAboutAndKept) {
  const std::string script = scratch("out.sql");
  write_file(script, "-- an older script\n");
  m_wizard.job.mode = 3;
  const struct {
    int answer;
    int page;
  } cases[] = {{wxID_NO, kFilesPage}, {wxID_YES, kConversionSettingsPage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    m_wizard.show(kFilesPage);
    m_wizard.type(m_dump, script, "");
    seen_box box;
    m_wizard.press_answering(wxID_FORWARD, c.answer, box);
    EXPECT_EQ(utf8(box.message), "Destination file already exists. Overwrite?");
    EXPECT_EQ(utf8(box.caption), "Tessolan to MySQL 8.5 Question");
    EXPECT_EQ(box.style & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    EXPECT_EQ(m_wizard.current_id(), c.page);
    EXPECT_EQ(read_file(script), "-- an older script\n");
    EXPECT_EQ(m_wizard.job.mode, 3);
  }
}

TEST_F(FilesPage, ANewScriptMovesOnWithoutAsking) {
  m_wizard.show(kFilesPage);
  m_wizard.type(m_dump, scratch("new.sql"), scratch("trace.log"));
  m_wizard.press(wxID_FORWARD);
  EXPECT_EQ(m_wizard.current_id(), kConversionSettingsPage);
  EXPECT_FALSE(std::filesystem::exists(scratch("new.sql")));
}

/* ---- Browse buttons ---- */

// Each button's dialog opens where its edit points, and the chosen path
// (with the default extension when it lacks one) goes into that edit only;
// Cancel leaves the edit, and nothing reaches the job before Next or Back.
TEST_F(FilesPage, BrowseButtonsFillTheirEdits) {
  const struct {
    int button;
    int edit;
    const char* title;
    const char* filter;
    long style;
    const char* before;
    const char* folder;
    const char* name;
    const char* chosen;
    const char* after;
  } cases[] = {
      {sel_file_page::kSourceBrowse, kSource, "Select Oracle Dump File",
       "Oracle Dump Files (.dmp)|*.dmp;*.DMP;*.[dD][mM][pP]|All Files (*.*)|*.*",
       wxFD_OPEN | wxFD_FILE_MUST_EXIST, "/d/old.dmp", "/d/", "old", "/e/new.DMP", "/e/new.DMP"},
      {sel_file_page::kDestBrowse, kDest, "Select MySQL Dump File",
       "MySQL Dump Files (.sql)|*.sql;*.SQL;*.[sS][qQ][lL]|All Files (*.*)|*.*", wxFD_SAVE,
       "/d/out.sql", "/d/", "out", "/e/script", "/e/script.sql"},
      {sel_file_page::kLogBrowse, kLog, "Select Log File",
       "Log Files (.log)|*.log|All Files (*.*)|*.*", wxFD_SAVE, "/d/trace.log", "/d/", "trace",
       "/e/run.log", "/e/run.log"},
  };
  m_wizard.job.src = L"/stored/a.dmp";
  m_wizard.job.dest = L"/stored/a.sql";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    for (bool cancel : {true, false}) {
      m_wizard.show(kFilesPage);
      m_wizard.type("/d/old.dmp", "/d/out.sql", "/d/trace.log");
      std::vector<file_dialog_settings> shown;
      const file_dialog_runner previous = set_file_dialog_runner(
          [&](const file_dialog_settings& settings) -> std::optional<std::wstring> {
            shown.push_back(settings);
            if (cancel) return std::nullopt;
            return wide(c.chosen);
          });
      click(m_wizard.page(), c.button);
      set_file_dialog_runner(previous);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(utf8(shown[0].title), c.title);
      EXPECT_EQ(utf8(shown[0].filter), c.filter);
      EXPECT_EQ(shown[0].style, c.style);
      EXPECT_EQ(utf8(shown[0].folder), c.folder);
      EXPECT_EQ(utf8(shown[0].name), c.name);
      EXPECT_EQ(shown[0].owner, &m_wizard.page());
      EXPECT_EQ(m_wizard.text(c.edit), cancel ? c.before : c.after);
      // The script typed stays when a dump is chosen.
      for (int other : {kSource, kDest, kLog}) {
        if (other == c.edit) continue;
        EXPECT_EQ(m_wizard.text(other), other == kSource ? "/d/old.dmp"
                                        : other == kDest ? "/d/out.sql"
                                                         : "/d/trace.log");
      }
      EXPECT_EQ(m_wizard.job.src, L"/stored/a.dmp");
      EXPECT_EQ(m_wizard.job.dest, L"/stored/a.sql");
      EXPECT_EQ(m_wizard.job.log_file, "");
    }
  }
}

// A name the user typed (or a profile stored) is the user's: no page
// change, Back, Browse or typed dump, nor a switch to the other scenario
// and back, changes it. A proposal follows each new dump.
TEST_F(FilesPage, ATypedNameSurvivesEveryMove) {
  const std::string other_dump = scratch("other.dmp");
  write_file(other_dump, kDumpContent);
  const auto browse_dump = [&] {
    const file_dialog_runner previous =
        set_file_dialog_runner([&](const file_dialog_settings&) -> std::optional<std::wstring> {
          return wide(other_dump);
        });
    click(m_wizard.page(), sel_file_page::kSourceBrowse);
    set_file_dialog_runner(previous);
  };
  // Back to the welcome page, the other scenario and back to this page.
  const auto switch_scenario = [&] {
    m_wizard.press(wxID_BACKWARD);
    m_wizard.press(wxID_BACKWARD);
    ASSERT_EQ(m_wizard.current_id(), kWelcomePage);
    const int radio = m_wizard.job.direct ? 1330 : 1329;
    dynamic_cast<wxRadioButton*>(m_wizard.page().FindWindow(radio))->SetValue(true);
    m_wizard.press(wxID_FORWARD);
    m_wizard.show(kFilesPage);
  };
  const struct {
    const char* move;
    std::function<void()> run;
  } moves[] = {
      {"Back and return",
       [&] {
         m_wizard.press(wxID_BACKWARD);
         m_wizard.show(kFilesPage);
       }},
      {"another page and return",
       [&] {
         m_wizard.show(kConversionSettingsPage);
         m_wizard.show(kFilesPage);
       }},
      {"Browse for another dump", browse_dump},
      {"another dump typed", [&] { m_wizard.edit(kSource).SetValue(wide(other_dump)); }},
      {"the other scenario and back",
       [&] {
         switch_scenario();
         switch_scenario();
       }},
  };
  for (const bool direct : {false, true}) {
    const std::string typed = direct ? "yume.live" : scratch("kino.v1.txt");
    for (const auto& move : moves) {
      SCOPED_TRACE(std::string(direct ? "database, " : "script, ") + move.move);
      m_wizard.job.direct = direct;
      m_wizard.job.src = wide(m_dump);
      m_wizard.job.dest.clear();
      m_wizard.show(kFilesPage);
      m_wizard.edit(kDest).SetValue(wxString::FromUTF8(typed));
      move.run();
      EXPECT_EQ(m_wizard.current_id(), kFilesPage);
      EXPECT_EQ(m_wizard.text(kDest), typed);
      m_wizard.press(wxID_BACKWARD);
      EXPECT_EQ(utf8(m_wizard.job.dest), typed);
    }
  }
}

// A script typed goes through Next and Back as typed; only a name without
// an extension gets .sql.
TEST_F(FilesPage, NextAddsAnExtensionOnlyToAScriptWithout) {
  const struct {
    std::string typed;
    std::string taken;
  } cases[] = {
      {scratch("kino.v1.txt"), scratch("kino.v1.txt")},
      {scratch("kino"), scratch("kino.sql")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    m_wizard.show(kFilesPage);
    m_wizard.type(m_dump, c.typed, "");
    m_wizard.press(wxID_FORWARD);
    ASSERT_EQ(m_wizard.current_id(), kConversionSettingsPage);
    EXPECT_EQ(utf8(m_wizard.job.dest), c.taken);
    m_wizard.press(wxID_BACKWARD);
    ASSERT_EQ(m_wizard.current_id(), kFilesPage);
    EXPECT_EQ(m_wizard.text(kDest), c.taken);
  }
}

// A proposal is the dump's name (in the dump's folder for a script), and
// a new dump, browsed or typed, replaces it; a switch of scenario shows
// the proposal of the new scenario, and the typed name of the old one
// again on the way back.
TEST_F(FilesPage, AProposalFollowsTheDumpAndTheScenario) {
  const std::string other_dump = scratch("sub/other.dmp");
  std::filesystem::create_directories(scratch("sub"));
  write_file(other_dump, kDumpContent);
  m_wizard.job.direct = true;
  m_wizard.job.src = wide(m_dump);
  m_wizard.job.dest.clear();
  m_wizard.show(kFilesPage);
  EXPECT_EQ(m_wizard.text(kDest), "exp");
  const file_dialog_runner previous = set_file_dialog_runner(
      [&](const file_dialog_settings&) -> std::optional<std::wstring> { return wide(other_dump); });
  click(m_wizard.page(), sel_file_page::kSourceBrowse);
  set_file_dialog_runner(previous);
  EXPECT_EQ(m_wizard.text(kDest), "other");
  m_wizard.edit(kSource).SetValue(wide(m_dump));
  EXPECT_EQ(m_wizard.text(kDest), "exp");
  m_wizard.edit(kDest).SetValue("yume.live");
  // From the server to a script: the dump's name in the dump's folder.
  m_wizard.press(wxID_BACKWARD);
  m_wizard.job.direct = false;
  m_wizard.show(kFilesPage);
  EXPECT_EQ(m_wizard.text(kDest), scratch("exp.sql"));
  m_wizard.press(wxID_BACKWARD);
  m_wizard.job.direct = true;
  m_wizard.show(kFilesPage);
  EXPECT_EQ(m_wizard.text(kDest), "yume.live");
}

// With nothing stored (a first start) the script's Browse button shows all
// the same; a database has none.
TEST_F(FilesPage, TheScriptsBrowseButtonShowsOnTheFirstShow) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "database" : "script");
    m_wizard.job.direct = direct;
    ASSERT_TRUE(m_wizard.job.src.empty() && m_wizard.job.dest.empty());
    wizard_page& page = m_wizard.show(kFilesPage);
    EXPECT_EQ(page.FindWindow(sel_file_page::kDestBrowse)->IsShown(), !direct);
  }
}

// A dialog whose edit is empty opens beside the dump (the source's beside
// the current profile), else in the documents folder, never in the
// program's folder.
TEST_F(FilesPage, AnEmptyEditsDialogOpensBesideTheDumpElseInTheDocuments) {
  const std::string documents = utf8(file_dialog_default_folder());
  ASSERT_EQ(documents, utf8(tk_get_user_home_wpath()));
  const struct {
    int button;
    const char* source;
    const wchar_t* profile;
    std::string folder;
  } cases[] = {
      {sel_file_page::kSourceBrowse, "", L"", documents},
      {sel_file_page::kSourceBrowse, "", L"/p/job.zvt", "/p/"},
      {sel_file_page::kDestBrowse, "/d/a.dmp", L"/p/job.zvt", "/d/"},
      {sel_file_page::kDestBrowse, "", L"", documents},
      {sel_file_page::kLogBrowse, "/d/a.dmp", L"", "/d/"},
      {sel_file_page::kLogBrowse, "", L"", documents},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " " << c.source);
    m_wizard.job.profile_path = c.profile;
    m_wizard.show(kFilesPage);
    m_wizard.type(c.source, "", "");
    std::vector<file_dialog_settings> shown;
    const file_dialog_runner previous = set_file_dialog_runner(
        [&](const file_dialog_settings& settings) -> std::optional<std::wstring> {
          shown.push_back(settings);
          return std::nullopt;
        });
    click(m_wizard.page(), c.button);
    set_file_dialog_runner(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(utf8(shown[0].folder), c.folder);
    EXPECT_EQ(shown[0].name, L"");
  }
}

/* ---- Against the test server ---- */

class FilesPageServer : public test_support::mariadb_test {
 protected:
  void SetUp() override {
    test_support::mariadb_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    write_file(m_dump, kDumpContent);
    m_wizard.emplace();
    wizard_test::log_in_to_test_server(m_wizard->job, settings());
  }
  void TearDown() override {
    m_wizard.reset();
    test_support::mariadb_test::TearDown();
  }

  convertor_test::scoped_settings_home m_home;
  test_support::temp_dir m_files;
  const std::string m_dump = m_files.file("exp.dmp");
  std::optional<files_wizard> m_wizard;
};

TEST_F(FilesPageServer, RefusesAnInvalidDatabaseName) {
  m_wizard->show(kFilesPage);
  m_wizard->type(m_dump, "a/b", "");
  seen_box box;
  m_wizard->press_answering(wxID_FORWARD, wxID_OK, box);
  EXPECT_EQ(utf8(box.message),
            "'a/b': Not a valid MySQL database name. Use alphanumeric characters (A-Z, a-z, "
            "0-9), '_', '$' and spaces to compose new database name.");
  EXPECT_TRUE(box.style & wxICON_ERROR);
  EXPECT_EQ(m_wizard->current_id(), kFilesPage);
}

// An existing database is asked about with dialog 133: Cancel stays, OK
// takes the chosen mode and moves on; the rows stay whatever is chosen. A
// database that does not exist keeps the mode of an earlier answer.
TEST_F(FilesPageServer, AnExistingDatabaseOnlySetsTheMode) {
  const std::string name = own_database("wz_files_existing");
  admin().exec("DROP DATABASE IF EXISTS `" + name + "`");
  admin().exec("CREATE DATABASE `" + name + "`");
  admin().exec("CREATE TABLE `" + name + "`.t (n INT)");
  admin().exec("INSERT INTO `" + name + "`.t VALUES (1), (2)");
  const struct {
    std::optional<int> mode;  // none: Cancel
    int page;
  } cases[] = {{std::nullopt, kFilesPage},
               {0, kConversionSettingsPage},
               {4, kConversionSettingsPage},
               {3, kConversionSettingsPage}};
  m_wizard->job.mode = 2;
  int expected_mode = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.value_or(-1));
    m_wizard->show(kFilesPage);
    m_wizard->type(m_dump, name, "");
    std::string text;
    test_support::dialog_driver<overwrite_dialog> driver([&](overwrite_dialog& dialog) {
      text = dynamic_cast<wxStaticText*>(dialog.FindWindow(overwrite_dialog::kTextId))
                 ->GetLabel()
                 .utf8_string();
      if (!c.mode) {
        dialog.EndModal(wxID_CANCEL);
        return;
      }
      const int id = overwrite_dialog::kModeIds[static_cast<size_t>(*c.mode)];
      dynamic_cast<wxRadioButton*>(dialog.FindWindow(id))->SetValue(true);
      click(dialog, wxID_OK);
    });
    m_wizard->press(wxID_FORWARD);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(text, "The destination database '" + name +
                        "' already exists. Select one of the\noptions below. Click 'Help' button "
                        "for more information.");
    EXPECT_EQ(m_wizard->current_id(), c.page);
    if (c.mode) expected_mode = *c.mode;
    EXPECT_EQ(m_wizard->job.mode, expected_mode);
    EXPECT_EQ(admin().value("SELECT COUNT(*) FROM `" + name + "`.t"), "2");
  }
  // No database of that name: no question, the last mode stays.
  m_wizard->show(kFilesPage);
  m_wizard->type(m_dump, own_database("wz_files_missing"), "");
  m_wizard->press(wxID_FORWARD);
  EXPECT_EQ(m_wizard->current_id(), kConversionSettingsPage);
  EXPECT_EQ(m_wizard->job.mode, expected_mode);
}

}  // namespace
