// Version 9 token handler.
#include "oracle_dump/ora_dump_reader_th_9.h"

#include "TK/tk_log.h"
#include "oracle_dump/ora_chunk_list.h"

// Adapts the version 8 handler to version 9 dumps: no byte swap, and LONG RAW values whose length
// word picks one of two chunk formats. Either way the pieces end up in one byte string, which
// becomes the returned variant.
ora_dump_reader_th_9::ora_dump_reader_th_9(ora_dump_reader& reader)
    : ora_dump_reader_th_8(reader) {}

ora_dump_reader_th_9::~ora_dump_reader_th_9() = default;

bool ora_dump_reader_th_9::needs_byte_swap() const { return false; }

ole_variant ora_dump_reader_th_9::get_longraw_value(std::istream& stream, uint32_t length_word) {
  std::string bytes;
  if (length_word == 0xFFFD) {
    tk_log_message(tk_log_detail, "oracle_tokens::__LONG_RAW_DATA == a_length");
    bytes = longraw_chunks(stream, false);
  } else {
    tk_log_message(tk_log_detail, "oracle_tokens::__LONG_RAW_DATA != a_length");
    // The word already read is the first chunk's length, so that chunk is read before
    // marked_chunks takes over.
    bytes = ora_chunk_list::read_value(stream, length_word);
    ora_chunk_list::marked_chunks(stream, bytes);
  }
  tk_log_message(tk_log_detail, "ora_dump_reader_th_9::get_longraw_value - END");
  return byte_string(bytes);
}
