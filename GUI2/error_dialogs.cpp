// Dialogs 115 (continue or abort) and 114 (internal error).
#include "GUI2/error_dialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <utility>

#include "TK/tk_log.h"
#include "TK/tk_system.h"
#include "TK/tk_unicode.h"

namespace {

// Milliseconds between two looks at the closing test, so a dialog outlives a closing wizard by
// about one tick.
constexpr int kPollMilliseconds = 50;
constexpr int kMargin = 10;

// The icon and the message side by side, the message wrapped to the room
// the dialog's minimum width leaves it.
wxSizer* make_message_row(wxDialog* dialog, const std::wstring& message, const wxSize& minimum) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  const wxBitmap icon = wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX);
  row->Add(new wxStaticBitmap(dialog, wxID_ANY, icon), 0, wxALL | wxALIGN_TOP, kMargin);
  auto* text = new wxStaticText(dialog, kErrorText, message);
  // A minimum of 400 pixels and a 32 pixel icon leave 400 - 32 - 40 = 328. The row's borders take
  // 30 of those 40, on both sides of the icon and right of the text, so 10 stay spare.
  const int room = minimum.x - icon.GetWidth() - 4 * kMargin;
  // A narrow minimum or a wide icon can leave zero or less, which is no width to wrap to; the
  // message then keeps its own line breaks.
  if (room > 0) text->Wrap(room);
  row->Add(text, 1, wxTOP | wxRIGHT | wxBOTTOM | wxEXPAND, kMargin);
  return row;
}

// The dialog at its template's size at least, grown to what its sizer needs,
// centred on its owner (or the screen) and on top.
void place(wxDialog* dialog, wxSizer* outer, const wxSize& minimum) {
  dialog->SetSizer(outer);
  // Must precede SetSizeHints, which sizes the dialog from the sizer's minimum and also makes that
  // the smallest size the user can drag it to.
  outer->SetMinSize(minimum);
  outer->SetSizeHints(dialog);
  dialog->CentreOnParent();
  dialog->Raise();
}

}  // namespace

dlg_error_continue::dlg_error_continue(wxWindow* owner, const wxString& caption,
                                       const std::wstring& message, std::function<bool()> closing)
    : wxDialog(owner, 115, caption), m_closing(std::move(closing)), m_poll(this) {
  tk_log_message(tk_log_detail, "dlg_error_continue::ctor");
  tk_log_message(tk_log_detail, "dlg_error_continue::on_init");
  const wxSize minimum = ConvertDialogToPixels(wxSize(264, 76));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(make_message_row(this, message, minimum), 1, wxEXPAND);
  m_check = new wxCheckBox(this, kDontShowAgain, "&Do not show this dialog box again");
  outer->Add(m_check, 0, wxLEFT | wxRIGHT, kMargin);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* go_on = new wxButton(this, wxID_CANCEL, "Continue");
  auto* abort = new wxButton(this, wxID_OK, "Abort");
  buttons->AddStretchSpacer();
  buttons->Add(go_on, 0, wxRIGHT, 6);
  buttons->Add(abort, 0);
  outer->Add(buttons, 0, wxEXPAND | wxALL, kMargin);
  go_on->SetDefault();
  go_on->SetFocus();

  // Escape reaches the cancel button, the close box comes here: Continue.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { finish(kContinue); }, wxID_CANCEL);
  // Left to itself, wxDialog would end with the button's own id. Going through finish gives the
  // caller kAbort or kContinue and saves the check box first.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { finish(kAbort); }, wxID_OK);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { finish(kContinue); });
  Bind(wxEVT_TIMER, &dlg_error_continue::on_poll, this);
  // Without a closing test the timer stays off and only the user ends the dialog.
  if (m_closing) m_poll.Start(kPollMilliseconds);
  // Comes last because the sizer can measure only the controls already added to it.
  place(this, outer, minimum);
}

dlg_error_continue::~dlg_error_continue() { m_poll.Stop(); }

// The buttons, the close box and the timer all end here, so the check box is read whatever the
// answer, and before ShowModal returns to a caller that asks dont_show_again. EndModal is valid
// only while the dialog is modal, hence the test.
void dlg_error_continue::finish(int answer) {
  m_dont_show_again = m_check->GetValue();
  if (IsModal()) EndModal(answer);
}

// A tick that comes before ShowModal changes nothing and leaves the timer running, so the next one
// asks again. Once the test holds, the timer stops first and no later tick can answer twice.
void dlg_error_continue::on_poll(wxTimerEvent&) {
  if (m_closing && m_closing() && IsModal()) {
    m_poll.Stop();
    finish(kAbort);
  }
}

// The message and the product are kept as members because the button handlers need them after the
// constructor has returned.
dlg_error_ex::dlg_error_ex(wxWindow* owner, const wxString& caption, const std::wstring& message,
                           const std::string& product, std::function<bool()> closing)
    : wxDialog(owner, 114, caption),
      m_message(message),
      m_product(product),
      m_closing(std::move(closing)),
      m_poll(this) {
  tk_log_message(tk_log_detail, "dlg_error_ex::ctor");
  tk_log_message(tk_log_detail, "dlg_error_ex::on_init");
  const wxSize minimum = ConvertDialogToPixels(wxSize(264, 58));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(make_message_row(this, message, minimum), 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* send = new wxButton(this, kSendBug, "Send bug");
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* copy = new wxButton(this, kCopy, "Copy to clipboard");
  buttons->AddStretchSpacer();
  buttons->Add(send, 0, wxRIGHT, 6);
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(copy, 0);
  outer->Add(buttons, 0, wxEXPAND | wxALL, kMargin);
  send->SetDefault();
  send->SetFocus();

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); }, wxID_OK);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // Copied before the dialog ends, since wizard_error_handler::report_internal ends the
        // process once ShowModal returns.
        tk_copy_to_clipboard2(m_message);
        EndModal(kCopy);
      },
      kCopy);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        tk_send_bug(m_product, tk_ucs2_to_ansi(m_message));
        EndModal(kSendBug);
      },
      kSendBug);
  // No way out but the buttons: the user decides what becomes of the report.
  SetEscapeId(wxID_NONE);
  // An ordinary close request is refused. One that cannot be refused, such as a forced close, ends
  // the dialog as OK does, so the modal loop is not left waiting.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (event.CanVeto()) {
      event.Veto();
    } else if (IsModal()) {
      EndModal(wxID_OK);
    }
  });
  Bind(wxEVT_TIMER, &dlg_error_ex::on_poll, this);
  if (m_closing) m_poll.Start(kPollMilliseconds);
  place(this, outer, minimum);
}

dlg_error_ex::~dlg_error_ex() { m_poll.Stop(); }

void dlg_error_ex::on_poll(wxTimerEvent&) {
  // There is no check box to save here, so the tick ends the dialog directly.
  if (m_closing && m_closing() && IsModal()) {
    m_poll.Stop();
    EndModal(wxID_OK);
  }
}

// The hook returns nothing, so a clipboard that cannot be opened shows only in the log.
void install_wx_clipboard() {
  tk_set_clipboard_hook([](const std::wstring& text) {
    if (!wxTheClipboard->Open()) {
      tk_log_message(tk_log_trace, "Failed to open the clipboard");
      return;
    }
    // The clipboard takes ownership of the data object; it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    // Hands the text to a clipboard manager, where one runs: the process
    // may end right after the copy.
    wxTheClipboard->Flush();
    // Pairs with the successful Open above; the early return has nothing to close.
    wxTheClipboard->Close();
  });
}

void remove_wx_clipboard() { tk_set_clipboard_hook({}); }
