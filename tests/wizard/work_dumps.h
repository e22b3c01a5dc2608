// Dumps and script checks of the wizard's conversion tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace work_dumps {

// A classic dump of SMALL and BIG (ID NUMBER, NAME VARCHAR2(20)) with
// that many rows each.
std::string two_tables_dump(size_t small_rows, size_t big_rows);

// A classic dump of EMP (EMPNO NUMBER(4) with a primary key, ENAME): the
// numbers 1 to 10, then each of duplicates again.
std::string duplicate_keys_dump(const std::vector<int>& duplicates);

// Whether every table lock the script takes is released and the script
// ends on a complete statement: what a run that stopped half-way leaves
// when it closes the script.
bool has_closing_text(const std::string& script);

// How often needle occurs in text.
size_t count(const std::string& text, const std::string& needle);

// The rows a script inserts into table, in statements of one row or of
// many (the values of these dumps never hold "), (").
size_t rows_inserted(const std::string& script, const std::string& table);

}  // namespace work_dumps
