// Chooses the token handler of a dump by its format and version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oracle_dump/ora_dump_reader_th.h"

class ora_dump_reader_th_factory {
 public:
  // A new handler of the dump that reader opened, for kind (classic dumps:
  // the export version; Data Pump:
  // the minor file version), or null when memory runs out. Kinds 1 and 2
  // give the Data Pump handler with version as its file version, 7, 8 and 9
  // their own handlers, every other kind the version 10 handler. The header
  // text of a version 8 dump gives its exact export version.
  static std::unique_ptr<ora_dump_reader_th> create_token_handler(ora_dump_reader& reader,
                                                                  uint32_t version, uint32_t kind,
                                                                  const std::string& header_text);
};
