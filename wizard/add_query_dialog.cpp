// "Add Query" (dialog 128).
#include "wizard/add_query_dialog.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_help.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/text_compare.h"
#include "wizard/wizard_job.h"

namespace {

// The query check strips just these four characters, so a query that starts with some other blank,
// such as a no-break space, fails the SELECT test.
constexpr wchar_t kBlanks[] = L"\t\n\r ";
constexpr wchar_t kSelect[] = L"SELECT";

// The smallest size, in dialog units; the query edit takes what is more.
const wxSize kMinimumSize(260, 150);

}  // namespace

bool query_starts_with_select(std::wstring& text) {
  // Only a text that is empty on entry passes here. One made of blanks alone is erased to nothing
  // below and then fails the length test.
  if (text.empty()) return true;
  const size_t start = text.find_first_not_of(kBlanks);
  text.erase(0, start == std::wstring::npos ? text.size() : start);
  const std::wstring_view select(kSelect);
  // The length is tested first so that the comparison sees six characters. "\n select 1" is cut to
  // "select 1" and passes, while "SEL" is refused as too short.
  return text.size() >= select.size() &&
         platform::equal_no_case_ascii(std::wstring_view(text).substr(0, select.size()), select);
}

add_query_dialog::add_query_dialog(wxWindow* owner, const std::wstring& name,
                                   const std::wstring& query)
    : wxDialog(owner, kId, L"Add Query", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_name(name),
      m_query(query),
      m_help(wizard_display_help) {
  tk_log_message(tk_log_trace, "set_query_dlg::set_query_dlg");
  build();
  Bind(wxEVT_INIT_DIALOG, &add_query_dialog::on_init, this);
  // This handler does not skip the event, so the default closing on OK does not happen and on_ok
  // alone decides when the dialog ends.
  Bind(wxEVT_BUTTON, &add_query_dialog::on_ok, this, wxID_OK);
  Bind(wxEVT_BUTTON, &add_query_dialog::on_test, this, kTestQuery);
  Bind(wxEVT_BUTTON, &add_query_dialog::on_help, this, wxID_HELP);
  // F1 carries the id of the Help button, so the key and the button both end in on_help.
  wxAcceleratorEntry f1(wxACCEL_NORMAL, WXK_F1, wxID_HELP);
  SetAcceleratorTable(wxAcceleratorTable(1, &f1));
}

void add_query_dialog::build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  const wxSizerFlags label = wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP);
  const wxSizerFlags edit = wxSizerFlags().Border(wxLEFT | wxRIGHT).Expand();
  top->Add(new wxStaticText(this, wxID_ANY, L"&Store as Table:"), label);
  m_name_edit = new wxTextCtrl(this, kNameEdit, m_name);
  top->Add(m_name_edit, edit);
  top->Add(new wxStaticText(this, wxID_ANY, L"&Query:"), label);
  m_query_edit = new wxTextCtrl(this, kQueryEdit, m_query, wxDefaultPosition,
                                ConvertDialogToPixels(wxSize(240, 60)), wxTE_MULTILINE);
  top->Add(m_query_edit, wxSizerFlags(edit).Proportion(1));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kTestQuery, L"&Test Query"), wxSizerFlags().Border(wxRIGHT));
  buttons->AddStretchSpacer();
  buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL | wxHELP));
  top->Add(buttons, wxSizerFlags().Border(wxALL).Expand());
  SetSizer(top);
  top->SetSizeHints(this);
  // IncTo raises each dimension on its own. If the sizer needs 300 by 120 pixels and the converted
  // minimum is 260 by 150, the dialog gets 300 by 150.
  wxSize size = GetMinSize();
  size.IncTo(ConvertDialogToPixels(kMinimumSize));
  SetMinSize(size);
  SetSize(size);
}

// After Cancel, name() and query() still return what the constructor was given, because on_ok is
// the one place that changes them.
bool add_query_dialog::ask() { return ShowModal() == wxID_OK; }

void add_query_dialog::on_init(wxInitDialogEvent& event) {
  tk_log_message(tk_log_trace, "set_query_dlg::on_init");
  event.Skip();
  CentreOnParent();
  Raise();
}

void add_query_dialog::on_ok(wxCommandEvent&) {
  tk_log_message(tk_log_trace, "set_query_dlg::on_ok");
  const std::wstring name = m_name_edit->GetValue().ToStdWstring();
  if (name.empty()) {
    wizard_message(L"Table name is empty!");
    return;
  }
  std::wstring query = m_query_edit->GetValue().ToStdWstring();
  if (!query_starts_with_select(query)) {
    wizard_error(L"The query must start with SELECT.");
    return;
  }
  // An empty query passes the SELECT check, which is why it gets its own message here.
  if (query.empty()) {
    wizard_error(L"Query is empty!");
    return;
  }
  // The members change only after every check has passed. The stored query is the local copy,
  // without its leading blanks.
  m_name = name;
  m_query = query;
  EndModal(wxID_OK);
}

void add_query_dialog::on_test(wxCommandEvent&) {
  // The check strips a copy, so testing leaves the text in the edit as the user wrote it.
  std::wstring query = m_query_edit->GetValue().ToStdWstring();
  if (!query_starts_with_select(query)) {
    wizard_error(L"The query must start with SELECT.");
    return;
  }
  if (wizard_job().check_query(query)) {
    wizard_message(L"The query is correct.");
    return;
  }
  wizard_error(
      L"You have an error in your query syntax. Make sure that it is a correct SQL "
      L"SELECT-statement. Contact " +
      tk_utf8_to_ucs2(SUPPORT_ADDRESS) + L" if the error persists.");
}

void add_query_dialog::on_help(wxCommandEvent&) {
  // set_help may have stored an empty function, and calling one would throw.
  if (m_help) m_help(kHelpId);
}
