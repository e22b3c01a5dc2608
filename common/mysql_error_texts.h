// The texts the user sees for known MySQL errors instead of the server's
// message, one table for every front end: the codes are those an
// sql_exception carries (0x400000 plus the MySQL error number).
#pragma once

#include <span>

#include "TK/tk_error_converter.h"

std::span<const tk_error_row> mysql_error_texts();
