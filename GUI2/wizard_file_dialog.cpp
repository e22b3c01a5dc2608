// The file dialogs of the pages, shown through one replaceable function.
#include "GUI2/wizard_file_dialog.h"

#include <wx/filedlg.h>

#include <cwctype>
#include <utility>

#include "TK/tk_assert.h"
#include "TK/tk_file_name.h"
#include "TK/tk_log.h"
#include "TK/tk_system.h"

namespace {

// Replaced by tests only; used on the GUI thread.
file_dialog_runner& current_runner() {
  static file_dialog_runner runner = run_toolkit_file_dialog;
  return runner;
}

}  // namespace

file_dialog_runner set_file_dialog_runner(file_dialog_runner runner) {
  if (!runner) runner = run_toolkit_file_dialog;
  return std::exchange(current_runner(), std::move(runner));
}

std::optional<std::wstring> run_toolkit_file_dialog(const file_dialog_settings& settings) {
  // No wxFD_CHANGE_DIR: the current directory stays as it is.
  wxFileDialog dialog(settings.owner, settings.title, settings.folder, settings.name,
                      settings.filter, settings.style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath().ToStdWstring();
}

std::wstring file_dialog_default_folder() { return tk_get_user_home_wpath(); }

std::wstring file_dialog_start_folder(const std::wstring& path, const std::wstring& near) {
  if (!path.empty()) return tk_file_wname(path).get_folder();
  if (!near.empty()) return tk_file_wname(near).get_folder();
  return file_dialog_default_folder();
}

file_dialog::file_dialog(wxWindow* owner, const file_dialog_text& text, const std::wstring& path,
                         long style, const std::wstring& near)
    : m_path(path) {
  tk_log_wmessage(tk_log_trace, L"file_dialog::ctor(%s)", path.c_str());
  m_settings.owner = owner;
  m_settings.title = text.title;
  m_settings.filter = text.filter;
  m_settings.folder = file_dialog_start_folder(path, near);
  // An empty path fills in no name.
  if (!path.empty()) m_settings.name = tk_file_wname(path).name;
  m_settings.style = style;
}

std::wstring extension_filter(const std::wstring& kind, const std::wstring& extension) {
  std::wstring lower = L"*.";
  std::wstring upper = L"*.";
  std::wstring either = L"*.";
  for (const wchar_t c : extension) {
    lower += static_cast<wchar_t>(std::towlower(c));
    upper += static_cast<wchar_t>(std::towupper(c));
    if (std::iswalpha(c))
      either += std::wstring(L"[") + lower.back() + upper.back() + L"]";
    else
      either += c;
  }
  return kind + L" (." + extension + L")|" + lower + L";" + upper + L";" + either +
         L"|All Files (*.*)|*.*";
}

std::optional<std::wstring> file_dialog::run() const { return current_runner()(m_settings); }

open_file_dialog::open_file_dialog(wxWindow* owner, const file_dialog_text& text,
                                   const std::wstring& path, const std::wstring& near)
    : file_dialog(owner, text, path, wxFD_OPEN | wxFD_FILE_MUST_EXIST, near) {}

bool open_file_dialog::show() {
  tk_log_message(tk_log_trace, "open_file_dialog::show");
  std::optional<std::wstring> chosen = run();
  if (!chosen) return false;
  m_path = std::move(*chosen);
  return true;
}

save_file_dialog::save_file_dialog(wxWindow* owner, const file_dialog_text& text,
                                   const std::wstring& path, const std::wstring& extension,
                                   const std::wstring& near)
    : file_dialog(owner, text, path, wxFD_SAVE, near) {
  TK_ASSERT(!extension.empty(), "g_f_dlg", 111);
  m_extension = extension.front() == L'.' ? extension : L"." + extension;
}

bool save_file_dialog::show() {
  tk_log_message(tk_log_trace, "save_file_dialog::show");
  std::optional<std::wstring> chosen = run();
  if (!chosen) return false;
  m_path = std::move(*chosen);
  // Any occurrence counts: "my.sql.old" keeps its name.
  if (m_path.find(m_extension) == std::wstring::npos) m_path += m_extension;
  return true;
}
