// The controls of the reading page (108) and the conversion page (107): a
// progress bar and a log box that the workers write into, and on 107 the
// table being converted.
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "wizard/progress_controls.h"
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

}  // namespace

// Every activation starts from an empty log and an empty bar. The log box
// was made read-only when it was built.
void reset_progress_controls(wxWindow& page, int log_id, int bar_id) {
  static_cast<wxGauge*>(page.FindWindow(bar_id))->SetValue(0);
  static_cast<wxTextCtrl*>(page.FindWindow(log_id))->Clear();
}

void show_progress(wxWindow& page, int bar_id, int percent) {
  const int value = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  auto* bar = static_cast<wxGauge*>(page.FindWindow(bar_id));
  if (bar->GetValue() != value) bar->SetValue(value);
}

/* ---- 108 ---- */

void ora_dump_progress_page::build(wxSizer& sizer) {
  add_text(*this, sizer, L"Please wait until wizard reads Oracle dump file.",
           wxLEFT | wxRIGHT | wxTOP);
  add_text(*this, sizer, L"Reading Oracle dump file...", wxLEFT | wxRIGHT | wxTOP);
  add_log_box(*this, sizer, kLogBox);
  add_bar(*this, sizer, kProgressBar);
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
