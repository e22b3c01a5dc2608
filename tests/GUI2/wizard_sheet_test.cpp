// The wizard's sheet: moving between pages by their answers, the frame a
// page shows, the poll timer, the log box, and the boxes' captions and
// owners before and after the first page.
#include "GUI2/wizard_sheet.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GUI2/wizard_boxes.h"
#include "TK/tk_exception.h"
#include "tests/support/log_capture.h"
#include "tests/support/wx_box_expect.h"

namespace {

const std::wstring kTitle = L"Tessolan to MySQL 8.5";

// Runs the event loop by hand, since no main loop runs in these tests: first the queued events,
// then those of the toolkit, then a short sleep. It has no time limit, so the condition must be
// one that events, a worker or the clock will bring about. Call it on the thread that owns the
// windows.
void pump_until(const std::function<bool()>& done) {
  while (!done()) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A page whose answers the test sets; it counts its ticks and may hold a
// log box.
class test_page : public wizard_page {
 public:
  // The finish page is given no help and the others use their own id for it, which is what makes
  // the Help button come and go between pages.
  test_page(int id, wizard_buttons buttons, bool log_box = false)
      : wizard_page(page_frame{id, buttons, L"Step " + std::to_wstring(id), L"sub",
                               buttons == wizard_buttons::finish ? kNoHelp : id}),
        m_log_box(log_box) {}

  // Counts refused activations as well, so a count of 0 means the page was not even asked.
  bool page_init() override {
    ++activations;
    return accept;
  }
  // The answer steers the sheet: 0 moves to the neighbouring page, -1 stays, and another number is
  // the id of the page to jump to. on_back answers in the same way.
  int on_next() override { return next; }
  int on_back() override { return back; }
  bool on_cancel() override { return allow_cancel; }
  void on_timer() override { ++ticks; }

  bool accept = true;
  int next = 0;
  int back = 0;
  bool allow_cancel = true;
  int activations = 0;
  std::atomic<int> ticks{0};

 protected:
  // The box's id, 1016, is also the one the log tests look it up by. A page without the box leaves
  // the sheet nowhere to write its log.
  void build(wxSizer& sizer) override {
    if (m_log_box)
      sizer.Add(new wxTextCtrl(this, 1016, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY),
                1, wxEXPAND);
  }

 private:
  bool m_log_box;
};

class WizardSheet : public ::testing::Test {
 protected:
  // The order of adding is the order of travel: 101 to 104, then the finish page 116.
  WizardSheet() : sheet(new wizard_sheet(kTitle)) {
    for (int id : {101, 102, 103, 104}) add(id, wizard_buttons::back_next);
    add(116, wizard_buttons::finish);
  }
  // A top-level window is given up through Destroy(), which lets the toolkit delete it after its
  // pending events, and not through delete.
  ~WizardSheet() override { sheet->Destroy(); }

  // The sheet takes ownership of the page. The plain pointer is taken before the move and stays
  // good as long as the sheet does.
  void add(int id, wizard_buttons buttons, bool log_box = false) {
    auto page = std::make_unique<test_page>(id, buttons, log_box);
    pages[id] = page.get();
    sheet->add_page(std::move(page));
  }
  // Hands the click straight to the button's handler, from where it travels up to the sheet. No
  // window has to be on the screen, and the button's enabled state is not consulted, so tests
  // check that separately.
  void press(int button) {
    wxCommandEvent click(wxEVT_BUTTON, button);
    wxWindow* control = sheet->FindWindow(button);
    ASSERT_NE(control, nullptr);
    control->GetEventHandler()->ProcessEvent(click);
  }
  int current() const { return sheet->current_page()->frame().id; }
  bool enabled(int button) const { return sheet->FindWindow(button)->IsEnabled(); }
  bool shown(int button) const { return sheet->FindWindow(button)->IsShown(); }

  wizard_sheet* sheet;
  std::map<int, test_page*> pages;
};

TEST_F(WizardSheet, PagesMoveByTheirAnswers) {
  // Static, so it can be asked without a sheet. Building a sheet and adding pages does not change
  // it; the first shown page does.
  EXPECT_FALSE(wizard_sheet::is_initialized());
  sheet->show_page(101);
  EXPECT_TRUE(wizard_sheet::is_initialized());
  EXPECT_EQ(sheet->GetTitle().ToStdWstring(), kTitle);
  EXPECT_EQ(current(), 101);
  press(wxID_FORWARD);  // 0: the next page
  EXPECT_EQ(current(), 102);
  pages[102]->next = -1;  // stay
  press(wxID_FORWARD);
  EXPECT_EQ(current(), 102);
  pages[102]->next = 104;  // a jump over 103
  press(wxID_FORWARD);
  EXPECT_EQ(current(), 104);
  EXPECT_EQ(pages[103]->activations, 0);
  // Back follows the order of the pages and not the way taken: 103 was jumped over and is still
  // the page before 104.
  press(wxID_BACKWARD);  // 0: the previous page
  EXPECT_EQ(current(), 103);
  pages[103]->back = 101;
  press(wxID_BACKWARD);
  EXPECT_EQ(current(), 101);
  // A page that refuses its activation is skipped in the direction of travel.
  pages[102]->accept = false;
  pages[102]->next = 0;
  // Page 101 answers 0, page 102 is offered the activation and refuses it, and so 103 is shown.
  press(wxID_FORWARD);
  EXPECT_EQ(current(), 103);
  press(wxID_BACKWARD);
  EXPECT_EQ(current(), 101);
}

TEST_F(WizardSheet, EachPageShowsItsFrame) {
  sheet->show_page(103);
  EXPECT_TRUE(enabled(wxID_BACKWARD));
  EXPECT_TRUE(shown(wxID_HELP));
  EXPECT_EQ(sheet->FindWindow(wxID_FORWARD)->GetLabel(), "&Next >");
  sheet->show_page(116);
  EXPECT_FALSE(enabled(wxID_BACKWARD));
  EXPECT_FALSE(shown(wxID_HELP));
  EXPECT_EQ(sheet->FindWindow(wxID_FORWARD)->GetLabel(), "Finish");
  // Asks for the button's own state, whatever that of its parents.
  EXPECT_TRUE(static_cast<wxButton*>(sheet->FindWindow(wxID_FORWARD))->IsThisEnabled());
}

// The page's answer decides; ending releases the workers' calls.
TEST_F(WizardSheet, CancelEndsTheWizardOnlyWhenThePageAgrees) {
  sheet->show_page(101);
  pages[101]->allow_cancel = false;
  press(wxID_CANCEL);
  // 0 is the code of a sheet that has not ended. The refusal is tested first because a granted
  // Cancel ends the sheet for good.
  EXPECT_EQ(sheet->GetReturnCode(), 0);
  EXPECT_FALSE(sheet->calls().is_closing());
  EXPECT_EQ(current(), 101);
  pages[101]->allow_cancel = true;
  press(wxID_CANCEL);
  EXPECT_EQ(sheet->GetReturnCode(), wxID_CANCEL);
  EXPECT_TRUE(sheet->calls().is_closing());
}

TEST_F(WizardSheet, FinishEndsTheWizardFromItsPage) {
  // The finish button is the same control as Next, with another label, so on this page
  // wxID_FORWARD ends the wizard with wxID_OK.
  sheet->show_page(116);
  press(wxID_FORWARD);
  EXPECT_EQ(sheet->GetReturnCode(), wxID_OK);
}

TEST(WizardPageCancel, AsksWithNoAsTheDefault) {
  wizard_sheet sheet(kTitle);
  // A plain wizard_page, because test_page overrides on_cancel and would hide the question being
  // tested.
  auto page = std::make_unique<wizard_page>(page_frame{101, wizard_buttons::next, L"", L"", 0});
  wizard_page* held = page.get();
  sheet.add_page(std::move(page));
  sheet.show_page(101);
  test_support::seen_box seen;
  // Starts as true, so the false below can only come from the No in the box.
  bool asked = true;
  wxTEST_DIALOG(asked = held->on_cancel(), test_support::expect_box(wxID_NO, seen));
  EXPECT_FALSE(asked);
  EXPECT_EQ(seen.message, L"Are you sure you want to exit the wizard?");
  EXPECT_EQ(seen.caption, kTitle + L" Question");
  EXPECT_NE(seen.style & wxNO_DEFAULT, 0);
  wxTEST_DIALOG(asked = held->on_cancel(), wxExpectModal<wxMessageDialog>(wxID_YES));
  EXPECT_TRUE(asked);
}

TEST_F(WizardSheet, TheTimerTicksTheCurrentPageUntilStopped) {
  sheet->show_page(101);
  sheet->set_timer(10);
  EXPECT_TRUE(sheet->timer_running());
  // A second start is refused with an exception, and the first timer must survive it: the ticks
  // awaited below are its own.
  try {
    sheet->set_timer(10);
    ADD_FAILURE() << "a second start was accepted";
  } catch (const tk_mail_assertion& failure) {
    EXPECT_NE(std::string(failure.what()).find("code="), std::string::npos);
  }
  pump_until([&] { return pages[101]->ticks >= 3; });
  sheet->kill_timer();
  EXPECT_FALSE(sheet->timer_running());
  sheet->kill_timer();  // stopped: nothing
  // Read only after the stop. Events are then pumped for another 30 milliseconds, so a tick that
  // was still queued would be delivered and counted.
  const int ticks = pages[101]->ticks;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
  pump_until([&] { return std::chrono::steady_clock::now() >= until; });
  EXPECT_EQ(pages[101]->ticks, ticks);
}

TEST(WizardSheetLog, LinesFromAWorkerReachTheLogBoxInOrder) {
  wizard_sheet sheet(kTitle);
  auto page = std::make_unique<test_page>(108, wizard_buttons::back_next, true);
  test_page* held = page.get();
  sheet.add_page(std::move(page));
  sheet.show_page(108);
  sheet.set_timer(5);
  constexpr int kLines = 10000;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The lines end in "\r\n" and the box must hold them with "\n" alone, as the search for '\r'
    // below checks.
    for (int i = 0; i < kLines; ++i) sheet.write_log(std::to_wstring(i) + L"\r\n");
    done = true;
  });
  auto* box = static_cast<wxTextCtrl*>(held->FindWindow(1016));
  // The timer keeps ticking while the lines arrive: neither waits for the
  // other.
  pump_until([&] { return done && box->GetNumberOfLines() > kLines && held->ticks >= 2; });
  worker.join();
  sheet.kill_timer();
  const std::wstring text = box->GetValue().ToStdWstring();
  EXPECT_EQ(text.find(L'\r'), std::wstring::npos);
  size_t at = 0;
  for (int i = 0; i < kLines; ++i) {
    const std::wstring line = std::to_wstring(i) + L"\n";
    ASSERT_EQ(text.compare(at, line.size(), line), 0) << "line " << i;
    at += line.size();
  }
}

TEST(WizardSheetLog, WithoutALogBoxOrPastItsLimitNothingIsAdded) {
  test_support::log_capture log(1);
  wizard_sheet sheet(kTitle);
  sheet.add_page(std::make_unique<test_page>(101, wizard_buttons::next));
  auto page = std::make_unique<test_page>(108, wizard_buttons::back_next, true);
  test_page* logged = page.get();
  sheet.add_page(std::move(page));
  // This page has no log box: the line is given up with a message in the log and not held back for
  // page 108, whose box later shows only its own text.
  sheet.show_page(101);
  sheet.write_log(L"dropped\r\n");
  EXPECT_TRUE(log.has_line("Editbox failed to be initialized"));
  sheet.show_page(108);
  auto* box = static_cast<wxTextCtrl*>(logged->FindWindow(1016));
  sheet.write_log(L"a\r\nb");
  EXPECT_EQ(box->GetValue(), "a\nb");
  // As long as the whole limit, while the box already holds three characters. The text is then
  // refused as a whole, not cut to what would still fit.
  const std::wstring big(wizard_sheet::kLogLimit, L'x');
  sheet.write_log(big);
  EXPECT_EQ(box->GetValue(), "a\nb");
}

TEST(WizardBoxes, CaptionsAndOwnersFollowTheFirstPage) {
  struct box_case {
    const char* name;
    std::function<void()> show;
    const wchar_t* kind;
    long style;
  };
  const box_case cases[] = {
      {"error", [] { wizard_error(L"broken"); }, L"Error", wxOK | wxICON_ERROR},
      {"message", [] { wizard_message(L"broken"); }, L"Message", wxOK | wxICON_INFORMATION},
      {"question", [] { wizard_question(L"broken"); }, L"Question",
       wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION},
  };
  wizard_sheet sheet(kTitle);
  sheet.add_page(std::make_unique<test_page>(101, wizard_buttons::next));
  // The first round runs with the sheet built but no page shown: captions are the bare kind, such
  // as "Error", and boxes have no owner. In the second the sheet's title comes first and the sheet
  // owns the box.
  for (const bool after_first_page : {false, true}) {
    if (after_first_page) {
      sheet.show_page(101);
      sheet.Show();  // a box takes an owner only once it is on the screen
    }
    for (const box_case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (after_first_page ? " after" : " before"));
      // A new capture for each case, since every box says "broken" and an earlier case's line
      // would otherwise count for the question.
      test_support::log_capture log(3);
      const std::wstring caption = after_first_page ? kTitle + L" " + c.kind : std::wstring(c.kind);
      test_support::seen_box seen;
      // The answer has to be a button the box really has: No for the question, OK for the other
      // two.
      wxTEST_DIALOG(c.show(), test_support::expect_box(
                                  std::wstring(c.kind) == L"Question" ? wxID_NO : wxID_OK, seen));
      EXPECT_EQ(seen.caption, caption);
      EXPECT_EQ(seen.message, L"broken");
      // The mask leaves only the buttons, the default button and the icon, so other style bits of
      // the box do not matter.
      EXPECT_EQ(seen.style & (wxYES_NO | wxOK | wxNO_DEFAULT | wxICON_MASK), c.style);
      EXPECT_EQ(seen.owner, after_first_page ? static_cast<wxWindow*>(&sheet) : nullptr);
      // Errors and messages are logged once the box is closed.
      EXPECT_EQ(log.has_line("broken"), std::wstring(c.kind) != L"Question");
    }
  }
}

}  // namespace
