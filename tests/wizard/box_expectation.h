// Answers the wizard's message boxes in tests and checks each box's text,
// caption, style and owner; wxTEST_DIALOG failures become test failures.
#pragma once

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <string>

namespace wizard_test {

// wxTEST_DIALOG's hook, with its failures reported to the test.
class gtest_modal_hook : public wxTestingModalHook {
 public:
  using wxTestingModalHook::wxTestingModalHook;

 protected:
  void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// A message box expected to show this text and caption with at least
// these style bits; the test answers it with answer.
class expect_box : public wxExpectModalBase<wxMessageDialog, expect_box> {
 public:
  expect_box(std::string message, std::string caption, long style, int answer, bool owned = false)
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

}  // namespace wizard_test

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS wizard_test::gtest_modal_hook
