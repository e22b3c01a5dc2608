// A small classic dump written by dumpgen: DEPT (4 rows, primary key),
// EMP (14 rows, HIREDATE holds dates only) and BONUS (no rows). In a damaged
// copy, EMP's last row claims more bytes than the table holds.
#pragma once

#include <string>

namespace convertor_test {

std::string scott_dump_bytes(bool damaged = false);

}  // namespace convertor_test
