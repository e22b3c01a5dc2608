// The error handler's two dialogs: 115 asks whether to continue after a
// failure, 114 reports an internal error before the process ends.
//
// Both follow the sheet's rule for owner and caption: once the sheet has
// shown its first page they belong to it and read "<title> Error", before
// that they have no owner and read "Error". Construct and show them on the
// GUI thread. A dialog given a closing test ends by itself (115 as Abort,
// 114 as OK) once the test holds, so a closing wizard is never held up.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <string>

class wxCheckBox;

// Dialog 115: error icon, the message (control 1320), "Continue" (the
// cancel button: default, Escape and the close box), "Abort", and the check
// box 1222 "&Do not show this dialog box again".
class dlg_error_continue : public wxDialog {
 public:
  // What ShowModal answers.
  static constexpr int kAbort = 1;
  static constexpr int kContinue = 2;

  dlg_error_continue(wxWindow* owner, const wxString& caption, const std::wstring& message,
                     std::function<bool()> closing = {});
  ~dlg_error_continue() override;

  // The check box's state when the dialog ended.
  bool dont_show_again() const { return m_dont_show_again; }

 private:
  void finish(int answer);
  void on_poll(wxTimerEvent& event);

  bool m_dont_show_again = false;
  wxCheckBox* m_check = nullptr;
  std::function<bool()> m_closing;
  wxTimer m_poll;
};

// Dialog 114: error icon, the message (1320), "Send bug" (1112, default),
// "OK" and "Copy to clipboard" (1108). Every button ends it; Escape and the
// close box do not. Send bug hands the report to the mail program with the
// product's title (empty before the first page), Copy puts the message on
// the clipboard.
class dlg_error_ex : public wxDialog {
 public:
  static constexpr int kSendBug = 1112;
  static constexpr int kCopy = 1108;

  dlg_error_ex(wxWindow* owner, const wxString& caption, const std::wstring& message,
               const std::string& product, std::function<bool()> closing = {});
  ~dlg_error_ex() override;

 private:
  void on_poll(wxTimerEvent& event);

  std::wstring m_message;
  std::string m_product;
  std::function<bool()> m_closing;
  wxTimer m_poll;
};

// The id of the message text in both dialogs.
constexpr int kErrorText = 1320;
// The id of dialog 115's check box.
constexpr int kDontShowAgain = 1222;

// Lets tk_copy_to_clipboard2 reach the toolkit's clipboard (text is put on
// it and flushed, so a clipboard manager may keep it). The program installs
// it at start-up and removes it at teardown; call both on the GUI thread.
void install_wx_clipboard();
void remove_wx_clipboard();
