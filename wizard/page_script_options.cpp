// Page 102: how the MySQL script is written (target server generation, line
// breaks, which statements it holds).
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cstdint>

#include "TK/tk_log.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

// The server versions the script's dialect is written for.
constexpr uint32_t kNewDialectVersion = 0x40100;  // 4.1.0
// Each part of the version takes one byte: 0x03, 0x14 and 0x01 are 3, 20 and 1. Packed this way, a
// later version is also the larger number.
constexpr uint32_t kOldDialectVersion = 0x31401;  // 3.20.1

// A box of two radios forming one group.
wxStaticBoxSizer* radio_pair(wxWindow* page, const wchar_t* title, int first_id,
                             const wchar_t* first, int second_id, const wchar_t* second) {
  // The caller gets a sizer that nothing owns yet and must add it to another one, as build does.
  auto* box = new wxStaticBoxSizer(wxVERTICAL, page, title);
  wxStaticBox* parent = box->GetStaticBox();
  // The flag starts a new group at the first radio, which keeps the two pairs on the page
  // independent. The second radio must be created right after it to fall into the same group.
  box->Add(new wxRadioButton(parent, first_id, first, wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
           wxSizerFlags().Border(wxALL, 2));
  box->Add(new wxRadioButton(parent, second_id, second), wxSizerFlags().Border(wxALL, 2));
  return box;
}

// Serves check boxes and radios alike. An id that is not on the page gives a null window, both
// casts fail and the answer is false.
bool is_checked(const wxWindow& page, int id) {
  const wxWindow* control = page.FindWindow(id);
  if (const auto* box = dynamic_cast<const wxCheckBox*>(control)) return box->GetValue();
  if (const auto* radio = dynamic_cast<const wxRadioButton*>(control)) return radio->GetValue();
  return false;
}

// For a radio, true also clears its partner, while false would not check the partner. That is why
// page_init picks the radio to check and passes true.
void set_checked(wxWindow& page, int id, bool checked) {
  wxWindow* control = page.FindWindow(id);
  if (auto* box = dynamic_cast<wxCheckBox*>(control)) box->SetValue(checked);
  if (auto* radio = dynamic_cast<wxRadioButton*>(control)) radio->SetValue(checked);
}

}  // namespace

void mysql_dump_page::build(wxSizer& sizer) {
  const wxSizerFlags row = wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP).Expand();
  sizer.Add(new wxStaticText(this, wxID_ANY,
                             L"On this page you can specify how to format output MySQL dump file."),
            row);
  auto* pairs = new wxBoxSizer(wxHORIZONTAL);
  pairs->Add(radio_pair(this, L" MySQL server version: ", kNewVersion, L"n&ew (4.1 or higher)",
                        kOldVersion, L"&old (before 4.1)"),
             wxSizerFlags(1).Border(wxRIGHT).Expand());
  pairs->Add(radio_pair(this, L" Line breaks: ", kWindowsBreaks, L"MS &Windows style (\\r\\n)",
                        kUnixBreaks, L"Uni&x style (\\n)"),
             wxSizerFlags(1).Expand());
  sizer.Add(pairs, row);
  // A new check box needs an entry here and also a line in page_init and in store_page, which name
  // the ids one by one.
  const struct {
    int id;
    const wchar_t* label;
  } boxes[] = {
      {kLockWrite, L"&Add lock for write around 'INSERT' statements"},
      {kCreateDatabase, L"Insert 'CREATE &DATABASE' statement"},
      {kCreateTables, L"Insert 'CREATE &TABLE' statements"},
      {kComments, L"Insert &comments"},
  };
  for (const auto& box : boxes) sizer.Add(new wxCheckBox(this, box.id, box.label), row);
  FindWindow(kCreateDatabase)
      ->SetToolTip(
          L"The script first runs DROP DATABASE IF EXISTS: a database of the same name is "
          L"deleted with all its tables, then created again.");
  // The event comes only from the user's click, not from set_checked, so page_init sets the
  // enabled state of the database box itself.
  Bind(wxEVT_CHECKBOX, &mysql_dump_page::on_tables_box, this, kCreateTables);
}

bool mysql_dump_page::page_init() {
  tk_log_message(tk_log_detail, "mysql_dump_page::page_init");
  const dump_options& options = wizard_job().options;
  set_checked(*this, options.b_new_ver ? kNewVersion : kOldVersion, true);
  // 0 means Windows breaks and any other value shows as Unix; store_page writes that back as 1.
  set_checked(*this, options.line_br == 0 ? kWindowsBreaks : kUnixBreaks, true);
  set_checked(*this, kLockWrite, options.b_loc_wri);
  set_checked(*this, kCreateDatabase, options.b_ins_db);
  set_checked(*this, kCreateTables, options.b_ins_tab);
  set_checked(*this, kComments, options.b_ins_com);
  enable_ctrl(kCreateDatabase, options.b_ins_tab);
  return true;
}

// CREATE DATABASE goes only into a script that creates its tables; the box
// keeps its check while disabled, so the choice returns with the tables.
void mysql_dump_page::on_tables_box(wxCommandEvent& event) {
  enable_ctrl(kCreateDatabase, event.IsChecked());
}

void mysql_dump_page::store_page() {
  wrenfeld_convertor& job = wizard_job();
  dump_options& options = job.options;
  options.b_loc_wri = is_checked(*this, kLockWrite);
  // The box is read even while disabled, so b_ins_db can be true with b_ins_tab false. Code that
  // uses the options has to look at both.
  options.b_ins_db = is_checked(*this, kCreateDatabase);
  options.b_ins_tab = is_checked(*this, kCreateTables);
  options.b_ins_com = is_checked(*this, kComments);
  options.b_new_ver = is_checked(*this, kNewVersion);
  // The engine's version is derived from the radio and has to change together with b_new_ver, or
  // the options and the engine would disagree about the dialect.
  job.engine.server_version = options.b_new_ver ? kNewDialectVersion : kOldDialectVersion;
  options.line_br = is_checked(*this, kWindowsBreaks) ? 0 : 1;
}

// No choice on this page can be invalid, so Next is never refused here.
int mysql_dump_page::on_next() {
  store_page();
  return kFilesPage;
}
