// Version 7 token handler.
#include "oracle_dump/ora_dump_reader_th_7.h"

// Starts and resets the LOB flag at 1, so a table begins expecting no LOB values.
ora_dump_reader_th_7::ora_dump_reader_th_7(ora_dump_reader& reader)
    : ora_dump_reader_th(reader, 1) {}

ora_dump_reader_th_7::~ora_dump_reader_th_7() = default;

void ora_dump_reader_th_7::reset_skip_blob_flag() { m_skip_blob_flag = 1; }
