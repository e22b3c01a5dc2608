// The wizard's windows as the user sees them: every page of the sheet,
// dialogs 115, 114 and 133 and the three kinds of box fit their controls,
// and each leaves a screenshot in the build's artifacts/wizard folder; the
// built wrenfeld's welcome window is shot from outside the process.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/generic/msgdlgg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "GUI2/error_dialogs.h"
#include "GUI2/overwrite_dialog.h"
#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/scott_dump.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/test_server_login.h"
#include "tests/wizard/window_checks.h"
#include "tests/wizard/work_wizard.h"
#include "tests/wizard/wrenfeld_runner.h"
#include "wizard/wizard_pages.h"

namespace {

using namespace wizard_test;

const std::wstring kTitle = L"Tessolan to MySQL 8.5";

class WizardLayout : public ::testing::Test {
 protected:
  // The pages reach the job; built before the sheet, never writes settings.
  wrenfeld_convertor m_job{wrenfeld_settings::agent};
};

// wxMessageDialog is GTK's own GtkMessageDialog, which wxTEST_DIALOG never
// shows and whose insides are no wx windows. The box the wizard asks for
// is caught by wxTEST_DIALOG and shown as the generic wx message dialog
// with the same text, caption, style and owner: its layout is wx's, the
// screenshot shows what the box says.
class generic_box : public wxGenericMessageDialog {
 public:
  explicit generic_box(const test_support::seen_box& seen)
      : wxGenericMessageDialog(seen.owner, seen.message, seen.caption, seen.style) {
    DoCreateMsgdialog();
  }
};

// One state of a page as the user meets it: set up, then checked and shot.
struct page_state {
  const char* png;
  int id;
  std::function<void(wrenfeld_convertor&, wizard_sheet&)> before;  // may be empty
  bool shown_by_before = false;  // else the page is activated after before
};

// Reading: the read is held once the dump has been read. Converting: the
// run is held at its first row, with a long table name on the label.
class held_work {
 public:
  explicit held_work(wrenfeld_convertor& job) : m_open(job) {
    job.after_row = [this](uint64_t) {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_in_run = true;
      m_wake.wait(lock, [this] { return m_released; });
    };
  }
  ~held_work() { release(); }
  wizard_test::held_open& open() { return m_open; }
  bool in_run() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_in_run;
  }
  void release() {
    m_open.release();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_released = true;
    }
    m_wake.notify_all();
  }

 private:
  wizard_test::held_open m_open;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_in_run = false;
  bool m_released = false;
};

TEST_F(WizardLayout, EveryPageFitsTheSheet) {
  // The server's lists on page 110 when a test server runs (they are kept
  // for the process from the first time the page is shown).
  const std::optional<test_support::mariadb_settings> server =
      test_support::mariadb_test_settings();
  if (server) wizard_test::log_in_to_test_server(m_job, *server);
  test_support::temp_dir files;
  const std::string dump = files.file("scott.dmp");
  test_support::write_file(dump, convertor_test::scott_dump_bytes());
  held_work hold(m_job);
  const std::wstring long_path = L"/" + std::wstring(296, L'p') + L".dmp";

  wizard_sheet sheet(kTitle);
  for (auto& page : make_wizard_pages(wizard_mode::interactive)) sheet.add_page(std::move(page));
  const auto script = [](wrenfeld_convertor& job, wizard_sheet&) { job.direct = false; };
  const auto live = [](wrenfeld_convertor& job, wizard_sheet&) { job.direct = true; };
  const std::vector<page_state> states = {
      // A first start: nothing stored, a script chosen.
      {"page_105_first_show.png", kFilesPage,
       [](wrenfeld_convertor& job, wizard_sheet& shown) {
         job.direct = false;
         shown.show_page(kFilesPage);
         EXPECT_TRUE(shown.current_page()->FindWindow(sel_file_page::kDestBrowse)->IsShown());
       },
       true},
      {"page_103.png", kWelcomePage, nullptr},
      {"page_102.png", kScriptOptionsPage, script},
      {"page_123_local.png", kMySqlSettingsPage,
       [](wrenfeld_convertor& job, wizard_sheet&) { job.host.clear(); }},
      {"page_123_remote.png", kMySqlSettingsPage,
       [](wrenfeld_convertor& job, wizard_sheet&) { job.host = "db.example"; }},
      {"page_105_live.png", kFilesPage,
       [&](wrenfeld_convertor& job, wizard_sheet&) {
         job.direct = true;
         job.src = long_path;
         job.dest = L"sales";
       }},
      {"page_105_script.png", kFilesPage,
       [&](wrenfeld_convertor& job, wizard_sheet&) {
         job.direct = false;
         job.src = long_path;
         job.dest = long_path.substr(0, long_path.size() - 3) + L"sql";
       }},
      // A script typed, Back, and the page again: the name as typed.
      {"page_105_after_back.png", kFilesPage,
       [&](wrenfeld_convertor& job, wizard_sheet& shown) {
         job.direct = false;
         job.src = tk_utf8_to_ucs2(dump);
         job.dest.clear();
         shown.show_page(kFilesPage);
         auto* dest =
             dynamic_cast<wxTextCtrl*>(shown.current_page()->FindWindow(sel_file_page::kDestEdit));
         ASSERT_NE(dest, nullptr);
         dest->SetValue(wxString::FromUTF8(files.file("kino.v1.txt")));
         test_support::click(shown, wxID_BACKWARD);
         EXPECT_EQ(shown.current_page()->frame().id, kScriptOptionsPage);
         shown.show_page(kFilesPage);
         EXPECT_EQ(dest->GetValue().utf8_string(), files.file("kino.v1.txt"));
       },
       true},
      {"page_110.png", kConversionSettingsPage, server ? live : script},
      {"page_108.png", kReadingPage,
       [&](wrenfeld_convertor& job, wizard_sheet& shown) {
         job.direct = false;
         job.src = tk_utf8_to_ucs2(dump);
         job.dest = tk_utf8_to_ucs2(files.file("scott.sql"));
         job.selected_tables = {L"DEPT", L"EMP"};
         shown.show_page(kReadingPage);
         while (!hold.open().read()) pump_events();
         shown.current_page()->on_timer();
       },
       true},
      {"page_127.png", kTablesPage,
       [&](wrenfeld_convertor&, wizard_sheet& shown) {
         hold.open().release();
         while (shown.current_page()->frame().id == kReadingPage) pump_events();
       },
       true},
      {"page_107.png", kConversionPage,
       [&](wrenfeld_convertor& job, wizard_sheet& shown) {
         shown.show_page(kConversionPage);
         while (!hold.in_run()) pump_events();
         job.set_table_name(L"T" + std::wstring(63, L'N'));
         shown.current_page()->on_timer();
       },
       true},
      // The window at its minimum size: the log row and every text whole.
      {"page_107_minimum_size.png", kConversionPage,
       [&](wrenfeld_convertor&, wizard_sheet& shown) {
         // A smaller size is refused: the window stops at its minimum.
         const wxSize minimum = shown.GetMinSize();
         EXPECT_GE(minimum.x, 400);
         shown.SetSize(wxSize(320, 240));
         settle_layout(shown);
         EXPECT_EQ(shown.GetSize(), minimum);
       },
       true},
      {"page_116_success.png", kFinishPage,
       [&](wrenfeld_convertor&, wizard_sheet& shown) {
         hold.release();
         while (shown.current_page()->frame().id != kFinishPage) pump_events();
       },
       true},
      {"page_116_errors.png", kFinishPage,
       [](wrenfeld_convertor&, wizard_sheet& shown) {
         shown.add_error(
             "EMP, record #7: Duplicate field values being used for an unique index were found. "
             "See 'Troubleshooting' article of the product documentation for solution.");
         shown.show_page(kFinishPage);
       },
       true},
      // The user's Cancel in DEPT's rows, after two of them: the question,
      // shot, then the finish page.
      {"page_116_cancelled.png", kFinishPage,
       [](wrenfeld_convertor& job, wizard_sheet& shown) {
         std::atomic<bool> at_row{false};
         job.after_row = [&job, &at_row](uint64_t done) {
           if (done != 2) return;
           job.hold(true);
           at_row = true;
         };
         shown.show_page(kConversionPage);
         while (!at_row) pump_events();
         test_support::seen_box question;
         wxTEST_DIALOG(test_support::click(shown, wxID_CANCEL),
                       test_support::expect_box(wxID_YES, question));
         EXPECT_EQ(question.message, L"Are you sure you want to stop the conversion?");
         generic_box box(question);
         check_and_shoot(box, "box_cancel_question.png");
         box.Hide();
         while (shown.current_page()->frame().id != kFinishPage) pump_events();
         job.after_row = nullptr;
         // A classic dump states no row count: the rows written are told.
         const std::string missing = tk_ucs2_to_utf8(run_incomplete_text(job.get_stop_point()));
         EXPECT_EQ(missing.rfind("Table 'DEPT' has 2 rows and may lack more", 0), 0u) << missing;
       },
       true},
      // The next read refused the dump.
      {"page_116_failed.png", kFinishPage,
       [](wrenfeld_convertor& job, wizard_sheet& shown) {
         job.opener.dump.reset();
         shown.set_work_cancelled(false);
         shown.set_work_failed(true);
         shown.clear_errors();
         shown.add_error(
             "This is a non-leading part of multifile dump. The program can extract data from the "
             "first part of multifile dump only. See 'Troubleshooting' article of the product "
             "documentation for solution.");
         shown.show_page(kFinishPage);
       },
       true},
  };
  // From inside the sheet's own run, so that it has the program's size.
  sheet.CallAfter([&] {
    for (const page_state& state : states) {
      SCOPED_TRACE(state.png);
      if (state.before) state.before(m_job, sheet);
      if (!state.shown_by_before) sheet.show_page(state.id);
      const wizard_page* page = sheet.current_page();
      EXPECT_EQ(page == nullptr ? 0 : page->frame().id, state.id);
      check_and_shoot(sheet, state.png);
    }
    sheet.end(wizard_sheet::ending::cancelled);
  });
  EXPECT_EQ(sheet.run(), wizard_sheet::ending::cancelled);
  EXPECT_EQ(m_job.get_outcome(), run_outcome::aborted);
}

// The unattended sheet starts on a page with a header band and ends on one
// with the watermark: the finish page fits it with either text.
TEST_F(WizardLayout, TheUnattendedSheetFitsItsFinishPage) {
  wizard_sheet sheet(kTitle);
  for (auto& page : make_wizard_pages(wizard_mode::unattended)) sheet.add_page(std::move(page));
  // No dump to read: the reading page is left for the finish page at once.
  m_job.src.clear();
  sheet.CallAfter([&] {
    sheet.show_page(kFinishPage);
    check_and_shoot(sheet, "unattended_116_success.png");
    sheet.add_error("This is a non-leading part of multifile dump.");
    sheet.show_page(kFinishPage);
    check_and_shoot(sheet, "unattended_116_errors.png");
    sheet.end(wizard_sheet::ending::cancelled);
  });
  EXPECT_EQ(sheet.run(), wizard_sheet::ending::cancelled);
}

struct dialog_case {
  const char* png;
  std::function<std::unique_ptr<wxDialog>()> make;
};

// Shown without ShowModal: they are checked and shot, never answered.
TEST_F(WizardLayout, EachDialogFitsItsControls) {
  const std::vector<dialog_case> cases = {
      {"dialog_115.png",
       [] {
         return std::make_unique<dlg_error_continue>(
             nullptr, "Error",
             L"EMP, record #7: Duplicate field values being used for an unique index were found. "
             L"See 'Troubleshooting' article of the product documentation for solution.");
       }},
      {"dialog_114.png",
       [] {
         return std::make_unique<dlg_error_ex>(
             nullptr, "Error",
             L"Internal error in module ora_dump_reader, line 412.\nPlease send the bug report "
             L"to the developers.",
             "Tessolan to MySQL 8.5");
       }},
      {"dialog_133.png",
       [] {
         return std::make_unique<overwrite_dialog>(
             nullptr, kTitle,
             L"The destination database already exists. Select one of the\noptions below. "
             L"Click 'Help' button for more information.");
       }},
  };
  for (const dialog_case& c : cases) {
    const std::unique_ptr<wxDialog> dialog = c.make();
    check_and_shoot(*dialog, c.png);
    dialog->Hide();
  }
}

struct box_case {
  const char* kind;
  std::function<void()> ask;
  int answer;
};

TEST_F(WizardLayout, EachKindOfBoxFitsItsText) {
  const std::vector<box_case> cases = {
      {"error",
       [] {
         wizard_error(
             L"Cannot connect to the MySQL server. Check to verify that MySQL server is launched "
             L"and the correct host/port values were given.");
       },
       wxID_OK},
      {"message", [] { wizard_message(L"The conversion has been completed successfully."); },
       wxID_OK},
      {"question", [] { wizard_question(L"Are you sure you want to exit the wizard?"); }, wxID_NO},
  };
  for (const box_case& c : cases) {
    SCOPED_TRACE(c.kind);
    test_support::seen_box seen;
    wxTEST_DIALOG(c.ask(), test_support::expect_box(c.answer, seen));
    ASSERT_EQ(seen.shown, 1);
    generic_box box(seen);
    check_and_shoot(box, std::string("box_") + c.kind + ".png");
    box.Hide();
  }
}

// The checks themselves, on a frame laid out wrong on purpose.
TEST(WindowChecks, FindClippedOverlappingAndStrayControls) {
  wxFrame frame(nullptr, wxID_ANY, "checks", wxDefaultPosition, wxSize(400, 300));
  auto* panel = new wxPanel(&frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  const wxSize best = (new wxButton(panel, 1, "Measure"))->GetBestSize();
  panel->FindWindow(1)->SetSize(0, 0, best.x, best.y);
  // Overlaps the first button.
  new wxButton(panel, 2, "Second", wxPoint(best.x / 2, 0), best);
  // Cut to half its width.
  new wxStaticText(panel, 3, "A label that needs its room", wxPoint(0, 100), wxSize(20, 20));
  // Partly outside the panel.
  new wxButton(panel, 4, "Stray", wxPoint(380, 200), best);
  // A box holding a sibling whole is no overlap; one cut by the box is.
  new wxStaticBox(panel, 5, "Group", wxPoint(200, 0), wxSize(150, 150));
  new wxButton(panel, 6, "Inside", wxPoint(210, 30), best);
  new wxButton(panel, 7, "Across", wxPoint(340, 130), best);
  frame.Show();
  settle_layout(frame);

  std::map<int, int> mentions;  // control id: faults naming it
  for (const std::string& fault : layout_faults(*panel->GetParent())) {
    for (int id = 1; id <= 7; ++id)
      if (fault.find("#" + std::to_string(id) + " ") != std::string::npos) ++mentions[id];
  }
  EXPECT_EQ(mentions[1], 1);  // overlapped by 2
  EXPECT_EQ(mentions[2], 1);  // overlaps 1
  EXPECT_EQ(mentions[3], 1);  // clipped
  EXPECT_GE(mentions[4], 1);  // outside (and over the box's corner)
  EXPECT_EQ(mentions[6], 0);  // inside the box
  EXPECT_GE(mentions[7], 1);  // across the box's edge
  frame.Hide();
}

// A static box sizer's controls may be the box's children or its
// siblings; laid out by the sizer, neither is a fault.
TEST(WindowChecks, AcceptAStaticBoxSizerEitherWay) {
  wxFrame frame(nullptr, wxID_ANY, "checks");
  auto* panel = new wxPanel(&frame);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, panel, "Group");
  group->Add(new wxCheckBox(group->GetStaticBox(), wxID_ANY, "A child of the box"),
             wxSizerFlags().Border());
  group->Add(new wxCheckBox(panel, wxID_ANY, "A sibling of the box"), wxSizerFlags().Border());
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(group, wxSizerFlags(1).Expand().Border());
  outer->Add(new wxButton(panel, wxID_OK, "OK"), wxSizerFlags().Right().Border());
  panel->SetSizer(outer);
  outer->SetSizeHints(&frame);
  frame.Show();
  settle_layout(frame);
  EXPECT_EQ(layout_faults(frame), std::vector<std::string>{});
  frame.Hide();
}

// The window's place and size on the screen, as the X server reports it.
wxRect window_geometry(const std::string& window) {
  const std::string command =
      "DISPLAY=" + private_display() + " xdotool getwindowgeometry --shell " + window;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::map<std::string, int> values;
  char line[128];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    const size_t equals = text.find('=');
    if (equals != std::string::npos)
      values[text.substr(0, equals)] = std::atoi(text.c_str() + equals + 1);
  }
  ::pclose(pipe);
  return wxRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

void raise_window(const std::string& window) {
  const std::string command =
      "DISPLAY=" + private_display() + " xdotool windowraise " + window + " 2>/dev/null";
  if (FILE* pipe = ::popen(command.c_str(), "r")) ::pclose(pipe);
}

TEST(WrenfeldLayout, TheWelcomeWindowIsShotFromOutside) {
  test_support::temp_dir config;
  test_support::temp_dir folder;
  wrenfeld_process wizard(folder.path(), {}, config.path());
  const std::string window = wait_for_window(wizard, kWizardWindow);
  ASSERT_FALSE(window.empty()) << wizard.wait().err;
  const wxRect area = window_geometry(window);
  ASSERT_FALSE(area.IsEmpty()) << window;

  // This process sees the same X server: the shot is of the other's window.
  const wxImage shot = shoot_when_drawn(area, [&window] {
    raise_window(window);
    pump_events();
  });
  EXPECT_FALSE(is_single_colour(shot)) << "blank screenshot";
  EXPECT_TRUE(save_png(shot, artifact_path("wrenfeld_welcome.png")));

  cancel_wizard(wizard, window);
  const run_result result = wizard.wait();
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

}  // namespace
