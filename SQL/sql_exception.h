// The MySQL failures of the destination side.
//
// sql_exception carries the server's (or the client library's) own text and
// number: code 0x400000 plus the error number, kind 0, so the user may go on
// with the next row. It must be built right after the failing call, before
// any other call on the same connection replaces the error.
#pragma once

#include <mysql.h>

#include <string>

#include "TK/tk_exception.h"

class sql_exception : public tk_exception {
 public:
  // The error of the engine's connection; an internal error when no engine
  // exists.
  sql_exception();
  // The error of this connection.
  explicit sql_exception(MYSQL* connection);
  // A text and error number taken by the caller (a statement handle's).
  sql_exception(const std::string& message, unsigned error_number);
};

// A server whose authentication the program cannot answer (4.1.0 with a
// password); kind 1.
class sql_auth_not_supported_exception : public tk_exception {
 public:
  sql_auth_not_supported_exception();
};

// A prepared statement could not be prepared, bound or sent; kind 1.
class sql_prep_stmt_failed_exception : public tk_exception {
 public:
  sql_prep_stmt_failed_exception();
};

// Whether the client library's error number says the connection to the
// server is gone (it went away, or was lost during a query).
bool sql_is_connection_lost(unsigned error_number);
// Whether the failure is such an error of the client library.
bool sql_is_connection_lost(const tk_exception& failure);

// The failure of a prepared statement's step: the statement's own error
// when the connection is gone, so that the caller sees the lost connection;
// else sql_prep_stmt_failed_exception.
[[noreturn]] void sql_throw_statement_failure(MYSQL_STMT* statement);
