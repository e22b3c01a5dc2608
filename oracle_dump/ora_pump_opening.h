// The opening every metadata block of a Data Pump dump starts with,
// "<?xml version="1.0"?><ROWSET><ROW>", in 8-bit or big-endian UTF-16
// form, and how bytes found in a dump compare with it. A block whose
// opening has a changed byte is still a block: found, it can be reported;
// passed over, what it defines would vanish without a word.
#pragma once

#include <cstddef>
#include <string_view>

enum class pump_opening_match {
  none,     // not an opening
  whole,    // the opening as Oracle writes it
  damaged,  // the opening with a byte or two changed, or zero bytes in
            // place of what follows its XML declaration
};

// The opening's bytes in one form.
std::string_view ora_pump_opening(bool utf16);

// Where the opening's two "?" stand in its 8-bit form.
inline constexpr size_t ora_pump_opening_first_question = 1;
inline constexpr size_t ora_pump_opening_second_question = 19;

// How bytes (from the place the opening would start) compare with the
// opening; bytes shorter than the opening match none.
pump_opening_match ora_pump_match_opening(std::string_view bytes, bool utf16);

// An opening with 1 to 3 bytes taken out or put in at one place (a shift)
// found in window, which holds the bytes from slack before the place the
// opening would start: where in window it starts, or npos for none.
size_t ora_pump_find_shifted_opening(std::string_view window, size_t slack, bool utf16);
