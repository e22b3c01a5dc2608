// Bytes per character of the MySQL character sets.
#include "SQL/sql_charset_width.h"

#include <mysql.h>

#include "platform/text_compare.h"

namespace {

struct charset_width {
  const wchar_t* name;
  int bytes;
};

constexpr int kUnknownWidth = 4;

constexpr charset_width kWidths[] = {
    {L"utf8", 3},     {L"utf8mb3", 3}, {L"utf8mb4", 4}, {L"utf16", 4},    {L"utf16le", 4},
    {L"utf32", 4},    {L"ucs2", 2},    {L"big5", 2},    {L"sjis", 2},     {L"cp932", 2},
    {L"gbk", 2},      {L"gb2312", 2},  {L"euckr", 2},   {L"ujis", 3},     {L"eucjpms", 3},
    {L"latin1", 1},   {L"latin2", 1},  {L"latin5", 1},  {L"latin7", 1},   {L"ascii", 1},
    {L"dec8", 1},     {L"cp850", 1},   {L"cp852", 1},   {L"cp866", 1},    {L"cp1250", 1},
    {L"cp1251", 1},   {L"cp1256", 1},  {L"cp1257", 1},  {L"hp8", 1},      {L"koi8r", 1},
    {L"koi8u", 1},    {L"swe7", 1},    {L"hebrew", 1},  {L"tis620", 1},   {L"greek", 1},
    {L"armscii8", 1}, {L"keybcs2", 1}, {L"macce", 1},   {L"macroman", 1}, {L"geostd8", 1},
    {L"binary", 1},
};

}  // namespace

int sql_charset_max_bytes(const std::wstring& charset) {
  for (const charset_width& entry : kWidths) {
    if (platform::equal_no_case_ascii(charset, entry.name)) return entry.bytes;
  }
  return kUnknownWidth;
}

bool sql_charset_is_bmp_only(const std::wstring& charset) {
  for (const wchar_t* name : {L"utf8", L"utf8mb3", L"ucs2"}) {
    if (platform::equal_no_case_ascii(charset, name)) return true;
  }
  return false;
}

std::optional<unsigned long> sql_result_characters(unsigned long length, unsigned charset_number) {
  const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(charset_number);
  if (charset == nullptr || charset->char_maxlen == 0) return std::nullopt;
  return length / charset->char_maxlen;
}
