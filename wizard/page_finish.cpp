// The finish page (116): how the run ended (completed, with errors,
// stopped, failed) with its totals and the reported errors, and the job's
// settings saved as a profile.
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
#include "wizard/finish_report.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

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
  // Filled and wrapped to the page's width on each activation.
  sizer.Add(new wxStaticText(this, kText, wxString()), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
            10);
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

  wrenfeld_convertor& job = wizard_job();
  const std::vector<std::string> messages = sheet->error_list();
  finish_facts facts;
  facts.outcome = job.get_outcome();
  facts.work_failed = sheet->work_failed();
  facts.cancelled = sheet->work_cancelled();
  facts.errors_listed = !messages.empty();
  // A work that failed before any run failed in the read unless the dump
  // is there (its destination was refused).
  facts.dump_read = !facts.work_failed || job.opener.dump != nullptr;
  facts.live = job.direct;
  facts.totals = job.get_totals();
  facts.stop = job.get_stop_point();
  const finish_report report = make_finish_report(facts);
  tk_log_message(tk_log_trace, "Display %s", tk_ucs2_to_utf8(report.title).c_str());
  static_cast<wxStaticText*>(FindWindow(kTitle))->SetLabelText(report.title);
  auto* text = static_cast<wxStaticText*>(FindWindow(kText));
  text->SetLabelText(report.text);
  // The page's width less the text's margins; before the first layout a
  // width of the page's template.
  const int width = GetClientSize().x > 200 ? GetClientSize().x - 20 : 480;
  text->Wrap(width);

  auto* errors = static_cast<wxTextCtrl*>(FindWindow(kErrorsBox));
  errors->Clear();
  for (const std::string& message : messages)
    errors->AppendText(one_line(tk_acp_to_ucs2(message)) + L"\n\n");
  // Appending scrolls to the end; the list is read from its first error.
  errors->SetInsertionPoint(0);
  errors->ShowPosition(0);
  errors->Show(!messages.empty());
  Layout();
  return true;
}

void finish_page::on_store() {
  tk_log_message(tk_log_detail, "gui_finish_page_t::on_store");
  try {
    TK_ASSERT(m_extension.size() == 3 || m_extension.size() == 4, "page_finish", __LINE__);
    const file_dialog_text text{extension_filter(L"Profile Files", m_extension), L"Select Profile"};
    save_file_dialog dialog(this, text, std::wstring(), m_extension,
                            wizard_job().profile_path_or_source());
    if (!dialog.show()) return;
    if (!wizard_job().store_profile_file(dialog.path()))
      wizard_error(L"Cannot save the settings to '" + dialog.path() + L"'.");
  } catch (const tk_exception& failure) {
    tk_singleton<error_handler>::ptr()->handle(failure, false);
  }
}
