// Shared pieces of the row tests.
#include "tests/oracle_dump/rows_fixture.h"

#include <cstdio>

#include "TK/tk_exception.h"

namespace rows_test {

std::string describe(const ole_variant& value) {
  if (value.get_type() == VT_EMPTY) return "NULL";
  if (value.get_type() == (VT_ARRAY | VT_UI1)) {
    const uint8_t* data = nullptr;
    std::string holder;
    const size_t count = value.get_bytes(&data, holder);
    std::string text = "0x";
    char digits[3];
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(digits, sizeof digits, "%02X", data[i]);
      text += digits;
    }
    return text;
  }
  return value.to_string();
}

std::vector<std::string> describe(const udb_record& record) {
  std::vector<std::string> cells;
  for (const udb_field* field : record) cells.push_back(describe(*field));
  return cells;
}

std::vector<std::vector<std::string>> read_rows(udb_recordset& table, std::string* error,
                                                size_t limit) {
  std::vector<std::vector<std::string>> rows;
  try {
    table.reset();
    while (!table.is_eof() && rows.size() < limit) {
      const udb_record* record = table.get_item1();
      if (record == nullptr) {
        if (error != nullptr) *error = "null record";
        return rows;
      }
      rows.push_back(describe(*record));
      table.next();
    }
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
  }
  return rows;
}

std::unique_ptr<udb_recordset> rows_fixture::open_table(const std::string& bytes,
                                                        const std::wstring& name) {
  m_file = open_bytes(bytes);
  return m_file->get_table(name, 0);
}

size_t rows_fixture::read_everything(const std::string& bytes, size_t limit) {
  m_file.reset();
  m_file = open_bytes(bytes);
  size_t rows = 0;
  for (const std::wstring& name : m_file->get_table_names()) {
    try {
      auto table = m_file->get_table(name, 0);
      rows += read_rows(*table, nullptr, limit + 1).size();
    } catch (const tk_exception&) {
      // A table that cannot be opened reads no rows.
    }
  }
  return rows;
}

}  // namespace rows_test
