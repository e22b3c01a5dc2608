// Dialog 133 and the wizard's way of asking it.
#include "GUI2/overwrite_dialog.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <iterator>

#include "GUI2/wizard_help.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_assert.h"
#include "TK/tk_log.h"

namespace {

// The radios' labels, in mode order.
const wchar_t* const kModeLabels[] = {
    L"&Overwrite the entire database",
    L"Overwrite existing &tables only",
    L"&Skip existing tables",
    L"&Merge",
    L"S&ynchronize",
};
// One index walks both arrays in build, so a choice added to only one of them must not compile.
static_assert(std::size(kModeLabels) == overwrite_dialog::kModeIds.size());

// The smallest size, in dialog units; the sizers grow it to fit the texts.
const wxSize kMinimumSize(264, 140);

std::wstring caption_of(const std::wstring& title) {
  return title.empty() ? std::wstring(L"Warning") : title + L" Warning";
}

}  // namespace

overwrite_dialog::overwrite_dialog(wxWindow* owner, const std::wstring& title,
                                   const std::wstring& text, int help_id)
    : wxDialog(owner, kId, caption_of(title)), m_help_id(help_id), m_help(wizard_display_help) {
  tk_log_message(tk_log_trace, "overwrite_dlg3::ctor");
  build(text);
  Bind(wxEVT_INIT_DIALOG, &overwrite_dialog::on_init, this);
  Bind(wxEVT_BUTTON, &overwrite_dialog::on_ok, this, wxID_OK);
  Bind(wxEVT_BUTTON, &overwrite_dialog::on_help, this, wxID_HELP);
  wxAcceleratorEntry f1(wxACCEL_NORMAL, WXK_F1, wxID_HELP);
  SetAcceleratorTable(wxAcceleratorTable(1, &f1));
}

void overwrite_dialog::build(const std::wstring& text) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, kTextId, text), wxSizerFlags().Border(wxALL).Expand());
  auto* choices = new wxBoxSizer(wxVERTICAL);
  for (size_t mode = 0; mode < kModeIds.size(); ++mode) {
    // Only the first radio carries wxRB_GROUP; the later ones join its group, so checking one
    // clears the others.
    m_radios[mode] = new wxRadioButton(this, kModeIds[mode], kModeLabels[mode], wxDefaultPosition,
                                       wxDefaultSize, mode == 0 ? wxRB_GROUP : 0);
    choices->Add(m_radios[mode], wxSizerFlags().Border(wxTOP | wxBOTTOM, 2));
  }
  top->Add(choices, wxSizerFlags(1).Border(wxLEFT | wxRIGHT, 2 * wxSizerFlags::GetDefaultBorder()));
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL | wxHELP),
           wxSizerFlags().Border(wxALL).Expand());
  SetSizer(top);
  top->SetSizeHints(this);  // the size the texts need
  wxSize size = GetMinSize();
  // Raises width and height separately: texts needing 500 x 180 against a minimum of 400 x 230
  // give 500 x 230.
  size.IncTo(ConvertDialogToPixels(kMinimumSize));
  SetMinSize(size);
  SetSize(size);
}

// m_mode is read only after OK, because on_ok alone sets it; any other ending returns no mode.
std::optional<int> overwrite_dialog::choose() {
  if (ShowModal() != wxID_OK) return std::nullopt;
  tk_log_message(tk_log_detail, "overwrite_dlg3: mode %d", m_mode);
  return m_mode;
}

void overwrite_dialog::on_init(wxInitDialogEvent& event) {
  event.Skip();  // transfers data to the controls
  // Done at each showing, so a dialog shown again starts at mode 0 and not at the last choice.
  m_radios[0]->SetValue(true);
  CentreOnParent();
  Raise();
  wxBell();
}

void overwrite_dialog::on_ok(wxCommandEvent&) {
  // Finds the first checked radio: with the third one checked the loop stops at 2, the mode for
  // skipping existing tables. With none checked it stops at 5, which the assertion rejects.
  size_t mode = 0;
  while (mode < m_radios.size() && !m_radios[mode]->GetValue()) ++mode;
  TK_ASSERT(mode < m_radios.size(), "..\\common/over_dlg", 223);
  // Stored before EndModal, since choose reads it as soon as ShowModal returns.
  m_mode = static_cast<int>(mode);
  EndModal(wxID_OK);
}

// The dialog stays open, and an empty function given to set_help makes Help do nothing.
void overwrite_dialog::on_help(wxCommandEvent&) {
  if (m_help) m_help(m_help_id);
}

// Nothing here passes the call to the GUI thread, as the message boxes do, so the caller must
// already be on it.
std::optional<int> wizard_overwrite_mode(const std::wstring& text, int help_id) {
  const bool owned = wizard_sheet::is_initialized();
  // May be null before the sheet exists; it is used below only when owned is true.
  wizard_sheet* sheet = wizard_sheet::get();
  overwrite_dialog dialog(owned ? sheet : nullptr, owned ? sheet->title() : std::wstring(), text,
                          help_id);
  return dialog.choose();
}
