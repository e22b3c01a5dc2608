// Dialog 133, run for real: each choice's mode, the state it opens with,
// Cancel, Help, and its caption and owner by the wizard's rule. Clicks are
// queued before the dialog's modal loop starts and run inside it.
#include "GUI2/overwrite_dialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GUI2/wizard_sheet.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"

namespace {

const std::wstring kTitle = L"Tessolan to MySQL 8.5";
const std::wstring kText =
    L"The destination database already exists. Select one of the\noptions below. Click "
    L"'Help' button for more information.";

wxRadioButton* radio(wxWindow* dialog, int id) {
  return dynamic_cast<wxRadioButton*>(dialog->FindWindow(id));
}

// Checks a radio as a click does: the group unchecks the others.
void click_radio(wxWindow* dialog, int id) {
  wxRadioButton* button = radio(dialog, id);
  ASSERT_NE(button, nullptr) << id;
  button->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, id);
  event.SetEventObject(button);
  event.SetInt(1);
  button->ProcessWindowEvent(event);
}

TEST(OverwriteDialog, EachChoiceGivesItsMode) {
  const struct {
    int radio_id;
    int mode;
  } cases[] = {{1329, 0}, {1330, 1}, {1331, 2}, {1332, 3}, {1339, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radio_id);
    overwrite_dialog dialog(nullptr, kTitle, kText);
    dialog.CallAfter([&dialog, &c] {
      click_radio(&dialog, c.radio_id);
      test_support::click(dialog, wxID_OK);
    });
    EXPECT_EQ(dialog.choose(), std::optional<int>(c.mode));
  }
}

TEST(OverwriteDialog, OpensWithTheTextAndTheFirstChoiceChecked) {
  const std::vector<std::wstring> labels = {L"&Overwrite the entire database",
                                            L"Overwrite existing &tables only",
                                            L"&Skip existing tables", L"&Merge", L"S&ynchronize"};
  overwrite_dialog dialog(nullptr, kTitle, kText);
  std::vector<std::wstring> seen_labels;
  std::vector<bool> checked;
  std::wstring text;
  dialog.CallAfter([&] {
    for (const int id : overwrite_dialog::kModeIds) {
      wxRadioButton* button = radio(&dialog, id);
      ASSERT_NE(button, nullptr) << id;
      seen_labels.push_back(button->GetLabel().ToStdWstring());
      checked.push_back(button->GetValue());
    }
    text = dialog.FindWindow(overwrite_dialog::kTextId)->GetLabel().ToStdWstring();
    test_support::click(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(dialog.choose(), std::nullopt);
  EXPECT_EQ(dialog.GetTitle().ToStdWstring(), kTitle + L" Warning");
  EXPECT_EQ(text, kText);
  EXPECT_EQ(seen_labels, labels);
  EXPECT_EQ(checked, (std::vector<bool>{true, false, false, false, false}));
}

TEST(OverwriteDialog, CancelGivesNoModeWhateverIsChecked) {
  const struct {
    const char* name;
    void (*leave)(overwrite_dialog&);
  } ways[] = {
      {"Cancel button", [](overwrite_dialog& d) { test_support::click(d, wxID_CANCEL); }},
      {"close box", [](overwrite_dialog& d) { d.Close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    overwrite_dialog dialog(nullptr, kTitle, kText);
    dialog.CallAfter([&dialog, &way] {
      click_radio(&dialog, 1332);
      way.leave(dialog);
    });
    EXPECT_EQ(dialog.choose(), std::nullopt);
  }
}

TEST(OverwriteDialog, HelpOpensItsTopicAndTheDialogStays) {
  overwrite_dialog dialog(nullptr, kTitle, kText);
  std::vector<int> topics;
  dialog.set_help([&topics](int id) { topics.push_back(id); });
  dialog.CallAfter([&dialog] {
    test_support::click(dialog, wxID_HELP);
    click_radio(&dialog, 1331);
    test_support::click(dialog, wxID_OK);
  });
  EXPECT_EQ(dialog.choose(), std::optional<int>(2));
  EXPECT_EQ(topics, std::vector<int>{1016});
}

TEST(OverwriteDialog, HelpWithoutTheBookSaysSoAndTheDialogStays) {
  overwrite_dialog dialog(nullptr, kTitle, kText);
  test_support::seen_box seen;
  dialog.CallAfter([&dialog, &seen] {
    wxTEST_DIALOG(test_support::click(dialog, wxID_HELP), test_support::expect_box(wxID_OK, seen));
    test_support::click(dialog, wxID_OK);
  });
  EXPECT_EQ(dialog.choose(), std::optional<int>(0));
  EXPECT_EQ(seen.shown, 1);
  EXPECT_EQ(seen.message, L"Help file does not exist. Reinstall the program.");
}

TEST(OverwriteDialog, EveryChoiceFitsTheDialog) {
  overwrite_dialog dialog(nullptr, kTitle, kText);
  const wxSize minimum = dialog.ConvertDialogToPixels(wxSize(264, 140));
  EXPECT_GE(dialog.GetSize().x, minimum.x);
  EXPECT_GE(dialog.GetSize().y, minimum.y);
  const wxRect client(wxPoint(0, 0), dialog.GetClientSize());
  for (const int id : overwrite_dialog::kModeIds) {
    wxRadioButton* button = radio(&dialog, id);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(client.Contains(button->GetRect())) << id;
    EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << id;
  }
}

// A page that lets the sheet show its first page.
class plain_page : public wizard_page {
 public:
  plain_page() : wizard_page(page_frame{101, wizard_buttons::next, L"Step", L"sub", 1014}) {}
};

TEST(OverwriteDialog, TheWizardsOwnerAndCaptionRule) {
  wizard_sheet sheet(kTitle);
  sheet.add_page(std::make_unique<plain_page>());
  for (const bool after_first_page : {false, true}) {
    SCOPED_TRACE(after_first_page ? "after the first page" : "before");
    if (after_first_page) sheet.show_page(101);
    std::wstring caption;
    std::optional<wxWindow*> owner;
    wxTheApp->CallAfter([&] {
      wxWindow* dialog = wxWindow::FindWindowById(overwrite_dialog::kId);
      ASSERT_NE(dialog, nullptr);
      caption = dialog->GetLabel().ToStdWstring();
      owner = dialog->GetParent();
      click_radio(dialog, 1339);
      test_support::click(*dialog, wxID_OK);
    });
    EXPECT_EQ(wizard_overwrite_mode(kText), std::optional<int>(4));
    EXPECT_EQ(caption, after_first_page ? kTitle + L" Warning" : std::wstring(L"Warning"));
    EXPECT_EQ(owner, std::optional<wxWindow*>(after_first_page ? &sheet : nullptr));
  }
}

}  // namespace
