// The one rule of what the server can index.
#include "SQL/sql_key_rule.h"

#include <cwctype>

#include "SQL/sql_engine.h"
#include "SQL/sql_table_options.h"
#include "platform/text_compare.h"

namespace {

constexpr uint64_t kUnknownTypeBytes = 8;

enum class family { fixed, float_, decimal, text, binary, bit, time, datetime, timestamp, part };

struct type_entry {
  const wchar_t* name;
  family kind;
  uint64_t bytes;  // of a fixed type; the length without one for text and binary
};

constexpr type_entry kTypes[] = {
    {L"TINYINT", family::fixed, 1},       {L"BOOL", family::fixed, 1},
    {L"BOOLEAN", family::fixed, 1},       {L"INT1", family::fixed, 1},
    {L"SMALLINT", family::fixed, 2},      {L"INT2", family::fixed, 2},
    {L"MEDIUMINT", family::fixed, 3},     {L"INT3", family::fixed, 3},
    {L"MIDDLEINT", family::fixed, 3},     {L"INT", family::fixed, 4},
    {L"INTEGER", family::fixed, 4},       {L"INT4", family::fixed, 4},
    {L"BIGINT", family::fixed, 8},        {L"INT8", family::fixed, 8},
    {L"SERIAL", family::fixed, 8},        {L"FLOAT", family::float_, 4},
    {L"FLOAT4", family::fixed, 4},        {L"DOUBLE", family::fixed, 8},
    {L"REAL", family::fixed, 8},          {L"FLOAT8", family::fixed, 8},
    {L"DECIMAL", family::decimal, 0},     {L"DEC", family::decimal, 0},
    {L"NUMERIC", family::decimal, 0},     {L"FIXED", family::decimal, 0},
    {L"DATE", family::fixed, 3},          {L"YEAR", family::fixed, 1},
    {L"TIME", family::time, 3},           {L"DATETIME", family::datetime, 8},
    {L"TIMESTAMP", family::timestamp, 4}, {L"BIT", family::bit, 1},
    {L"ENUM", family::fixed, 2},          {L"SET", family::fixed, 8},
    {L"INET4", family::fixed, 4},         {L"INET6", family::fixed, 16},
    {L"UUID", family::fixed, 16},         {L"CHAR", family::text, 1},
    {L"CHARACTER", family::text, 1},      {L"NCHAR", family::text, 1},
    {L"NATIONAL", family::text, 1},       {L"VARCHAR", family::text, 0},
    {L"NVARCHAR", family::text, 0},       {L"VARCHARACTER", family::text, 0},
    {L"BINARY", family::binary, 1},       {L"VARBINARY", family::binary, 0},
    {L"TINYTEXT", family::part, 0},       {L"TEXT", family::part, 0},
    {L"MEDIUMTEXT", family::part, 0},     {L"LONGTEXT", family::part, 0},
    {L"LONG", family::part, 0},           {L"TINYBLOB", family::part, 0},
    {L"BLOB", family::part, 0},           {L"MEDIUMBLOB", family::part, 0},
    {L"LONGBLOB", family::part, 0},       {L"JSON", family::part, 0},
    {L"GEOMETRY", family::part, 0},       {L"POINT", family::part, 0},
    {L"LINESTRING", family::part, 0},     {L"POLYGON", family::part, 0},
    {L"MULTIPOINT", family::part, 0},     {L"MULTILINESTRING", family::part, 0},
    {L"MULTIPOLYGON", family::part, 0},   {L"GEOMETRYCOLLECTION", family::part, 0},
};

// The bytes DECIMAL stores for a run of digits: 4 for each 9, and for
// the rest as many as they need.
uint64_t decimal_digit_bytes(uint64_t digits) {
  constexpr uint64_t kRest[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  return digits / 9 * 4 + kRest[digits % 9];
}

// Fractional seconds take a byte for each two digits.
uint64_t fraction_bytes(uint64_t digits) { return (digits + 1) / 2; }

// The type's name and the numbers between its parentheses (none, one or
// two; a missing one is -1).
struct type_words {
  std::wstring name;
  int64_t first = -1;
  int64_t second = -1;
};

int64_t number_at(const std::wstring& text, size_t& at) {
  while (at < text.size() && text[at] == L' ') ++at;
  if (at >= text.size() || !std::iswdigit(text[at])) return -1;
  int64_t value = 0;
  for (; at < text.size() && std::iswdigit(text[at]); ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - L'0'), int64_t{1} << 40);
  while (at < text.size() && text[at] == L' ') ++at;
  return value;
}

type_words words_of(const std::wstring& type_text) {
  type_words words;
  size_t at = type_text.find_first_not_of(L' ');
  if (at == std::wstring::npos) return words;
  for (; at < type_text.size() && (std::iswalnum(type_text[at]) || type_text[at] == L'_'); ++at)
    words.name += platform::upper_ascii(type_text[at]);
  while (at < type_text.size() && type_text[at] == L' ') ++at;
  if (at >= type_text.size() || type_text[at] != L'(') return words;
  ++at;
  words.first = number_at(type_text, at);
  if (at < type_text.size() && type_text[at] == L',') {
    ++at;
    words.second = number_at(type_text, at);
  }
  return words;
}

uint64_t or_default(int64_t value, uint64_t fallback) {
  return value < 0 ? fallback : static_cast<uint64_t>(value);
}

uint64_t temporal_bytes(const type_entry& entry, const type_words& words, bool fractional) {
  if (!fractional) return entry.bytes;
  const uint64_t fraction = fraction_bytes(or_default(words.first, 0));
  return (entry.kind == family::datetime ? 5 : entry.bytes) + fraction;
}

uint64_t entry_bytes(const type_entry& entry, const type_words& words, uint32_t per_character,
                     bool fractional) {
  switch (entry.kind) {
    case family::float_:
      return words.first > 24 && words.second < 0 ? 8 : 4;
    case family::decimal: {
      const uint64_t precision = or_default(words.first, 10);
      const uint64_t scale = std::min(or_default(words.second, 0), precision);
      return decimal_digit_bytes(precision - scale) + decimal_digit_bytes(scale);
    }
    case family::text:
      return or_default(words.first, entry.bytes) * per_character;
    case family::binary:
      return or_default(words.first, entry.bytes);
    case family::bit:
      return (or_default(words.first, 1) + 7) / 8;
    case family::time:
    case family::datetime:
    case family::timestamp:
      return temporal_bytes(entry, words, fractional);
    default:
      return entry.bytes;
  }
}

std::wstring thousands(uint64_t value) {
  std::wstring digits = std::to_wstring(value);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
  return digits;
}

}  // namespace

sql_key_part sql_key_part_of(const std::wstring& type_text, uint32_t bytes_per_character,
                             bool fractional_temporals) {
  const type_words words = words_of(type_text);
  sql_key_part part;
  part.type = words.name;
  part.bytes = kUnknownTypeBytes;
  for (const type_entry& entry : kTypes) {
    if (words.name != entry.name) continue;
    part.whole = entry.kind != family::part;
    part.bytes =
        part.whole ? entry_bytes(entry, words, bytes_per_character, fractional_temporals) : 0;
    break;
  }
  return part;
}

sql_key_rule::sql_key_rule(const std::wstring& storage_engine)
    : m_byte_limit(sql_key_byte_limit(storage_engine)) {}

void sql_key_rule::add_column(const std::wstring& name, sql_key_part part) {
  m_parts[name] = std::move(part);
}

sql_key_check sql_key_rule::check(const std::vector<std::wstring>& columns) const {
  sql_key_check result;
  if (columns.size() > sql_key_max_columns) {
    result.verdict = sql_key_verdict::too_many_columns;
    result.reason = L"a key takes at most " + std::to_wstring(sql_key_max_columns) +
                    L" columns, and they are " + std::to_wstring(columns.size()) + L".";
    return result;
  }
  uint64_t bytes = 0;
  for (const std::wstring& column : columns) {
    auto found = m_parts.find(column);
    if (found == m_parts.end()) {
      for (found = m_parts.begin(); found != m_parts.end(); ++found)
        if (platform::equal_no_case_locale(found->first, column)) break;
    }
    const std::wstring quoted = sql_engine::quote_name(column);
    if (found == m_parts.end()) {
      result.verdict = sql_key_verdict::missing_column;
      result.reason = L"column " + quoted + L" is not in the table.";
      return result;
    }
    if (!found->second.whole) {
      result.verdict = sql_key_verdict::needs_prefix;
      result.reason =
          L"column " + quoted + L" is " + found->second.type + L", of which a key takes a prefix.";
      return result;
    }
    bytes += found->second.bytes;
  }
  if (bytes > m_byte_limit) {
    result.verdict = sql_key_verdict::too_long;
    result.reason = L"they take " + thousands(bytes) + L" bytes in a key, more than the " +
                    thousands(m_byte_limit) + L" its storage engine allows.";
  }
  return result;
}
