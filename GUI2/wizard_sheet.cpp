// The wizard's sheet: layout, moving between pages, timer and log box.
#include "GUI2/wizard_sheet.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/font.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_help.h"
#include "GUI2/wizard_pictures.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

namespace {

constexpr int kLogBox = 1016;
constexpr const char* kSource = "g_wiz_sh";

// The event loop's result for each way the sheet ends.
int code_of(wizard_sheet::ending how) {
  switch (how) {
    case wizard_sheet::ending::finished:
      return wxID_OK;
    case wizard_sheet::ending::failed:
      return wxID_ABORT;
    default:
      return wxID_CANCEL;
  }
}

wizard_sheet::ending ending_of(int code) {
  if (code == wxID_OK) return wizard_sheet::ending::finished;
  if (code == wxID_ABORT) return wizard_sheet::ending::failed;
  return wizard_sheet::ending::cancelled;
}

}  // namespace

wizard_sheet::wizard_sheet(const std::wstring& title)
    : wxDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_title(title),
      m_timer(this) {
  tk_log_wmessage(tk_log_detail, L"wizard_shell::ctor(%s)", title.c_str());
  build();
  Bind(wxEVT_TIMER, &wizard_sheet::on_tick, this);
}

wizard_sheet::~wizard_sheet() {
  tk_log_message(tk_log_detail, "wizard_shell::dtor");
  m_initialized = false;
  m_calls.close();
  m_timer.Stop();
  // The help window is the sheet's child: it goes first, so that the help
  // controller never holds a window that is gone.
  wizard_help_close();
  // The pages go while the sheet is whole: their workers, joined there, may
  // still call the sheet's services on their way out.
  m_book->DeleteAllPages();
  m_pages.clear();
}

void wizard_sheet::build() {
  auto* outer = new wxBoxSizer(wxVERTICAL);

  m_header = new wxPanel(this, wxID_ANY);
  m_header->SetBackgroundColour(*wxWHITE);
  auto* header_sizer = new wxBoxSizer(wxHORIZONTAL);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  m_header_title = new wxStaticText(m_header, wxID_ANY, wxString());
  m_header_title->SetFont(m_header_title->GetFont().Bold());
  m_header_subtitle = new wxStaticText(m_header, wxID_ANY, wxString());
  texts->Add(m_header_title, 0, wxBOTTOM, 4);
  texts->Add(m_header_subtitle, 0, wxLEFT, 12);
  header_sizer->Add(texts, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
  header_sizer->Add(new wxStaticBitmap(m_header, wxID_ANY, wizard_header_picture()), 0,
                    wxALL | wxALIGN_CENTER_VERTICAL, 6);
  m_header->SetSizer(header_sizer);
  outer->Add(m_header, 0, wxEXPAND);
  outer->Add(new wxStaticLine(this), 0, wxEXPAND);

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  m_watermark = new wxStaticBitmap(this, wxID_ANY, wizard_watermark());
  middle->Add(m_watermark, 0, wxEXPAND);
  m_book = new wxSimplebook(this, wxID_ANY);
  middle->Add(m_book, 1, wxEXPAND | wxALL, 10);
  outer->Add(middle, 1, wxEXPAND);
  outer->Add(new wxStaticLine(this), 0, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_help = new wxButton(this, wxID_HELP, "&Help");
  m_back = new wxButton(this, wxID_BACKWARD, "< &Back");
  m_next = new wxButton(this, wxID_FORWARD, "&Next >");
  m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  buttons->Add(m_help, 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  buttons->Add(m_back, 0, wxRIGHT, 2);
  buttons->Add(m_next, 0, wxRIGHT, 8);
  buttons->Add(m_cancel, 0);
  outer->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizer(outer);

  m_help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (wizard_page* page = current_page()) page->on_help();
  });
  m_back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { go_back(); });
  m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { go_next(); });
  m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ask_cancel(); });
  // The close box and Escape: Cancel, or Finish on a page that finishes.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    const wizard_page* page = current_page();
    if (page != nullptr && page->frame().buttons == wizard_buttons::finish) {
      go_next();
    } else {
      ask_cancel();
    }
  });
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      Close();
    } else if (event.GetKeyCode() == WXK_F1) {
      if (wizard_page* page = current_page()) page->on_help();
    } else {
      event.Skip();
    }
  });
}

void wizard_sheet::add_page(std::unique_ptr<wizard_page> page) {
  page->create(m_book);
  wizard_page* held = page.release();  // the book owns the window now
  m_book->AddPage(held, wxString());
  m_pages.push_back(held);
}

wizard_sheet::ending wizard_sheet::run() {
  if (m_pages.empty()) return ending::cancelled;
  // Sized with both the header band and the watermark shown, so that every
  // page fits whichever of them it shows: the unattended sheet starts on a
  // page with a header and ends on one with the watermark.
  m_header->Show();
  m_watermark->Show();
  Layout();
  GetSizer()->SetSizeHints(this);
  const wxSize full = GetMinSize();
  activate(0, +1);
  // Modal-dialog hooks (tests answering dialogs) see the sheet as a dialog.
  const int hooked = wxModalDialogHook::CallEnter(this);
  if (hooked != wxID_NONE) {
    wxModalDialogHook::CallExit(this);
    return ending_of(hooked);
  }
  // An event loop of its own rather than ShowModal: a modal sheet would make
  // every other window of the program, the help window among them, deaf to
  // the user. Boxes and dialogs stay modal to the sheet.
  Show();
  // Showing fits the window to the first page alone.
  SetMinSize(full);
  wxSize size = GetSize();
  size.IncTo(full);
  SetSize(size);
  wxGUIEventLoop loop;
  m_loop = &loop;
  const int code = loop.Run();
  m_loop = nullptr;
  Hide();
  return ending_of(code);
}

void wizard_sheet::end(ending how) {
  // Workers waiting on the GUI thread are released before the windows go.
  m_calls.close();
  kill_timer();
  const int code = code_of(how);
  SetReturnCode(code);
  if (m_loop != nullptr) {
    m_loop->ScheduleExit(code);
  } else {
    Hide();
  }
}

void wizard_sheet::end_failed() {
  // Fire and forget: a worker must not wait for a sheet that is closing.
  m_calls.post([this] { end(ending::failed); });
}

wizard_sheet* wizard_sheet::get() {
  return dynamic_cast<wizard_sheet*>(tk_singleton<wizard_shell>::get_if());
}

bool wizard_sheet::is_initialized() {
  tk_log_message(tk_log_detail, "wizard_shell::is_initialized");
  const wizard_sheet* sheet = get();
  return sheet != nullptr && sheet->m_initialized;
}

void wizard_sheet::initialize_if() {
  tk_log_message(tk_log_trace, "wizard_shell::initialize_if");
  if (m_initialized) return;
  SetTitle(m_title);
  SetIcon(wizard_icon());
  CentreOnScreen();
  m_initialized = true;
}

wizard_page* wizard_sheet::current_page() const {
  return m_current < m_pages.size() ? m_pages[m_current] : nullptr;
}

wizard_page* wizard_sheet::find_page(int id) const {
  const size_t index = index_of(id);
  return index == static_cast<size_t>(-1) ? nullptr : m_pages[index];
}

size_t wizard_sheet::index_of(int id) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i]->frame().id == id) return i;
  return static_cast<size_t>(-1);
}

void wizard_sheet::show_page(int id) {
  const size_t index = index_of(id);
  if (index != static_cast<size_t>(-1)) activate(index, index < m_current ? -1 : +1);
}

void wizard_sheet::activate(size_t index, int direction) {
  while (index < m_pages.size()) {
    wizard_page* page = m_pages[index];
    tk_log_message(tk_log_detail, "wizard_page::OnSetActive");
    show_frame(page->frame());
    initialize_if();
    m_current = index;
    m_book->ChangeSelection(index);
    if (page->page_init()) return;
    // Refused: the next page in the direction of travel.
    if (direction < 0 && index == 0) return;
    index = direction < 0 ? index - 1 : index + 1;
  }
}

void wizard_sheet::show_frame(const page_frame& frame) {
  const bool header = !frame.title.empty() || !frame.subtitle.empty();
  m_header_title->SetLabel(frame.title);
  m_header_subtitle->SetLabel(frame.subtitle);
  m_header->Show(header);
  m_watermark->Show(!header);
  // A page may disable buttons while it is shown; the next one starts
  // from its frame.
  m_help->Show(frame.help_id != kNoHelp);
  m_help->Enable(true);
  m_cancel->Enable(true);
  m_back->Enable(frame.buttons == wizard_buttons::back_next);
  m_next->Enable(true);
  m_next->SetLabel(frame.buttons == wizard_buttons::finish ? "Finish" : "&Next >");
  m_next->SetDefault();
  Layout();
}

void wizard_sheet::go_next() {
  wizard_page* page = current_page();
  if (page == nullptr) return;
  if (page->frame().buttons == wizard_buttons::finish) {
    if (page->on_finish()) end(ending::finished);
    return;
  }
  if (!page->on_kill_active()) return;
  const int target = page->on_next();
  if (target < 0) return;
  activate(target == 0 ? m_current + 1 : index_of(target), +1);
}

void wizard_sheet::go_back() {
  wizard_page* page = current_page();
  if (page == nullptr || !page->on_kill_active()) return;
  const int target = page->on_back();
  if (target < 0) return;
  if (target == 0 && m_current == 0) return;
  activate(target == 0 ? m_current - 1 : index_of(target), -1);
}

void wizard_sheet::ask_cancel() {
  wizard_page* page = current_page();
  if (page == nullptr || page->on_cancel()) end(ending::cancelled);
}

void wizard_sheet::set_timer(int milliseconds) {
  if (m_timer_running.exchange(true)) throw tk_mail_assertion(kSource, 281);
  const bool started =
      m_calls.run<bool>([this, milliseconds] { return m_timer.Start(milliseconds); }, false);
  if (!started) {
    m_timer_running = false;
    throw tk_mail_assertion(kSource, 289);
  }
}

void wizard_sheet::kill_timer() {
  if (!m_timer_running) return;
  m_calls.run<bool>(
      [this] {
        m_timer.Stop();
        return true;
      },
      true);
  m_timer_running = false;
}

void wizard_sheet::on_tick(wxTimerEvent&) {
  if (wizard_page* page = current_page()) page->on_timer();
}

void wizard_sheet::error(const std::string& text) { wizard_error(text); }

void wizard_sheet::add_error(const std::string& message) {
  const std::lock_guard<std::mutex> lock(m_errors_mutex);
  if (m_errors.size() < kListedErrors) m_errors.push_back(message);
}

void wizard_sheet::clear_errors() {
  const std::lock_guard<std::mutex> lock(m_errors_mutex);
  m_errors.clear();
}

std::vector<std::string> wizard_sheet::error_list() const {
  const std::lock_guard<std::mutex> lock(m_errors_mutex);
  return m_errors;
}

void wizard_sheet::append_log(const std::wstring& text) {
  if (m_calls.on_gui_thread()) {
    add_log_text(text);
  } else {
    m_calls.post([this, text] { add_log_text(text); });
  }
}

void wizard_sheet::add_log_text(const std::wstring& text) {
  wizard_page* page = current_page();
  if (page == nullptr) return;
  auto* box = dynamic_cast<wxTextCtrl*>(page->FindWindow(kLogBox));
  if (box == nullptr) {
    tk_log_message(tk_log_detail, "Editbox failed to be initialized");
    return;
  }
  std::wstring lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    lines += text[i];
  }
  // GTK ignores a multi-line control's length limit: the sheet keeps it.
  if (box->GetLastPosition() + static_cast<long>(lines.size()) > kLogLimit) return;
  box->AppendText(lines);
}
