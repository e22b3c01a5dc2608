#include "SQL/sql_load_field.h"

#include <array>

#include "SQL/sql_literal.h"

namespace {

// Backslash escapes that a quoted literal and a LOAD DATA field both read
// as the same character (\N is NULL in a field, \% and \_ keep their
// backslash in a literal).
constexpr std::string_view kSharedEscapes = "0'\"bnrtZ\\";

// The text of a quoted literal, from its opening apostrophe.
bool append_quoted(std::string& out, std::string_view literal) {
  const size_t mark = out.size();
  for (size_t k = 1; k < literal.size(); ++k) {
    const char c = literal[k];
    if (c == '\\') {
      if (k + 1 == literal.size() || kSharedEscapes.find(literal[k + 1]) == std::string_view::npos)
        break;
      out += c;
      out += literal[++k];
    } else if (c == '\'') {
      if (k + 1 == literal.size()) return true;
      if (literal[k + 1] != '\'') break;  // a second literal follows
      out += '\'';
      ++k;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out.resize(mark);
  return false;
}

}  // namespace

sql_load_number sql_load_number_of(std::string_view data_type) {
  static constexpr std::array<std::string_view, 6> kPlain = {"tinyint", "smallint", "mediumint",
                                                             "int",     "bigint",   "decimal"};
  for (const std::string_view type : kPlain)
    if (data_type == type) return sql_load_number::plain;
  if (data_type == "float" || data_type == "double") return sql_load_number::with_exponent;
  return sql_load_number::none;
}

bool sql_append_load_field(std::string& out, std::string_view literal, sql_load_number numbers) {
  if (literal == "NULL") {
    out += "\\N";
    return true;
  }
  if (!literal.empty() && literal.front() == '\'') return append_quoted(out, literal);
  if (numbers == sql_load_number::none || !sql_is_plain_number(literal)) return false;
  if (numbers == sql_load_number::plain && literal.find_first_of("eE") != std::string_view::npos)
    return false;
  out += literal;
  return true;
}
