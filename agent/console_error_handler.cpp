// Console error reports.
#include "agent/console_error_handler.h"

#include <algorithm>

#include "TK/tk_log.h"
#include "TK/tk_process_exit.h"
#include "agent/console_services.h"
#include "common/mysql_error_texts.h"

console_error_handler::console_error_handler(std::ostream& out)
    : texts(mysql_error_texts().size(), mysql_error_texts().data()), m_out(out) {}

console_error_handler::~console_error_handler() = default;

void console_error_handler::handle(const tk_exception& failure, bool no_stop) {
  (void)no_stop;
  tk_log_message(tk_log_trace, "error_handler::handle");
  // A progress line left open on standard output ends first, so that the
  // report starts a line of its own on the terminal.
  if (console_services* console = agent_console()) console->end_open_line();
  if (failure.get_kind() == tk_internal) {
    tk_log_message(tk_log_user, "Internal error:\n%s", failure.what());
    m_out << "Internal error: " << failure.what() << '\n' << std::flush;
    throw tk_process_exit{};
  }
  std::string message = context.empty() ? std::string() : context + ": ";
  const std::string known = texts.convert(failure.get_code());
  message += known.empty() ? std::string(failure.what()) : known;
  if (!known.empty() && mysql_error_text_wants_reason(failure.get_code()))
    message += "\n" + std::string(failure.what());
  tk_log_message(tk_log_user, "Error:\n%s", message.c_str());
  std::replace(message.begin(), message.end(), '\n', ' ');
  m_out << "Error:\n" << message << '\n' << std::flush;
  if (failure.get_kind() != tk_continuable) {
    tk_log_message(tk_log_detail, "Got 1-level error");
    throw tk_process_exit{};
  }
  tk_log_message(tk_log_detail, "Got 0-level error");
}
