// The wizard's error handler: reports from workers and from the GUI
// thread, the continue-or-abort dialog and its quiet mode, the error box,
// the list for the finish page, and the internal-error dialog before the
// process ends.
#include "GUI2/wizard_error_handler.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/debug.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GUI2/error_dialogs.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_exception.h"
#include "TK/tk_process_exit.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_stub.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"

namespace {

using test_support::click;
using test_support::dialog_driver;
using test_support::press_escape;

const std::wstring kTitle = L"Tessolan to MySQL 8.5";
constexpr int kDuplicateKey = 0x400000 + 1062;
// The known text, then the server's own, which names the key value.
const std::string kDuplicateText =
    "EMP, record #7: Duplicate field values being used for an unique index were found. See "
    "'Troubleshooting' article of the product documentation for solution. server text";
const std::string kDuplicateLogged =
    "EMP, record #7: Duplicate field values being used for an unique index were found.\nSee "
    "'Troubleshooting' article of the product documentation\nfor solution.\nserver text";
// The known text, then the failure's own, which names the server.
const std::string kConnectText =
    "Cannot connect to the MySQL server. Check to verify that MySQL server is launched and the "
    "correct host/port values were given. db.example:3306: Can't connect to server";

// A failure with an error code, as sql_exception carries one.
class coded_failure : public tk_exception {
 public:
  coded_failure(const std::string& message, int kind, int code) : tk_exception(message, kind) {
    set_code(code);
  }
};

// What a test saw of one of our dialogs while it was shown.
struct seen_dialog {
  bool shown = false;
  wxString caption;
  wxString text;  // line breaks read as blanks: the dialog wraps its text
  wxWindow* parent = nullptr;
  bool still_open_after_escape_and_close = false;
};

std::string blanks_for_breaks(wxString text) {
  text.Replace("\n", " ");
  return text.ToStdString();
}

seen_dialog look_at(wxDialog& dialog) {
  seen_dialog seen;
  seen.shown = true;
  seen.caption = dialog.GetTitle();
  auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(kErrorText));
  if (text != nullptr) seen.text = blanks_for_breaks(text->GetLabel());
  seen.parent = dialog.GetParent();
  return seen;
}

// The close box of the title bar.
void close_box(wxDialog& dialog) { dialog.Close(); }

enum class answer { continue_button, escape, close_box, abort_button };

void give(dlg_error_continue& dialog, answer how) {
  switch (how) {
    case answer::continue_button:
      click(dialog, wxID_CANCEL);
      break;
    case answer::escape:
      press_escape(dialog);
      break;
    case answer::close_box:
      close_box(dialog);
      break;
    case answer::abort_button:
      click(dialog, wxID_OK);
      break;
  }
}

// Runs the GUI thread's queued calls until done() holds; the test's
// timeout catches a hang.
void pump_until(const std::function<bool()>& done) {
  while (!done()) {
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Counts the modal dialogs shown while it lives and dismisses them.
class dialog_counter : public wxModalDialogHook {
 public:
  dialog_counter() { Register(); }
  ~dialog_counter() override { Unregister(); }
  int shown = 0;

 protected:
  int Enter(wxDialog*) override {
    ++shown;
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// What a report made on a worker thread ended with.
enum class outcome { returned, final_exception, process_exit, other };

// Reports on a worker thread while the GUI thread serves its dialogs.
outcome report_from_worker(error_handler& handler, const tk_exception& failure, bool no_stop) {
  std::atomic<bool> done{false};
  outcome result = outcome::other;
  std::thread worker([&] {
    try {
      handler.handle(failure, no_stop);
      result = outcome::returned;
    } catch (const tk_final_exception&) {
      result = outcome::final_exception;
    } catch (const tk_process_exit& exit) {
      result = exit.exit_code == 255 ? outcome::process_exit : outcome::other;
    } catch (...) {
      result = outcome::other;
    }
    done = true;
  });
  pump_until([&] { return done.load(); });
  worker.join();
  return result;
}

outcome report_here(error_handler& handler, const tk_exception& failure, bool no_stop) {
  try {
    handler.handle(failure, no_stop);
    return outcome::returned;
  } catch (const tk_final_exception&) {
    return outcome::final_exception;
  } catch (const tk_process_exit& exit) {
    return exit.exit_code == 255 ? outcome::process_exit : outcome::other;
  } catch (...) {
    return outcome::other;
  }
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Answers the error box after checking it: text, caption, owner, style.
class expect_box : public wxExpectModalBase<wxMessageDialog, expect_box> {
 public:
  expect_box(std::wstring caption, wxWindow* owner)
      : m_caption(std::move(caption)), m_owner(owner) {}

 protected:
  int OnInvoked(wxMessageDialog* box) const override {
    EXPECT_EQ(box->GetMessage(), wxString(kConnectText));
    EXPECT_EQ(box->GetCaption(), wxString(m_caption));
    EXPECT_EQ(box->GetParent(), m_owner);
    EXPECT_TRUE(box->GetMessageDialogStyle() & wxICON_ERROR);
    EXPECT_TRUE(box->GetMessageDialogStyle() & wxOK);
    return wxID_OK;
  }

 private:
  std::wstring m_caption;
  wxWindow* m_owner;
};

class WizardErrorHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed toolkit assertion fails the test instead of asking on screen.
    m_old_assert = wxSetAssertHandler([](const wxString& file, int line, const wxString&,
                                         const wxString& condition, const wxString& message) {
      ADD_FAILURE() << "wx assertion at " << file << ":" << line << ": " << condition << " "
                    << message;
    });
  }
  void TearDown() override {
    sheet.reset();
    wxSetAssertHandler(m_old_assert);
  }

  // The sheet, shown as after its first page when initialised (a hidden
  // window owns no message box).
  wizard_sheet& make_sheet(bool initialised) {
    sheet = std::make_unique<wizard_sheet>(kTitle);
    if (initialised) {
      sheet->initialize_if();
      sheet->Show();
    }
    return *sheet;
  }

  test_support::log_capture log;
  wizard_error_handler handler;
  std::unique_ptr<wizard_sheet> sheet;

 private:
  wxAssertHandler_t m_old_assert = nullptr;
};

// Every way of answering dialog 115, with and without the tick, in a
// report the user may stop and in one they may not.
TEST_F(WizardErrorHandler, ContinueOrAbortFromAWorker) {
  struct case_row {
    answer how;
    bool tick;
    bool no_stop;
    outcome expected;
    bool quiet_after;
  };
  const case_row cases[] = {
      {answer::continue_button, false, false, outcome::returned, false},
      {answer::escape, false, false, outcome::returned, false},
      {answer::close_box, false, false, outcome::returned, false},
      {answer::abort_button, false, false, outcome::final_exception, false},
      {answer::abort_button, false, true, outcome::returned, false},
      {answer::continue_button, true, false, outcome::returned, true},
      {answer::escape, true, true, outcome::returned, true},
      // Abort ends the work, and the tick is not kept.
      {answer::abort_button, true, false, outcome::final_exception, false},
      // Abort where the caller cannot stop is Continue: the tick is kept.
      {answer::abort_button, true, true, outcome::returned, true},
  };
  make_sheet(true);
  for (const case_row& row : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.how) << " tick " << row.tick
                                    << " no_stop " << row.no_stop);
    wizard_error_handler fresh;  // quiet starts false
    fresh.set_record_context(L"EMP", 7);
    seen_dialog seen;
    dialog_driver<dlg_error_continue> driver([&](dlg_error_continue& dialog) {
      seen = look_at(dialog);
      auto* check = dynamic_cast<wxCheckBox*>(dialog.FindWindow(kDontShowAgain));
      ASSERT_NE(check, nullptr);
      EXPECT_EQ(check->GetLabel(), "&Do not show this dialog box again");
      EXPECT_FALSE(check->GetValue());
      check->SetValue(row.tick);
      give(dialog, row.how);
    });
    const size_t listed_before = sheet->error_list().size();
    const outcome result = report_from_worker(
        fresh, coded_failure("server text", tk_continuable, kDuplicateKey), row.no_stop);
    EXPECT_EQ(result, row.expected);
    EXPECT_EQ(fresh.quiet(), row.quiet_after);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, kDuplicateText);
    EXPECT_EQ(seen.caption, wxString(kTitle + L" Error"));
    EXPECT_EQ(seen.parent, sheet.get());
    ASSERT_EQ(sheet->error_list().size(), listed_before + 1);
    EXPECT_EQ(sheet->error_list().back(), kDuplicateText);
  }
  // The log keeps the line feeds of the text.
  EXPECT_NE(log.text().find("Error:\n" + kDuplicateLogged + "\r\n"), std::string::npos);
}

// Once the user ticked the box, later reports of kinds 0 and 1 show
// nothing but are still logged and listed.
TEST_F(WizardErrorHandler, TickAndContinueSilenceLaterReports) {
  make_sheet(true);
  dialog_driver<dlg_error_continue> driver([](dlg_error_continue& dialog) {
    dynamic_cast<wxCheckBox*>(dialog.FindWindow(kDontShowAgain))->SetValue(true);
    click(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(report_from_worker(handler, tk_exception("first", tk_continuable), false),
            outcome::returned);
  ASSERT_TRUE(driver.done());
  EXPECT_TRUE(handler.quiet());
  // No box may appear now; one that did would be counted and dismissed.
  {
    dialog_counter counter;
    EXPECT_EQ(report_from_worker(handler, tk_exception("second", tk_continuable), false),
              outcome::returned);
    EXPECT_EQ(report_from_worker(handler, tk_exception("third", tk_error), false),
              outcome::returned);
    EXPECT_EQ(counter.shown, 0);
  }
  EXPECT_EQ(sheet->error_list(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(count_of(log.text(), "Error:\n"), 3u);
}

// Kind 1 is an error box by the sheet's rules: owned and titled by the
// sheet once it shows pages, else "Error" without owner and not listed.
// Known codes show their friendly text.
TEST_F(WizardErrorHandler, ErrorBoxOwnerCaptionAndText) {
  struct case_row {
    const char* name;
    bool sheet_exists;
    bool initialised;
    bool from_worker;
    int code;
  };
  const case_row cases[] = {
      {"after the first page", true, true, true, 0x4007D2},
      {"sheet before its first page", true, false, true, 0x4007D3},
      {"start-up, no sheet", false, false, false, 0x4007D2},
  };
  for (const case_row& row : cases) {
    SCOPED_TRACE(row.name);
    sheet.reset();
    if (row.sheet_exists) make_sheet(row.initialised);
    const std::wstring caption = row.initialised ? kTitle + L" Error" : std::wstring(L"Error");
    wxWindow* const owner = row.initialised ? sheet.get() : nullptr;
    const coded_failure failure("db.example:3306: Can't connect to server", tk_error, row.code);
    outcome result = outcome::other;
    wxTEST_DIALOG(result = row.from_worker ? report_from_worker(handler, failure, false)
                                           : report_here(handler, failure, false),
                  expect_box(caption, owner));
    EXPECT_EQ(result, outcome::returned);
    if (row.sheet_exists) {
      EXPECT_EQ(sheet->error_list().size(), row.initialised ? 1u : 0u);
    }
  }
}

// Dialog 115 follows the same rules, shown directly on the GUI thread
// (start-up, the pages) and through it for a worker.
TEST_F(WizardErrorHandler, ContinueDialogOwnerAndCaption) {
  struct case_row {
    const char* name;
    bool sheet_exists;
    bool from_worker;
  };
  const case_row cases[] = {
      {"start-up on the GUI thread", false, false},
      {"a page on the GUI thread", true, false},
      {"a worker", true, true},
  };
  for (const case_row& row : cases) {
    SCOPED_TRACE(row.name);
    sheet.reset();
    if (row.sheet_exists) make_sheet(true);
    seen_dialog seen;
    dialog_driver<dlg_error_continue> driver([&](dlg_error_continue& dialog) {
      seen = look_at(dialog);
      click(dialog, wxID_CANCEL);
    });
    const tk_exception failure("Profile cannot be loaded.\nPlease verify its content.",
                               tk_continuable);
    const outcome result = row.from_worker ? report_from_worker(handler, failure, false)
                                           : report_here(handler, failure, false);
    EXPECT_EQ(result, outcome::returned);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "Profile cannot be loaded. Please verify its content.");
    EXPECT_EQ(seen.caption, wxString(row.sheet_exists ? kTitle + L" Error" : L"Error"));
    EXPECT_EQ(seen.parent, row.sheet_exists ? sheet.get() : nullptr);
  }
}

TEST_F(WizardErrorHandler, TwentyFiveErrorsListTwentyAndLogAll) {
  make_sheet(true);
  handler.set_quiet();
  std::thread worker([&] {
    for (int i = 0; i < 25; ++i)
      handler.handle(tk_exception("row " + std::to_string(i), i % 2), false);
  });
  worker.join();
  const std::vector<std::string> listed = sheet->error_list();
  ASSERT_EQ(listed.size(), wizard_sheet::kListedErrors);
  EXPECT_EQ(listed.front(), "row 0");
  EXPECT_EQ(listed.back(), "row 19");
  EXPECT_EQ(count_of(log.text(), "Error:\n"), 25u);
}

// A worker waiting for the user's answer when the wizard closes is let go
// with Abort, and the dialog goes away.
TEST_F(WizardErrorHandler, ClosingWizardAnswersAbort) {
  make_sheet(true);
  dialog_driver<dlg_error_continue> driver([&](dlg_error_continue&) { sheet->calls().close(); });
  EXPECT_EQ(report_from_worker(handler, tk_exception("row", tk_continuable), false),
            outcome::final_exception);
  EXPECT_TRUE(driver.done());
  pump_until([] {
    for (auto node = wxTopLevelWindows.GetFirst(); node != nullptr; node = node->GetNext()) {
      auto* dialog = dynamic_cast<dlg_error_continue*>(node->GetData());
      if (dialog != nullptr && dialog->IsModal()) return false;
    }
    return true;
  });
  EXPECT_FALSE(handler.quiet());
}

// An internal error is shown even in quiet mode; Escape and the close box
// leave the dialog open; each button ends it, and then the process is to
// end with 255. The report is on standard error whatever the user chose.
TEST_F(WizardErrorHandler, InternalErrorDialog) {
  const test_support::recording_stub mail_program("xdg-email");
  install_wx_clipboard();

  const std::string message = tk_mail_assertion("g_wiz_sh", 281).what();
  ASSERT_NE(message.find('\n'), std::string::npos);
  const int buttons[] = {wxID_OK, dlg_error_ex::kCopy, dlg_error_ex::kSendBug};
  make_sheet(true);
  for (const int button : buttons) {
    SCOPED_TRACE(button);
    handler.set_quiet();
    seen_dialog seen;
    dialog_driver<dlg_error_ex> driver([&](dlg_error_ex& dialog) {
      seen = look_at(dialog);
      press_escape(dialog);
      close_box(dialog);
      seen.still_open_after_escape_and_close = dialog.IsModal() && dialog.IsShown();
      click(dialog, button);
    });
    testing::internal::CaptureStderr();
    const outcome result = report_from_worker(handler, tk_mail_assertion("g_wiz_sh", 281), false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, outcome::process_exit);
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.still_open_after_escape_and_close);
    EXPECT_EQ(seen.caption, wxString(kTitle + L" Error"));
    EXPECT_EQ(seen.parent, sheet.get());
    EXPECT_EQ(seen.text, blanks_for_breaks(message));
    EXPECT_NE(err.find(message), std::string::npos);
    EXPECT_NE(log.text().find("Internal error:\n" + message), std::string::npos);

    if (button == dlg_error_ex::kCopy) {
      ASSERT_TRUE(wxTheClipboard->Open());
      wxTextDataObject data;
      EXPECT_TRUE(wxTheClipboard->GetData(data));
      wxTheClipboard->Close();
      EXPECT_EQ(data.GetText(), wxString(message));
    }
    if (button == dlg_error_ex::kSendBug) {
      const std::vector<std::string> argv = mail_program.arguments();
      ASSERT_EQ(argv.size(), 5u);
      EXPECT_EQ(argv[0], "--subject");
      EXPECT_EQ(argv[1], "Bug report on Tessolan to MySQL 8.5");
      EXPECT_EQ(argv[2], "--body");
      EXPECT_EQ(argv[3], message);
    }
  }
  // Nothing of an internal error is listed for the finish page.
  EXPECT_TRUE(sheet->error_list().empty());
  remove_wx_clipboard();
}

// Before the first page the internal error has no owner, reads "Error",
// and the report names no product.
TEST_F(WizardErrorHandler, InternalErrorAtStartUp) {
  const test_support::recording_stub mail_program("xdg-email");
  seen_dialog seen;
  dialog_driver<dlg_error_ex> driver([&](dlg_error_ex& dialog) {
    seen = look_at(dialog);
    click(dialog, dlg_error_ex::kSendBug);
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(report_here(handler, tk_exception("broken", tk_internal), true), outcome::process_exit);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("broken"), std::string::npos);
  EXPECT_EQ(seen.caption, wxString("Error"));
  EXPECT_EQ(seen.parent, nullptr);
  const std::vector<std::string> argv = mail_program.arguments();
  ASSERT_EQ(argv.size(), 5u);
  EXPECT_EQ(argv[1], "Bug report on ");
}

}  // namespace
