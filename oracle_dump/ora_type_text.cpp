// The classic type parser: a table of keywords tested in order.
#include "oracle_dump/ora_type_text.h"

#include <string_view>

#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "oracle_dump/ora_number_type.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "platform/c_locale_numbers.h"

namespace {

// How a keyword's size (and precision or scale) comes about.
enum class size_rule {
  fixed,       // the row's size
  one_number,  // exactly one number in parentheses, else the text fails
  rowid,       // as one_number, but a bare ROWID has its 10 bytes
  number,      // the NUMBER rule
  timestamp,   // one number is the scale
  refused,     // no mapping: the column is reported
};

struct keyword_row {
  const char* keyword;
  size_rule rule;
  int32_t size;
  VARTYPE vartype;
  int32_t code;
};

constexpr int32_t kRowidSize = 10;
constexpr int32_t kStarPrecision = ora_type_text::star_digits;

// First match wins, so longer names come before the names they contain.
// FLOAT(p) is a NUMBER in Oracle's storage; only the BINARY_ types hold
// IEEE 754 values.
constexpr keyword_row kKeywords[] = {
    {"NVARCHAR2", size_rule::one_number, 0, VT_BSTR, ora_code::nvarchar2},
    {"VARCHAR2", size_rule::one_number, 0, VT_BSTR, ora_code::varchar2},
    {"VARCHAR", size_rule::refused, 0, VT_EMPTY, ora_code::unknown},
    {"NCHAR", size_rule::one_number, 0, VT_BSTR, ora_code::nchar},
    {"CHAR", size_rule::one_number, 0, VT_BSTR, ora_code::char_},
    {"DATE", size_rule::fixed, 8, VT_DATE, ora_code::date},
    {"NUMBER", size_rule::number, 8, VT_R8, ora_code::number},
    {"BINARY_FLOAT", size_rule::fixed, 4, VT_R8, ora_code::binary_float},
    {"FLOAT", size_rule::fixed, 8, VT_R8, ora_code::number},
    {"LONG RAW", size_rule::fixed, 0, VT_BLOB, ora_code::long_raw},
    {"LONG", size_rule::fixed, 0, VT_BSTR, ora_code::long_},
    {"CLOB", size_rule::fixed, 0, VT_BSTR, ora_code::clob},  // NCLOB too
    {"BLOB", size_rule::fixed, 0, VT_BLOB, ora_code::blob},
    {"BFILE", size_rule::fixed, 0, VT_BLOB, ora_code::bfile},
    {"ROWID", size_rule::rowid, 0, VT_BLOB, ora_code::rowid},
    {"RAW", size_rule::one_number, 0, VT_BLOB, ora_code::raw},
    {"TIMESTAMP", size_rule::timestamp, 0, VT_DATE, ora_code::timestamp},
    {"KEY", size_rule::fixed, 0, VT_BSTR, ora_code::key},
    {"XMLTYPE", size_rule::fixed, 0, VT_BSTR, ora_code::xmltype},
    {"SDO_GEOMETRY", size_rule::fixed, 0, VT_BSTR, ora_code::sdo_geometry},
    {"BINARY_DOUBLE", size_rule::fixed, 8, VT_R8, ora_code::binary_float},
    {"INTERVAL", size_rule::fixed, 0, VT_BSTR, ora_code::interval},
};

constexpr keyword_row kOtherType = {"", size_rule::fixed, 0, VT_BLOB, ora_code::object};

const keyword_row& keyword_of(const std::string& upper) {
  for (const keyword_row& row : kKeywords) {
    if (upper.find(row.keyword) != std::string::npos) return row;
  }
  return kOtherType;
}

bool is_word_byte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Whether a type's text (upper case) begins with the keyword it was found
// by, as a whole word: a type name with a changed byte can still hold
// another keyword ("VXRCHAR2" holds "CHAR"), and is no type. NCLOB and
// UROWID are read as the keyword they hold.
bool begins_with_keyword(std::string_view upper, std::string_view keyword) {
  const size_t from = upper.find_first_not_of(' ');
  if (from == std::string_view::npos) return false;
  upper.remove_prefix(from);
  size_t length = 0;
  while (length < upper.size() && is_word_byte(upper[length])) ++length;
  const std::string_view word = upper.substr(0, length);
  const std::string_view first = keyword.substr(0, keyword.find(' '));
  return word == first || (word == "NCLOB" && first == "CLOB") ||
         (word == "UROWID" && first == "ROWID");
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether one piece between a type's parentheses is a number: digits with
// an optional sign, or "*" where star is allowed; a character type's size
// may name its unit (30 CHAR, 30 BYTE).
bool is_size_piece(std::string_view piece, bool star, bool unit) {
  const size_t first = piece.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  piece.remove_prefix(first);
  piece.remove_suffix(piece.size() - (piece.find_last_not_of(' ') + 1));
  if (star && piece == "*") return true;
  size_t at = piece[0] == '-' || piece[0] == '+' ? 1 : 0;
  const size_t digits = at;
  while (at < piece.size() && is_digit(piece[at])) ++at;
  if (at == digits) return false;
  if (at == piece.size()) return true;
  if (!unit || piece[at] != ' ') return false;
  const std::string_view rest = piece.substr(piece.find_first_not_of(' ', at));
  return rest == "CHAR" || rest == "BYTE";
}

// Whether the text of a type (upper case) is its keyword's words alone,
// or followed by one list of numbers in parentheses and nothing after:
// "VARCHAR2(3L)", "NUMBER(\x948)" or a list that runs on are damage.
bool is_whole_type(std::string_view upper, const keyword_row& row) {
  upper.remove_prefix(upper.find_first_not_of(' '));
  const std::string_view keyword(row.keyword);
  if (upper.substr(0, keyword.size()) == keyword) {
    upper.remove_prefix(keyword.size());
  } else {
    // NCLOB, UROWID: one more letter before the keyword.
    upper.remove_prefix(keyword.size() + 1);
  }
  const size_t open = upper.find_first_not_of(' ');
  if (open == std::string_view::npos) return true;
  // Words after the type (INTERVAL DAY TO SECOND) are the column's
  // clauses; KEY stands for a table's key list.
  if (upper[open] != '(') return open > 0 && row.code != ora_code::unknown;
  if (row.code == ora_code::key) return true;
  if (upper.back() != ')') return false;
  const std::string_view inside = upper.substr(open + 1, upper.size() - open - 2);
  const bool number = row.rule == size_rule::number;
  const bool unit = row.code == ora_code::varchar2 || row.code == ora_code::nvarchar2 ||
                    row.code == ora_code::char_ || row.code == ora_code::nchar;
  size_t pieces = 0;
  size_t from = 0;
  for (;;) {
    const size_t comma = inside.find(',', from);
    const std::string_view piece = inside.substr(from, comma - from);
    if (!is_size_piece(piece, number && pieces == 0, unit)) return false;
    ++pieces;
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return pieces <= (number ? 2 : 1);
}

// Whether the precision of a type text is "*" (Oracle's own 38 digits):
// NUMBER(*,0) keeps the BIGINT it always had, like NUMBER without a
// precision.
bool star_precision(const std::string& text) {
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const size_t first = text.find_first_not_of(" \t", open + 1);
  return first != std::string::npos && text[first] == '*';
}

bool number_type(const std::vector<int32_t>& numbers, bool star, int32_t& size, VARTYPE& vartype,
                 int32_t& scale, int32_t& precision, bool bigint) {
  tk_log_message(tk_log_detail, "Processing NUMBER");
  tk_log_message(tk_log_detail, "count_sizes=%d", static_cast<int>(numbers.size()));
  if (!numbers.empty() && numbers[0] < 0) return false;
  const int32_t given_precision = numbers.empty() ? 0 : numbers[0];
  const int32_t given_scale = numbers.size() >= 2 ? numbers[1] : 0;
  vartype = ora_number_vartype(given_precision, given_scale, bigint);
  size = ora_number_size(vartype);
  if (given_scale > 0) {
    precision = given_precision;
    scale = given_scale;
    tk_log_message(tk_log_detail, "precision=%d, scale=%d", precision, scale);
    return true;
  }
  // A negative scale rounds to tens, hundreds ...: the values are integers
  // of that many more digits.
  const int64_t digits = int64_t{given_precision} - given_scale;
  precision = digits > INT32_MAX ? INT32_MAX : static_cast<int32_t>(digits);
  scale = 0;
  tk_log_message(tk_log_detail, "precision=%d", precision);
  if (star && given_scale == 0) {
    size = 8;
    vartype = VT_I8;
  }
  return true;
}

}  // namespace

bool ora_type_text::get_typesize(const std::string& text, std::vector<int32_t>& numbers) {
  tk_log_message(tk_log_detail, "ora_dump_table::get_typesize(%s)", text.c_str());
  numbers.clear();
  const size_t open = text.find('(');
  const size_t close = text.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open) {
    tk_log_message(tk_log_trace, "Formatting error in oracletype");
    return false;
  }
  const std::string inside = tk_trim(text.substr(open + 1, close - open - 1));
  for (const std::string& piece : tk_split(inside, ',')) {
    const std::string number = tk_trim(piece);
    numbers.push_back(number == "*" ? kStarPrecision : platform::c_atoi(number.c_str()));
  }
  tk_log_message(tk_log_detail, "ora_dump_table::get_typesize - END");
  return true;
}

bool ora_type_text::counts_characters(const std::string& text) {
  tk_string upper(text);
  upper.to_upper();
  const keyword_row& row = keyword_of(upper);
  if (row.code == ora_code::nchar || row.code == ora_code::nvarchar2) return true;
  const size_t close = upper.rfind(')');
  const size_t unit = upper.rfind("CHAR", close);
  return close != std::string::npos && unit != std::string::npos && unit > upper.find('(');
}

bool ora_type_text::get_type(const std::string& text, int32_t& size, VARTYPE& vartype,
                             int32_t& scale, int32_t& precision, int32_t& ora_type,
                             bool num2bigint) {
  tk_log_message(tk_log_detail, "ora_dump_table::get_type(type='%s',scale=%d,prec=%d)",
                 text.c_str(), scale, precision);
  tk_string upper(text);
  upper.to_upper();
  const keyword_row& row = keyword_of(upper);
  // Other types are named with their owner (MDSYS.SOME_TYPE, quoted or
  // not); a bare word that names no type is a damaged one, whose values
  // cannot be read.
  const bool owned = text.find_first_of(".\"") != std::string::npos;
  if (!owned && (&row == &kOtherType || !begins_with_keyword(upper, row.keyword))) {
    tk_log_message(tk_log_trace, "Unknown data type '%s'", text.c_str());
    return false;
  }
  if (!owned && !is_whole_type(std::string_view(upper), row)) {
    tk_log_message(tk_log_trace, "Damaged data type '%s'", text.c_str());
    return false;
  }
  std::vector<int32_t> numbers;
  get_typesize(text, numbers);
  switch (row.rule) {
    case size_rule::refused:
      tk_log_message(tk_log_trace, "Failed to get the data type size '%s'", text.c_str());
      return false;
    case size_rule::one_number:
    case size_rule::rowid:
      if (row.code == ora_code::varchar2) tk_log_message(tk_log_detail, "Processing VARCHAR2");
      if (numbers.size() == 1) {
        size = numbers[0];
      } else if (row.rule == size_rule::rowid && numbers.empty()) {
        size = kRowidSize;
      } else {
        tk_log_message(tk_log_trace, "Failed to get the data type size '%s'", text.c_str());
        return false;
      }
      break;
    case size_rule::number:
      if (!number_type(numbers, star_precision(text), size, vartype, scale, precision,
                       num2bigint)) {
        tk_log_message(tk_log_trace, "Failed to get the data type size '%s'", text.c_str());
        return false;
      }
      ora_type = row.code;
      return true;
    case size_rule::timestamp:
      size = row.size;
      if (numbers.size() == 1) {
        scale = numbers[0];
        tk_log_message(tk_log_detail, "Got scale: %d", scale);
      }
      break;
    case size_rule::fixed:
      size = row.size;
      break;
  }
  vartype = row.vartype;
  ora_type = row.code;
  return true;
}
