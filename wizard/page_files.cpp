// The file page (105): the dump to read, the database or script to write
// and the log file, with their checks on Next. An existing destination is
// only asked about here; the conversion clears it once the dump has been
// read.
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>

#include "GUI2/failure_text.h"
#include "GUI2/overwrite_dialog.h"
#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_file_dialog.h"
#include "TK/tk_exception.h"
#include "TK/tk_files.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/destination_names.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

// The question about an existing database, which it names.
std::wstring existing_database_text(const std::wstring& name) {
  return L"The destination database '" + name +
         L"' already exists. Select one of the\noptions below. Click 'Help' button for more "
         L"information.";
}

wxTextCtrl& edit(wxWindow& page, int id) { return *dynamic_cast<wxTextCtrl*>(page.FindWindow(id)); }

std::wstring edit_text(wxWindow& page, int id) { return edit(page, id).GetValue().ToStdWstring(); }

// A label over an edit with its Browse button beside it.
void add_path_row(wxWindow* page, wxSizer& sizer, int label_id, const char* label, int edit_id,
                  int button_id) {
  sizer.Add(new wxStaticText(page, label_id, label), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxTextCtrl(page, edit_id), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  // A hidden button keeps its place, so the edits stay aligned.
  row->Add(new wxButton(page, button_id, "Browse..."), 0,
           wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
  sizer.Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
}

// Puts the chosen path into the edit; a cancelled dialog leaves it. True
// when a path was chosen.
template <typename Dialog>
bool take_choice(Dialog& dialog, wxTextCtrl& target) {
  if (!dialog.show()) return false;
  target.ChangeValue(dialog.path());
  return true;
}

}  // namespace

void sel_file_page::build(wxSizer& sizer) {
  sizer.Add(new wxStaticText(this, wxID_ANY,
                             "On this page you can specify the source, destination and conversion "
                             "settings."),
            0, wxALL, 10);
  add_path_row(this, sizer, wxID_ANY, "Oracle dump file path:", kSourceEdit, kSourceBrowse);
  // Its text follows the destination kind on every activation.
  add_path_row(this, sizer, kDestLabel, "My&SQL dump file path:", kDestEdit, kDestBrowse);
  add_path_row(this, sizer, wxID_ANY, "&Logfile (leave blank to disable logging):", kLogEdit,
               kLogBrowse);

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { browse_source(); }, kSourceBrowse);
  // Typing counts like a choice: the destination follows the source, and a
  // name typed afterwards stays.
  Bind(
      wxEVT_TEXT, [this](wxCommandEvent&) { source_chosen(); }, kSourceEdit);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { browse_dest(); }, kDestBrowse);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { browse_log(); }, kLogBrowse);
}

bool sel_file_page::page_init() {
  tk_log_message(tk_log_trace, "sel_file_page::page_init");
  const wrenfeld_convertor& job = wizard_job();
  FindWindow(kDestLabel)->SetLabel(job.direct ? "My&SQL database name:" : "My&SQL dump file path:");
  FindWindow(kDestBrowse)->Show(!job.direct);
  // The edit holds the name of the scenario it showed last, as the user
  // left it.
  m_names.edited(edit_text(*this, kDestEdit));
  m_names.take_job(job.src, job.dest, job.direct);
  // With nothing stored the edits keep what they show.
  if (!job.src.empty() || !job.dest.empty()) {
    edit(*this, kSourceEdit).ChangeValue(job.src);
    if (!job.log_file.empty()) edit(*this, kLogEdit).ChangeValue(tk_acp_to_ucs2(job.log_file));
  }
  edit(*this, kDestEdit).ChangeValue(m_names.shown(job.direct, edit_text(*this, kSourceEdit)));
  Layout();
  return true;
}

void sel_file_page::store_page() {
  tk_log_message(tk_log_trace, "sel_file_page::store_file_info");
  wrenfeld_convertor& job = wizard_job();
  job.src = edit_text(*this, kSourceEdit);
  m_names.edited(edit_text(*this, kDestEdit));
  job.dest = edit_text(*this, kDestEdit);
  m_names.stored(job.src, job.dest);
  // Refuses the dump itself before the log is switched to it; a refusal
  // names the log file.
  const std::string log = tk_ucs2_to_ansi(edit_text(*this, kLogEdit));
  try {
    job.set_logfile(log);
  } catch (const tk_exception& refused) {
    throw tk_exception(with_subject("'" + log + "'", refused.what()), refused.get_kind());
  }
}

int sel_file_page::on_next() {
  tk_log_message(tk_log_trace, "sel_file_page::on_next");
  try {
    wxTextCtrl& dest = edit(*this, kDestEdit);
    dest.ChangeValue(
        destination_names::with_extension(dest.GetValue().ToStdWstring(), wizard_job().direct));
    store_page();
    if (!check_files()) return -1;
  } catch (const tk_exception& refused) {
    wizard_error(failure_text(refused));
    return -1;
  }
  return kConversionSettingsPage;
}

bool sel_file_page::check_files() {
  wrenfeld_convertor& job = wizard_job();
  if (job.src.empty()) {
    wizard_message(L"You should enter Oracle dump file name");
    return false;
  }
  if (!tk_is_file_exist2(job.src, tk_file_exists)) {
    wizard_error(L"Source file does not exist.\r\nPlease verify the correct path was given.");
    return false;
  }
  if (job.dest.empty()) {
    wizard_message(job.direct ? L"You should enter MySQL database name"
                              : L"You should enter MySQL dump file name");
    return false;
  }
  if (job.direct) {
    try {
      job.check_mysql_db_name(job.dest);
    } catch (const tk_exception& refused) {
      FindWindow(kDestEdit)->SetFocus();
      throw tk_exception(with_subject("'" + tk_ucs2_to_ansi(job.dest) + "'", refused.what()),
                         refused.get_kind());
    }
    // A database that does not exist keeps the mode of an earlier answer.
    if (!job.engine.is_db_exist(job.dest)) return true;
    const std::optional<int> mode = wizard_overwrite_mode(existing_database_text(job.dest));
    if (!mode) return false;
    tk_log_message(tk_log_trace, "udb_converter::set_mode(%d)", *mode);
    job.mode = *mode;
    return true;
  }
  // Asked before the overwrite question, which the dump would pass.
  if (job.dest_is_source())
    throw tk_exception("Destination name specifies the source file.", tk_error);
  common_check_dest(job.dest);
  if (!tk_is_file_exist2(job.dest, tk_file_exists)) return true;
  return wizard_question(L"Destination file already exists. Overwrite?");
}

void sel_file_page::source_chosen() {
  m_names.edited(edit_text(*this, kDestEdit));
  if (m_names.typed()) return;
  edit(*this, kDestEdit)
      .ChangeValue(m_names.shown(wizard_job().direct, edit_text(*this, kSourceEdit)));
}

void sel_file_page::browse_source() {
  open_file_dialog dialog(
      this, {extension_filter(L"Oracle Dump Files", L"dmp"), L"Select Oracle Dump File"},
      edit_text(*this, kSourceEdit), wizard_job().profile_path);
  if (take_choice(dialog, edit(*this, kSourceEdit))) source_chosen();
}

void sel_file_page::browse_dest() {
  save_file_dialog dialog(
      this, {extension_filter(L"MySQL Dump Files", L"sql"), L"Select MySQL Dump File"},
      edit_text(*this, kDestEdit), L"sql", edit_text(*this, kSourceEdit));
  take_choice(dialog, edit(*this, kDestEdit));
}

void sel_file_page::browse_log() {
  save_file_dialog dialog(this, {L"Log Files (.log)|*.log|All Files (*.*)|*.*", L"Select Log File"},
                          edit_text(*this, kLogEdit), L"log", edit_text(*this, kSourceEdit));
  take_choice(dialog, edit(*this, kLogEdit));
}
