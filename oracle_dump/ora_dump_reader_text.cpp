// The reader's character sets and the decoding of dump text.
#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_text.h"
#include "platform/code_page.h"

namespace {

constexpr size_t kTracedBytes = 10;
constexpr wchar_t kReplacement = L'\uFFFD';

// How many bytes precede the first zero byte, as a null-terminated text ends.
size_t length_to_zero(const char* bytes, size_t length) {
  const void* zero = std::memchr(bytes, '\0', length);
  return zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : length;
}

// Whether a byte other than zero stands in [from, length).
bool text_after(const char* bytes, size_t from, size_t length) {
  return std::string_view(bytes + from, length - from).find_first_not_of('\0') !=
         std::string_view::npos;
}

void trace_value(const char* bytes, size_t length, bool national, int nchar_set, int char_set) {
  tk_log_message(tk_log_detail, "ora_dump_reader::get_wstring(%d)", static_cast<int>(length));
  std::string line;
  for (size_t i = 0; i < length && i < kTracedBytes; ++i) {
    if (i > 0) line += ", ";
    line += tk_format("buffer[%d]=%02X", static_cast<int>(i), static_cast<unsigned char>(bytes[i]));
  }
  tk_log_message(tk_log_detail, "%s", line.c_str());
  tk_log_message(tk_log_detail, "b_nchar_set=%d, m_nchar_set=%d, m_char_set=%d", national ? 1 : 0,
                 nchar_set, char_set);
}

bool is_ascii(const char* bytes, size_t length) {
  unsigned char any = 0;
  for (size_t i = 0; i < length; ++i) any |= static_cast<unsigned char>(bytes[i]);
  return any < 0x80;
}

// Valid UTF-8 to wide; false for anything utfcpp rejects.
bool strict_utf8(const std::string& bytes, std::wstring& out) {
  out.clear();
  try {
    utf8::utf8to32(bytes.begin(), bytes.end(), std::back_inserter(out));
    return true;
  } catch (const utf8::exception&) {
    return false;
  }
}

}  // namespace

int ora_dump_reader::get_code_page(int id) const { return m_charsets.get_code_page(id); }

int ora_dump_reader::char_bytes_per_character() const {
  return std::max(ora_dump_charsets::max_bytes_per_character(m_char_set_id),
                  ora_dump_charsets::max_bytes_per_character(m_session_charset));
}

int ora_dump_reader::char_bytes_per_declared_byte() const {
  if (m_session_charset == m_char_set_id) return 1;
  return ora_dump_charsets::max_bytes_per_character(m_session_charset);
}

int ora_dump_reader::charset_kind(uint8_t high, uint8_t low) const {
  tk_log_message(tk_log_trace, "ora_dump_reader::get_cp(%02X %02X)", high, low);
  return ora_dump_charsets::decoding_of(high << 8 | low);
}

int ora_dump_reader::get_cp(uint8_t high, uint8_t low) {
  const int kind = charset_kind(high, low);
  if (kind != cp_ansi) return kind;
  m_ansi_char_set = get_code_page(high << 8 | low);
  tk_log_message(tk_log_user, "m_ansi_char_set=%d", static_cast<int>(m_ansi_char_set));
  return cp_ansi;
}

void ora_dump_reader::set_ansi_cp(uint8_t high, uint8_t low) {
  tk_log_message(tk_log_detail, "ora_dump_reader::set_ansi_cp(%02X %02X)", high, low);
  const int code_page = get_code_page(high << 8 | low);
  if (code_page != 0) m_ansi_char_set = code_page;
}

std::string ora_dump_reader::known_charset_name(int32_t id) const {
  if (const char* name = ora_dump_charsets::oracle_name(id)) return name;
  // Else the code page's name.
  const auto& names = m_charsets.ora_cp_table();
  if (const auto found = names.find(id); found != names.end() && !found->second.empty())
    return found->second;
  return std::string();
}

std::string ora_dump_reader::session_charset_name() const {
  const std::string name = known_charset_name(m_session_charset);
  return name.empty() ? std::to_string(m_session_charset) : name;
}

std::string ora_dump_reader::charset_name(bool national) const {
  const int32_t id = national ? m_nchar_set_id : m_char_set_id;
  if (std::string name = known_charset_name(id); !name.empty()) return name;
  switch (national ? m_nchar_set : m_char_set) {
    case cp_utf8:
      return "AL32UTF8";
    case cp_utf16:
      return "AL16UTF16";
    default:
      return std::to_string(id);
  }
}

std::wstring ora_dump_reader::get_wstring(const char* bytes, size_t length, bool national) {
  std::wstring out;
  get_wstring(bytes, length, national, out);
  return out;
}

void ora_dump_reader::get_wstring(const char* bytes, size_t length, bool national,
                                  std::wstring& out) {
  if (tk_log_wants(tk_log_detail)) trace_value(bytes, length, national, m_nchar_set, m_char_set);
  if (length == 0) {
    out.clear();
    return;
  }
  if (bytes[0] == '\0' && length % 2 == 0) {
    const std::wstring text = utf16be_to_wstring(bytes, length);
    out.assign(text, 0, text.find(L'\0'));
    return;
  }
  switch (national ? m_nchar_set : m_char_set) {
    case cp_ansi: {
      const std::string_view text(bytes, length_to_zero(bytes, length));
      if (text_after(bytes, text.size(), length)) m_cut_text = true;
      const int code_page = m_ansi_char_set;
      tk_log_message(tk_log_detail, "m_ansi_char_set=%d", code_page);
      tk_log_message(tk_log_detail, "Before tk_ansi_to_ucs2(%s,%d)", std::string(text).c_str(),
                     code_page);
      // Decoded in place; an unknown code page goes the long way, which
      // raises the conversion error.
      if (!platform::decode_code_page(code_page, text, out))
        out = tk_ansi_to_ucs2(std::string(text), code_page);
      // A byte the code page does not define became U+FFFD.
      if (out.find(kReplacement) != std::wstring::npos) m_invalid_text = true;
      return;
    }
    case cp_utf8: {
      tk_log_message(tk_log_detail, "cp_utf8");
      const size_t count = length_to_zero(bytes, length);
      if (text_after(bytes, count, length)) m_cut_text = true;
      if (is_ascii(bytes, count)) {
        // Each byte is its own character; no copy, no decoder.
        tk_log_message(tk_log_detail, "Just before utf8::utf8to16");
        out.resize(count);
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(bytes[i]);
        tk_log_wmessage(tk_log_detail, L"outbuf=%s", out.c_str());
        return;
      }
      const std::string text(bytes, count);
      tk_log_message(tk_log_detail, "Just before utf8::utf8to16");
      if (strict_utf8(text, out)) {
        tk_log_wmessage(tk_log_detail, L"outbuf=%s", out.c_str());
        return;
      }
      tk_log_message(tk_log_detail, "Cannot convert utf8to16, switch to standard procedure");
      out = tk_utf8_to_ucs2(text);
      m_invalid_text = true;
      return;
    }
    case cp_utf16: {
      tk_log_message(tk_log_detail, "cp_utf16");
      std::wstring plain = utf16be_to_wstring(bytes, length);
      // Only a value that can be UTF-8 taken for single bytes is repaired;
      // genuine UTF-16 text stays as it is.
      std::string repaired;
      if (utf16_repair_bytes(plain, repaired)) {
        tk_log_message(tk_log_detail, "Just before utf8::utf8to16");
        if (strict_utf8(repaired, out)) {
          tk_log_wmessage(tk_log_detail, L"outbuf=%s", out.c_str());
          return;
        }
      }
      tk_log_wmessage(tk_log_detail, L"Cannot convert utf8to16, switch to standard procedure: %s",
                      plain.c_str());
      out = std::move(plain);
      return;
    }
    default:
      out.clear();
      return;
  }
}
