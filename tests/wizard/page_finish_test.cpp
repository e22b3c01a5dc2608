// The finish page (116): how the run ended and the reported errors, only
// Finish usable with the keyboard focus on it, and "Save Settings..."
// writing the job's profile or saying that it could not.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GUI2/wizard_file_dialog.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/locale_counts.h"
#include "tests/wizard/sheet_fixture.h"
#include "wizard/finish_report.h"
#include "wizard/wizard_pages.h"

namespace {

using test_support::click;
using test_support::expect_box;
using test_support::seen_box;

// Binary mode keeps line breaks as they are on disk, so two files compare byte for byte. A file
// that cannot be opened reads as an empty string, so a caller has to check separately that the
// file exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The interactive sheet on the screen (boxes are owned by it, the focus is
// real), with a job that never writes settings.
class FinishPage : public convertor_test::settings_home {
 protected:
  FinishPage() {
    for (auto& page : make_wizard_pages(wizard_mode::interactive))
      m_sheet.add_page(std::move(page));
    m_sheet.Show();
  }
  // The members are destroyed after this body, so events still queued for the hidden sheet are
  // handled while it exists.
  ~FinishPage() override {
    m_sheet.Hide();
    wizard_test::pump_pending_events();
  }

  // Throws where a test body would assert: the gtest ASSERT macros need a function returning void,
  // and this one hands back a reference. The id is checked as well as the pointer, so a sheet that
  // stayed on another page fails here and not in a later expectation.
  wizard_page& show_finish() {
    m_sheet.show_page(kFinishPage);
    m_sheet.Raise();
    wizard_test::pump_pending_events();
    wizard_page* page = m_sheet.current_page();
    if (page == nullptr || page->frame().id != kFinishPage)
      throw std::runtime_error("the finish page is not shown");
    return *page;
  }
  // Looks only inside the page now shown, so show_finish() has to come first. A missing id and a
  // control of another class both end as a null cast, and so in the same exception.
  template <typename Control>
  Control& control(int id) {
    auto* found = dynamic_cast<Control*>(m_sheet.current_page()->FindWindow(id));
    if (found == nullptr) throw std::runtime_error("no control " + std::to_string(id));
    return *found;
  }

  // Declared before the sheet, so the job exists before the sheet and its pages are built and
  // outlives them on destruction.
  wrenfeld_convertor m_job{wrenfeld_settings::agent};
  wizard_sheet m_sheet{wrenfeld_convertor::get_title()};
};

struct listing_case {
  const char* what;
  std::vector<std::string> errors;  // as reported, in order
  bool box_shown;
  std::string box;  // the contents of 1016
};

// Each error is expected on a single line followed by an empty one. Line breaks inside an error
// turn into blanks, with "\r\n" counting as one: "one\ntwo\n" becomes "one two ", then the "\n\n"
// that ends every entry.
TEST_F(FinishPage, ListsTheReportedErrors) {
  // Both cases use the same sheet and nothing here clears its errors in between, so the case
  // without errors has to stay first.
  const std::vector<listing_case> cases = {
      {"no errors", {}, false, ""},
      {"errors",
       {"EMP, record #2: Duplicate entry '7' for key 'PRIMARY'",
        "Source file does not exist.\r\nPlease verify the correct path was given.", "one\ntwo\n"},
       true,
       "EMP, record #2: Duplicate entry '7' for key 'PRIMARY'\n\n"
       "Source file does not exist. Please verify the correct path was given.\n\n"
       "one two \n\n"},
  };
  for (const listing_case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& error : c.errors) m_sheet.add_error(error);
    show_finish();
    auto& box = control<wxTextCtrl>(finish_page::kErrorsBox);
    EXPECT_EQ(box.IsShown(), c.box_shown);
    // A hidden box has no contents worth comparing, so only its visibility is checked.
    if (!c.box_shown) continue;
    EXPECT_EQ(box.GetValue().utf8_string(), c.box);
    EXPECT_FALSE(box.IsEditable());
  }
}

// The four states as the page words them, each with the run's totals.
TEST(FinishReport, EachWayARunEndsHasItsOwnTitleAndText) {
  run_totals three;
  three.tables = 3;
  three.rows_written = 12019;
  three.rows_failed = 1;
  // The stopped cases word these numbers as "12,001 of 52,144 rows; 2 tables were not converted".
  const run_stop_point in_zipcode{L"ZIPCODE", 12001, 52144, 2, false};
  // Counts are grouped by thousands, and a count of one takes the singular: "1 row failed" here,
  // "0 rows failed" below.
  const std::string totals = "\n\nConverted 3 tables: 12,019 rows written, 1 row failed.";
  // Also expected where a dump is unreadable after an earlier run: the facts then still carry that
  // run's totals of three tables, but the page must not show them as the result.
  const std::string zero_totals = "\n\nConverted 0 tables: 0 rows written, 0 rows failed.";
  const std::string finish = "\n\nClick 'Finish' to exit the wizard.";
  const struct {
    const char* what;
    // Filled by position, so a new or moved member shifts the flags of every case. Some pairs
    // isolate one input: "unreadable dump" and "refused destination" differ only in the fifth
    // value, which selects the text, and the two cases with errors differ only in the outcome yet
    // must give the same report.
    finish_facts facts;
    finish_state state;
    const char* title;
    std::string text;
  } cases[] = {
      {"clean run",
       {run_outcome::completed, false, false, false, true, false, three, {}},
       finish_state::completed,
       "Conversion is Completed",
       "Wizard has converted your Oracle dump file into\nMySQL data source successfully." + totals +
           finish},
      {"no table selected",
       {run_outcome::completed, false, false, false, true, false, {}, {}},
       finish_state::completed,
       "Conversion is Completed",
       "No table was converted." + zero_totals + finish},
      {"row errors",
       {run_outcome::completed_with_errors, false, false, true, true, true, three, {}},
       finish_state::completed_with_errors,
       "Conversion is Completed with Errors",
       "There were some errors while converting the database." + totals + finish},
      {"errors reported outside the run",
       {run_outcome::completed, false, false, true, true, true, three, {}},
       finish_state::completed_with_errors,
       "Conversion is Completed with Errors",
       "There were some errors while converting the database." + totals + finish},
      {"cancelled live",
       {run_outcome::aborted, false, true, false, true, true, three, in_zipcode},
       finish_state::stopped,
       "Conversion is Cancelled",
       "The conversion was cancelled.\nTable 'ZIPCODE' has 12,001 of 52,144 rows; 2 tables were "
       "not converted.\nThe rows written stay in the database, which is incomplete." +
           totals + finish},
      {"aborted script",
       {run_outcome::aborted, false, false, true, true, false, three, in_zipcode},
       finish_state::stopped,
       "Conversion is Aborted",
       "The conversion was aborted.\nTable 'ZIPCODE' has 12,001 of 52,144 rows; 2 tables were "
       "not converted.\nThe script is incomplete; its last line says so." +
           totals + finish},
      {"unreadable dump",
       {run_outcome::none, true, false, true, false, false, {}, {}},
       finish_state::failed,
       "Conversion has Failed",
       "The Oracle dump file could not be read. Nothing was converted." + zero_totals + finish},
      {"unreadable dump after an earlier run",
       {run_outcome::completed, true, false, false, false, false, three, {}},
       finish_state::failed,
       "Conversion has Failed",
       "The Oracle dump file could not be read. Nothing was converted." + zero_totals + finish},
      {"refused destination",
       {run_outcome::none, true, false, true, true, false, {}, {}},
       finish_state::failed,
       "Conversion has Failed",
       "The conversion could not start: the destination is left as it was." + zero_totals + finish},
      {"script write failed",
       {run_outcome::failed, false, false, true, true, false, three, {}},
       finish_state::failed,
       "Conversion has Failed",
       "The conversion failed: the destination could not be written." + totals + finish},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const finish_report report = make_finish_report(c.facts);
    EXPECT_EQ(report.state, c.state);
    EXPECT_EQ(tk_ucs2_to_utf8(report.title), c.title);
    // Only the text goes through in_locale, because the cases spell its counts with comma
    // separators; the titles hold no numbers.
    EXPECT_EQ(tk_ucs2_to_utf8(report.text), wizard_test::in_locale(c.text));
  }
}

TEST_F(FinishPage, OnlyFinishIsLeftWithTheFocus) {
  wizard_page& page = show_finish();
  // These buttons belong to the sheet and not to the page, so they are looked up from the sheet.
  EXPECT_FALSE(m_sheet.FindWindow(wxID_CANCEL)->IsEnabled());
  EXPECT_FALSE(m_sheet.FindWindow(wxID_HELP)->IsEnabled());
  EXPECT_FALSE(m_sheet.FindWindow(wxID_BACKWARD)->IsEnabled());
  // The cast to a reference throws std::bad_cast if the forward button is of another class, which
  // ends the test here.
  auto& finish = dynamic_cast<wxButton&>(*m_sheet.FindWindow(wxID_FORWARD));
  EXPECT_EQ(finish.GetLabel(), "Finish");
  EXPECT_TRUE(finish.IsEnabled());
  // Other test programs' windows may take the X focus meanwhile; the sheet
  // raised again gives it back to the control the page chose. A page that
  // chose none would leave this waiting until the test times out.
  while (wxWindow::FindFocus() != &finish) {
    m_sheet.Raise();
    wizard_test::pump_pending_events();
  }
  const wxWindow& title = *page.FindWindow(finish_page::kTitle);
  // No run has happened: nothing was converted.
  EXPECT_EQ(title.GetLabel(), "Conversion has Failed");
  EXPECT_EQ(title.GetFont().GetPointSize(), 13);
  EXPECT_EQ(title.GetFont().GetFaceName(), "Segoe UI");
  EXPECT_EQ(control<wxButton>(finish_page::kSaveSettings).GetLabel(), "&Save Settings...");
}

/* ---- Save Settings ---- */

struct save_case {
  const char* what;
  std::optional<std::string> chosen;  // in the scratch folder; none: cancelled
  bool folder_in_the_way;             // "job.zvt" is a folder
  std::string box;                    // empty: no box
};

TEST_F(FinishPage, SaveSettingsWritesTheJobsProfile) {
  m_job.src = L"/d/exp.dmp";
  m_job.dest = L"/d/exp.sql";
  m_job.direct = false;
  m_job.mode = 2;
  // The reference copy is written straight from the job, so the test needs no fixed profile text.
  // Storing it also makes the scratch folder the one the dialog is expected to open in.
  const std::string golden = scratch("golden.zvt");
  ASSERT_TRUE(m_job.store_profile_file(tk_utf8_to_ucs2(golden)));
  const std::string saved = scratch("job.zvt");
  // "job" and "job.zvt" must both end up as job.zvt: the extension is added when missing and not
  // doubled when present.
  const std::vector<save_case> cases = {
      {"name without extension", "job", false, ""},
      {"name with extension", "job.zvt", false, ""},
      {"cancelled", std::nullopt, false, ""},
      {"a folder in the way", "job", true, "Cannot save the settings to '" + saved + "'."},
  };
  for (const save_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left, be it a file or a folder. Without this the cancelled
    // case would find the file written just before it and fail.
    std::filesystem::remove_all(saved);
    // A folder of that name cannot be opened as a file for writing, which forces the save to fail.
    if (c.folder_in_the_way) std::filesystem::create_directory(saved);
    std::vector<file_dialog_settings> shown;
    // Stands in for the real file dialog: it records what the page asked for and answers from the
    // case, with nullopt meaning cancelled.
    const file_dialog_runner previous = set_file_dialog_runner(
        [&](const file_dialog_settings& settings) -> std::optional<std::wstring> {
          shown.push_back(settings);
          if (!c.chosen) return std::nullopt;
          return tk_utf8_to_ucs2(scratch(*c.chosen));
        });
    show_finish();
    seen_box box;
    // With no box expected the click runs bare and the message stays empty, which the comparison
    // with c.box below relies on. Otherwise wxTEST_DIALOG answers the box with OK, as it would
    // block the test, and its contents are kept in box.
    if (c.box.empty()) {
      click(*m_sheet.current_page(), finish_page::kSaveSettings);
    } else {
      wxTEST_DIALOG(click(*m_sheet.current_page(), finish_page::kSaveSettings),
                    expect_box(wxID_OK, box));
    }
    // The runner refers to shown and c, which end with this iteration, so it must be replaced
    // before then.
    set_file_dialog_runner(previous);

    // Stops the test unless the dialog was asked for exactly once, since the lines below index
    // shown[0].
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(tk_ucs2_to_utf8(shown[0].title), "Select Profile");
    EXPECT_EQ(tk_ucs2_to_utf8(shown[0].filter),
              "Profile Files (.zvt)|*.zvt;*.ZVT;*.[zZ][vV][tT]|All Files (*.*)|*.*");
    EXPECT_EQ(shown[0].name, L"");
    // Beside the profile saved last.
    EXPECT_EQ(tk_ucs2_to_utf8(shown[0].folder),
              std::filesystem::path(golden).parent_path().string() + "/");
    EXPECT_TRUE(shown[0].style & wxFD_SAVE);
    EXPECT_EQ(tk_ucs2_to_utf8(box.message), c.box);
    if (!c.box.empty()) {
      EXPECT_EQ(tk_ucs2_to_utf8(box.caption), "Tessolan to MySQL 8.5 Error");
      EXPECT_TRUE(box.style & wxICON_ERROR);
    }
    const bool written = c.chosen && !c.folder_in_the_way;
    // A folder is not a regular file, so this also holds when the folder in the way is still
    // there.
    EXPECT_EQ(std::filesystem::is_regular_file(saved), written);
    if (written) {
      EXPECT_EQ(read_file(saved), read_file(golden));
    }
    // The name as typed must not appear as a file of its own next to job.zvt.
    EXPECT_FALSE(std::filesystem::exists(scratch("job")));
  }
}

}  // namespace
