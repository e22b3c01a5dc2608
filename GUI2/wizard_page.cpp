// The page template: creation, help, cancel and control helpers.
#include "GUI2/wizard_page.h"

#include <wx/sizer.h>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_help.h"
#include "TK/tk_log.h"

wizard_page::~wizard_page() { tk_log_message(tk_log_trace, "wizard_page::dtor"); }

void wizard_page::create(wxWindow* book) {
  Create(book, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  build(*sizer);
  SetSizer(sizer);
}

void wizard_page::on_help() {
  if (m_frame.help_id != kNoHelp) wizard_display_help(m_frame.help_id);
}

bool wizard_page::on_cancel() {
  tk_log_message(tk_log_trace, "wizard_page::on_cancel");
  return wizard_question(L"Are you sure you want to exit the wizard?");
}

void wizard_page::enable_ctrl(int id, bool enable) {
  tk_log_message(tk_log_detail, "wizard_page::enable_ctrl(%d=%d)", id, enable ? 1 : 0);
  wxWindow* control = FindWindow(id);
  if (control == nullptr) return;
  control->Enable(enable);
  if (enable) control->SetFocus();
}
