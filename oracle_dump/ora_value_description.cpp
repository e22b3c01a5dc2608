#include "oracle_dump/ora_value_description.h"

#include <utility>

#include "oracle_dump/ora_type_num.h"
#include "oracle_dump/t_orcale_ftd.h"

namespace {

// The types a definition and a description both tell apart; the others
// are not compared.
enum class type_kind { other, varchar, fixed_char, clob, blob, raw, number, date };

type_kind kind_of_description(uint16_t type) {
  switch (type) {
    case ora_type_num::varchar2:
      return type_kind::varchar;
    case ora_type_num::char_:
      return type_kind::fixed_char;
    case ora_type_num::clob:
      return type_kind::clob;
    case ora_type_num::blob:
      return type_kind::blob;
    case ora_type_num::raw:
      return type_kind::raw;
    case ora_type_num::number:
      return type_kind::number;
    case ora_type_num::date:
      return type_kind::date;
    default:
      return type_kind::other;
  }
}

type_kind kind_of_column(int32_t ora_type) {
  switch (ora_type) {
    case ora_code::varchar2:
    case ora_code::nvarchar2:
      return type_kind::varchar;
    case ora_code::char_:
    case ora_code::nchar:
      return type_kind::fixed_char;
    case ora_code::clob:
      return type_kind::clob;
    case ora_code::blob:
      return type_kind::blob;
    case ora_code::raw:
      return type_kind::raw;
    case ora_code::number:
      return type_kind::number;
    case ora_code::date:
      return type_kind::date;
    default:
      return type_kind::other;
  }
}

const char* name_of(type_kind kind) {
  switch (kind) {
    case type_kind::varchar:
      return "a VARCHAR2";
    case type_kind::fixed_char:
      return "a CHAR";
    case type_kind::clob:
      return "a CLOB";
    case type_kind::blob:
      return "a BLOB";
    case type_kind::raw:
      return "a RAW";
    case type_kind::number:
      return "a NUMBER";
    case type_kind::date:
      return "a DATE";
    case type_kind::other:
      break;
  }
  return "";
}

// The most bytes one character of the set takes; 0 for a set whose width
// is not known here.
uint32_t bytes_per_character(uint16_t charset) {
  switch (charset) {
    case ora_charset_al32utf8:
      return 4;
    case ora_charset_utf8:
      return 3;
    case ora_charset_al16utf16:
      return 2;
    default:
      return charset != 0 && charset < 800 ? 1
                                           : 0;  // Oracle numbers its single-byte sets below 800
  }
}

// A width counted in characters is capped where its bytes pass the
// longest CHAR; beyond it the description need not be the product.
constexpr uint32_t kLongestUncappedWidth = 2000;

// Whether the decimal text of one number is that of the other with one
// digit changed, or with 1 to most_shifted digits put in or taken out at
// one place.
bool digits_apart(uint32_t a, uint32_t b, size_t most_shifted) {
  if (a == b) return false;
  std::string longer = std::to_string(a);
  std::string shorter = std::to_string(b);
  if (longer.size() < shorter.size()) std::swap(longer, shorter);
  const size_t shifted = longer.size() - shorter.size();
  if (shifted > most_shifted) return false;
  size_t same_head = 0;
  while (same_head < shorter.size() && longer[same_head] == shorter[same_head]) ++same_head;
  // The rest after the first difference, with the digit changed or the
  // digits taken out.
  const size_t skipped = shifted == 0 ? 1 : shifted;
  return longer.compare(same_head + skipped, std::string::npos, shorter,
                        same_head + (shifted == 0 ? 1 : 0)) == 0;
}

// Whether damage to the statement explains a width that differs from the
// one described: one digit changed, put in or taken out by a changed byte,
// or up to three put in or taken out by bytes shifted. Widths whose words
// differ in one byte alone may as well be a changed byte of the
// description, and are not blamed on more than one digit.
bool width_changed_in_statement(uint32_t declared, uint32_t described, uint32_t in_bytes,
                                uint32_t described_bytes) {
  constexpr size_t kMostShifted = 3;
  const uint32_t differing = in_bytes ^ described_bytes;
  const bool one_byte_apart = (differing & 0xFF00u) == 0 || (differing & 0x00FFu) == 0;
  return digits_apart(declared, described, 1) ||
         (!one_byte_apart && digits_apart(declared, described, kMostShifted));
}

bool is_lob(type_kind kind) { return kind == type_kind::clob || kind == type_kind::blob; }

std::string counted(uint32_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

std::string bytes_wide(uint32_t bytes) { return counted(bytes, "byte") + " wide"; }

// The longest width of any column (an extended VARCHAR2).
constexpr uint16_t kWidestColumn = 32767;
constexpr uint16_t kHighestCharset = 2000;

}  // namespace

bool ora_type_known(uint16_t type) {
  switch (type) {
    case ora_type_num::varchar2:
    case ora_type_num::number:
    case ora_type_num::long_:
    case ora_type_num::date:
    case ora_type_num::raw:
    case ora_type_num::long_raw:
    case ora_type_num::opaque:
    case ora_type_num::rowid:
    case ora_type_num::char_:
    case ora_type_num::binary_float:
    case ora_type_num::binary_double:
    case ora_type_num::clob:
    case ora_type_num::blob:
    case ora_type_num::bfile:
    case ora_type_num::named_type:
    case ora_type_num::nested_table:
    case ora_type_num::varray:
    case ora_type_num::timestamp:
    case ora_type_num::timestamp_tz:
    case ora_type_num::interval_ym:
    case ora_type_num::interval_ds:
    case ora_type_num::timestamp_ltz:
      return true;
    default:
      return false;
  }
}

uint16_t ora_layout_type(uint16_t described_type, const t_orcale_ftd* column) {
  if (ora_type_known(described_type) || column == nullptr) return described_type;
  switch (kind_of_column(column->ora_type)) {
    case type_kind::varchar:
      return ora_type_num::varchar2;
    case type_kind::fixed_char:
      return ora_type_num::char_;
    case type_kind::clob:
      return ora_type_num::clob;
    case type_kind::blob:
      return ora_type_num::blob;
    case type_kind::raw:
      return ora_type_num::raw;
    case type_kind::number:
      return ora_type_num::number;
    case type_kind::date:
      return ora_type_num::date;
    case type_kind::other:
      break;
  }
  return described_type;
}

bool ora_description_plausible(const ora_value_description& described) {
  if (!ora_type_known(described.type)) return false;
  if (described.size > kWidestColumn) return false;
  if (described.charset == 0) return true;
  if (described.charset > kHighestCharset) return false;
  if (described.form == 2)
    return described.charset == ora_charset_al16utf16 || described.charset == ora_charset_utf8;
  return described.form == 1;
}

ora_description_mismatch ora_compare_description(const t_orcale_ftd& column,
                                                 const ora_value_description& described) {
  const type_kind defined = kind_of_column(column.ora_type);
  const type_kind told = kind_of_description(described.type);
  if (defined == type_kind::other || told == type_kind::other) return {};
  if (defined != told) return {name_of(defined), name_of(told), is_lob(defined) && is_lob(told)};
  const bool has_width = defined == type_kind::varchar || defined == type_kind::fixed_char ||
                         defined == type_kind::raw;
  if (!has_width) return {};
  // A width of 0 is no width Oracle gives: the statement's number is damaged.
  const uint32_t declared = column.size > 0 ? static_cast<uint32_t>(column.size) : 0;
  const bool national =
      column.ora_type == ora_code::nchar || column.ora_type == ora_code::nvarchar2;
  if (!column.size_in_characters && !national) {
    if (described.size == declared) return {};
    return {bytes_wide(declared), bytes_wide(described.size),
            width_changed_in_statement(declared, described.size, declared, described.size)};
  }
  const uint32_t per_character = bytes_per_character(described.charset);
  if (per_character == 0) return {};
  const uint32_t expected = declared * per_character;
  if (expected > kLongestUncappedWidth || described.size == expected) return {};
  return {counted(declared, "character") + " wide (" + counted(expected, "byte") + ")",
          bytes_wide(described.size),
          described.size % per_character == 0 &&
              width_changed_in_statement(declared, described.size / per_character, expected,
                                         described.size)};
}
