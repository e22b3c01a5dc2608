// The token handler of export version 9 dumps.
#pragma once

#include "oracle_dump/ora_dump_reader_th_8.h"

class ora_dump_reader_th_9 : public ora_dump_reader_th_8 {
 public:
  explicit ora_dump_reader_th_9(ora_dump_reader& reader);
  ~ora_dump_reader_th_9() override;

  bool needs_byte_swap() const override;

  void skip_field_description(std::istream& stream, udb_schema& schema) override;

  // As version 8 for 0xFFFD lists; any other length word is the first of
  // a list of marked chunks (ora_chunk_list::marked_chunks).
  ole_variant get_longraw_value(std::istream& stream, uint32_t length_word) override;
};
