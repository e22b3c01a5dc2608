// GUID recognition in short texts.
#include "values/ole_guid_extractor.h"

#include <algorithm>
#include <string_view>

#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"

namespace {

constexpr size_t guid_length = 36;
// Texts of this length or more are not even trimmed.
constexpr size_t searched_limit = 91;
// A trimmed text holds a GUID only within these lengths.
constexpr size_t shortest_text = 36;
// The shortest named form takes 42 characters, "guid" plus 36 and two braces, so 45 leaves at most
// three others around or between them.
constexpr size_t longest_text = 45;

bool is_guid_character(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F') ||
         c == L'-';
}

// Callers pass exactly 36 characters. Dashes count anywhere, so even 36 dashes pass.
bool is_guid_text(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(), is_guid_character);
}

// Turns npos into -1 so that the log's %d shows a failed search plainly.
int trace_position(size_t position) {
  return position == std::wstring::npos ? -1 : static_cast<int>(position);
}

}  // namespace

ole_guid_extractor::ole_guid_extractor(const std::wstring& text) : position(-1), found(false) {
  initialize(text);
}

ole_guid_extractor::ole_guid_extractor(const std::string& text) : position(-1), found(false) {
  // Converting before the search makes position and the length limits count wide characters, not
  // bytes.
  initialize(tk_acp_to_ucs2(text));
}

// The result points into input's own characters, so it lasts only as long as they do, and
// initialize can subtract the two data pointers to get an offset.
std::wstring_view ole_guid_in_text(std::wstring_view input) {
  if (input.size() >= searched_limit) {
    tk_log_message(tk_log_detail, "Text is too long for GUID(1)");
    return {};
  }
  // Most texts are shorter than any GUID: trimming would only shorten them.
  if (input.size() < shortest_text) {
    tk_log_message(tk_log_detail, "Text is too short for GUID");
    return {};
  }
  const size_t first = input.find_first_not_of(L' ');
  // Reached by 36 to 90 blanks; without this return, substr would throw on npos.
  if (first == std::wstring_view::npos) {
    tk_log_message(tk_log_detail, "Text is too short for GUID");
    return {};
  }
  const std::wstring_view view = input.substr(first, input.find_last_not_of(L' ') - first + 1);
  const size_t length = view.size();
  if (length < shortest_text) {
    tk_log_message(tk_log_detail, "Text is too short for GUID");
    return {};
  }
  if (length > longest_text) {
    tk_log_message(tk_log_detail, "Text is too long for GUID(2)");
    return {};
  }
  if (length == guid_length) {
    tk_log_message(tk_log_detail, "Checking simple form (1)");
    if (!is_guid_text(view)) {
      tk_log_message(tk_log_detail, "Simple form (1) of GUID is NOT valid");
      return {};
    }
    return view;
  }
  if (length == guid_length + 2 && view.front() == L'{' && view.back() == L'}') {
    tk_log_message(tk_log_detail, "Checking simple form (2)");
    if (!is_guid_text(view.substr(1, guid_length))) {
      tk_log_message(tk_log_detail, "Simple form (2) of GUID is NOT valid");
      return {};
    }
    return view.substr(1, guid_length);
  }
  // Named form: "guid" (else "GUID"), later a '{', the GUID and a '}'.
  const size_t lower = view.find(L"guid");
  const size_t upper = view.find(L"GUID");
  tk_log_message(tk_log_detail, "Locating 'guid' (%d : %d)", trace_position(lower),
                 trace_position(upper));
  if (lower == std::wstring_view::npos && upper == std::wstring_view::npos) return {};
  // "guid" wins over "GUID" wherever each stands; the 4 skips the word itself.
  const size_t start = (lower != std::wstring_view::npos ? lower : upper) + 4;
  // Each candidate brace needs the 36 characters and the closing brace
  // after it.
  for (size_t i = start; i + guid_length + 1 < length; ++i) {
    if (view[i] != L'{') continue;
    // The first brace decides: if its content or closing brace fails, no later brace is tried.
    if (!is_guid_text(view.substr(i + 1, guid_length)) || view[i + guid_length + 1] != L'}') {
      tk_log_message(tk_log_detail, "Named form of GUID is NOT valid");
      return {};
    }
    tk_log_message(tk_log_detail, "GUID is valid");
    return view.substr(i + 1, guid_length);
  }
  return {};
}

// Clears text before reading input, so input must not be this object's own text.
void ole_guid_extractor::initialize(const std::wstring& input) {
  position = -1;
  text.clear();
  found = false;
  tk_log_wmessage(tk_log_detail, L"ole_guid_extractor::ctor(%s)", input.c_str());
  const std::wstring_view guid = ole_guid_in_text(input);
  if (input.size() < searched_limit) text = tk_trim(input);
  if (guid.empty()) return;
  found = true;
  const size_t leading = input.find_first_not_of(L' ');
  // Counted from the first non-blank, to index the trimmed text: two blanks before a braced GUID
  // give 3 - 2 = 1. This relies on tk_trim dropping the same leading characters.
  position = static_cast<int32_t>(static_cast<size_t>(guid.data() - input.data()) - leading);
}

std::wstring ole_guid_extractor::get_wguid() const {
  // Position is still -1 here, and substr would throw on it.
  if (!found) return std::wstring();
  if (text.size() <= guid_length) return text;
  return text.substr(static_cast<size_t>(position), guid_length);
}

std::string ole_guid_extractor::get_guid() const { return tk_ucs2_to_ansi(get_wguid()); }
