// Help on every page of the wizard and on its dialogs: the Help button and
// F1 open the same topic of the book, and the book's topic of each page and
// dialog names every label the user sees there. The pages come from
// make_wizard_pages, so pages and controls added later are checked too.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/html/helpctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GUI2/error_dialogs.h"
#include "GUI2/overwrite_dialog.h"
#include "GUI2/wizard_help.h"
#include "GUI2/wizard_sheet.h"
#include "convertor/sql_type_lists.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/help_topics.h"
#include "tests/wizard/sheet_fixture.h"
#include "tests/wizard/toolkit_keys.h"
#include "wizard/add_query_dialog.h"
#include "wizard/edit_table_dialog.h"
#include "wizard/wizard_pages.h"

namespace {

using test_support::click;
using wizard_test::built_help_book;
using wizard_test::help_topic_file;
using wizard_test::press_key;

// The page the help window shows after the action, from a closed window.
std::string opened_by(const std::function<void()>& action) {
  wizard_help_close();
  action();
  return wizard_help_opened_page();
}

std::string topic_page(int help_id) { return "wrenfeld.htb#zip:" + help_topic_file(help_id); }

class BookFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_regular_file(built_help_book()))
        << built_help_book() << " is missing: build the wrenfeld_help target first";
    wizard_help_set_book(built_help_book());
  }
  void TearDown() override {
    wizard_help_set_book(std::nullopt);  // closes the help window
    wizard_test::pump_pending_events();
  }
};

// The interactive sheet with all its pages; the help window goes before
// the sheet that owns it.
class PageHelp : public BookFixture {
 protected:
  PageHelp() {
    for (auto& page : make_wizard_pages(wizard_mode::interactive)) {
      m_ids.push_back(page->frame().id);
      m_sheet.add_page(std::move(page));
    }
  }
  void TearDown() override {
    wizard_help_close();
    BookFixture::TearDown();
  }

  wrenfeld_convertor m_job{wrenfeld_settings::agent};  // built before the sheet
  wizard_sheet m_sheet{wrenfeld_convertor::get_title()};
  std::vector<int> m_ids;
};

TEST_F(PageHelp, HelpButtonAndF1OpenThePagesTopic) {
  ASSERT_FALSE(m_ids.empty());
  for (const int id : m_ids) {
    SCOPED_TRACE(id);
    m_sheet.show_page(id);
    wizard_page* page = m_sheet.current_page();
    ASSERT_EQ(page->frame().id, id);
    const int help_id = page->frame().help_id;
    const std::string by_button = opened_by([&] { click(m_sheet, wxID_HELP); });
    const std::string by_key = opened_by([&] { press_key(page, WXK_F1); });
    if (help_id == kNoHelp) {
      EXPECT_FALSE(m_sheet.FindWindow(wxID_HELP)->IsShown());
      EXPECT_EQ(by_key, "") << "F1 opens nothing on a page without Help";
      continue;
    }
    EXPECT_TRUE(m_sheet.FindWindow(wxID_HELP)->IsShown());
    ASSERT_NE(help_topic_file(help_id), "") << "help id " << help_id << " is not in the book";
    EXPECT_NE(by_button.find(topic_page(help_id)), std::string::npos) << by_button;
    EXPECT_EQ(by_key, by_button);
  }
}

// The help window belongs to the sheet: a sheet destroyed while it is open
// takes it along, and the next request opens the book again.
using SheetHelp = BookFixture;

TEST_F(SheetHelp, ASheetDestroyedWithItsHelpOpenLeavesHelpWorking) {
  {
    wrenfeld_convertor job{wrenfeld_settings::agent};
    wizard_sheet sheet{wrenfeld_convertor::get_title()};
    for (auto& page : make_wizard_pages(wizard_mode::interactive)) sheet.add_page(std::move(page));
    sheet.show_page(kWelcomePage);
    click(sheet, wxID_HELP);
    ASSERT_NE(wizard_help_opened_page(), "");
  }
  wizard_test::pump_pending_events();
  EXPECT_EQ(wizard_help_controller(), nullptr);
  EXPECT_NE(opened_by([] { wizard_display_help(kDefaultHelpTopic); }), "");
}

using DialogHelp = BookFixture;

// Over a modal dialog the toolkit makes the help window modal as well:
// the request returns once the user closes the help window. The page is
// read, and the window closed, meanwhile (or after the action, when no
// help window held it up).
std::string opened_over_modal(wxWindow* dialog, const std::function<void()>& action) {
  wizard_help_close();
  auto page = std::make_shared<std::optional<std::string>>();
  const auto read_and_close = [page] {
    if (page->has_value()) return;
    *page = wizard_help_opened_page();
    if (wxHtmlHelpController* controller = wizard_help_controller())
      if (wxFrame* frame = controller->GetFrame()) frame->Close();
  };
  dialog->CallAfter(read_and_close);
  action();
  read_and_close();
  return **page;
}

TEST_F(DialogHelp, HelpButtonAndF1OpenTheOverwriteDialogsTopic) {
  overwrite_dialog dialog(nullptr, L"Tessolan to MySQL 8.5", L"The database exists.");
  std::string by_button;
  std::string by_key;
  dialog.CallAfter([&] {
    by_button = opened_over_modal(&dialog, [&] { click(dialog, wxID_HELP); });
    // The key goes to the focused choice; the dialog's accelerator answers.
    wxWindow* choice = dialog.FindWindow(overwrite_dialog::kModeIds[0]);
    by_key = opened_over_modal(&dialog, [&] { press_key(choice, WXK_F1); });
    click(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(dialog.choose(), std::nullopt);
  EXPECT_EQ(dialog.help_id(), 1016);
  EXPECT_NE(by_button.find(topic_page(1016)), std::string::npos) << by_button;
  EXPECT_EQ(by_key, by_button);
}

// "Edit Table" over a table without columns, with the shipped type lists.
TEST_F(DialogHelp, HelpButtonAndF1OpenTheEditTableTopic) {
  wrenfeld_convertor job{wrenfeld_settings::agent};
  sql_type_lists_set_program(std::filesystem::path(__FILE__).parent_path() / ".." / ".." /
                             "wizard" / "data" / "wrenfeld");
  edit_table_dialog dialog(nullptr, L"T", udb_owned_schema(udb_schema()));
  std::string by_button;
  std::string by_key;
  dialog.CallAfter([&] {
    by_button = opened_over_modal(&dialog, [&] { click(dialog, wxID_HELP); });
    wxWindow* name = dialog.FindWindow(edit_table_dialog::kTableNameId);
    by_key = opened_over_modal(&dialog, [&] { press_key(name, WXK_F1); });
    click(dialog, wxID_CANCEL);
  });
  EXPECT_FALSE(dialog.edit());
  sql_type_lists_set_program(std::nullopt);
  sql_type_lists_clear();
  EXPECT_NE(by_button.find(topic_page(edit_table_dialog::kHelpId)), std::string::npos) << by_button;
  EXPECT_EQ(by_key, by_button);
}

TEST_F(DialogHelp, HelpButtonAndF1OpenTheAddQueryTopic) {
  add_query_dialog dialog(nullptr, L"Q", L"SELECT 1");
  std::string by_button;
  std::string by_key;
  dialog.CallAfter([&] {
    by_button = opened_over_modal(&dialog, [&] { click(dialog, wxID_HELP); });
    wxWindow* query = dialog.FindWindow(add_query_dialog::kQueryEdit);
    by_key = opened_over_modal(&dialog, [&] { press_key(query, WXK_F1); });
    click(dialog, wxID_CANCEL);
  });
  EXPECT_FALSE(dialog.ask());
  EXPECT_NE(by_button.find(topic_page(1019)), std::string::npos) << by_button;
  EXPECT_EQ(by_key, by_button);
}

/* ---- The book names every label ---- */

// The shell's own buttons, which the book's default topic explains once.
const std::set<std::string> kShellButtons = {"Help", "< Back", "Next >", "Finish", "Cancel", "OK"};

// One blank for every run of white space, as the topic text has it.
std::string words_of(const wxString& label) {
  std::string words;
  for (const char c : wxControl::RemoveMnemonics(label).utf8_string()) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// The ids of texts that show the caller's message rather than a label.
// The finish page's text tells how the run ended: a message too.
const std::set<int> kMessageIds = {kErrorText, overwrite_dialog::kTextId, finish_page::kText};

// The labels of the window's controls, at any depth: texts, buttons,
// check boxes, radios and box titles. Messages and the shell's buttons are
// left out.
void collect_labels(wxWindow* window, std::vector<std::string>& labels) {
  for (wxWindow* child : window->GetChildren()) {
    const bool labelled = dynamic_cast<wxStaticText*>(child) != nullptr ||
                          dynamic_cast<wxButton*>(child) != nullptr ||
                          dynamic_cast<wxCheckBox*>(child) != nullptr ||
                          dynamic_cast<wxRadioButton*>(child) != nullptr ||
                          dynamic_cast<wxStaticBox*>(child) != nullptr;
    if (labelled && kMessageIds.count(child->GetId()) == 0) {
      const std::string label = words_of(child->GetLabel());
      if (!label.empty() && kShellButtons.count(label) == 0) labels.push_back(label);
    }
    if (!child->IsTopLevel()) collect_labels(child, labels);
  }
}

void expect_topic_names(int help_id, const std::vector<std::string>& labels) {
  const std::string topic = wizard_help_topic_text(help_id);
  ASSERT_FALSE(topic.empty()) << "no topic for help id " << help_id;
  for (const std::string& label : labels)
    EXPECT_NE(topic.find(label), std::string::npos)
        << "'" << label << "' is not named in the topic of help id " << help_id;
}

TEST_F(PageHelp, EachPagesTopicNamesItsLabels) {
  for (const int id : m_ids) {
    SCOPED_TRACE(id);
    m_sheet.show_page(id);
    wizard_page* page = m_sheet.current_page();
    std::vector<std::string> labels;
    for (const std::wstring& header : {page->frame().title, page->frame().subtitle})
      if (!header.empty()) labels.push_back(words_of(header));
    collect_labels(page, labels);
    // A page without Help is described in the book's default topic.
    const int help_id = page->frame().help_id;
    expect_topic_names(help_id == kNoHelp ? kDefaultHelpTopic : help_id, labels);
  }
}

TEST_F(DialogHelp, EachDialogsTopicNamesItsLabels) {
  // The error dialogs have no Help button; the book's default topic
  // explains them (its "Error dialogs" section).
  const struct {
    const char* name;
    std::function<std::unique_ptr<wxDialog>()> make;
    int help_id;
  } dialogs[] = {
      {"133",
       [] {
         return std::make_unique<overwrite_dialog>(nullptr, L"Title", L"The database exists.");
       },
       overwrite_dialog::kHelpId},
      {"128", [] { return std::make_unique<add_query_dialog>(nullptr, L"Q", L"SELECT 1"); },
       add_query_dialog::kHelpId},
      {"135",
       [] {
         return std::make_unique<edit_table_dialog>(nullptr, L"T", udb_owned_schema(udb_schema()));
       },
       edit_table_dialog::kHelpId},
      {"115",
       [] { return std::make_unique<dlg_error_continue>(nullptr, "Error", L"A row failed."); },
       kDefaultHelpTopic},
      {"114",
       [] { return std::make_unique<dlg_error_ex>(nullptr, "Error", L"A fault.", "Product"); },
       kDefaultHelpTopic},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    std::unique_ptr<wxDialog> dialog = d.make();
    std::vector<std::string> labels;
    collect_labels(dialog.get(), labels);
    EXPECT_FALSE(labels.empty());
    expect_topic_names(d.help_id, labels);
  }
}

}  // namespace
