// Chooses the token handler of a dump by its format and version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oracle_dump/ora_dump_reader_th.h"

class ora_dump_reader_th_factory {
 public:
  // The kinds with a handler of their own: Data Pump minor file versions and
  // classic export versions. Every other kind reads as export version 10.
  enum handler_kind : uint32_t {
    pump_file_v1 = 1,
    pump_file_v2 = 2,
    export_v7 = 7,
    export_v8 = 8,
    export_v9 = 9,
  };

  // A new handler of the dump that reader opened, for kind (classic dumps:
  // the export version; Data Pump: the minor file version); the Data Pump
  // handler keeps version as its file version. The header text of a
  // version 8 dump gives its exact export version.
  static std::unique_ptr<ora_dump_reader_th> create_token_handler(ora_dump_reader& reader,
                                                                  uint32_t version, uint32_t kind,
                                                                  const std::string& header_text);
};
