// The common members of token handlers.
#include "oracle_dump/ora_dump_reader_th.h"

#include "UDB/udb_record.h"

// Supplies the defaults that version handlers inherit or override: LOB values follow the rows, 2
// bytes precede them, and the value decoders swap byte order.
ora_dump_reader_th::ora_dump_reader_th(ora_dump_reader& reader, int16_t skip_blob_flag)
    : m_skip_blob_flag(skip_blob_flag), m_reader(reader) {}

ora_dump_reader_th::~ora_dump_reader_th() = default;

bool ora_dump_reader_th::has_lob_prefix() const { return true; }

void ora_dump_reader_th::reset_skip_blob_flag() { m_skip_blob_flag = 0; }

bool ora_dump_reader_th::needs_byte_swap() const { return true; }
