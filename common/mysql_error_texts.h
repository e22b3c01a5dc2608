// The texts the user sees for known MySQL errors instead of the server's
// message, one table for every front end: the codes are those an
// sql_exception carries (0x400000 plus the MySQL error number).
#pragma once

#include <cstdint>
#include <span>

#include "TK/tk_error_converter.h"

std::span<const tk_error_row> mysql_error_texts();

// Whether the error's own text (the server it was meant for and the client
// library's reason: a wrong host, a wrong port, a stopped server) follows
// the text above: for the failures to connect.
bool mysql_error_text_wants_reason(int32_t code);
