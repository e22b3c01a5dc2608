// Whether a classic dump is whole: every export ends its dump with two
// lines "EXIT", after which only zero bytes fill up the last export buffer.
// A dump without them was cut short (a copy that stopped, a disk that
// filled up) and lost whatever the export wrote after its last byte, which
// the statements before the cut cannot tell.
#pragma once

#include <cstdint>
#include <string>

#include "oracle_dump/dump_stream.h"

// Whether the bytes before the zero filler at the end of the dump are the
// end lines. Reads the dump backwards from length and leaves the stream
// cleared at offset 0.
bool ora_dump_has_end_lines(dump_stream& stream, int64_t length);

// The report for a dump of length bytes that ends before its end, classic
// or Data Pump.
std::string ora_dump_cut_message(int64_t length);
