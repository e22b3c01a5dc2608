// The token handler of export version 7 dumps, which carry no LOB values
// after their rows.
#pragma once

#include "oracle_dump/ora_dump_reader_th.h"

class ora_dump_reader_th_7 : public ora_dump_reader_th {
 public:
  explicit ora_dump_reader_th_7(ora_dump_reader& reader);
  ~ora_dump_reader_th_7() override;

  void reset_skip_blob_flag() override;

  void skip_field_description(std::istream& stream, udb_schema& schema) override;
};
