// Value literals: quoting, escaping and the bare-number rule.
#include "SQL/sql_literal.h"

#include <charconv>
#include <cmath>

#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "UDB/udb_field.h"
#include "platform/utf.h"
#include "values/ole_date.h"
#include "values/ole_guid_extractor.h"

namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;
// Significant digits after the first that make every float read back the
// same ("%.8e").
constexpr int kFloatDigits = 8;

template <class Char>
bool is_digit(Char c) {
  return c >= Char('0') && c <= Char('9');
}

template <class Char>
bool is_hex_digit(Char c) {
  return is_digit(c) || (c >= Char('a') && c <= Char('f')) || (c >= Char('A') && c <= Char('F'));
}

template <class Char>
size_t skip_digits(std::basic_string_view<Char> text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos - start;
}

template <class Char>
bool plain_number(std::basic_string_view<Char> text) {
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == Char('+') || text[pos] == Char('-'))) ++pos;
  const size_t whole = skip_digits(text, pos);
  size_t fraction = 0;
  if (pos < text.size() && text[pos] == Char('.')) {
    ++pos;
    fraction = skip_digits(text, pos);
  }
  if (whole == 0 && fraction == 0) return false;
  if (pos < text.size() && (text[pos] == Char('e') || text[pos] == Char('E'))) {
    ++pos;
    if (pos < text.size() && (text[pos] == Char('+') || text[pos] == Char('-'))) ++pos;
    if (skip_digits(text, pos) == 0) return false;
  }
  return pos == text.size();
}

// A binary value given as text stays bare when it is a hexadecimal literal
// (the server knows only a lower-case "0x" prefix, with at least one digit)
// or a decimal integer of two or more digits.
template <class Char>
bool binary_text_stays_bare(std::basic_string_view<Char> text) {
  if (text.size() < 2 || !is_digit(text[0])) return false;
  if (text[0] == Char('0') && text[1] == Char('x')) {
    if (text.size() == 2) return false;
    for (size_t i = 2; i < text.size(); ++i) {
      if (!is_hex_digit(text[i])) return false;
    }
    return true;
  }
  for (size_t i = 1; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
  }
  return true;
}

template <class Char>
std::basic_string<Char> quoted(std::basic_string_view<Char> text) {
  std::basic_string<Char> out;
  out.reserve(text.size() + 2);
  out += Char('\'');
  for (const Char c : text) {
    switch (c) {
      case Char('\\'):
      case Char('\''):
        out += Char('\\');
        out += c;
        break;
      case Char('\0'):
        out += Char('\\');
        out += Char('0');
        break;
      case Char('\x1A'):
        out += Char('\\');
        out += Char('Z');
        break;
      default:
        out += c;
    }
  }
  out += Char('\'');
  return out;
}

std::string canonical_date(const std::string& text) { return ole_date(text).to_string(6); }
std::wstring canonical_date(const std::wstring& text) { return ole_date(text).to_wstring(6); }

// The GUID a text is or names, or empty.
std::string guid_of(const std::string& text) { return ole_guid_extractor(text).get_guid(); }
std::wstring guid_of(const std::wstring& text) { return ole_guid_extractor(text).get_wguid(); }

template <class Char>
std::basic_string<Char> literal(const std::basic_string<Char>& text, VARTYPE type) {
  using string = std::basic_string<Char>;
  using view = std::basic_string_view<Char>;
  if (type == VT_EMPTY || type == VT_NULL) {
    tk_log_message(tk_log_detail, "******* NULL VALUE ******");
    return string{Char('N'), Char('U'), Char('L'), Char('L')};
  }
  if (text.empty()) return string(2, Char('\''));
  if (type == VT_DATE) return quoted(view(canonical_date(text)));
  if (type == VT_BSTR) {
    const string guid = guid_of(text);
    if (!guid.empty()) {
      tk_log_message(tk_log_detail, "BSTR IS AN GUID");
      return quoted(view(guid));
    }
    return quoted(view(text));
  }
  if (type == VT_BLOB || type == VT_BLOB_OBJECT || type == kByteArray) {
    tk_log_message(tk_log_detail, "GOT BLOB");
    if (binary_text_stays_bare(view(text))) {
      tk_log_message(tk_log_detail, "BLOB IS VALID");
      return text;
    }
    return quoted(view(text));
  }
  return plain_number(view(text)) ? text : quoted(view(text));
}

template <class Char>
std::basic_string<Char> float_text(float value) {
  if (std::isnan(value)) return {Char('n'), Char('a'), Char('n')};
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, kFloatDigits);
  return std::basic_string<Char>(buffer, result.ptr);
}

bool is_byte_array(VARTYPE type) { return type == kByteArray || type == VT_BLOB; }

}  // namespace

std::string to_mysql_str(const std::string& text, VARTYPE type) {
  tk_log_message(tk_log_detail, "to_mysql_str(%s)", text.c_str());
  return literal(text, type);
}

std::wstring to_mysql_wstr(const std::wstring& text, VARTYPE type) {
  tk_log_wmessage(tk_log_detail, L"to_mysql_wstr(%s)", text.c_str());
  return literal(text, type);
}

std::string to_mysql_str(const udb_field* field) {
  TK_ASSERT(field != nullptr, "sql_util", 907);
  tk_log_message(tk_log_detail, "to_mysql_str");
  const VARTYPE type = field->get_type();
  // A date read from a dump prints in canonical form already: parsing its
  // text again, as for dates given as text, would change nothing.
  if (type == VT_DATE && field->date.reads_back_unchanged())
    return quoted(std::string_view(field->date.to_string(6)));
  if (!is_byte_array(type)) return to_mysql_str(sql_value_text(*field), type);
  tk_log_message(tk_log_detail, "special processing for BLOBs");
  const uint8_t* bytes = nullptr;
  std::string holder;
  const size_t count = field->get_bytes(&bytes, holder);
  if (count == 0) return "NULL";
  std::string out(2 * count + 3, '0');
  out[1] = 'x';
  tk_bin_to_hex(count, bytes, out.data() + 2);
  out.pop_back();  // the terminating zero tk_bin_to_hex wrote
  tk_log_message(tk_log_detail, "to_mysql_str - at the END");
  return out;
}

std::string sql_value_text(const ole_variant& value) {
  switch (value.get_type()) {
    case VT_BSTR:
      return platform::wide_to_utf8(value.src.bstrVal.str());
    case VT_R4:
      return float_text<char>(value.src.fltVal);
    default:
      return value.to_string();
  }
}

std::wstring sql_value_wtext(const ole_variant& value) {
  switch (value.get_type()) {
    case VT_BSTR:
      return value.src.bstrVal.str();
    case VT_R4:
      return float_text<wchar_t>(value.src.fltVal);
    default:
      return value.to_wstring();
  }
}

std::string sql_quote_text(std::string_view text) { return quoted(text); }
std::wstring sql_quote_text(std::wstring_view text) { return quoted(text); }

bool sql_is_plain_number(std::string_view text) { return plain_number(text); }
bool sql_is_plain_number(std::wstring_view text) { return plain_number(text); }
