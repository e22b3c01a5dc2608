// The engine's side of the wizard's log window.
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "TK/wizard_shell.h"

void wizard_shell::write_log(const std::wstring& text) {
  tk_log_wmessage(tk_log_detail, L"wizard_shell::write_log(%s)", text.c_str());
  append_log(text);
}

void wizard_shell::write_log(const std::string& text) { write_log(tk_acp_to_ucs2(text)); }

void tk_write_wizard_log(const std::string& text) {
  if (wizard_shell* shell = tk_singleton<wizard_shell>::get_if()) shell->write_log(text);
}

void tk_write_wizard_log(const std::wstring& text) {
  if (wizard_shell* shell = tk_singleton<wizard_shell>::get_if()) shell->write_log(text);
}

void tk_write_user_line(const std::string& text) {
  tk_log_message(tk_log_user, "%.*s", static_cast<int>(text.size() - 2), text.c_str());
  tk_write_wizard_log(text);
}
