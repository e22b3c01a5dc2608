// Naming the tables a run left out when it ended early.
#include "convertor/not_started_tables.h"

#include "TK/tk_unicode.h"

namespace {

// Enough names to tell what is missing without burying the report.
constexpr size_t kNamesShown = 20;

}  // namespace

std::string quoted_names_text(const std::vector<std::wstring>& names, size_t first) {
  if (first >= names.size()) return {};
  const size_t count = names.size() - first;
  const size_t shown = count < kNamesShown ? count : kNamesShown;
  std::string text;
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += "'" + tk_ucs2_to_utf8(names[first + i]) + "'";
  }
  if (count > shown) text += " and " + std::to_string(count - shown) + " more";
  return text;
}

std::string not_started_tables_text(const std::vector<std::wstring>& names, size_t first) {
  if (first >= names.size()) return {};
  const size_t count = names.size() - first;
  return std::to_string(count) +
         (count == 1 ? " table was not started: " : " tables were not started: ") +
         quoted_names_text(names, first) + ".";
}
