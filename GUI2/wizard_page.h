// One page of the wizard: a panel in the sheet's book, with the virtual
// steps the sheet calls as the user moves through the pages.
//
// A page is made in two steps: the object first (with its frame: id,
// buttons, header texts, help), then its window when the sheet adds it.
// Controls keep their dialog ids as window ids, so tests and the log box
// find them by number.
#pragma once

#include <wx/panel.h>

#include <string>

class wizard_sheet;

// The wizard buttons a page enables when it becomes active.
enum class wizard_buttons { next, back_next, finish };

// Help of a page: a context id, the book's default topic, or none.
constexpr int kDefaultHelpTopic = 0;
constexpr int kNoHelp = -1;

struct page_frame {
  int id = 0;  // the dialog id: the page's name in on_next/on_back answers
  wizard_buttons buttons = wizard_buttons::back_next;
  // Header band texts; a page without them shows the watermark instead.
  std::wstring title;
  std::wstring subtitle;
  int help_id = kDefaultHelpTopic;  // kNoHelp: no Help button on the page
};

class wizard_page : public wxPanel {
 public:
  explicit wizard_page(const page_frame& frame) : m_frame(frame) {}
  ~wizard_page() override;

  // Creates the window in the sheet's book and lets the page build its
  // controls.
  void create(wxWindow* book);
  const page_frame& frame() const { return m_frame; }

  // Fills the controls; called on every activation. False skips the page
  // in the direction of travel.
  virtual bool page_init() { return true; }
  // Whether the page may be left.
  virtual bool on_kill_active() { return true; }
  // Whether the wizard may finish.
  virtual bool on_finish() { return true; }
  // Shows the page's help topic (F1 and the Help button).
  virtual void on_help();
  // The id of the page to show after Next (Back): 0 for the next
  // (previous) page of the sheet, -1 to stay.
  virtual int on_next() { return 0; }
  virtual int on_back() { return 0; }
  // Whether the wizard may close: asks the user.
  virtual bool on_cancel();
  // A tick of the sheet's poll timer while this page is shown.
  virtual void on_timer() {}

  // Enables or disables a control of the page; an enabled one takes the
  // keyboard focus.
  void enable_ctrl(int id, bool enable);

 protected:
  // Builds the page's controls into its sizer; the default builds none.
  virtual void build(wxSizer& sizer) { (void)sizer; }

 private:
  page_frame m_frame;
};
