// Version 10 token handler.
#include "oracle_dump/ora_dump_reader_th_10.h"

// Layers on the version 9 handler, replacing its descriptor-block step and keeping byte swapping
// on.
ora_dump_reader_th_10::ora_dump_reader_th_10(ora_dump_reader& reader)
    : ora_dump_reader_th_9(reader) {}

ora_dump_reader_th_10::~ora_dump_reader_th_10() = default;

bool ora_dump_reader_th_10::needs_byte_swap() const { return true; }
