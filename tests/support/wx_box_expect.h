// A message box expected by wxTEST_DIALOG, answered with a given button,
// whose message, caption, style and owner the test reads afterwards.
#pragma once

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <string>

namespace test_support {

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

}  // namespace test_support
