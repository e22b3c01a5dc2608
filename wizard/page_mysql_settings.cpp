// The MySQL settings page (123): the server and account to convert into;
// Next connects.
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "GUI2/failure_text.h"
#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_help.h"
#include "SQL/sql_exception.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/port_text.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

// The page keeps no pointers to its controls: build creates them under these ids, and the other
// methods look them up again with FindWindow. Data goes from the job into the controls in
// page_init and back in store_page, which on_next runs after checking the port and before
// connecting. The ids must stay distinct within the page, because a lookup returns a single
// window.
constexpr int kLocalRadio = 1329;
constexpr int kRemoteRadio = 1330;
constexpr int kUserEdit = 1012;
constexpr int kPasswordEdit = 1013;
constexpr int kHostEdit = 1014;
constexpr int kPortEdit = 1015;
constexpr int kAuthenticationHelp = 1018;
constexpr const char* kDefaultPort = "3306";

// The cast gives null if the id is missing or belongs to another kind of control, and the callers
// use the result unchecked. So build has to have run, and the id has to be one of the text edits.
wxTextCtrl* edit(wxWindow& page, int id) { return dynamic_cast<wxTextCtrl*>(page.FindWindow(id)); }

std::string edit_text(wxWindow& page, int id) {
  return tk_ucs2_to_ansi(edit(page, id)->GetValue().ToStdWstring());
}

// The port edit's text as it is stored: without blanks around it, empty
// as the default port.
std::string port_text(wxWindow& page) {
  // A typed " 3307 " gives "3307"; an edit holding nothing but blanks is empty after the trim and
  // gives "3306".
  const std::string port = tk_trim(edit_text(page, kPortEdit));
  return port.empty() ? std::string(kDefaultPort) : port;
}

// ChangeValue, unlike SetValue, sends no text event, so filling the page is not taken for typing
// by the user.
void set_edit_text(wxWindow& page, int id, const std::string& text) {
  edit(page, id)->ChangeValue(tk_acp_to_ucs2(text));
}

// A row of a two-column grid: the label, then the edit.
wxTextCtrl* add_edit_row(wxWindow* parent, wxFlexGridSizer& grid, const char* label, int id,
                         long style = 0) {
  // The label has to be created just before its edit: creation order is the tab order, and the
  // label's mnemonic moves the focus to the control that follows it.
  grid.Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* control = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, style);
  grid.Add(control, 1, wxEXPAND);
  return control;
}

}  // namespace

void mysql_settings_page::build(wxSizer& sizer) {
  sizer.Add(new wxStaticText(this, wxID_ANY,
                             "Provide necessary information to establish connection with MySQL "
                             "server."),
            0, wxALL, 10);

  auto* access = new wxStaticBoxSizer(wxHORIZONTAL, this, " Access mode ");
  // wxRB_GROUP opens the group and the next radio joins it by not having the flag, so checking one
  // clears the other. The radios are children of the static box, not of the page, but FindWindow
  // on the page searches nested children too.
  access->Add(new wxRadioButton(access->GetStaticBox(), kLocalRadio, "&Local", wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP),
              0, wxALL, 5);
  access->Add(new wxRadioButton(access->GetStaticBox(), kRemoteRadio, "&Remote"), 0, wxALL, 5);
  sizer.Add(access, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto* account = new wxStaticBoxSizer(wxVERTICAL, this, " Authorization settings ");
  auto* account_grid = new wxFlexGridSizer(2, 5, 10);
  account_grid->AddGrowableCol(1);
  add_edit_row(account->GetStaticBox(), *account_grid, "&User name:", kUserEdit);
  add_edit_row(account->GetStaticBox(), *account_grid, "User pa&ssword:", kPasswordEdit,
               wxTE_PASSWORD);
  account->Add(account_grid, 0, wxEXPAND | wxALL, 5);
  sizer.Add(account, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto* remote = new wxStaticBoxSizer(wxVERTICAL, this, " Remote settings ");
  wxWindow* box = remote->GetStaticBox();
  // Three columns here, for the hint after each edit. The grid fills row by row, so each row must
  // add exactly three items or the ones after it shift. Column 1, the edits, takes the spare
  // width.
  auto* remote_grid = new wxFlexGridSizer(3, 5, 10);
  remote_grid->AddGrowableCol(1);
  add_edit_row(box, *remote_grid, "H&ost:", kHostEdit);
  remote_grid->Add(new wxStaticText(box, wxID_ANY, "(it could be network name or IP address)"), 0,
                   wxALIGN_CENTER_VERTICAL);
  add_edit_row(box, *remote_grid, "&Port:", kPortEdit);
  remote_grid->Add(new wxStaticText(box, wxID_ANY, "(default MySQL port is 3306)"), 0,
                   wxALIGN_CENTER_VERTICAL);
  remote->Add(remote_grid, 0, wxEXPAND | wxALL, 5);
  sizer.Add(remote, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

  // Command events travel up from the radio through the static box to the page, so binding on the
  // page by id is enough.
  Bind(
      wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { show_access_mode(false); }, kLocalRadio);
  Bind(
      wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { show_access_mode(true); }, kRemoteRadio);
}

// Only the enabled state changes; texts typed into the two edits stay, so a switch to Local and
// back loses nothing.
void mysql_settings_page::show_access_mode(bool remote) {
  // Enabling moves the focus, so it ends in the port edit.
  enable_ctrl(kHostEdit, remote);
  enable_ctrl(kPortEdit, remote);
}

bool mysql_settings_page::page_init() {
  const wrenfeld_convertor& job = wizard_job();
  set_edit_text(*this, kUserEdit, job.user);
  set_edit_text(*this, kPasswordEdit, job.password);
  // An empty host is how the job records local access; store_page writes the same form.
  const bool remote = !job.host.empty();
  // Setting a radio from code sends no event, so the handlers bound in build do not run and
  // show_access_mode is called explicitly below.
  dynamic_cast<wxRadioButton*>(FindWindow(remote ? kRemoteRadio : kLocalRadio))->SetValue(true);
  // Local leaves the remote edits' texts as they were.
  if (remote) {
    set_edit_text(*this, kHostEdit, job.host);
    set_edit_text(*this, kPortEdit, job.port);
  }
  show_access_mode(remote);
  return true;
}

bool mysql_settings_page::remote() {
  return dynamic_cast<wxRadioButton*>(FindWindow(kRemoteRadio))->GetValue();
}

// Local is stored as an empty host with port 3306, whatever the disabled remote edits still show.
void mysql_settings_page::store_page() {
  std::string host;
  std::string port = kDefaultPort;
  if (remote()) {
    host = edit_text(*this, kHostEdit);
    port = port_text(*this);
    // A port that is none is refused by Next and never stored.
    if (!is_port_text(port)) port = wizard_job().port;
  }
  wizard_job().store_mysql_settings(host, edit_text(*this, kUserEdit),
                                    edit_text(*this, kPasswordEdit), port);
}

// Returns the next page's id, or -1 when the port is refused or the connection fails. A refused
// port leaves the job untouched; after a failed connection the settings are already stored.
int mysql_settings_page::on_next() {
  tk_log_message(tk_log_trace, "sql_settings_page2::on_next");
  try {
    // In local mode the port edit is disabled and its text unused, so a bad port left in it must
    // not block Next.
    if (remote()) check_port_text(port_text(*this));
  } catch (const tk_exception& refused) {
    wizard_error(std::string(refused.what()));
    FindWindow(kPortEdit)->SetFocus();
    return -1;
  }
  store_page();
  try {
    // Takes no arguments: it works from the job, so store_page has to come first.
    wizard_job().connect_mysql_server();
  } catch (const tk_exception& failure) {
    report_connect_failure(failure);
    return -1;
  }
  return kFilesPage;
}

void mysql_settings_page::report_connect_failure(const tk_exception& failure) {
  // This type is tested first because its own message is shown as it is and the help topic opens
  // whatever the error code; the return prevents a second message box.
  if (dynamic_cast<const sql_auth_not_supported_exception*>(&failure) != nullptr) {
    wizard_error(std::string(failure.what()));
    wizard_display_help(kAuthenticationHelp);
    return;
  }
  wizard_error(failure_text(failure));
  // MySQL 1249 and 1250 are answered by the authentication topic; 1251 is
  // not.
  const int number = failure.get_code() & 0xFFFF;
  // Only the low 16 bits are compared, so a code carrying higher bits still matches: 0x104E1 &
  // 0xFFFF is 0x04E1, which is 1249.
  if (number == 1249 || number == 1250) wizard_display_help(kAuthenticationHelp);
}
