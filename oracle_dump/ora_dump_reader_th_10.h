// The token handler of export versions 10 to 12, and of every version the
// other handlers do not claim (19 and 21 among them).
#pragma once

#include "oracle_dump/ora_dump_reader_th_9.h"

class ora_dump_reader_th_10 : public ora_dump_reader_th_9 {
 public:
  explicit ora_dump_reader_th_10(ora_dump_reader& reader);
  ~ora_dump_reader_th_10() override;

  bool needs_byte_swap() const override;

  void skip_field_description(std::istream& stream, udb_schema& schema) override;
};
