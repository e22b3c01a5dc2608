// Reading every row of every table of a dump: any bytes must open and read
// to a row, an error or the end of each table, without a crash, an
// assertion, a hang or a read outside a buffer. The position cache goes to
// a scratch folder that is removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "tests/fuzz/fuzz_scratch_folder.h"

namespace {

struct quiet_error_handler : error_handler {
  void handle(const tk_exception&, bool) override {}
};

// Rows of one table; a row is at least two bytes, so more rows than bytes
// means the reading loops.
void read_table(ora_dump_file& file, const std::wstring& name, size_t size) {
  std::unique_ptr<udb_recordset> table;
  try {
    table = file.get_table(name, 0);
  } catch (const tk_exception&) {
    return;
  }
  size_t rows = 0;
  try {
    for (table->reset(); !table->is_eof();) {
      if (table->get_item1() == nullptr) return;
      if (++rows > size) __builtin_trap();
      try {
        table->next();
      } catch (const tk_exception&) {
        // Damage read past, as the conversion run takes it: the table has
        // moved on, and its following rows are read.
      }
    }
  } catch (const tk_exception&) {
    // A row that cannot be read ends the table.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quiet_error_handler errors;
  static ora_dump_reader reader;
  static fuzz_scratch_folder folder("dump_rows_fuzz");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::error_code ignored;
  std::filesystem::remove(folder.dump_path().replace_extension(".wpc"), ignored);
  std::unique_ptr<ora_dump_file> file;
  try {
    file = reader.open(std::make_unique<dump_memory_source>(bytes), folder.dump_path());
  } catch (const tk_exception&) {
    return 0;  // refused with a message, as a compressed or encrypted dump is
  }
  if (file == nullptr) return 0;
  for (const std::wstring& name : file->get_table_names()) read_table(*file, name, size);
  return 0;
}
