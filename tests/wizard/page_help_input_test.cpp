// F1 typed on the X server's keyboard reaches the wizard's sheet and opens
// the topic of the page it shows. No window manager runs: the test gives
// the sheet the input focus itself.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "GUI2/wizard_help.h"
#include "GUI2/wizard_sheet.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/wizard/help_topics.h"
#include "wizard/wizard_pages.h"

namespace {

using wizard_test::built_help_book;
using wizard_test::help_topic_file;

void pump_events() {
  wxTheApp->ProcessPendingEvents();
  wxYield();
  wxMilliSleep(10);
}

bool sheet_has_focus(const wizard_sheet& sheet) {
  wxWindow* focus = wxWindow::FindFocus();
  return focus != nullptr && wxGetTopLevelParent(focus) == &sheet;
}

TEST(PageHelpInput, F1TypedOnTheSheetOpensThePagesTopic) {
  ASSERT_TRUE(std::filesystem::is_regular_file(built_help_book()))
      << built_help_book() << " is missing: build the wrenfeld_help target first";
  wizard_help_set_book(built_help_book());
  {
    wrenfeld_convertor job(wrenfeld_settings::agent);
    wizard_sheet sheet(wrenfeld_convertor::get_title());
    for (auto& page : make_wizard_pages(wizard_mode::interactive)) sheet.add_page(std::move(page));
    sheet.show_page(kWelcomePage);
    const int help_id = sheet.current_page()->frame().help_id;
    ASSERT_NE(help_topic_file(help_id), "");

    sheet.GetSizer()->SetSizeHints(&sheet);
    sheet.Show();
    sheet.Raise();
    sheet.SetFocus();
    while (!sheet_has_focus(sheet)) pump_events();
    // Where the server's focus follows the pointer, the pointer is on the sheet too.
    wxUIActionSimulator input;
    input.MouseMove(sheet.GetScreenRect().GetTopLeft() + wxPoint(5, 5));
    pump_events();

    input.Char(WXK_F1);
    while (wizard_help_opened_page().empty()) pump_events();
    EXPECT_NE(wizard_help_opened_page().find("wrenfeld.htb#zip:" + help_topic_file(help_id)),
              std::string::npos)
        << wizard_help_opened_page();

    wizard_help_close();  // before the sheet that owns the help window
    sheet.Hide();
    pump_events();
  }
  wizard_help_set_book(std::nullopt);
}

}  // namespace
