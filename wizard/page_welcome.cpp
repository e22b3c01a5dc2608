// The welcome page (103): the scenario, a saved profile to start from, and
// a link into the help book.
#include <wx/button.h>
#include <wx/font.h>
#include <wx/hyperlink.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_file_dialog.h"
#include "GUI2/wizard_help.h"
#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/job_snapshot.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

// Lets the user choose between a live server and a dump file, and start from a saved profile. The
// choice lives in the job's direct flag: page_init copies it to the radios, and on_next copies it
// back and picks the page that follows. on_load fills the job from a profile, then calls page_init
// again; a load that fails is undone through a job_snapshot.
constexpr int kLiveRadio = 1329;
constexpr int kScriptRadio = 1330;
constexpr int kLoadButton = 1115;
constexpr int kHelpLink = 1320;
constexpr int kTitleText = 1337;

// Null when no child has the id or it is another kind of control. The callers use the result
// directly, so build has to run before them.
wxRadioButton* radio(wxWindow& page, int id) {
  return dynamic_cast<wxRadioButton*>(page.FindWindow(id));
}

}  // namespace

void welcome_page::build(wxSizer& sizer) {
  auto* title =
      new wxStaticText(this, kTitleText, "Welcome to the Tessolan to\nMySQL Conversion Wizard\n");
  title->SetFont(wxFont(wxFontInfo(13).Family(wxFONTFAMILY_SWISS).FaceName("Segoe UI")));
  sizer.Add(title, 0, wxALL, 10);
  sizer.Add(
      new wxStaticText(this, wxID_ANY, "This wizard helps you to migrate data from Oracle dump"), 0,
      wxLEFT | wxRIGHT, 10);
  sizer.Add(
      new wxStaticText(this, wxID_ANY, "files into MySQL data source. Click 'Next' to continue."),
      0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer.Add(new wxStaticText(this, wxID_ANY, "Select conversion scenario:"), 0, wxALL, 10);
  // wxRB_GROUP opens the group and the next radio, without the flag, joins it. page_init relies on
  // this: it sets one radio and the toolkit clears the other.
  sizer.Add(new wxRadioButton(this, kLiveRadio, "&Move to MySQL server directly", wxDefaultPosition,
                              wxDefaultSize, wxRB_GROUP),
            0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer.Add(new wxRadioButton(this, kScriptRadio, "&Store into dump file"), 0,
            wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer.Add(new wxButton(this, kLoadButton, "&Load Settings..."), 0, wxALL, 10);
  sizer.AddStretchSpacer();
  sizer.Add(new wxStaticText(this, wxID_ANY, "Every page of the wizard is explained in its help:"),
            0, wxLEFT | wxRIGHT, 10);
  // The link opens the help book, not a web page: no address.
  auto* link = new wxHyperlinkCtrl(this, kHelpLink, "Open the wizard's help", wxString());
  // The toolkit takes the text as the address when none is given.
  link->SetURL(wxString());
  sizer.Add(link, 0, wxALL, 10);

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { on_load(); }, kLoadButton);
  // The handler does not call Skip, so the event counts as handled and the control does not go on
  // to launch a browser.
  link->Bind(wxEVT_HYPERLINK, [](wxHyperlinkEvent&) { wizard_display_help(kDefaultHelpTopic); });
}

bool welcome_page::page_init() {
  const bool direct = wizard_job().direct;
  radio(*this, direct ? kLiveRadio : kScriptRadio)->SetValue(true);
  return true;
}

int welcome_page::on_next() {
  wrenfeld_convertor& job = wizard_job();
  // One radio is enough to read because the two exclude each other.
  job.direct = radio(*this, kLiveRadio)->GetValue();
  return job.direct ? kMySqlSettingsPage : kScriptOptionsPage;
}

void welcome_page::on_load() {
  tk_log_message(tk_log_trace, "welcome_page::on_load");
  wrenfeld_convertor& job = wizard_job();
  try {
    if (m_extension.size() != 3 && m_extension.size() != 4)
      throw tk_mail_assertion("page_welcome", __LINE__);
    const file_dialog_text text{extension_filter(L"Profile Files", m_extension), L"Select Profile"};
    open_file_dialog dialog(this, text, std::wstring(), job.profile_path_or_source());
    // A cancelled dialog leaves here before the log is held or the job touched.
    if (!dialog.show()) return;
    // The profile's log file is only emptied when its run starts.
    hold_trace_log(true);
    // A profile is taken whole or not at all.
    const job_snapshot before(job);
    try {
      if (job.load_profile_file(dialog.path())) {
        // The profile's scenario with the rest of it.
        page_init();
        return;
      }
    } catch (const tk_exception& refused) {
      // Built before the restore, since it reads job.log_file as the refused load left it.
      const std::string text = profile_refusal_text(refused.what(), dialog.path(), job.log_file);
      before.restore(job);
      // Goes to the outer handler with the longer text but the original kind.
      throw tk_exception(text, refused.get_kind());
    }
    // Reached when the load returned false instead of throwing; the job is put back before the box
    // opens.
    before.restore(job);
    wizard_error(profile_refusal_text("Profile cannot be loaded. Please verify its content.",
                                      dialog.path(), std::string()));
  } catch (const tk_exception& refused) {
    tk_singleton<error_handler>::ptr()->handle(refused, false);
  }
}
