// The nine pages as frames: headers, buttons, help, where Back and Next
// lead; moving between pages by on_next/on_back answers and page_init
// refusals; the question of Cancel.
#include "wizard/wizard_pages.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GUI2/wizard_sheet.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/support/wx_box_expect.h"

namespace {

using test_support::expect_exact_box;

// 102 and 123 stand side by side here but are alternatives: Back from 105 leads to 123 in a direct
// job and to 102 otherwise.
const std::vector<int> kInteractiveOrder = {103, 102, 123, 105, 110, 108, 127, 107, 116};

// The sheet takes ownership page by page, and the order of adding is the order that Back and Next
// follow when a page answers 0.
void add_pages(wizard_sheet& sheet, std::vector<std::unique_ptr<wizard_page>> pages) {
  for (auto& page : pages) sheet.add_page(std::move(page));
}

// Presses one of the sheet's buttons as a click would.
void press(wizard_sheet& sheet, int id) {
  // A failed ASSERT returns from this helper only; the calling test goes on and reports its own
  // mismatch as well.
  wxWindow* button = sheet.FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

// 0 stands for no page at all, which works because no page in these tests has that id.
int current_id(const wizard_sheet& sheet) {
  const wizard_page* page = sheet.current_page();
  return page == nullptr ? 0 : page->frame().id;
}

// The texts of the header band, or nothing while it is hidden.
std::vector<std::string> header_texts(wizard_sheet& sheet) {
  std::vector<std::string> texts;
  for (wxWindow* child : sheet.GetChildren()) {
    // The book is passed over; only static texts lying directly in a shown panel count, in the
    // order of the children.
    if (dynamic_cast<wxSimplebook*>(child) != nullptr) continue;
    if (dynamic_cast<wxPanel*>(child) == nullptr || !child->IsShown()) continue;
    for (wxWindow* item : child->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(item))
        texts.push_back(text->GetLabel().utf8_string());
  }
  return texts;
}

// The page factory is handed no job, yet the direct flag of this one decides where the pages lead.
// So a job has to be alive for as long as pages exist.
class WizardPages : public ::testing::Test {
 protected:
  // Built before the sheet, destroyed after it; never writes settings.
  wrenfeld_convertor m_job{wrenfeld_settings::agent};
};

struct frame_case {
  int id;
  std::vector<std::string> header;  // empty: no header band
  bool back;
  bool next;  // the progress pages turn both off while their work runs
  const char* next_label;
  bool help_shown;
  int help_id;
};

// One sheet goes through all nine pages, so each page must also undo what the one before it set:
// the header band is hidden on 103, appears on 102 and is gone again on 116, where Next turns into
// Finish.
TEST_F(WizardPages, EachPageShowsItsFrame) {
  const std::vector<frame_case> cases = {
      {103, {}, false, true, "&Next >", true, 1014},
      {102, {"Step 1 of 5", "MySQL dump file settings"}, true, true, "&Next >", true, 1022},
      {123, {"Step 1 of 5", "Connect to MySQL server"}, true, true, "&Next >", true, 1011},
      {105, {"Step 2 of 5", "Select source and destination"}, true, true, "&Next >", true, 1023},
      {110, {"Step 3 of 5", "Conversion settings"}, true, true, "&Next >", true, 1013},
      {108,
       {"Reading dump file", "Reading dump file is in progress"},
       false,
       false,
       "&Next >",
       true,
       kDefaultHelpTopic},
      {127, {"Step 4 of 5", "Select tables to convert"}, true, true, "&Next >", true, 1017},
      {107,
       {"Step 5 of 5", "Data conversion is in progress"},
       false,
       false,
       "&Next >",
       true,
       kDefaultHelpTopic},
      {116, {}, false, true, "Finish", false, kNoHelp},
  };
  wizard_sheet sheet(wrenfeld_convertor::get_title());
  add_pages(sheet, make_wizard_pages(wizard_mode::interactive));
  for (const frame_case& c : cases) {
    SCOPED_TRACE(c.id);
    sheet.show_page(c.id);
    // The checks below read whatever page is up, so they would mean nothing if another one were
    // shown.
    ASSERT_EQ(current_id(sheet), c.id);
    EXPECT_EQ(header_texts(sheet), c.header);
    EXPECT_EQ(sheet.FindWindow(wxID_BACKWARD)->IsEnabled(), c.back);
    EXPECT_EQ(sheet.FindWindow(wxID_FORWARD)->IsEnabled(), c.next);
    EXPECT_EQ(sheet.FindWindow(wxID_FORWARD)->GetLabel().utf8_string(), c.next_label);
    EXPECT_EQ(sheet.FindWindow(wxID_HELP)->IsShown(), c.help_shown);
    // Nothing is left to cancel once the conversion is over.
    EXPECT_EQ(sheet.FindWindow(wxID_CANCEL)->IsEnabled(), c.id != kFinishPage);
    EXPECT_EQ(sheet.current_page()->frame().help_id, c.help_id);
  }
  EXPECT_TRUE(wizard_sheet::is_initialized());
  EXPECT_EQ(sheet.GetTitle().utf8_string(), "Tessolan to MySQL 8.5");
}

TEST_F(WizardPages, EachModeHasItsPagesInOrder) {
  const auto ids = [](const std::vector<std::unique_ptr<wizard_page>>& pages) {
    std::vector<int> result;
    for (const auto& page : pages) result.push_back(page->frame().id);
    return result;
  };
  // Gives 0 when the list has no reading page, which neither expectation below accepts.
  const auto reading_next = [](const std::vector<std::unique_ptr<wizard_page>>& pages) {
    for (const auto& page : pages)
      if (auto* reading = dynamic_cast<ora_dump_progress_page*>(page.get()))
        return reading->next_page();
    return 0;
  };
  const auto interactive = make_wizard_pages(wizard_mode::interactive);
  EXPECT_EQ(ids(interactive), kInteractiveOrder);
  EXPECT_EQ(reading_next(interactive), 127);
  // Without the table selection page 127 the reading page has to lead straight to the conversion,
  // 107.
  const auto unattended = make_wizard_pages(wizard_mode::unattended);
  EXPECT_EQ(ids(unattended), (std::vector<int>{108, 107, 116}));
  EXPECT_EQ(reading_next(unattended), 107);
}

// Where Back and Next of the real pages lead.
struct move_case {
  const char* what;
  int from;
  int button;  // wxID_BACKWARD or wxID_FORWARD
  bool direct;
  int to;
};

// The click event is handed to the button directly, so Back and Next also work here on the
// progress pages 107 and 108, whose frames show them disabled. Going back from 127 must land on
// 110, since returning to 108 would mean the reading page again.
TEST_F(WizardPages, BackAndNextOfThePagesLeadWhereTheirFrameSays) {
  const std::vector<move_case> cases = {
      {"script options back to welcome", 102, wxID_BACKWARD, false, 103},
      {"server settings back to welcome", 123, wxID_BACKWARD, true, 103},
      {"files back to server settings", 105, wxID_BACKWARD, true, 123},
      {"files back to script options", 105, wxID_BACKWARD, false, 102},
      {"conversion settings back by order", 110, wxID_BACKWARD, true, 105},
      {"conversion settings next by order", 110, wxID_FORWARD, true, 108},
      {"tables back over the reading page", 127, wxID_BACKWARD, true, 110},
      {"reading next by order", 108, wxID_FORWARD, true, 127},
      {"conversion back by order", 107, wxID_BACKWARD, true, 127},
  };
  for (const move_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sheet for each case keeps the pages visited by one case from affecting the next.
    wizard_sheet sheet(wrenfeld_convertor::get_title());
    add_pages(sheet, make_wizard_pages(wizard_mode::interactive));
    // The job outlives the sheets of this loop, so the flag is set anew in each case, and before
    // the page is shown.
    m_job.direct = c.direct;
    sheet.show_page(c.from);
    press(sheet, c.button);
    EXPECT_EQ(current_id(sheet), c.to);
  }
}

TEST_F(WizardPages, CancelAsksWithNoAsTheDefault) {
  wizard_sheet sheet(wrenfeld_convertor::get_title());
  add_pages(sheet, make_wizard_pages(wizard_mode::interactive));
  sheet.show_page(105);
  // A box is owned only by a sheet on the screen.
  sheet.Show();
  // With wxNO_DEFAULT the Enter key answers No, so a hasty key press does not end the wizard.
  const long style = wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION;
  const std::string caption = "Tessolan to MySQL 8.5 Question";
  const std::string text = "Are you sure you want to exit the wizard?";
  // No keeps the wizard on its page.
  wxTEST_DIALOG(press(sheet, wxID_CANCEL), expect_exact_box(text, caption, style, wxID_NO, true));
  EXPECT_EQ(current_id(sheet), 105);
  EXPECT_FALSE(sheet.calls().is_closing());
  // Yes ends it as cancelled.
  wxTEST_DIALOG(press(sheet, wxID_CANCEL), expect_exact_box(text, caption, style, wxID_YES, true));
  EXPECT_TRUE(sheet.calls().is_closing());
  sheet.Hide();
}

// A page with chosen answers that counts its activations.
class test_page : public wizard_page {
 public:
  // The frame is all the base class gets; the answers stay in this class and are returned
  // unchanged on each call.
  test_page(int id, int next, int back, bool accepts)
      : wizard_page(make_frame(id)), m_next(next), m_back(back), m_accepts(accepts) {}
  // Counts before answering, so a refused activation is counted too. That is why the cases list
  // refusing pages among the visited ones.
  bool page_init() override {
    ++activations;
    return m_accepts;
  }
  // The cases use three kinds of answer: 0 for the neighbour in page order, -1 to stay, and a page
  // id to jump there.
  int on_next() override { return m_next; }
  int on_back() override { return m_back; }
  int activations = 0;

 private:
  // Static because it runs while the base class is being built, before this class's members exist.
  static page_frame make_frame(int id) {
    page_frame frame;
    frame.id = id;
    return frame;
  }
  int m_next;
  int m_back;
  bool m_accepts;
};

struct step_case {
  const char* what;
  int start;
  int button;
  // A page missing from the map answers 0.
  std::map<int, int> answers;  // page id -> its on_next or on_back answer
  std::vector<int> refusing;   // pages whose page_init refuses
  int expected;
  std::vector<int> visited;  // pages activated by the step, in no order
};

// Each case runs on four pages with ids 1 to 4. A refusal sends the step on in its own direction:
// from 1, Next tries 2, is refused and ends on 3. After a jump the search goes on from the target,
// so 1 answering 3, with 3 refusing, ends on 4 and never asks 2.
TEST(WizardSteps, AnswersAndRefusalsDecideThePageShown) {
  const std::vector<step_case> cases = {
      {"next 0: the following page", 1, wxID_FORWARD, {}, {}, 2, {2}},
      {"next -1: stays", 1, wxID_FORWARD, {{1, -1}}, {}, 1, {}},
      {"next jumps over pages", 1, wxID_FORWARD, {{1, 4}}, {}, 4, {4}},
      {"next skips a refusing page", 1, wxID_FORWARD, {}, {2}, 3, {2, 3}},
      {"back 0: the previous page", 3, wxID_BACKWARD, {}, {}, 2, {2}},
      {"back -1: stays", 3, wxID_BACKWARD, {{3, -1}}, {}, 3, {}},
      {"back jumps over pages", 4, wxID_BACKWARD, {{4, 1}}, {}, 1, {1}},
      {"back skips a refusing page", 3, wxID_BACKWARD, {}, {2}, 1, {2, 1}},
      {"a jump onto a refusing page goes on", 1, wxID_FORWARD, {{1, 3}}, {3}, 4, {3, 4}},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.what);
    wizard_sheet sheet(L"Steps");
    // The sheet owns the pages; these pointers only look at them and are valid while it lives.
    std::map<int, test_page*> pages;
    for (int id = 1; id <= 4; ++id) {
      const bool refuses = std::find(c.refusing.begin(), c.refusing.end(), id) != c.refusing.end();
      const auto answer = c.answers.find(id);
      const int given = answer == c.answers.end() ? 0 : answer->second;
      // The given answer goes to the direction being pressed, and the other direction keeps 0.
      auto page = std::make_unique<test_page>(id, c.button == wxID_FORWARD ? given : 0,
                                              c.button == wxID_BACKWARD ? given : 0, !refuses);
      // The pointer is taken before the move, which leaves the unique_ptr empty.
      pages[id] = page.get();
      sheet.add_page(std::move(page));
    }
    // The start page accepts whatever the case says of the others.
    sheet.show_page(c.start);
    ASSERT_EQ(current_id(sheet), c.start);
    // Showing the start page activated it already. Clearing the counts leaves only what the button
    // press causes.
    for (auto& [id, page] : pages) page->activations = 0;
    press(sheet, c.button);
    EXPECT_EQ(current_id(sheet), c.expected);
    for (auto& [id, page] : pages) {
      const bool visited = std::find(c.visited.begin(), c.visited.end(), id) != c.visited.end();
      // Exact counts also catch a page activated twice, and with an answer of -1 they show that
      // staying does not activate the current page again.
      EXPECT_EQ(page->activations, visited ? 1 : 0) << "page " << id;
    }
  }
}

}  // namespace
