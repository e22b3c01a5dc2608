#include "SQL/sql_load_field.h"

#include "SQL/sql_charset_width.h"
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

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a hexadecimal literal ("0x" and pairs of digits), each
// escaped where the field would read it otherwise: no byte of the field is
// converted, so a byte sequence the load's character set does not know
// is stored as it comes.
bool append_hex_bytes(std::string& out, std::string_view literal) {
  if (literal.size() < 4 || literal.size() % 2 != 0 || literal[0] != '0' || literal[1] != 'x')
    return false;
  const size_t mark = out.size();
  // At most two characters a byte, the size of the literal's digits.
  out.resize(mark + literal.size() - 2);
  char* at = out.data() + mark;
  for (size_t k = 2; k < literal.size(); k += 2) {
    const int high = hex_digit(literal[k]);
    const int low = hex_digit(literal[k + 1]);
    if (high < 0 || low < 0) {
      out.resize(mark);
      return false;
    }
    const char byte = static_cast<char>(high << 4 | low);
    switch (byte) {
      case '\\':
        *at++ = '\\';
        *at++ = '\\';
        break;
      case '\t':
        *at++ = '\\';
        *at++ = 't';
        break;
      case '\n':
        *at++ = '\\';
        *at++ = 'n';
        break;
      default:
        *at++ = byte;
    }
  }
  out.resize(static_cast<size_t>(at - out.data()));
  return true;
}

}  // namespace

sql_load_number sql_load_number_of(enum_field_types type, unsigned charset) {
  switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return sql_load_number::plain;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return sql_load_number::with_exponent;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
      return charset == sql_binary_charset_number ? sql_load_number::bytes : sql_load_number::none;
    default:
      return sql_load_number::none;
  }
}

bool sql_append_load_field(std::string& out, std::string_view literal, sql_load_number numbers) {
  if (literal == "NULL") {
    out += "\\N";
    return true;
  }
  if (!literal.empty() && literal.front() == '\'') return append_quoted(out, literal);
  if (numbers == sql_load_number::bytes) return append_hex_bytes(out, literal);
  if (numbers == sql_load_number::none || !sql_is_plain_number(literal)) return false;
  if (numbers == sql_load_number::plain && literal.find_first_of("eE") != std::string_view::npos)
    return false;
  out += literal;
  return true;
}
