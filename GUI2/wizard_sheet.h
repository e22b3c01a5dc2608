// The wizard's frame: the sheet that holds the pages, and the services
// through which the engine, the reader and the pages reach the user.
//
// A dialog with a header band (title, subtitle, header picture), a book of
// pages keyed by dialog id, a watermark beside pages without a header, and
// the buttons Help | < Back | Next > (Finish) | Cancel. It moves between
// pages as their on_next/on_back answers say, skips a page whose page_init
// refuses, polls the current page on a timer, and appends to the current
// page's log box (control 1016).
//
// It is the process's wizard_shell and front_end_services: workers call in
// from their threads and the sheet runs each call on the GUI thread (see
// gui_calls). Construct, add pages and run it on the GUI thread.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GUI2/gui_calls.h"
#include "GUI2/wizard_page.h"
#include "TK/front_end_services.h"
#include "TK/wizard_shell.h"

class wxSimplebook;
class wxStaticText;
class wxStaticBitmap;
class wxButton;
class wxPanel;
class wxEventLoopBase;

class wizard_sheet : public wxDialog, public wizard_shell, public front_end_services {
 public:
  // failed: the process is to end after an exit request (an internal
  // error) reached a worker.
  enum class ending { cancelled, finished, failed };
  // The log box grows no further than this many characters.
  static constexpr long kLogLimit = 1000000;
  // Reported errors kept for the finish page.
  static constexpr size_t kListedErrors = 20;

  explicit wizard_sheet(const std::wstring& title);
  ~wizard_sheet() override;

  // Adds a page after the others; the first one added is the start page.
  void add_page(std::unique_ptr<wizard_page> page);
  // Shows the sheet from its start page and runs its events until the
  // user finishes or cancels.
  ending run();
  // Activates the page of that id, as if the user had moved there.
  void show_page(int id);
  // Ends the wizard as Finish or Cancel would, without asking.
  void end(ending how);
  // From any thread: ends the wizard as failed.
  void end_failed();

  // The sheet of this process, or null.
  static wizard_sheet* get();
  // Whether a sheet exists and has shown its first page.
  static bool is_initialized();
  // On the first activation: the title, the icon, the sheet centred.
  void initialize_if();
  wizard_page* current_page() const;
  wizard_page* find_page(int id) const;
  const std::wstring& title() const { return m_title; }
  gui_calls& calls() { return m_calls; }

  // The poll timer: each tick reaches the current page's on_timer. A
  // second start while it runs is an internal error ("g_wiz_sh", 281), as
  // is a timer that cannot start (289).
  void set_timer(int milliseconds) override;
  void kill_timer() override;
  bool timer_running() const { return m_timer_running; }
  // An unexpected failure: an error box.
  void error(const std::string& text) override;

  // Appends a reported error's message for the finish page while fewer
  // than kListedErrors are held.
  void add_error(const std::string& message);
  std::vector<std::string> error_list() const;
  // Each new work of a progress page starts from an empty list.
  void clear_errors();
  // Whether the last work of a progress page failed before any run
  // outcome: a failed read, or a destination that could not be cleared.
  void set_work_failed(bool failed) { m_work_failed = failed; }
  bool work_failed() const { return m_work_failed; }
  // Whether the user stopped the last work with Cancel: the wizard ends as
  // cancelled, whichever button closes it afterwards.
  void set_work_cancelled(bool cancelled) { m_work_cancelled = cancelled; }
  bool work_cancelled() const { return m_work_cancelled; }

 protected:
  void append_log(const std::wstring& text) override;

 private:
  void build();
  // Makes the page at index current; a page whose page_init refuses is
  // skipped in the direction of travel (+1 or -1).
  void activate(size_t index, int direction);
  // The position of the page with that id; npos when there is none.
  size_t index_of(int id) const;
  void show_frame(const page_frame& frame);
  void go_next();
  void go_back();
  void ask_cancel();
  void on_tick(wxTimerEvent& event);
  void add_log_text(const std::wstring& text);

  std::wstring m_title;
  gui_calls m_calls;
  std::vector<wizard_page*> m_pages;  // windows owned by the book
  size_t m_current = static_cast<size_t>(-1);
  bool m_initialized = false;
  std::atomic<bool> m_timer_running{false};
  wxTimer m_timer;
  wxEventLoopBase* m_loop = nullptr;  // while run() runs
  mutable std::mutex m_errors_mutex;
  std::vector<std::string> m_errors;
  bool m_work_failed = false;
  bool m_work_cancelled = false;

  wxPanel* m_header = nullptr;
  wxStaticText* m_header_title = nullptr;
  wxStaticText* m_header_subtitle = nullptr;
  wxStaticBitmap* m_watermark = nullptr;
  wxSimplebook* m_book = nullptr;
  wxButton* m_help = nullptr;
  wxButton* m_back = nullptr;
  wxButton* m_next = nullptr;
  wxButton* m_cancel = nullptr;
};
