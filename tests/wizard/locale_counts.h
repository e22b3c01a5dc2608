// The wizard writes every count it shows the locale's way; tests write
// their expected texts with commas and read them in the locale.
#pragma once

#include <wx/numformatter.h>
#include <wx/string.h>

#include <cctype>
#include <string>

namespace wizard_test {

// The text with each comma between digits written as the locale groups
// digits ("1,003" is "1003" where the locale does not group them).
inline std::string in_locale(std::string text) {
  wxChar separator = 0;
  const bool grouped = wxNumberFormatter::GetThousandsSeparatorIfUsed(&separator);
  const std::string written = grouped ? wxString(separator).utf8_string() : std::string();
  const auto digit = [&text](size_t i) {
    return std::isdigit(static_cast<unsigned char>(text[i]));
  };
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != ',' || !digit(i - 1) || !digit(i + 1)) continue;
    text.replace(i, 1, written);
  }
  return text;
}

}  // namespace wizard_test
