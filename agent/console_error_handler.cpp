// Console error reports and the table of texts for known MySQL errors.
#include "agent/console_error_handler.h"

#include <algorithm>
#include <iterator>

#include "TK/tk_log.h"
#include "TK/tk_process_exit.h"
#include "agent/console_services.h"

namespace {

constexpr int kMySqlBase = 0x400000;

constexpr const char* kConnectText =
    "Cannot connect to the MySQL server. Check to verify that MySQL server\n"
    "is launched and the correct host/port values were given.";
constexpr const char* kAuthText =
    "The program does not support authentication protocol requested by server.\n"
    "See 'Troubleshooting' article of the product documentation.";

// MySQL error numbers and the texts the user sees for them.
const tk_error_row kMySqlTexts[] = {
    {kMySqlBase + 1044,
     "Access denied. Ask your system administrator to grant you\n"
     "the necessary privileges to write into the database."},
    {kMySqlBase + 1045,
     "Access denied. Verify the user name and password are correct, and you have\n"
     "the necessary privileges to connect to the target MySQL server."},
    {kMySqlBase + 1062,
     "Duplicate field values being used for an unique index were found.\n"
     "See 'Troubleshooting' article of the product documentation\n"
     "for solution."},
    {kMySqlBase + 1071,
     "Primary key in the original database is too long.\n"
     "Restart the program with \"Skip converting indexes\"\n"
     "checkbox selected in order to resolve the conflict.\n"},
    {kMySqlBase + 1130,
     "You are not allowed to connect to the destination MySQL server.\n"
     "Ask your system administrator to grant you necessary privileges\n"
     "to create new databases on target MySQL server."},
    {kMySqlBase + 1051,
     "Failed to overwrite MySQL database. It is being used by\n"
     "another application. Specify a different destination name."},
    // The MariaDB client library reports a refused TCP connection as 2002
    // where the MySQL one says 2003.
    {kMySqlBase + 2002, kConnectText},
    {kMySqlBase + 2003, kConnectText},
    {kMySqlBase + 2005, kConnectText},
    {kMySqlBase + 2006,
     "Transferred value is too big. Increase MySQL max packet size and try\n"
     "again. See 'Troubleshooting' article of the product documentation."},
    {kMySqlBase + 1249, kAuthText},
    {kMySqlBase + 1250, kAuthText},
    {kMySqlBase + 1251, kAuthText},
};

}  // namespace

console_error_handler::console_error_handler(std::ostream& out)
    : texts(std::size(kMySqlTexts), kMySqlTexts), m_out(out) {}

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
  tk_log_message(tk_log_user, "Error:\n%s", message.c_str());
  std::replace(message.begin(), message.end(), '\n', ' ');
  if (!quiet) m_out << "Error:\n" << message << '\n' << std::flush;
  if (failure.get_kind() != tk_continuable) {
    tk_log_message(tk_log_detail, "Got 1-level error");
    throw tk_process_exit{};
  }
  tk_log_message(tk_log_detail, "Got 0-level error");
}
