// Streaming of large binary and text values into a script.
#include "SQL/dmp_large_value.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "SQL/dmp_output.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "platform/utf.h"

namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

// The byte arrays the literal writer writes as hexadecimal.
bool is_binary(VARTYPE type) { return type == kByteArray || type == VT_BLOB; }

// A value of 300000 bytes takes three pieces: 131072, 131072 and 37856 bytes, each written as
// twice as many digits.
size_t write_hex(dmp_output& out, const udb_field& field) {
  const uint8_t* bytes = nullptr;
  std::string holder;
  const size_t count = field.get_bytes(&bytes, holder);
  out.write("0x", 2);
  // One buffer of 262144 characters serves every piece; the last one fills just its front.
  std::string piece(2 * dmp_piece_size, '0');
  size_t pieces = 0;
  for (size_t at = 0; at < count; at += dmp_piece_size) {
    const size_t length = std::min(dmp_piece_size, count - at);
    dmp_hex_encode(bytes + at, length, piece.data());
    out.write(piece.data(), 2 * length);
    ++pieces;
  }
  return pieces;
}

// Appends one character as it stands between apostrophes.
void append_escaped(std::string& out, wchar_t c) {
  switch (c) {
    // The server reads a backslash as the start of an escape, so an unescaped C:\new would come
    // back with a line feed in it.
    case L'\\':
    case L'\'':
      out += '\\';
      out += static_cast<char>(c);
      return;
    case L'\0':
      out += "\\0";
      return;
    case L'\x1A':
      out += "\\Z";
      return;
    case L'\r':
      out += "\\r";
      return;
    default:
      // Below 0x80 the UTF-8 form is the same single byte.
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        platform::append_utf8(out, c);
      }
  }
}

size_t write_text(dmp_output& out, const std::wstring& text) {
  out.write("'", 1);
  std::string piece;
  // Room for a piece in which every character needs a two-byte escape. Longer UTF-8 sequences may
  // make it grow, and clear keeps the memory for the next piece.
  piece.reserve(2 * dmp_piece_size);
  size_t pieces = 0;
  for (size_t at = 0; at < text.size(); at += dmp_piece_size) {
    const std::wstring_view part =
        std::wstring_view(text).substr(at, std::min(dmp_piece_size, text.size() - at));
    piece.clear();
    for (const wchar_t c : part) append_escaped(piece, c);
    out.write(piece);
    ++pieces;
  }
  out.write("'", 1);
  return pieces;
}

}  // namespace

std::string dmp_script_literal(std::string literal) {
  dmp_escape_carriage_returns(literal, 0);
  return literal;
}

void dmp_escape_carriage_returns(std::string& text, size_t from,
                                 std::span<std::pair<size_t, size_t>> places) {
  // The search resumes behind the two bytes just put in. In a, CR, b the CR at 1 becomes two
  // bytes, so a place at 2 moves to 3 while one at 1 stays.
  for (size_t at = text.find('\r', from); at != std::string::npos; at = text.find('\r', at + 2)) {
    text.replace(at, 1, "\\r");
    for (auto& [place, what] : places)
      if (place > at) ++place;
  }
}

bool dmp_is_large(const udb_field& field) {
  const VARTYPE type = field.get_type();
  if (!is_binary(type) && type != VT_BSTR) return false;
  // A value of exactly dmp_large_value_size is not large.
  return field.get_size() > dmp_large_value_size;
}

size_t dmp_write_large(dmp_output& out, const udb_field& field, const t_ftd& column) {
  tk_log_message(tk_log_detail, "Large value of %u, written in pieces", field.get_size());
  if (is_binary(field.get_type())) return write_hex(out, field);
  // Binary values have already returned, so the spatial wrapping concerns text alone.
  const bool spatial = column.vartype == VT_BSTR && t_ftd_is_spatial(column.dw_reserved);
  if (!spatial) return write_text(out, field.src.bstrVal.str());
  out.write("ST_GeomFromText(");
  const size_t pieces = write_text(out, field.src.bstrVal.str());
  out.write(")");
  return pieces;
}
