// Message boxes by the sheet's rules, shown on the GUI thread.
#include "GUI2/wizard_boxes.h"

#include <wx/msgdlg.h>

#include "GUI2/wizard_sheet.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

namespace {

// Shows the box on the GUI thread; abandoned when the wizard closes first.
int show_box(const std::wstring& text, const wchar_t* kind, long style, int abandoned) {
  wizard_sheet* sheet = wizard_sheet::get();
  const auto show = [sheet, text, kind, style] {
    const bool owned = wizard_sheet::is_initialized();
    const std::wstring caption = owned ? sheet->title() + L" " + kind : std::wstring(kind);
    wxMessageDialog box(owned ? static_cast<wxWindow*>(sheet) : nullptr, text, caption, style);
    return box.ShowModal();
  };
  if (sheet == nullptr) return show();  // start-up, on the GUI thread
  return sheet->calls().run<int>(show, abandoned);
}

}  // namespace

void wizard_error(const std::wstring& text) {
  tk_log_wmessage(tk_log_detail, L"wizard_shell::error(%s)", text.c_str());
  show_box(text, L"Error", wxOK | wxICON_ERROR, wxID_OK);
  tk_log_wmessage(tk_log_user, L"%s", text.c_str());
}

void wizard_error(const std::string& text) { wizard_error(tk_acp_to_ucs2(text)); }

void wizard_message(const std::wstring& text) {
  tk_log_wmessage(tk_log_detail, L"wizard_shell::message(%s)", text.c_str());
  show_box(text, L"Message", wxOK | wxICON_INFORMATION, wxID_OK);
  tk_log_wmessage(tk_log_user, L"%s", text.c_str());
}

bool wizard_question(const std::wstring& text) {
  return show_box(text, L"Question", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxID_NO) ==
         wxID_YES;
}
