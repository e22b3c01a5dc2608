// The MySQL character sets and the code pages that tell which characters
// they hold.
#include "SQL/sql_charset_check.h"

#include <algorithm>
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
    {L"utf8mb4", kEverything},
    {L"utf16", kEverything},
    {L"utf16le", kEverything},
    {L"utf32", kEverything},
    {L"binary", kEverything},
    {L"utf8", kBmpOnly},
    {L"utf8mb3", kBmpOnly},
    {L"ucs2", kBmpOnly},
    {L"latin1", 1252},
    {L"latin2", 28592},
    {L"latin5", 28599},
    {L"latin7", 28603},
    {L"ascii", 20127},
    {L"greek", 28597},
    {L"hebrew", 28598},
    {L"cp850", 850},
    {L"cp852", 852},
    {L"cp866", 866},
    {L"cp1250", 1250},
    {L"cp1251", 1251},
    {L"cp1256", 1256},
    {L"cp1257", 1257},
    {L"koi8r", 20866},
    {L"koi8u", 21866},
    {L"tis620", 874},
    {L"cp932", 932},
    {L"eucjpms", 20932},
    {L"gbk", 936},
    {L"gb2312", 936},
    {L"big5", 950},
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
  std::string bytes;
  if (!platform::encode_code_page(m_code_page, std::wstring_view(&character, 1), bytes))
    return true;
  // Every page of the table writes "?" for a character it lacks, and no
  // multi-byte sequence of theirs holds that byte.
  return bytes != std::string(1, kDefaultChar);
}

std::optional<wchar_t> sql_charset_check::first_lacking(std::wstring_view text) const {
  if (!is_checked()) return std::nullopt;
  const uint32_t widest_sure = m_kind == kind::bmp ? 0xFFFF : 0x7F;
  const auto unsure = [widest_sure](wchar_t c) { return static_cast<uint32_t>(c) > widest_sure; };
  if (std::none_of(text.begin(), text.end(), unsure)) return std::nullopt;
  if (m_kind == kind::code_page) {
    // Nearly every value fits whole: one conversion settles it, and only a
    // value that gained a "?" is looked at character by character.
    std::string bytes;
    if (!platform::encode_code_page(m_code_page, text, bytes)) return std::nullopt;
    if (std::count(bytes.begin(), bytes.end(), kDefaultChar) ==
        std::count(text.begin(), text.end(), static_cast<wchar_t>(kDefaultChar)))
      return std::nullopt;
  }
  for (const wchar_t c : text) {
    if (!holds(c)) return c;
  }
  return std::nullopt;
}
