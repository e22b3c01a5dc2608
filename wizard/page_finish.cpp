// The finish page (116): success or the list of reported errors, and the
// job's settings saved as a profile.
#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_file_dialog.h"
#include "GUI2/wizard_sheet.h"
#include "TK/error_handler.h"
#include "TK/tk_assert.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

constexpr const wchar_t* kSuccessText =
    L"Wizard has converted your Oracle dump file into\nMySQL data source successfully.\n\n"
    L"Click 'Finish' to exit the wizard.";
constexpr const wchar_t* kErrorsText =
    L"There were some errors while converting the database.\nClick 'Finish' to exit the wizard.";

// One message a line: its own line breaks become blanks.
std::wstring one_line(const std::wstring& message) {
  std::wstring line;
  line.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] == L'\r' && i + 1 < message.size() && message[i + 1] == L'\n') continue;
    line += message[i] == L'\n' ? L' ' : message[i];
  }
  return line;
}

}  // namespace

void finish_page::build(wxSizer& sizer) {
  auto* title = new wxStaticText(this, kTitle, L"Conversion is Completed");
  title->SetFont(wxFont(wxFontInfo(13).Family(wxFONTFAMILY_SWISS).FaceName("Segoe UI")));
  sizer.Add(title, 0, wxALL, 10);
  // Sized for the larger of its two texts in each direction.
  auto* text = new wxStaticText(this, kText, kErrorsText);
  const wxSize errors_size = text->GetBestSize();
  text->SetLabelText(kSuccessText);
  const wxSize success_size = text->GetBestSize();
  text->SetMinSize(
      wxSize(std::max(errors_size.x, success_size.x), std::max(errors_size.y, success_size.y)));
  sizer.Add(text, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* errors = new wxTextCtrl(this, kErrorsBox, wxString(), wxDefaultPosition, wxSize(-1, 80),
                                wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
  errors->Hide();
  sizer.Add(errors, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer.Add(new wxButton(this, kSaveSettings, L"&Save Settings..."), 0, wxALL, 10);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { on_store(); }, kSaveSettings);
}

bool finish_page::page_init() {
  tk_log_message(tk_log_trace, "gui_finish_page::page_init");
  wizard_sheet* sheet = wizard_sheet::get();
  TK_ASSERT(sheet != nullptr, "page_finish", __LINE__);
  // Nothing is left to cancel, and Return finishes.
  sheet->FindWindow(wxID_CANCEL)->Disable();
  sheet->FindWindow(wxID_HELP)->Disable();
  sheet->FindWindow(wxID_FORWARD)->SetFocus();

  auto* text = static_cast<wxStaticText*>(FindWindow(kText));
  auto* errors = static_cast<wxTextCtrl*>(FindWindow(kErrorsBox));
  const std::vector<std::string> messages = sheet->error_list();
  errors->Clear();
  if (messages.empty()) {
    tk_log_message(tk_log_trace, "Display success-message");
    text->SetLabelText(kSuccessText);
    errors->Hide();
  } else {
    tk_log_message(tk_log_trace, "Display errors");
    text->SetLabelText(kErrorsText);
    for (const std::string& message : messages)
      errors->AppendText(one_line(tk_acp_to_ucs2(message)) + L"\n\n");
    // Appending scrolls to the end; the list is read from its first error.
    errors->SetInsertionPoint(0);
    errors->ShowPosition(0);
    errors->Show();
  }
  Layout();
  return true;
}

void finish_page::on_store() {
  tk_log_message(tk_log_detail, "gui_finish_page_t::on_store");
  try {
    TK_ASSERT(m_extension.size() == 3 || m_extension.size() == 4, "page_finish", __LINE__);
    const file_dialog_text text{
        L"Profile Files (." + m_extension + L")|*." + m_extension + L"|All Files (*.*)|*.*",
        L"Select Profile"};
    save_file_dialog dialog(this, text, std::wstring(), m_extension);
    if (!dialog.show()) return;
    if (!wizard_job().store_profile_file(dialog.path()))
      wizard_error(L"Cannot save the settings to '" + dialog.path() + L"'.");
  } catch (const tk_exception& failure) {
    tk_singleton<error_handler>::ptr()->handle(failure, false);
  }
}
