// The value decoders shared by every token handler: the choice of decoder
// by column type, and the reading of value bytes and chunk lists from the
// dump stream. The byte formats themselves live in ora_number,
// ora_binary_float and ora_datetime; the lists in ora_chunk_list.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "TK/tk_assert.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "oracle_dump/ora_binary_float.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_datetime.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_reader_th.h"
#include "oracle_dump/ora_dump_text.h"
#include "oracle_dump/ora_number.h"
#include "oracle_dump/ora_row_stream.h"
#include "oracle_dump/t_orcale_ftd.h"

namespace {

// A length word with this value is no length: it says that a list of equally sized chunks follows.
// It is 32 bits wide because it is compared with the 32-bit length arguments.
constexpr uint32_t kLongRawData = 0xFFFD;  // oracle_tokens::__LONG_RAW_DATA
// First word of a LOB value that is followed by a 64-bit total and then its chunks.
constexpr uint16_t kSizedList = 0xFFFC;
// First word of a LOB value stored in equal chunks. When the same value stands again in the 16-bit
// total that follows, the real total is in the next 32 bits.
constexpr uint16_t kEqualSizeList = 0xFFFA;
constexpr size_t kDateLength = 7;
constexpr size_t kPureDateLength = 4;
constexpr size_t kLargestArray = 0x7FFFFFFF;
// A text buffer that has grown past 65536 bytes is released after use, so one huge value does not
// hold its memory for the rest of the read.
constexpr size_t kKeptValueBytes = size_t{64} << 10;

// Used for log lines; tellg gives -1 once the stream has failed.
long long position_of(std::istream& stream) { return static_cast<long long>(stream.tellg()); }

// The pointer reaches into the argument, so the string must outlive its use. A temporary will do
// only within the same full expression.
const uint8_t* bytes_of(const std::string& bytes) {
  return reinterpret_cast<const uint8_t*>(bytes.data());
}

// Throws in every case, which lets callers use it as a guard and go on as if the length were good.
[[noreturn]] void date_length_error(std::istream& stream) {
  tk_log_message(tk_log_user, "Date reading error, pos: %lld", position_of(stream));
  throw tk_exception(std::string("Can't read record. Date error."), tk_continuable);
}

bool is_national(int32_t ora_type) {
  return ora_type == ora_code::nchar || ora_type == ora_code::nvarchar2;
}

// For these ids lob_text takes the LOB bytes as UTF-16, even where the id names a UTF-8 set.
// get_clob_value handles the two UTF-8 ids itself before it gets that far.
bool is_utf16_charset(uint16_t charset_id) {
  return charset_id == ora_charset_utf8 || charset_id == ora_charset_al32utf8 ||
         charset_id == ora_charset_al16utf16;
}

// Without a zero byte, find returns npos and substr then keeps the whole string.
std::string up_to_zero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// Whether the bytes hold a zero character that other bytes follow: the
// text is taken up to it, which cuts what follows. A zero character is a
// zero byte, or in UTF-16 a zero pair at an even offset.
bool text_after_zero(std::string_view bytes, bool utf16) {
  if (!utf16) {
    // "AB\0\0" gives false, as zeros used as padding lose nothing, while "A\0B" gives true because
    // the B would be cut off.
    const size_t zero = bytes.find('\0');
    return zero != std::string_view::npos &&
           bytes.find_first_not_of('\0', zero) != std::string_view::npos;
  }
  // Stepping by two keeps to whole UTF-16 units. In 41 00 00 42 the two zeros belong to different
  // units and do not count; in 00 41 00 00 00 42 the pair at offset 2 ends the text and the 42
  // after it makes the result true.
  size_t zero = 0;
  while (zero + 1 < bytes.size() && (bytes[zero] != 0 || bytes[zero + 1] != 0)) zero += 2;
  return zero + 1 < bytes.size() && bytes.find_first_not_of('\0', zero) != std::string_view::npos;
}

// The decoder takes big-endian input only, so little-endian bytes are first swapped pair by pair
// in a copy: 41 00 becomes 00 41. An odd last byte has no partner and stays where it is. The text
// is then cut at its first zero character.
std::wstring utf16_text(const std::string& bytes, bool big_endian) {
  std::string ordered = bytes;
  if (!big_endian) {
    for (size_t i = 0; i + 1 < ordered.size(); i += 2) std::swap(ordered[i], ordered[i + 1]);
  }
  std::wstring text = utf16be_to_wstring(ordered.data(), ordered.size());
  return text.substr(0, text.find(L'\0'));
}

// Text of bytes in a code page, or in the dump's CHAR set when the id has
// no code page of its own.
std::wstring code_page_text(ora_dump_reader& reader, const std::string& bytes,
                            uint16_t charset_id) {
  // Id 0 is not looked up; it goes straight to the dump's CHAR set, as does an id whose lookup
  // yields 0.
  const int code_page = charset_id == 0 ? 0 : reader.get_code_page(charset_id);
  if (code_page == 0) return reader.get_wstring(bytes.data(), bytes.size(), false);
  return tk_ansi_to_ucs2(up_to_zero(bytes), code_page);
}

// A plain cast would turn a count of 0x100000005 into 5; this gives 0xFFFFFFFF instead.
uint32_t clamped_count(uint64_t count) {
  return static_cast<uint32_t>(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

// Lends a pointer to the next count bytes instead of copying them, or returns null when they
// cannot be lent. The callers here then read through ora_chunk_list. They decode the lent bytes
// before reading on, since the pointer refers to a buffer this class does not own.
const char* ora_dump_reader_th::take_bytes(std::istream& stream, size_t count) {
  if (&stream != m_row_stream) return ora_take_bytes(stream, count);
  if (!stream.good()) return nullptr;
  const char* bytes = m_row_buffer->peek(count);
  // Bytes are consumed only when they were lent; after a null the caller's fallback must still
  // find them unread.
  if (bytes != nullptr) m_row_buffer->consume(count);
  return bytes;
}

// Chooses by vartype first. Cases that break out, such as VT_BLOB or a VT_DATE that is neither
// date nor timestamp, are chosen again by the Oracle type. Whatever has no decoder is skipped and
// becomes an empty variant.
ole_variant ora_dump_reader_th::get_ole_value(VARTYPE vartype, int32_t ora_type,
                                              std::istream& stream, uint32_t length,
                                              uint16_t /*unused*/) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_ole_value(vartype=%d,oratype=%d,size=%d)",
                 vartype, ora_type, static_cast<int>(length));
  switch (vartype) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8: {
      // Integer columns are stored as Oracle numbers too, so they are decoded as such and then
      // fitted to the integer vartype.
      return ora_number::for_integer_column(get_floating_value1(stream, length), vartype);
    }
    case VT_R4:
      ora_chunk_list::skip_value(stream, length);
      return ole_variant("VT_R4");
    case VT_R8:
    case VT_DECIMAL:
      if (ora_type == ora_code::binary_float) return get_IEEE754_value(stream, length);
      tk_log_message(tk_log_detail, "Processing VT_DECIMAL or VT_R8");
      return get_floating_value1(stream, length);
    case VT_DATE:
      tk_log_message(tk_log_detail, "Process VT_DATE, a_oracle_type=%d", ora_type);
      if (ora_type == ora_code::date) return get_datetime_value(stream, length);
      if (ora_type == ora_code::timestamp) return get_timestamp_value(stream, length);
      break;
    case VT_BSTR:
      if (ora_type == ora_code::interval) return get_interval_value(stream, length);
      return get_string_value(stream, length, ora_type);
    case VT_BLOB:
      break;
    default:
      TK_ASSERT(false, "ora_dump_reader_th", 2611);
  }
  // Binary columns, and dates of other types.
  switch (ora_type) {
    case ora_code::blob:
      // A blob is read here only when its length word announces a chunk list; with any other
      // length it goes to the skip at the end.
      if (length != kLongRawData) break;
      [[fallthrough]];
    case ora_code::bfile:
    case ora_code::raw:
    case ora_code::long_raw:
    case ora_code::rowid:
    case ora_code::nested_table:
    case ora_code::varray:
      tk_log_message(tk_log_detail, "Process as LONG_RAW");
      return get_longraw_value(stream, length);
    case ora_code::long_:
      tk_log_message(tk_log_detail, "Got __LONG!");
      return get_string_value(stream, length, ora_code::long_);
    default:
      break;
  }
  // The bytes must be passed over even though no value comes of them, or the next value would be
  // read from the middle of this one.
  ora_chunk_list::skip_value(stream, length);
  return ole_variant();
}

ole_variant ora_dump_reader_th::get_floating_value1(std::istream& stream, uint32_t length) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_floating_value1(%d)",
                 static_cast<int>(length));
  tk_log_message(tk_log_detail, "cur_pos=%lld", position_of(stream));
  // An over-long length is refused without fetching anything, so a damaged length word cannot
  // cause a large read. The null pointer is never followed, because the length alone decides.
  if (length > ora_number::max_length) return get_floating_value2(nullptr, length);
  if (const char* direct = take_bytes(stream, length))
    return get_floating_value2(reinterpret_cast<const uint8_t*>(direct), length);
  const std::string bytes = ora_chunk_list::read_value(stream, length);
  return get_floating_value2(bytes_of(bytes), bytes.size());
}

ole_variant ora_dump_reader_th::get_floating_value2(const uint8_t* bytes, size_t length) {
  // ora_number refuses an over-long number before reading a byte.
  return ora_number::decode(bytes, length);
}

ole_variant ora_dump_reader_th::get_IEEE754_value(std::istream& stream, uint32_t length) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_IEEE754_value(%d)",
                 static_cast<int>(length));
  // Bytes are fetched for 4 and 8 only. Any other length goes to the decoder with a null pointer,
  // and nothing is taken from the stream.
  if (length != 4 && length != 8) return ora_binary_float::decode(nullptr, length);
  const std::string bytes = ora_chunk_list::read_value(stream, length);
  return ora_binary_float::decode(bytes_of(bytes), bytes.size());
}

ole_variant ora_dump_reader_th::get_datetime_value(std::istream& stream, uint32_t length) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_datetime_value(%d)",
                 static_cast<int>(length));
  // Checked before any byte is taken, so on a bad length the exception leaves the stream at the
  // start of the value.
  if (length != kDateLength && length != kPureDateLength) date_length_error(stream);
  const char* direct = take_bytes(stream, length);
  // In the fallback the string is a temporary that lives until the end of this statement, long
  // enough for the decoder to read it.
  ole_variant value =
      direct != nullptr
          ? ora_datetime::date(reinterpret_cast<const uint8_t*>(direct), length)
          : ora_datetime::date(bytes_of(ora_chunk_list::read_value(stream, length)), length);
  // The text form is built for the log alone, so the test spares that work for each date when
  // detail logging is off.
  if (tk_log_wants(tk_log_detail)) {
    tk_log_message(tk_log_detail, "ora_dump_reader_th::get_datetime_value returns %s",
                   value.to_string().c_str());
  }
  return value;
}

ole_variant ora_dump_reader_th::get_timestamp_value(std::istream& stream, uint32_t length) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_timestamp_value(a_fld_size=%d)",
                 static_cast<int>(length));
  // ora_datetime decides which lengths are possible; others throw before the value is read.
  if (!ora_datetime::is_timestamp_length(length)) date_length_error(stream);
  const std::string bytes = ora_chunk_list::read_value(stream, length);
  return ora_datetime::timestamp(bytes_of(bytes), bytes.size());
}

ole_variant ora_dump_reader_th::get_interval_value(std::istream& stream, uint32_t length) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_interval_value(%d)",
                 static_cast<int>(length));
  if (length != 5 && length != 11) return ora_datetime::interval(nullptr, length);
  const std::string bytes = ora_chunk_list::read_value(stream, length);
  return ora_datetime::interval(bytes_of(bytes), bytes.size());
}

// Decodes straight from the row buffer when the bytes can be lent, and otherwise through
// m_value_bytes, whose memory is reused from value to value.
ole_variant ora_dump_reader_th::get_string_value(std::istream& stream, uint32_t length,
                                                 int32_t ora_type) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_string_value(a_fld_size=%d)",
                 static_cast<int>(length));
  // Decoded into the memory of an earlier value when there is one.
  std::wstring text = std::move(m_spare_text);
  // A moved-from string has an unspecified content, so it is emptied explicitly.
  m_spare_text.clear();
  if (const char* direct = take_bytes(stream, length)) {
    m_reader.get_wstring(direct, length, is_national(ora_type), text);
  } else {
    std::string& bytes = m_value_bytes;
    ora_chunk_list::read_value(stream, length, bytes);
    m_reader.get_wstring(bytes.data(), bytes.size(), is_national(ora_type), text);
    // Only small buffers are kept for the next value.
    if (bytes.capacity() > kKeptValueBytes) std::string().swap(bytes);
  }
  tk_log_wmessage(tk_log_detail, L"ora_dump_reader_th::get_string_value returns %s", text.c_str());
  return ole_variant(std::move(text));
}

// Reads a string stored in two chunks: first_length bytes, a 16-bit size, then that many bytes
// more. The chunks are joined before decoding, so a character split between them comes out whole.
ole_variant ora_dump_reader_th::get_multi_string_value(std::istream& stream, uint32_t first_length,
                                                       int32_t ora_type) {
  tk_log_message(tk_log_detail, "us_chunk_size=%d", static_cast<int>(first_length));
  std::string bytes = ora_chunk_list::read_value(stream, first_length);
  const std::string size_word = ora_chunk_list::read_value(stream, 2);
  // The size is little-endian: 34 12 gives 0x1234, or 4660. The casts to uint8_t matter where char
  // is signed, as a byte from 0x80 up would otherwise spread its sign over the high bits.
  const auto second = static_cast<uint16_t>(static_cast<uint8_t>(size_word[0]) |
                                            static_cast<uint8_t>(size_word[1]) << 8);
  tk_log_message(tk_log_detail, "us_chunk_size=%d", second);
  bytes += ora_chunk_list::read_value(stream, second);
  return ole_variant(m_reader.get_wstring(bytes.data(), bytes.size(), is_national(ora_type)));
}

ole_variant ora_dump_reader_th::get_long_value(std::istream& stream, uint32_t length_word,
                                               uint16_t charset_id) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_long_value(%d,%d)",
                 static_cast<int>(length_word), charset_id);
  // A zero length word means no value, and so does a chunk list that yields no bytes, tested
  // further down.
  if (length_word == 0) return ole_variant();
  std::string bytes;
  if (length_word == kLongRawData) {
    // The result is the size of a last chunk still waiting in the stream, or 0 when there is none;
    // it must be read here to complete the value.
    const uint16_t last = ora_chunk_list::equal_size_chunks(stream, bytes);
    if (last != 0) ora_chunk_list::read_chunk(stream, bytes, last);
  } else {
    bytes = ora_chunk_list::read_value(stream, length_word);
  }
  tk_log_message(tk_log_detail, "After get_long_value: pos=%lld", position_of(stream));
  if (bytes.empty()) return ole_variant();
  return ole_variant(lob_text(bytes, charset_id, true));
}

// Unlike get_long_value and get_blob_value, this turns a value without bytes into an array of
// length zero, not into an empty variant.
ole_variant ora_dump_reader_th::get_longraw_value(std::istream& stream, uint32_t length_word) {
  std::string bytes;
  if (length_word == kLongRawData) {
    tk_log_message(tk_log_detail, "LONGRAW contains multiple chunks");
    bytes = longraw_chunks(stream, true);
  } else {
    tk_log_message(tk_log_detail, "LONGRAW contains 1 chunk");
    bytes = ora_chunk_list::read_value(stream, length_word);
  }
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_longraw_value - END");
  return byte_string(bytes);
}

// The first word decides the form: 0 is no value, 0xFFFC and 0xFFFA start chunk lists, and
// anything else is itself the length, so 0x0010 means 16 bytes follow.
ole_variant ora_dump_reader_th::get_blob_value(std::istream& stream, uint32_t& byte_count,
                                               VARTYPE vartype, uint16_t charset_id) {
  tk_log_message(tk_log_trace, "ora_dump_reader_th::get_blob_value");
  tk_log_message(tk_log_trace, "cur_pos=%lld", position_of(stream));
  // Set before the first return, so the caller has a defined count for a missing value too.
  byte_count = 0;
  const uint16_t type = ora_chunk_list::read_u16(stream);
  tk_log_message(tk_log_detail, "chunk_type=%d", type);
  if (type == 0) return ole_variant();
  std::string bytes;
  if (type == kSizedList) {
    const uint64_t total = ora_chunk_list::read_u64(stream);
    tk_log_message(tk_log_detail, "Got blob_length(1)=%lld", static_cast<long long>(total));
    byte_count = clamped_count(ora_chunk_list::sized_chunks(stream, bytes, total));
  } else if (type == kEqualSizeList) {
    const uint16_t short_total = ora_chunk_list::read_u16(stream);
    // The total is read to move the stream on to the chunks and to be logged; the bytes gathered
    // determine the count.
    if (short_total == kEqualSizeList) {
      const uint32_t total = ora_chunk_list::read_u32(stream);
      tk_log_message(tk_log_detail, "Got blob_length(3)=%d", static_cast<int>(total));
    } else {
      tk_log_message(tk_log_detail, "Got blob_length(2)=%d", short_total);
    }
    const uint16_t last = ora_chunk_list::equal_size_chunks(stream, bytes);
    if (last != 0) ora_chunk_list::read_chunk(stream, bytes, last);
    byte_count = clamped_count(bytes.size());
  } else {
    bytes = ora_chunk_list::read_value(stream, type);
  }
  if (bytes.empty()) return ole_variant();
  if (vartype == VT_BSTR) {
    tk_log_message(tk_log_detail, "type == VT_BSTR, cp=%04X", charset_id);
    // True means the bytes are already big-endian and lob_text leaves their order alone; false
    // makes it swap each pair.
    const bool swap = charset_id == ora_charset_al16utf16 || needs_byte_swap();
    return ole_variant(lob_text(bytes, charset_id, swap));
  }
  tk_log_message(tk_log_detail, "Just before constructing ole_variant");
  return byte_string(bytes);
}

ole_variant ora_dump_reader_th::get_clob_value(std::istream& stream, uint32_t& length,
                                               uint16_t charset_id) {
  tk_log_message(tk_log_trace, "ora_dump_reader_th::get_clob_value(cp=%d)", charset_id);
  std::string bytes;
  length = clamped_count(ora_chunk_list::clob_chunks(stream, bytes));
  if (bytes.empty()) return ole_variant();
  // This must come before the general path, which would take these two ids for UTF-16.
  if (charset_id == ora_charset_utf8 || charset_id == ora_charset_al32utf8) {
    // The loss has to be noted before up_to_zero removes the evidence.
    if (text_after_zero(bytes, false)) m_reader.note_cut_text();
    return ole_variant(tk_utf8_to_ucs2(up_to_zero(bytes)));
  }
  return ole_variant(checked_lob_text(bytes, charset_id, true));
}

// Reads the equal chunks, the last shorter one if there is one, and the two bytes that close the
// list. Without a last chunk those two bytes are skipped only when always_skip_tail is set.
std::string ora_dump_reader_th::longraw_chunks(std::istream& stream, bool always_skip_tail) {
  std::string bytes;
  const uint16_t last = ora_chunk_list::equal_size_chunks(stream, bytes);
  if (last != 0) ora_chunk_list::read_chunk(stream, bytes, last);
  if (last != 0 || always_skip_tail) {
    tk_log_message(tk_log_detail, "Skip 2 bytes after LONG_RAW");
    ora_chunk_list::skip_chunk(stream, 2);
  }
  tk_log_message(tk_log_detail, "Position after reading LONG RAW=%lld", position_of(stream));
  return bytes;
}

// Does what lob_text does and also tells the reader of text that was cut or holds invalid
// characters. The zero test works on the raw bytes, because the decoded text already ends at the
// zero.
std::wstring ora_dump_reader_th::checked_lob_text(const std::string& bytes, uint16_t charset_id,
                                                  bool swap) {
  const bool utf16 = is_utf16_charset(charset_id);
  if (text_after_zero(bytes, utf16)) m_reader.note_cut_text();
  std::wstring text = lob_text(bytes, charset_id, swap);
  if (!utf16) return text;
  for (wchar_t& c : text) {
    // U+FFFE and U+FFFF are not characters and are replaced by U+FFFD. A U+FFFD already in the
    // text stays as it is but is noted as invalid too, once for each occurrence.
    if (c != L'\uFFFD' && c != L'\uFFFE' && c != L'\uFFFF') continue;
    c = L'\uFFFD';
    m_reader.note_invalid_text();
  }
  return text;
}

ole_variant ora_dump_reader_th::byte_string(const std::string& bytes) {
  // A byte array holds at most 2^31 bytes.
  if (bytes.size() > kLargestArray) {
    throw tk_exception(std::string("Can't read record. The value is too large."), tk_continuable);
  }
  ole_variant value;
  value.allocate_safe_array(static_cast<unsigned>(bytes.size()));
  // An empty value skips the copy, as memcpy must not be given a null pointer even for zero bytes.
  if (!bytes.empty()) std::memcpy(value.src.parray->data(), bytes.data(), bytes.size());
  return value;
}

// Despite its name, swap is passed on as big_endian. It has no effect on text in a code page.
std::wstring ora_dump_reader_th::lob_text(const std::string& bytes, uint16_t charset_id,
                                          bool swap) {
  if (is_utf16_charset(charset_id)) return utf16_text(bytes, swap);
  return code_page_text(m_reader, bytes, charset_id);
}
