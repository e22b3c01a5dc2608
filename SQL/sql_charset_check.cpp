// The MySQL character sets and the code pages that tell which characters
// they hold.
#include "SQL/sql_charset_check.h"

#include <cstdint>

#include "platform/code_page.h"
#include "platform/text_compare.h"

namespace {

constexpr int kEverything = -1;  // holds every character
constexpr int kBmpOnly = -2;     // holds every character up to U+FFFF

struct charset_page {
  const wchar_t* name;
  int code_page;
};

// MySQL's latin1 is Windows code page 1252, the five holes included;
// gb2312, euckr, big5 and tis620 are subsets of the code page given. sjis,
// ujis and macroman map some characters unlike any code page here, so a
// value they hold could be refused: they are not checked.
constexpr charset_page kPages[] = {
    {L"utf8mb4", kEverything}, {L"utf16", kEverything},
    {L"utf16le", kEverything}, {L"utf32", kEverything},
    {L"binary", kEverything},  {L"utf8", kBmpOnly},
    {L"utf8mb3", kBmpOnly},    {L"ucs2", kBmpOnly},
    {L"latin1", 1252},         {L"latin2", 28592},
    {L"latin5", 28599},        {L"latin7", 28603},
    {L"ascii", 20127},         {L"greek", 28597},
    {L"hebrew", 28598},        {L"cp850", 850},
    {L"cp852", 852},           {L"cp866", 866},
    {L"cp1250", 1250},         {L"cp1251", 1251},
    {L"cp1256", 1256},         {L"cp1257", 1257},
    {L"koi8r", 20866},         {L"koi8u", 21866},
    {L"tis620", 874},          {L"cp932", 932},
    {L"eucjpms", 20932},       {L"gbk", 936},
    {L"gb2312", 936},          {L"big5", 950},
    {L"euckr", 949},
};

constexpr char kDefaultChar = '?';

}  // namespace

sql_charset_check::sql_charset_check(const std::wstring& charset) {
  for (const charset_page& entry : kPages) {
    if (!platform::equal_no_case_ascii(charset, entry.name)) continue;
    if (entry.code_page == kEverything) {
      m_kind = kind::everything;
    } else if (entry.code_page == kBmpOnly) {
      m_kind = kind::bmp;
    } else if (platform::is_known_code_page(entry.code_page)) {
      m_kind = kind::code_page;
      m_code_page = entry.code_page;
    }
    return;
  }
}

bool sql_charset_check::holds(wchar_t character) const {
  if (m_kind == kind::bmp) return static_cast<uint32_t>(character) <= 0xFFFF;
  if (m_kind != kind::code_page || static_cast<uint32_t>(character) < 0x80) return true;
  if (!platform::encode_code_page(m_code_page, std::wstring_view(&character, 1), m_encoded))
    return true;
  // Every page of the table writes "?" for a character it lacks, and no
  // multi-byte sequence of theirs holds that byte.
  return m_encoded != std::string_view(&kDefaultChar, 1);
}

bool sql_charset_check::page_holds(uint32_t character) const {
  if (character > 0xFFFF) return holds(static_cast<wchar_t>(character));
  if (m_page_table.empty()) m_page_table.assign(kBlockWords + kBmpWords, 0);
  const uint32_t block = character >> 8;
  uint64_t* const filled = m_page_table.data();
  uint64_t* const held = filled + kBlockWords;
  if ((filled[block / 64] >> (block % 64) & 1) == 0) {
    for (uint32_t c = block << 8; c < (block + 1) << 8; ++c) {
      if (holds(static_cast<wchar_t>(c))) held[c / 64] |= uint64_t{1} << (c % 64);
    }
    filled[block / 64] |= uint64_t{1} << (block % 64);
  }
  return (held[character / 64] >> (character % 64) & 1) != 0;
}

std::optional<wchar_t> sql_charset_check::first_lacking(std::wstring_view text) const {
  if (!may_lack(text)) return std::nullopt;
  const uint32_t widest = widest_sure();
  for (const wchar_t c : text) {
    const auto value = static_cast<uint32_t>(c);
    if (value <= widest) continue;
    if (m_kind == kind::bmp || !page_holds(value)) return c;
  }
  return std::nullopt;
}
