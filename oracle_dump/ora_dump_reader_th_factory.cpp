// The handler choice.
#include "oracle_dump/ora_dump_reader_th_factory.h"

#include <new>

#include "TK/tk_log.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_reader_th_10.h"
#include "oracle_dump/ora_dump_reader_th_7.h"
#include "oracle_dump/ora_dump_reader_th_8.h"
#include "oracle_dump/ora_dump_reader_th_9.h"

std::unique_ptr<ora_dump_reader_th> ora_dump_reader_th_factory::create_token_handler(
    ora_dump_reader& reader, uint32_t version, uint32_t kind, const std::string& header_text) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th_factory::create_token_handler(%d)",
                 static_cast<int>(kind));
  switch (kind) {
    case 1:
    case 2:
      return std::unique_ptr<ora_dump_reader_th>(
          new (std::nothrow) ora_dump_pump_reader_th(reader, static_cast<int32_t>(version)));
    case 7:
      return std::unique_ptr<ora_dump_reader_th>(new (std::nothrow) ora_dump_reader_th_7(reader));
    case 8: {
      auto* handler = new (std::nothrow) ora_dump_reader_th_8(reader);
      if (handler != nullptr && !header_text.empty()) handler->set_export_version(header_text);
      return std::unique_ptr<ora_dump_reader_th>(handler);
    }
    case 9:
      return std::unique_ptr<ora_dump_reader_th>(new (std::nothrow) ora_dump_reader_th_9(reader));
    default:
      return std::unique_ptr<ora_dump_reader_th>(new (std::nothrow) ora_dump_reader_th_10(reader));
  }
}
