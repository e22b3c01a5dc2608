// The MySQL exceptions: texts, codes and kinds.
#include "SQL/sql_exception.h"

#include "SQL/sql_engine.h"
#include "TK/tk_log.h"

namespace {

constexpr int kMysqlCodeBase = 0x400000;

}  // namespace

sql_exception::sql_exception() : sql_exception(sql_engine::ptr()->get_connection()) {}

sql_exception::sql_exception(MYSQL* connection)
    : sql_exception(mysql_error(connection), mysql_errno(connection)) {}

sql_exception::sql_exception(const std::string& message, unsigned error_number)
    : tk_exception(message, tk_continuable) {
  // The number is kept as a 16-bit value, as every MySQL error number fits.
  set_code(kMysqlCodeBase + static_cast<int>(error_number & 0xFFFFu));
  tk_log_message(tk_log_trace, "sql_exception::sql_exception( msg=%s)", what());
  tk_log_message(tk_log_trace, "Got MySQL error code=%d", get_code());
}

sql_auth_not_supported_exception::sql_auth_not_supported_exception()
    : tk_exception(
          "The program does not support authentication protocol requested by server. See "
          "'Troubleshooting' article of the product documentation.",
          tk_error) {}

sql_prep_stmt_failed_exception::sql_prep_stmt_failed_exception()
    : tk_exception("Failed to execute prepared statement", tk_error) {
  set_code(0x400BB9);
}

bool sql_is_connection_lost(unsigned error_number) {
  // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_SERVER_LOST_EXTENDED.
  return error_number == 2006 || error_number == 2013 || error_number == 2055;
}

bool sql_is_connection_lost(const tk_exception& failure) {
  const int code = failure.get_code();
  return code > kMysqlCodeBase && sql_is_connection_lost(static_cast<unsigned>(code - kMysqlCodeBase)) &&
         dynamic_cast<const sql_exception*>(&failure) != nullptr;
}

void sql_throw_statement_failure(MYSQL_STMT* statement) {
  if (statement != nullptr && sql_is_connection_lost(mysql_stmt_errno(statement)))
    throw sql_exception(mysql_stmt_error(statement), mysql_stmt_errno(statement));
  throw sql_prep_stmt_failed_exception();
}
