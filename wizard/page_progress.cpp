// The reading page (108) and the conversion page (107): a progress bar and
// a log box that the workers write into, and on 107 the table being
// converted.
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "TK/tk_log.h"
#include "wizard/wizard_pages.h"

namespace {

void add_text(wxWindow& page, wxSizer& sizer, const wchar_t* text, int flags) {
  sizer.Add(new wxStaticText(&page, wxID_ANY, text), 0, flags, 10);
}

// Read-only for the user; the sheet appends the workers' lines and keeps
// the box under its limit (the toolkit has none for a multi-line box).
void add_log_box(wxWindow& page, wxSizer& sizer, int id) {
  sizer.Add(new wxTextCtrl(&page, id, wxString(), wxDefaultPosition, wxSize(-1, 80),
                           wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL),
            1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
}

void add_bar(wxWindow& page, wxSizer& sizer, int id) {
  sizer.Add(new wxGauge(&page, id, 100), 0, wxEXPAND | wxALL, 10);
}

// Every activation starts from an empty log and an empty bar. The log box
// was made read-only when it was built.
void reset(wxWindow& page, int log_id, int bar_id) {
  static_cast<wxGauge*>(page.FindWindow(bar_id))->SetValue(0);
  static_cast<wxTextCtrl*>(page.FindWindow(log_id))->Clear();
}

}  // namespace

/* ---- 108 ---- */

void ora_dump_progress_page::build(wxSizer& sizer) {
  add_text(*this, sizer, L"Please wait until wizard reads Oracle dump file.",
           wxLEFT | wxRIGHT | wxTOP);
  add_text(*this, sizer, L"Reading Oracle dump file...", wxLEFT | wxRIGHT | wxTOP);
  add_log_box(*this, sizer, kLogBox);
  add_bar(*this, sizer, kProgressBar);
}

bool ora_dump_progress_page::page_init() {
  tk_log_message(tk_log_trace, "ora_dump_progress_page::page_init");
  reset(*this, kLogBox, kProgressBar);
  return true;
}

/* ---- 107 ---- */

void progress_page::build(wxSizer& sizer) {
  add_text(*this, sizer, L"Database conversion is in progress. Please wait until wizard completes",
           wxLEFT | wxRIGHT | wxTOP);
  add_text(*this, sizer, L"migrating your Oracle data into MySQL.", wxLEFT | wxRIGHT);
  add_log_box(*this, sizer, kLogBox);
  // A line of its own height while empty; a name too long for the page is
  // cut on screen, the label itself keeps it whole.
  auto* table = new wxStaticText(this, kTableLabel, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  table->SetMinSize(wxSize(-1, table->GetCharHeight()));
  sizer.Add(table, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  add_bar(*this, sizer, kProgressBar);
}

bool progress_page::page_init() {
  tk_log_message(tk_log_trace, "progress_page::page_init");
  reset(*this, kLogBox, kProgressBar);
  static_cast<wxStaticText*>(FindWindow(kTableLabel))->SetLabel(wxString());
  return true;
}
