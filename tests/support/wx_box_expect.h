// Message boxes in tests: wxTEST_DIALOG answers them, and its failures (a
// box that was not expected, or one expected and never shown) fail the
// test instead of asking on screen.
#pragma once

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <string>
#include <utility>

namespace test_support {

class gtest_modal_hook : public wxTestingModalHook {
 public:
  using wxTestingModalHook::wxTestingModalHook;

 protected:
  void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// A box answered with a given button, whose message, caption, style and
// owner the test reads afterwards.

struct seen_box {
  std::wstring message;
  std::wstring caption;
  long style = 0;
  wxWindow* owner = nullptr;
  int shown = 0;
};

class expect_box : public wxExpectModal<wxMessageDialog> {
 public:
  expect_box(int answer, seen_box& seen) : wxExpectModal<wxMessageDialog>(answer), m_seen(seen) {}

 protected:
  int OnInvoked(wxMessageDialog* box) const override {
    m_seen.message = box->GetMessage().ToStdWstring();
    m_seen.caption = box->GetTitle().ToStdWstring();
    m_seen.style = box->GetMessageDialogStyle();
    m_seen.owner = box->GetParent();
    ++m_seen.shown;
    return wxExpectModal<wxMessageDialog>::OnInvoked(box);
  }

 private:
  seen_box& m_seen;
};

// A box expected to show this text and caption with at least these style
// bits, owned or not; answered with answer.
class expect_exact_box : public wxExpectModalBase<wxMessageDialog, expect_exact_box> {
 public:
  expect_exact_box(std::string message, std::string caption, long style, int answer,
                   bool owned = false)
      : m_message(std::move(message)),
        m_caption(std::move(caption)),
        m_style(style),
        m_answer(answer),
        m_owned(owned) {}

 protected:
  int OnInvoked(wxMessageDialog* box) const override {
    EXPECT_EQ(box->GetMessage().utf8_string(), m_message);
    EXPECT_EQ(box->GetTitle().utf8_string(), m_caption);
    EXPECT_EQ(box->GetMessageDialogStyle() & m_style, m_style) << m_message;
    EXPECT_EQ(box->GetParent() != nullptr, m_owned) << m_message;
    return m_answer;
  }

 private:
  std::string m_message;
  std::string m_caption;
  long m_style;
  int m_answer;
  bool m_owned;
};

}  // namespace test_support

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS test_support::gtest_modal_hook
