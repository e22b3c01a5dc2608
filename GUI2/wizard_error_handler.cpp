// The wizard's error handler.
#include "GUI2/wizard_error_handler.h"

#include <wx/weakref.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include "GUI2/error_dialogs.h"
#include "GUI2/failure_text.h"
#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_help.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_log.h"
#include "TK/tk_process_exit.h"
#include "TK/tk_unicode.h"
#include "common/mysql_error_texts.h"

namespace {

// Owner and caption by the sheet's rule, read on the GUI thread.
wxWindow* dialog_owner() { return wizard_sheet::is_initialized() ? wizard_sheet::get() : nullptr; }

wxString dialog_caption() {
  if (!wizard_sheet::is_initialized()) return "Error";
  return wxString(wizard_sheet::get()->title()) + " Error";
}

// Whether the sheet a dialog was shown for is closing or gone.
std::function<bool()> closing_test(wizard_sheet* sheet) {
  if (sheet == nullptr) return {};
  wxWeakRef<wizard_sheet> held(sheet);
  return [held] { return !held || held->calls().is_closing(); };
}

// Runs call on the GUI thread: through the sheet while there is one (the
// abandon answer when it closes first), else directly.
template <typename R>
R on_gui_thread(const std::function<R()>& call, R abandoned) {
  wizard_sheet* sheet = wizard_sheet::get();
  if (sheet == nullptr) return call();
  return sheet->calls().run<R>(call, abandoned);
}

}  // namespace

wizard_error_handler::wizard_error_handler()
    : texts(mysql_error_texts().size(), mysql_error_texts().data()) {
  tk_log_message(tk_log_trace, "error_handler::ctor");
}

wizard_error_handler::~wizard_error_handler() {
  tk_log_message(tk_log_trace, "error_handler::dtor");
}

bool wizard_error_handler::quiet() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_quiet;
}

void wizard_error_handler::set_quiet() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_quiet = true;
}

void wizard_error_handler::handle(const tk_exception& failure, bool no_stop) {
  tk_log_message(tk_log_trace, "error_handler::handle");
  if (failure.get_kind() == tk_internal) report_internal(failure);

  std::string message = context.empty() ? std::string() : context + ": ";
  message += failure_text(texts, failure);
  tk_log_message(tk_log_user, "Error:\n%s", message.c_str());
  std::replace(message.begin(), message.end(), '\n', ' ');
  if (m_unattended) std::cerr << "Error:\n" << message << std::endl;

  bool silent = false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (wizard_sheet::is_initialized()) wizard_sheet::get()->add_error(message);
    silent = m_quiet;
  }

  if (failure.get_kind() == tk_error) {
    tk_log_message(tk_log_detail, "Got 1-level error");
    if (!silent) {
      tk_log_message(tk_log_detail, "Step 1");
      wizard_error(message);
    }
    tk_log_message(tk_log_detail, "Step 2");
    const auto help = help_ids.find(failure.get_code());
    if (help != help_ids.end()) {
      const int topic = help->second;
      on_gui_thread<bool>(
          [topic] {
            wizard_display_help(topic);
            return true;
          },
          false);
    }
    return;
  }

  tk_log_message(tk_log_detail, "Got 0-level error");
  if (silent) return;
  const continue_answer answer = ask_continue(message);
  if (!no_stop && answer.result == dlg_error_continue::kAbort) throw tk_final_exception();
  if (answer.dont_show_again) set_quiet();
}

wizard_error_handler::continue_answer wizard_error_handler::ask_continue(
    const std::string& message) {
  const std::wstring text = tk_acp_to_ucs2(message);
  wizard_sheet* sheet = wizard_sheet::get();
  return on_gui_thread<continue_answer>(
      [text, sheet] {
        dlg_error_continue dialog(dialog_owner(), dialog_caption(), text, closing_test(sheet));
        const int result = dialog.ShowModal();
        return continue_answer{result, dialog.dont_show_again()};
      },
      // A closing wizard ends the caller's work as Abort would.
      continue_answer{dlg_error_continue::kAbort, false});
}

void wizard_error_handler::report_internal(const tk_exception& failure) {
  tk_log_message(tk_log_user, "Internal error:\n%s", failure.what());
  // The X clipboard loses a copied text when its owner ends, and the
  // process ends now: the report stays readable on standard error.
  std::cerr << "Internal error:\n" << failure.what() << std::endl;
  const std::wstring text = tk_acp_to_ucs2(failure.what());
  wizard_sheet* sheet = wizard_sheet::get();
  on_gui_thread<int>(
      [text, sheet] {
        const std::string product =
            wizard_sheet::is_initialized() ? tk_ucs2_to_ansi(sheet->title()) : std::string();
        dlg_error_ex dialog(dialog_owner(), dialog_caption(), text, product, closing_test(sheet));
        return dialog.ShowModal();
      },
      wxID_OK);
  // Nothing is listed: the process ends, with the callers' clean-up.
  throw tk_process_exit{};
}
