// The opening of a Data Pump metadata block.
#include "oracle_dump/ora_pump_opening.h"

#include <string>

#include "oracle_dump/ora_shifted_head.h"

namespace {

constexpr std::string_view kOpening = "<?xml version=\"1.0\"?><ROWSET><ROW>";
// Two changed bytes of 34 are damage; more would match unrelated text.
constexpr size_t kMostChanged = 2;

std::string utf16_opening() {
  std::string out;
  for (const char c : kOpening) {
    out += '\0';
    out += c;
  }
  return out;
}

// Whether bytes hold the opening's XML declaration whole and then only
// zero bytes to the opening's end: a block of zeros written over the rest.
bool zeroed_after_declaration(std::string_view bytes, std::string_view opening, bool utf16) {
  const size_t declaration = (utf16 ? 2 : 1) * kOpening.find("<ROWSET>");
  size_t whole = 0;
  while (whole < opening.size() && bytes[whole] == opening[whole]) ++whole;
  if (whole < declaration || whole == opening.size()) return false;
  for (size_t i = whole; i < opening.size(); ++i)
    if (bytes[i] != '\0') return false;
  return true;
}

}  // namespace

std::string_view ora_pump_opening(bool utf16) {
  static const std::string wide = utf16_opening();
  return utf16 ? std::string_view(wide) : kOpening;
}

pump_opening_match ora_pump_match_opening(std::string_view bytes, bool utf16) {
  const std::string_view opening = ora_pump_opening(utf16);
  if (bytes.size() < opening.size()) return pump_opening_match::none;
  if (zeroed_after_declaration(bytes, opening, utf16)) return pump_opening_match::damaged;
  size_t changed = 0;
  for (size_t i = 0; i < opening.size(); ++i)
    if (bytes[i] != opening[i] && ++changed > kMostChanged) return pump_opening_match::none;
  return changed == 0 ? pump_opening_match::whole : pump_opening_match::damaged;
}

size_t ora_pump_find_shifted_opening(std::string_view window, size_t slack, bool utf16) {
  const std::string_view opening = ora_pump_opening(utf16);
  for (size_t start = 0; start <= 2 * slack && start < window.size(); ++start)
    if (ora_shifted_head_length(window.substr(start), opening) != 0) return start;
  return std::string_view::npos;
}
