// Reading a dump header: any bytes must end in a header, the Data Pump
// branch, a damaged version word or a header cut short, without a crash, an
// assertion or a read outside a buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "TK/error_handler.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/ora_dump_reader.h"

namespace {

struct quiet_error_handler : error_handler {
  void handle(const tk_exception&, bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quiet_error_handler errors;
  static ora_dump_reader reader;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const ora_dump_header header =
      reader.read_header(std::make_unique<dump_memory_source>(bytes), "fuzz");
  const bool refused = header.damaged_version_at >= 0 || header.cut;
  if (!header.datapump && header.handler == nullptr && !refused) __builtin_trap();
  if (header.char_set < 0 || header.char_set > 2 || header.nchar_set < 0 || header.nchar_set > 2)
    __builtin_trap();
  // Decoding text of every kind must hold up too.
  reader.get_wstring(bytes.data(), bytes.size(), false);
  reader.get_wstring(bytes.data(), bytes.size(), true);
  return 0;
}
