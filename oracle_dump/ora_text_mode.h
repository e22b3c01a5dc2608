// Whether a dump looks transferred in text mode: a file transfer in text
// mode turns every line feed into CR LF, all through the binary data, so
// that no offset or length of the dump holds after the first one.
#pragma once

#include <cstdint>
#include <istream>

// A classic dump: its header's first line ends in CR LF.
bool ora_classic_lines_end_in_cr_lf(std::istream& stream);

// A Data Pump dump: the file is longer than its header says (the header
// read with its CR LFs undone) by exactly the line feeds it holds, and
// each of them follows a CR. The search stops at the first line feed
// without one, so a dump in binary form is read no further than that.
bool ora_pump_transferred_in_text_mode(std::istream& stream, int64_t length);
