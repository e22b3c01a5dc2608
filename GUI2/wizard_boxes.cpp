// Message boxes by the sheet's rules, shown on the GUI thread.
#include "GUI2/wizard_boxes.h"

#include <wx/msgdlg.h>

#include "GUI2/wizard_sheet.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

std::wstring flowing_text(const std::wstring& text) {
  std::wstring lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != L'\r' || i + 1 == text.size() || text[i + 1] != L'\n') lines += text[i];
  // A line break alone joins two lines; breaks side by side end a
  // paragraph and stay.
  std::wstring flowing = lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != L'\n') continue;
    const bool paragraph =
        (i > 0 && lines[i - 1] == L'\n') || (i + 1 < lines.size() && lines[i + 1] == L'\n');
    if (!paragraph) flowing[i] = L' ';
  }
  return flowing;
}

namespace {

// Shows the box on the GUI thread; abandoned when the wizard closes first.
int show_box(const std::wstring& text, const wchar_t* kind, long style, int abandoned) {
  wizard_sheet* sheet = wizard_sheet::get();
  const auto show = [sheet, text, kind, style] {
    const bool owned = wizard_sheet::is_initialized();
    const std::wstring caption = owned ? sheet->title() + L" " + kind : std::wstring(kind);
    wxMessageDialog box(owned ? static_cast<wxWindow*>(sheet) : nullptr, flowing_text(text),
                        caption, style);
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
