/*
 * Builds small export dumps in memory as byte strings and measures converted scripts by counting
 * pieces of text. Both builders drive one statement writer in a fixed order: header, then for each
 * table its marker, definition, rows and end, and last the exit trailer, before the bytes are
 * taken. Header, rows and descriptors all have to name the same export form. The script helpers
 * know nothing of the dumps and rely on the exact spelling of the INSERT and LOCK statements.
 */
#include "tests/wizard/work_dumps.h"

#include <vector>

#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"

namespace work_dumps {

namespace {

using dumpgen::export_form;
namespace desc = dumpgen::desc_type;

// Rows are numbered from 1, so the second row of SMALL holds 2 and "SMALL_2". The name with its
// number has to fit the 20 characters of the column.
void add_table(dumpgen::statement_writer& writer, const std::string& name, size_t rows) {
  writer.table_marker(name);
  writer.create_table(name, "\"ID\" NUMBER(10, 0), \"NAME\" VARCHAR2(20)");
  std::vector<std::string> cells;
  cells.reserve(rows);
  for (size_t i = 0; i < rows; ++i) {
    cells.push_back(dumpgen::row(export_form::v10,
                                 {dumpgen::cell(dumpgen::oracle_number(std::to_string(i + 1))),
                                  dumpgen::cell(name + "_" + std::to_string(i + 1))}));
  }
  dumpgen::insert_block(
      writer, name, "\"ID\", \"NAME\"",
      dumpgen::descriptor_block(export_form::v10, {{desc::number, 22}, {desc::varchar2, 20}}),
      cells);
  writer.end_table();
}

}  // namespace

std::string two_tables_dump(size_t small_rows, size_t big_rows) {
  dumpgen::statement_writer writer(dumpgen::header_for(export_form::v10));
  add_table(writer, "SMALL", small_rows);
  add_table(writer, "BIG", big_rows);
  writer.exit_trailer();
  return writer.bytes();
}

// Keys 1 to 10 come first and the duplicates after them: {3} gives eleven rows, the last a full
// copy of the third. A number outside 1 to 10 would only add a new key.
std::string duplicate_keys_dump(const std::vector<int>& duplicates) {
  dumpgen::statement_writer writer(dumpgen::header_for(export_form::v10));
  writer.table_marker("EMP");
  writer.create_table("EMP", "\"EMPNO\" NUMBER(4, 0), \"ENAME\" VARCHAR2(10)");
  std::vector<int> numbers;
  for (int i = 1; i <= 10; ++i) numbers.push_back(i);
  numbers.insert(numbers.end(), duplicates.begin(), duplicates.end());
  std::vector<std::string> rows;
  for (const int number : numbers) {
    rows.push_back(dumpgen::row(export_form::v10,
                                {dumpgen::cell(dumpgen::oracle_number(std::to_string(number))),
                                 dumpgen::cell("E" + std::to_string(number))}));
  }
  dumpgen::insert_block(
      writer, "EMP", "\"EMPNO\", \"ENAME\"",
      dumpgen::descriptor_block(export_form::v10, {{desc::number, 22}, {desc::varchar2, 10}}),
      rows);
  // The key follows the rows in the dump, so the repeated numbers are already there when it is
  // declared.
  writer.alter_primary_key("EMP", "PK_EMP", "\"EMPNO\"");
  writer.end_table();
  writer.exit_trailer();
  return writer.bytes();
}

// The search moves on by one character, so overlapping matches count: "aa" is found twice in
// "aaa".
size_t count(const std::string& text, const std::string& needle) {
  size_t found = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++found;
  return found;
}

size_t rows_inserted(const std::string& script, const std::string& table) {
  const std::string head = "INSERT INTO `" + table + "`";
  size_t rows = 0;
  for (size_t at = script.find(head); at != std::string::npos; at = script.find(head, at + 1)) {
    // The count stops at the end of this statement, so rows of a later INSERT are not added here.
    // Without an end it runs to the end of the script.
    const size_t end = script.find(";\r\n", at);
    // A statement has one row more than it has separators: "(1), (2), (3)" holds two, which makes
    // 3. A text value containing "), (" would be counted as well.
    rows += 1 + count(script.substr(at, end == std::string::npos ? end : end - at), "), (");
  }
  return rows;
}

bool has_closing_text(const std::string& script) {
  size_t end = script.find_last_not_of("\r\n");
  if (end == std::string::npos || script[end] != ';') return false;
  // The backtick keeps "UNLOCK TABLES;" from matching the first search. A script with no locks
  // passes, 0 against 0.
  return count(script, "LOCK TABLES `") == count(script, "UNLOCK TABLES;");
}

}  // namespace work_dumps
