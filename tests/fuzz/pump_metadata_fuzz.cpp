// The Data Pump metadata: any bytes must end in a catalogue, a table
// definition or a logged failure, never a crash, an internal error, a read
// outside a buffer, a fetch of anything outside the input or a hang.
//
// Input: byte 0 picks the path: 0 the catalogue pass over the rest as XML
// text, 1 a table description of the rest; any other byte opens the whole
// input as a dump (so real dumps seed the block search and every table's
// opening).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "UDB/udb_recordset.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_parser.h"
#include "oracle_dump/ora_dump_reader.h"
#include "tests/fuzz/fuzz_scratch_folder.h"

namespace {

struct quiet_error_handler : error_handler {
  void handle(const tk_exception&, bool) override {}
};

class fuzz_table : public udb_recordset {
 public:
  fuzz_table() : udb_recordset(L"T") {}
  void append_record(udb_record&) override {}
};

void open_dump(ora_dump_reader& reader, const std::string& bytes) {
  static fuzz_scratch_folder folder("pump_metadata_fuzz");
  std::error_code ignored;
  std::filesystem::remove(folder.dump_path().replace_extension(".wpc"), ignored);
  std::unique_ptr<ora_dump_file> file;
  try {
    file = reader.open(std::make_unique<dump_memory_source>(bytes), folder.dump_path());
  } catch (const tk_exception&) {
    return;  // compressed or encrypted
  }
  if (file == nullptr) __builtin_trap();
  if (file->get_catalogue() == nullptr) return;
  for (const auto& [name, table] : *file->get_catalogue()) {
    try {
      file->get_table(name, 0);
    } catch (const tk_exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quiet_error_handler errors;
  static ora_dump_reader reader;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] > 1) {
    open_dump(reader, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
  }
  xml_platform platform;
  ora_dump_file_context::index_map indices;
  ora_dump_parser parser(data[0] == 1, reader.get_num2bigint());
  parser.set_global_indices(&indices);
  if (data[0] == 0) {
    parser.parse_database_objects(text.data(), text.size());
  } else {
    fuzz_table table;
    parser.parse_table_description(text.data(), text.size(), &table, nullptr);
  }
  return 0;
}
