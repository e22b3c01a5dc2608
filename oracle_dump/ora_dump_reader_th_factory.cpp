// The handler choice.
#include "oracle_dump/ora_dump_reader_th_factory.h"

#include "TK/tk_log.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_reader_th_10.h"
#include "oracle_dump/ora_dump_reader_th_7.h"
#include "oracle_dump/ora_dump_reader_th_8.h"
#include "oracle_dump/ora_dump_reader_th_9.h"

// Builds the handler that matches kind and passes its ownership to the caller; version reaches
// only the Data Pump handler, and header_text only the version 8 one.
std::unique_ptr<ora_dump_reader_th> ora_dump_reader_th_factory::create_token_handler(
    ora_dump_reader& reader, uint32_t version, uint32_t kind, const std::string& header_text) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th_factory::create_token_handler(%d)",
                 static_cast<int>(kind));
  switch (kind) {
    case pump_file_v1:
    case pump_file_v2:
      return std::make_unique<ora_dump_pump_reader_th>(reader, static_cast<int32_t>(version));
    case export_v7:
      return std::make_unique<ora_dump_reader_th_7>(reader);
    case export_v8: {
      auto handler = std::make_unique<ora_dump_reader_th_8>(reader);
      // With an empty text the version stays 0.0.0, and the handler then reads the LOB flag from
      // each description block instead of deriving it from the patch number.
      if (!header_text.empty()) handler->set_export_version(header_text);
      return handler;
    }
    case export_v9:
      return std::make_unique<ora_dump_reader_th_9>(reader);
    default:
      return std::make_unique<ora_dump_reader_th_10>(reader);
  }
}
