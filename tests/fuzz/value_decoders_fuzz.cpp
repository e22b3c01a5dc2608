// The value decoders of the token handlers: any bytes, any length word and
// any column type must give a value or a tk_exception, never a crash, an
// internal error, a read outside a buffer or a hang.
//
// Input: byte 0 picks the decoder, byte 1 the handler and the column type,
// bytes 2-5 a length (the decoders take 16 or 32 bits of it), byte 6 the
// character sets of the dump; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "TK/error_handler.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_reader_th_factory.h"
#include "oracle_dump/t_orcale_ftd.h"

namespace {

struct quiet_error_handler : error_handler {
  void handle(const tk_exception&, bool) override {}
};

struct column_kind {
  VARTYPE vartype;
  int32_t code;
};

constexpr column_kind kColumns[] = {
    {VT_I1, ora_code::number},       {VT_I2, ora_code::number},
    {VT_I4, ora_code::number},       {VT_I8, ora_code::number},
    {VT_R8, ora_code::number},       {VT_DECIMAL, ora_code::number},
    {VT_R8, ora_code::binary_float}, {VT_R4, ora_code::number},
    {VT_DATE, ora_code::date},       {VT_DATE, ora_code::timestamp},
    {VT_DATE, ora_code::object},     {VT_BSTR, ora_code::interval},
    {VT_BSTR, ora_code::varchar2},   {VT_BSTR, ora_code::nvarchar2},
    {VT_BLOB, ora_code::blob},       {VT_BLOB, ora_code::raw},
    {VT_BLOB, ora_code::long_raw},   {VT_BLOB, ora_code::long_},
    {VT_BLOB, ora_code::object},
};

constexpr uint32_t kHandlerKinds[] = {7, 8, 9, 10, 2};
// Session/CHAR set, NCHAR set.
constexpr uint16_t kCharsets[][2] = {{178, 2000}, {873, 2000}, {852, 871}, {171, 873}, {1, 2000}};
constexpr uint16_t kLobCharsets[] = {0, 178, 871, 873, 2000, 852, 5, 9999};

std::string be16(uint16_t value) {
  return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// A classic version 10 header with the given character sets.
std::string header(const uint16_t (&sets)[2]) {
  return "\x03" + be16(sets[0]) + "EXPORT:V10.02.01\nDSCOTT\nRUSERS\n2048\n0\n20\n0\n" +
         be16(sets[0]) + be16(sets[0]) + be16(sets[1]) + be16(32) + std::string("\0\x0A\0", 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quiet_error_handler errors;
  static ora_dump_reader reader;
  constexpr size_t kPrefix = 7;
  if (size < kPrefix) return 0;
  const uint8_t op = data[0];
  const uint8_t pick = data[1];
  const uint32_t length = data[2] | data[3] << 8 | uint32_t{data[4]} << 16 | uint32_t{data[5]} << 24;
  const auto word = static_cast<uint16_t>(length);
  reader.read_header(std::make_unique<dump_memory_source>(
                         header(kCharsets[data[6] % std::size(kCharsets)])),
                     "fuzz");

  const auto handler = ora_dump_reader_th_factory::create_token_handler(
      reader, 0, kHandlerKinds[pick % std::size(kHandlerKinds)], "EXPORT:V08.01.07");
  dump_stream stream(std::make_unique<dump_memory_source>(
      std::string(reinterpret_cast<const char*>(data) + kPrefix, size - kPrefix)));
  const column_kind column = kColumns[pick % std::size(kColumns)];
  const uint16_t charset = kLobCharsets[(pick >> 4) % std::size(kLobCharsets)];
  uint32_t count = 0;
  try {
    switch (op % 8) {
      case 0:
        handler->get_ole_value(column.vartype, column.code, stream, word);
        break;
      case 1:
        handler->get_ole_value(column.vartype, column.code, stream, length);
        break;
      case 2:
        handler->get_long_value(stream, word, charset);
        break;
      case 3:
        handler->get_longraw_value(stream, (op & 0x80) != 0 ? 0xFFFD : word);
        break;
      case 4:
        handler->get_blob_value(stream, count, (op & 0x80) != 0 ? VT_BSTR : VT_BLOB, charset);
        break;
      case 5:
        handler->get_clob_value(stream, count, charset);
        break;
      case 6:
        handler->get_multi_string_value(stream, word & 0xFF, column.code);
        break;
      default:
        handler->get_floating_value1(stream, word & 0x1F);
        break;
    }
  } catch (const tk_mail_assertion&) {
    __builtin_trap();
  } catch (const tk_exception&) {
  }
  return 0;
}
