// Shared pieces of the row tests: opening a table of a generated or real
// dump and reading its rows as text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UDB/udb_record.h"
#include "oracle_dump/ora_dump_table.h"
#include "tests/oracle_dump/catalogue_fixture.h"
#include "tests/support/expect_failure.h"

namespace rows_test {

// A cell as text: NULL, 0x and hex digits for bytes, else the value's text.
std::string describe(const ole_variant& value);
// The cells of a record in schema order.
std::vector<std::string> describe(const udb_record& record);

// Every row of a table through reset, is_eof, get_item1 and next. Stops at
// the first exception (whose message goes to error when given) or after
// limit rows.
std::vector<std::vector<std::string>> read_rows(udb_recordset& table, std::string* error = nullptr,
                                                size_t limit = SIZE_MAX);

using test_support::failure;
using test_support::failure_of;

class rows_fixture : public catalogue_test::catalogue_fixture {
 protected:
  std::unique_ptr<ora_dump_file> m_file;

  // Opens bytes and the named table of them.
  std::unique_ptr<udb_recordset> open_table(const std::string& bytes, const std::wstring& name);
  // Opens bytes and reads every row of every table, each table up to
  // limit + 1 rows or its first error; the number of rows read.
  size_t read_everything(const std::string& bytes, size_t limit);
};

}  // namespace rows_test
