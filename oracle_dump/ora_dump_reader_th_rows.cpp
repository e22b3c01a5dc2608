// The rows of a classic dump: one row of values into a record, the end of
// an INSERT block, and XMLTYPE values.
//
// Row bytes are untrusted. Every length is checked against the dump's
// length and against the end of the table's section before anything is
// allocated for it; chunked values, whose length the row does not give,
// are checked as soon as they have been read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "UDB/udb_unreadable_row.h"
#include "oracle_dump/cell_fill.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_datetime.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_reader_th.h"
#include "oracle_dump/ora_number.h"
#include "oracle_dump/ora_repeated_block.h"
#include "oracle_dump/ora_row_stream.h"
#include "oracle_dump/sdo_inline_reader.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "platform/code_page.h"
#include "platform/text_compare.h"

namespace {

constexpr uint16_t kEndOfBlock = 0xFFFF;
constexpr uint16_t kRowEnd = 0x0000;
// A row that ended at a marker among its values leaves behind at most its
// own end-of-row marker and the zero word before its LOBs.
constexpr int kLeftoverWords = 2;
constexpr uint16_t kLongLength = 0xFFFA;
constexpr uint16_t kNullValue = 0xFFFE;
constexpr uint16_t kLongRawData = 0xFFFD;  // oracle_tokens::__LONG_RAW_DATA
constexpr uint16_t kChunkedMark = 0x8000;
constexpr uint16_t kXmlHeader = 8;
// What decoding writes for bytes that the dump's character set cannot read.
constexpr wchar_t kUnreadable = L'\uFFFD';
// Text memory of up to this many characters is passed on to the next text.
constexpr size_t kSpareTextLength = 4000;

long long ll(int64_t value) { return static_cast<long long>(value); }

int64_t position_of(std::istream& stream) { return ora_stream_position(stream); }

uint16_t read_word(std::istream& stream) {
  uint16_t word = 0;
  if (!ora_read_u16(stream, word)) ora_eof_reached();
  return word;
}

// The stream of one row, read through its window buffer when it has one:
// telling the position and reading a length word are then a few
// instructions, not calls through the streambuf interface.
class row_input {
 public:
  explicit row_input(std::istream& stream) : m_stream(stream), m_buffer(ora_dump_buffer(stream)) {
    sync();
  }

  dump_stream_buffer* buffer() const { return m_buffer; }

  // Learns the stream's state again after a read through the stream itself;
  // reading through the window never changes it.
  void sync() { m_direct = m_buffer != nullptr && m_stream.good(); }

  int64_t position() const {
    if (!m_direct) return position_of(m_stream);
    return static_cast<int64_t>(m_buffer->tell());
  }
  uint16_t word() {
    if (m_direct) {
      if (const char* bytes = m_buffer->peek(2)) {
        m_buffer->consume(2);
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1])
                                                                          << 8);
      }
    }
    return read_word(m_stream);
  }
  uint8_t byte() {
    if (const char* bytes = take(1)) return static_cast<uint8_t>(*bytes);
    const int got = m_stream.get();
    if (got == std::char_traits<char>::eof()) ora_eof_reached();
    return static_cast<uint8_t>(got);
  }
  // The next count bytes when the window holds them, without moving; null
  // otherwise.
  const char* peek(size_t count) const { return m_direct ? m_buffer->peek(count) : nullptr; }
  // The bytes from the position up to the end of the window or to limit (a
  // position), whichever comes first; count receives their number. Null
  // when there are none or the stream is read the ordinary way.
  const char* window(int64_t limit, size_t& count) const {
    count = 0;
    if (!m_direct || m_buffer->peek(1) == nullptr) return nullptr;
    const auto position = static_cast<int64_t>(m_buffer->tell());
    if (position <= 0 || position >= limit) return nullptr;
    // The window holds a byte: in_avail counts its bytes without a virtual call.
    const auto held = static_cast<uint64_t>(m_buffer->in_avail());
    count = static_cast<size_t>(std::min(held, static_cast<uint64_t>(limit - position)));
    return m_buffer->peek(count);
  }
  // Steps over count bytes that window has just handed out.
  void skip(size_t count) {
    if (count > 0) m_buffer->consume(count);
  }
  // The next count bytes, stepped over, when the window holds them; null
  // otherwise, nothing read.
  const char* take(size_t count) {
    if (!m_direct) return nullptr;
    const char* bytes = m_buffer->peek(count);
    if (bytes != nullptr) m_buffer->consume(count);
    return bytes;
  }

 private:
  std::istream& m_stream;
  dump_stream_buffer* m_buffer;
  bool m_direct = false;  // the buffer is there and the stream good
};

// Bytes of a row's window read through a plain pointer; the stream steps
// over the bytes read when the cursor goes, also when a value throws.
class window_cursor {
 public:
  window_cursor(row_input& input, const char* start, size_t count)
      : at(reinterpret_cast<const uint8_t*>(start)), end(at + count), m_input(input), m_start(at) {}
  ~window_cursor() { m_input.skip(static_cast<size_t>(at - m_start)); }
  window_cursor(const window_cursor&) = delete;
  window_cursor& operator=(const window_cursor&) = delete;

  const uint8_t* at;
  const uint8_t* const end;

 private:
  row_input& m_input;
  const uint8_t* const m_start;
};

// Makes a stream and its buffer known to the value decoders while a row is
// read (see ora_dump_reader_th::take_bytes).
class row_binding {
 public:
  row_binding(std::istream*& stream_slot, stream_window*& buffer_slot, std::istream& stream,
              dump_stream_buffer* buffer)
      : m_stream_slot(stream_slot), m_buffer_slot(buffer_slot) {
    if (buffer == nullptr) return;
    m_stream_slot = &stream;
    m_buffer_slot = buffer;
  }
  ~row_binding() {
    m_stream_slot = nullptr;
    m_buffer_slot = nullptr;
  }
  row_binding(const row_binding&) = delete;
  row_binding& operator=(const row_binding&) = delete;

 private:
  std::istream*& m_stream_slot;
  stream_window*& m_buffer_slot;
};

// A row that runs past the end of the dump: the dump was cut inside its
// rows, or a length of the row is damaged; no row after it can be found.
[[noreturn]] void row_cut(int64_t row, int64_t file_length) {
  throw udb_unreadable_row("The row at byte " + std::to_string(row) +
                           " runs past the end of the dump file at byte " +
                           std::to_string(file_length) +
                           ": the dump was cut short or the row is damaged, and the rows after "
                           "it are lost.");
}

// A row that runs on past the end of its table's rows: one of its lengths
// is damaged, and where the next row starts cannot be known.
[[noreturn]] void row_overrun(int64_t row, int64_t end) {
  throw udb_unreadable_row("The row at byte " + std::to_string(row) +
                           " is damaged: it runs past the end of its table's rows at byte " +
                           std::to_string(end) + ", and the rows after it cannot be read.");
}

// The most bytes one character takes in any character set of a dump.
constexpr uint32_t kMaxBytesPerCharacter = 4;
// The longest encodings of Oracle's fixed-format types.
constexpr uint32_t kLongestDate = 7;
constexpr uint32_t kLongestTimestamp = 13;   // WITH TIME ZONE
constexpr uint32_t kLongestInterval = 11;    // DAY TO SECOND
constexpr uint32_t kLongestBinaryFloat = 8;  // BINARY_DOUBLE

// The most bytes of CHAR text a declared size may take (see
// ora_dump_reader).
struct text_widths {
  uint32_t per_character;
  uint32_t per_declared_byte;
};

// The longest value in bytes a column can hold. A CHAR or VARCHAR2 size
// counts bytes of the database's set, or characters ("30 CHAR"), each as
// many bytes as a character of the dump's sets can take; a national size
// counts characters of any set. LONG, LOB and object values have no bound
// here.
uint32_t longest_value(const t_orcale_ftd& column, text_widths widths) {
  switch (column.ora_type) {
    case ora_code::number:
      return static_cast<uint32_t>(ora_number::max_length);
    case ora_code::date:
      return kLongestDate;
    case ora_code::timestamp:
      return kLongestTimestamp;
    case ora_code::interval:
      return kLongestInterval;
    case ora_code::binary_float:
      return kLongestBinaryFloat;
    default:
      break;
  }
  if (column.size <= 0) return UINT32_MAX;
  const auto declared = static_cast<uint32_t>(column.size);
  switch (column.ora_type) {
    case ora_code::char_:
    case ora_code::varchar2:
      return declared *
             (column.size_in_characters ? widths.per_character : widths.per_declared_byte);
    case ora_code::nchar:
    case ora_code::nvarchar2:
      return declared * kMaxBytesPerCharacter;
    case ora_code::raw:
      return declared;
    default:
      return UINT32_MAX;
  }
}

// A value whose length word is longer than its column can hold: the word
// is damaged, and where the value and the row end cannot be known.
[[noreturn]] void value_too_long(int64_t row, int64_t at, const std::wstring& column,
                                 uint16_t length, uint32_t longest) {
  throw udb_unreadable_row("The row at byte " + std::to_string(row) + " is damaged: its value of " +
                           tk_ucs2_to_ansi(column) + " at byte " + std::to_string(at) +
                           " has the length " + std::to_string(length) +
                           ", more than the column can hold (" + std::to_string(longest) +
                           " bytes), and the rows after it cannot be read.");
}

// A VARCHAR2 value in two chunks (its length word at at) whose chunks hold
// a zero byte, or more bytes than its column can hold, is no such value:
// the word is damaged, and where the value and the row end cannot be known.
void check_two_chunks(int64_t row, int64_t at, const std::wstring& column, uint32_t longest,
                      std::streambuf& buffer) {
  const std::string word = ora_read_bytes_at(buffer, at, 2);
  if (word.empty()) return;  // the read that follows tells the cut
  const size_t first = static_cast<uint8_t>(word[0]);
  std::string bytes = ora_read_bytes_at(buffer, at + 2, first + 2);
  const size_t second = bytes.size() < first + 2
                            ? 0
                            : static_cast<uint8_t>(bytes[first]) |
                                  static_cast<size_t>(static_cast<uint8_t>(bytes[first + 1])) << 8;
  bytes.resize(std::min(bytes.size(), first));
  bytes += ora_read_bytes_at(buffer, at + 4 + static_cast<int64_t>(first), second);
  if (first + second <= longest && bytes.find('\0') == std::string::npos) return;
  throw udb_unreadable_row("The row at byte " + std::to_string(row) + " is damaged: its value of " +
                           tk_ucs2_to_ansi(column) + " at byte " + std::to_string(at) +
                           " does not read as a value in two pieces, and the rows after it "
                           "cannot be read.");
}

// Where reading must stop: the end of the table's section, never beyond
// the dump.
struct row_limits {
  int64_t file_length;
  int64_t end;
  int64_t row;  // where the row starts

  // Bytes [position, position + count) must lie in the table's section.
  void check(int64_t position, int64_t count) const {
    if (position + count > file_length) row_cut(row, file_length);
    if (position + count > end) row_overrun(row, end);
  }
  // After a value whose length the row did not give.
  void check_after(std::istream& stream) const {
    if (!stream) ora_eof_reached();
    check(position_of(stream), 0);
  }
};

// Whether the end-of-rows marker just read ends its block: a line feed
// and the next statement follow it, or nothing (a dump cut there). Any
// other byte shows a damaged row instead.
bool block_end_follows(std::istream& stream) {
  const int next = stream.peek();
  stream.clear();
  return next == '\n' || next == std::char_traits<char>::eof();
}

// The start of the report of a row in which a marker stands where value
// `value` (0-based) of `values` belongs.
std::string misplaced_marker(int64_t row, const char* marker, int64_t at, size_t value,
                             size_t values) {
  return "The row at byte " + std::to_string(row) + " is damaged: an " + marker +
         " marker at byte " + std::to_string(at) + " stands where its value " +
         std::to_string(value + 1) + " of " + std::to_string(values) + " belongs";
}

const t_orcale_ftd* oracle_column(const t_ftd* column) {
  return dynamic_cast<const t_orcale_ftd*>(column);
}

// The memory of a small text a field holds goes to spare, for the next
// text value.
void keep_text_memory(udb_field& field, std::wstring& spare) {
  if (!field.src.bstrVal.empty() && field.src.bstrVal.str().capacity() <= kSpareTextLength)
    field.src.bstrVal.release_into(spare);
}

// Gives a field of a recycled record what a new udb_field(name, size,
// std::move(value)) would hold.
void refill(udb_field& field, const std::wstring& name, uint32_t size, ole_variant&& value,
            std::wstring& spare) {
  keep_text_memory(field, spare);
  field.src = std::move(value.src);
  field.i8 = value.i8;
  field.ui8 = value.ui8;
  field.date = value.date;
  field.size = size;
  if (field.name != name) field.name = name;
  field.b_flag1 = false;
  field.b_flag2 = false;
}

void give_name(udb_field& field, const std::wstring& name) { field.name = name; }

// Gives a field the frame of its column, as refill does.
inline void frame(udb_field& field, const t_ftd& column) {
  field.size = static_cast<uint32_t>(std::max(column.size, 0));
  if (!udb_same_name(field.name, column.name)) give_name(field, column.name);
  field.b_flag1 = false;
  field.b_flag2 = false;
}

// Types read_by_type and get_ole_value give ways of their own.
bool has_own_reader(int32_t ora_type) {
  switch (ora_type) {
    case ora_code::blob:
    case ora_code::bfile:
    case ora_code::clob:
    case ora_code::long_:
    case ora_code::xmltype:
    case ora_code::sdo_geometry:
    case ora_code::binary_float:
    case ora_code::interval:
      return true;
    default:
      return false;
  }
}

// The name a column has in INSERT statements.
const std::wstring& dump_name_of(const t_ftd& column) {
  const t_orcale_ftd* oracle = oracle_column(&column);
  return oracle != nullptr && !oracle->dump_name.empty() ? oracle->dump_name : column.name;
}

// A list of quoted names: 'A', 'B' and 'C'.
std::string quoted_list(const std::vector<std::wstring>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += "'" + tk_ucs2_to_utf8(names[i]) + "'";
  }
  return text;
}

}  // namespace

std::string ora_dump_reader_th::names_given_twice(const udb_schema& schema,
                                                  const std::vector<bool>& taken) const {
  std::vector<std::wstring> twice;
  for (size_t k = 0; k < m_slots.size(); ++k) {
    const std::wstring& name = m_arr_fields[k];
    if (m_slots[k].column < 0 && schema.find_field(name) &&
        std::find(twice.begin(), twice.end(), name) == twice.end())
      twice.push_back(name);
  }
  if (twice.empty()) return std::string();
  std::vector<std::wstring> unnamed;
  for (size_t i = 0; i < schema.size(); ++i)
    if (!taken[i] && schema[i] != nullptr) unnamed.push_back(schema[i]->name);
  std::string fault = "its INSERT statement names " +
                      std::string(twice.size() == 1 ? "column " : "columns ") + quoted_list(twice) +
                      " more than once, and in every row the values after the first are dropped";
  if (!unnamed.empty())
    fault += "; " + std::string(unnamed.size() == 1 ? "column " : "columns ") +
             quoted_list(unnamed) + ", which it does not name, " +
             (unnamed.size() == 1 ? "is" : "are") + " left empty";
  return fault + ".";
}

void ora_dump_reader_th::take_slot(size_t k, const udb_schema& schema, size_t i) {
  field_slot& slot = m_slots[k];
  slot.column = static_cast<int>(i);
  slot.definition = schema[i];
  if (const t_orcale_ftd* oracle = oracle_column(schema[i])) {
    slot.ora_type = oracle->ora_type;
    slot.charset_id = oracle->charset_id;
    slot.max_length =
        longest_value(*oracle, {static_cast<uint32_t>(m_reader.char_bytes_per_character()),
                                static_cast<uint32_t>(m_reader.char_bytes_per_declared_byte())});
    slot.digits = ora_digit_bounds_of(*schema[i]);
  }
  if (!has_own_reader(slot.ora_type)) {
    const VARTYPE vartype = slot.definition->vartype;
    const bool national = slot.ora_type == ora_code::nchar || slot.ora_type == ora_code::nvarchar2;
    slot.quick_vartype = vartype;
    if (vartype == VT_R8 || vartype == VT_DECIMAL)
      slot.quick = field_slot::cell::number;
    else if (vartype == VT_DATE && slot.ora_type == ora_code::date)
      slot.quick = field_slot::cell::date;
    else if (vartype == VT_BSTR)
      slot.quick = national ? field_slot::cell::national_text : field_slot::cell::text;
  }
}

std::string ora_dump_reader_th::take_misnamed_column(const udb_schema& schema,
                                                     std::vector<bool>& taken) {
  // The one name no column has, and the one column it does not name, a
  // changed byte or a few put in apart.
  size_t unknown = m_arr_fields.size();
  for (size_t k = 0; k < m_arr_fields.size(); ++k) {
    if (m_slots[k].column >= 0 || schema.find_field(m_arr_fields[k])) continue;
    if (unknown != m_arr_fields.size()) return std::string();
    unknown = k;
  }
  size_t unnamed = schema.size();
  for (size_t i = 0; i < schema.size(); ++i) {
    if (taken[i] || schema[i] == nullptr) continue;
    if (unnamed != schema.size()) return std::string();
    unnamed = i;
  }
  if (unknown == m_arr_fields.size() || unnamed == schema.size() ||
      !ora_near_name(dump_name_of(*schema[unnamed]), m_arr_fields[unknown]))
    return std::string();
  taken[unnamed] = true;
  take_slot(unknown, schema, unnamed);
  return misnamed_fault(dump_name_of(*schema[unnamed]), m_arr_fields[unknown]);
}

std::string ora_dump_reader_th::misnamed_fault(const std::wstring& defined,
                                               const std::wstring& inserted) {
  // A name whose bytes the dump's character set cannot read was reported
  // with the CREATE TABLE statement. Where the column's name is a bare
  // identifier and the INSERT's is none (a byte the set cannot read, a
  // sign, a letter outside ASCII), the INSERT's copy is the damaged one,
  // which costs nothing.
  if (defined.find(kUnreadable) != std::wstring::npos) return std::string();
  if (ora_bare_identifier(defined) && !ora_bare_identifier(inserted)) return std::string();
  return "its CREATE TABLE statement names a column '" + tk_ucs2_to_utf8(defined) +
         "', which its INSERT statement names '" + tk_ucs2_to_utf8(inserted) +
         "': one of them is damaged in the dump, and the column keeps the first name";
}

const std::vector<ora_dump_reader_th::field_slot>& ora_dump_reader_th::field_slots(
    const udb_schema& schema) {
  const std::vector<t_ftd*>& columns = schema.columns();
  // A change of m_arr_fields comes with forget_field_slots.
  if (!m_slot_columns.empty() && m_slot_columns == columns) return m_slots;
  m_slot_columns = columns;
  m_slots.assign(m_arr_fields.size(), field_slot());
  std::vector<bool> taken(schema.size(), false);
  std::vector<std::string> faults;
  // Exact names first, so that columns differing only in case each get
  // their own values; then without regard to case. Both statements name
  // a column from the same catalogue: names that differ are damage.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < m_arr_fields.size(); ++k) {
      if (m_slots[k].column >= 0) continue;
      for (size_t i = 0; i < schema.size(); ++i) {
        if (taken[i] || schema[i] == nullptr) continue;
        const std::wstring& name = dump_name_of(*schema[i]);
        const bool equal = pass == 0 ? name == m_arr_fields[k]
                                     : platform::equal_no_case_locale(name, m_arr_fields[k]);
        if (!equal) continue;
        taken[i] = true;
        take_slot(k, schema, i);
        if (pass == 1) faults.push_back(misnamed_fault(name, m_arr_fields[k]));
        break;
      }
    }
  }
  faults.push_back(take_misnamed_column(schema, taken));
  faults.push_back(names_given_twice(schema, taken));
  m_names_fault.clear();
  for (const std::string& fault : faults) {
    if (fault.empty()) continue;
    if (!m_names_fault.empty()) m_names_fault += "; ";
    m_names_fault += fault;
  }
  if (!m_names_fault.empty() && m_names_fault.back() != '.') m_names_fault += '.';
  return m_slots;
}

void ora_dump_reader_th::refill_field(udb_field& field, const std::wstring& name, uint32_t size,
                                      ole_variant&& value) {
  refill(field, name, size, std::move(value), m_spare_text);
}

void ora_dump_reader_th::recycle_record(std::unique_ptr<udb_record> record) {
  m_spare_record = std::move(record);
}

std::unique_ptr<udb_record> ora_dump_reader_th::take_record(size_t column_count) {
  std::unique_ptr<udb_record> record = std::move(m_spare_record);
  if (record != nullptr && record->size() == column_count) return record;
  record = std::make_unique<udb_record>();
  record->reserve(column_count);
  for (size_t i = 0; i < column_count; ++i) record->add_field(std::make_unique<udb_field>());
  return record;
}

bool ora_dump_reader_th::check_for_eof(std::istream& stream) {
  ora_clear_state(stream);
  if (const char* next = ora_peek_bytes(stream, 3)) {
    tk_log_message(tk_log_detail, "streampos_start=%lld", ll(position_of(stream)));
    const bool eof = next[0] == '\xFF' && next[1] == '\xFF' && next[2] == '\n';
    tk_log_message(tk_log_detail, "b_eof=%d", eof ? 1 : 0);
    return eof;
  }
  std::streambuf* buffer = stream.rdbuf();
  const auto start = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  tk_log_message(tk_log_detail, "streampos_start=%lld", ll(static_cast<int64_t>(start)));
  unsigned char bytes[3] = {0, 0, 0};
  const std::streamsize got = buffer->sgetn(reinterpret_cast<char*>(bytes), 3);
  // The marker as the last bytes of the data ends the block too.
  const bool eof =
      got >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFF && (got == 2 || bytes[2] == '\n');
  if (start != std::streampos(-1)) buffer->pubseekpos(start, std::ios_base::in);
  tk_log_message(tk_log_detail, "b_eof=%d", eof ? 1 : 0);
  return eof;
}

ole_variant ora_dump_reader_th::get_xmltype_value(std::istream& stream, uint16_t length,
                                                  uint16_t charset_id) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th::get_xmltype_value");
  const std::string bytes = ora_chunk_list::read_value(stream, length);
  if (bytes.size() <= kXmlHeader) return ole_variant(std::wstring());
  std::string text = bytes.substr(kXmlHeader);
  text.resize(std::min(text.size(), text.find('\0')));
  const int code_page = m_reader.get_code_page(charset_id);
  if (charset_id == ora_charset_utf8 || charset_id == ora_charset_al32utf8)
    return ole_variant(tk_utf8_to_ucs2(text));
  if (code_page == 0) return ole_variant(tk_acp_to_ucs2(text));
  return ole_variant(tk_ansi_to_ucs2(text, code_page));
}

// One row while get_record reads it.
struct ora_dump_reader_th::row_reading {
  row_reading(std::istream& in, const udb_schema& columns, int64_t file_length, int64_t end_pos)
      : stream(in),
        schema(columns),
        input(in),
        row_start(input.position()),
        limits{file_length, end_pos > 0 ? std::min(end_pos, file_length) : file_length, row_start} {
  }

  std::istream& stream;
  const udb_schema& schema;
  row_input input;
  const int64_t row_start;
  const row_limits limits;
  std::unique_ptr<udb_record> record;
  std::vector<size_t> lob_queue;  // the values whose LOB follows the row
  bool ended = false;             // an end-of-row marker stood among the values
};

std::unique_ptr<udb_record> ora_dump_reader_th::get_record(std::istream& stream,
                                                           const udb_schema& schema,
                                                           int64_t end_pos, int64_t& next_pos) {
  tk_log_message(tk_log_trace, "ora_dump_reader_th::get_record");
  tk_log_message(tk_log_detail, "end_pos=%lld", ll(end_pos));
  clear_row_fault();
  start_notes();
  const std::vector<field_slot>& slots = field_slots(schema);
  row_reading row(stream, schema, m_reader.get_file_length(), end_pos);
  const row_binding binding(m_row_stream, m_row_buffer, stream, row.input.buffer());
  row.record = take_record(schema.size());
  m_filled.assign(schema.size(), 0);
  tk_log_message(tk_log_detail, "Reading at position: %lld", ll(position_of(stream)));

  if (!read_values(row, slots)) return nullptr;
  m_ended_early = row.ended;
  if (!row.ended) read_lobs(row, slots);
  clear_unfilled(row);
  if (!row.ended) step_over_row_end(row, next_pos);
  return std::move(row.record);
}

uint16_t ora_dump_reader_th::pass_zero_run(row_reading& row, size_t values, int64_t& position) {
  const int64_t zeros = position;
  uint16_t word = kRowEnd;
  while (word == kRowEnd) {
    position = row.input.position();
    if (position + 2 > row.limits.file_length) row_cut(row.row_start, row.limits.file_length);
    row.limits.check(position, 2);
    word = row.input.word();
  }
  const int64_t zero_words = (position - zeros) / 2;
  // A run of an odd count of zero bytes: the word after it begins with its
  // last one.
  if ((word & 0xFF) == 0) {
    row.limits.check(position + 2, 1);
    word = static_cast<uint16_t>(word >> 8 | row.input.byte() << 8);
    ++position;
  }
  // A row ended by a marker among its values leaves its own end behind;
  // fewer zero bytes than the shortest row of the table (a length word a
  // value and the end marker) held no row.
  if (m_ended_early && zero_words <= kLeftoverWords) return word;
  if (position - zeros < static_cast<int64_t>(2 * values + 2)) return word;
  const std::string lost = "Zero bytes from byte " + std::to_string(zeros) + " to byte " +
                           std::to_string(position) +
                           " stand where a row begins: the rows they held are lost";
  if (word == kEndOfBlock && block_end_follows(row.stream)) throw udb_unreadable_row(lost + ".");
  m_row_fault = lost + ", and the rows after them are read on.";
  return word;
}

void ora_dump_reader_th::note_repeated_rows(row_reading& row, int64_t zeros, int64_t after,
                                            size_t shortest_row) {
  // A block repeated right after itself is looked for this far around its
  // seam.
  constexpr int64_t kLook = 8192;
  std::streambuf& bytes = *row.stream.rdbuf();
  const int64_t resume = row.input.position();
  const int64_t from = std::max<int64_t>(0, zeros - kLook);
  const std::string before = ora_read_bytes_at(bytes, from, static_cast<size_t>(zeros - from));
  const int64_t to = std::max(after, std::min(row.limits.end, after + kLook));
  const std::string following = ora_read_bytes_at(bytes, after, static_cast<size_t>(to - after));
  bytes.pubseekpos(resume, std::ios_base::in);
  row.stream.clear();
  row.input.sync();
  const size_t repeated = ora_repeated_length(before, following);
  if (repeated < shortest_row) return;
  // Stray zero bytes where a row begins are in no whole dump: these are the
  // end of a row copied with the rows after it.
  m_row_fault = "The bytes from byte " + std::to_string(after) + " to byte " +
                std::to_string(after + static_cast<int64_t>(repeated)) +
                " repeat the bytes before the stray end of a row at byte " + std::to_string(zeros) +
                ": a block of the dump is repeated there, and the rows it holds are written twice.";
}

bool ora_dump_reader_th::read_values(row_reading& row, const std::vector<field_slot>& slots) {
  const row_limits& limits = row.limits;
  // Plain values are read straight into their fields unless their steps are
  // traced.
  const bool quick = !tk_log_may_pass(tk_log_trace);
  for (size_t k = 0; k < slots.size(); ++k) {
    if (quick) {
      k = read_plain_values(row, slots, k);
      if (k == slots.size()) break;
    }
    const field_slot& slot = slots[k];
    tk_log_wmessage(tk_log_detail, L"Processing field #%d: '%s'", static_cast<int>(k),
                    m_arr_fields[k].c_str());
    if (slot.column < 0) {
      if (row.schema.find_field(m_arr_fields[k])) {
        // A second value for a column that already has one: read, dropped,
        // and reported once with the table (take_names_fault).
        tk_log_wmessage(tk_log_detail, L"Field '%s' is named twice in INSERT statement",
                        m_arr_fields[k].c_str());
      } else {
        throw ora_unknown_column("Unknown field name has been found in INSERT statement: " +
                                 tk_ucs2_to_ansi(m_arr_fields[k]));
      }
    }
    const t_ftd* column = slot.definition;
    int64_t position = row.input.position();
    if (position <= 0) ora_eof_reached();
    if (position + 2 > limits.file_length) row_cut(row.row_start, limits.file_length);
    limits.check(position, 2);
    uint16_t word = row.input.word();
    if (k == 0 && word == kRowEnd) word = pass_zero_run(row, slots.size(), position);
    tk_log_message(tk_log_detail, "GOT FIELD SIZE: %d", word);

    if (word == kEndOfBlock) {
      if (k == 0 && block_end_follows(row.stream)) return false;
      tk_log_message(tk_log_user, "WARNING: unexpected EOR(1) at position %lld", ll(position));
      throw udb_unreadable_row(
          misplaced_marker(row.row_start, "end-of-rows", position, k, slots.size()) +
          ", and the rows after it cannot be read.");
    }
    if (word == kRowEnd) {
      tk_log_message(tk_log_user, "WARNING: unexpected EOR(2) at position %lld", ll(position));
      // The rows after it still follow the marker: the table reads on and
      // reports the damage once it has moved past it.
      add_row_fault(misplaced_marker(row.row_start, "end-of-row", position, k, slots.size()) +
                    "; its missing values are empty, and the rows after the marker are read on.");
      row.ended = true;
      return true;
    }
    ole_variant value = read_cell(row, slot, word, position);
    row.input.sync();
    if (column != nullptr && value.get_type() == VT_BSTR) {
      const bool national =
          slot.ora_type == ora_code::nchar || slot.ora_type == ora_code::nvarchar2;
      check_text(column, position + 2, national);
    }
    if (slot.is_lob() && word != kLongRawData && word != kLongLength && word != kNullValue)
      row.lob_queue.push_back(k);
    if (column == nullptr) continue;
    const auto c = static_cast<size_t>(slot.column);
    refill(*(*row.record)[c], column->name, static_cast<uint32_t>(std::max(column->size, 0)),
           std::move(value), m_spare_text);
    m_filled[c] = 1;
  }
  return true;
}

bool ora_dump_reader_th::decodes_ascii_unchanged(bool national) const {
  switch (national ? m_reader.get_nchar_set() : m_reader.get_char_set()) {
    case cp_utf8:
      return true;
    case cp_ansi:
      return platform::decodes_ascii_unchanged(m_reader.get_ansi_cp());
    default:
      return false;
  }
}

std::wstring ora_dump_reader_th::reusable_text(udb_field& field) {
  std::wstring text;
  if (!field.src.bstrVal.empty() && field.src.bstrVal.str().capacity() <= kSpareTextLength) {
    field.src.bstrVal.release_into(text);
  } else {
    text.swap(m_spare_text);
  }
  return text;
}

inline void ora_dump_reader_th::fill_plain_cell(const field_slot& slot, const uint8_t* data,
                                                uint16_t length, bool ascii_kept, int64_t at,
                                                udb_field& field) {
  try {
    fill_plain_value(slot, data, length, ascii_kept, at, field);
  } catch (const tk_exception& failure) {
    // The row's lengths hold: only this value is lost.
    if (failure.get_kind() != tk_continuable) throw;
    keep_text_memory(field, m_spare_text);
    field.assign_empty();
    note_value(slot.definition, at, reinterpret_cast<const char*>(data), length, true);
  }
  frame(field, *slot.definition);
}

inline void ora_dump_reader_th::fill_plain_value(const field_slot& slot, const uint8_t* data,
                                                 uint16_t length, bool ascii_kept, int64_t at,
                                                 udb_field& field) {
  switch (slot.quick) {
    case field_slot::cell::number: {
      if (number_beyond_column(slot, data, length, at)) {
        keep_text_memory(field, m_spare_text);
        field.assign_empty();
        break;
      }
      DECIMAL decimal;
      bool zero = false;
      if (ora_number::decode_small(data, length, decimal, zero)) {
        keep_text_memory(field, m_spare_text);
        if (zero)
          field.assign_int(0);
        else
          field.assign_decimal(decimal);
      } else {
        refill(field, slot.definition->name, 0, ora_number::decode(data, length), m_spare_text);
      }
      break;
    }
    case field_slot::cell::date: {
      if (ora_fill_date(field, data, length)) break;
      ole_date date;
      DATE day = 0;
      if (ora_quick_date(data, length, date, day)) {
        keep_text_memory(field, m_spare_text);
        ora_store_date(field, date, day);
        break;
      }
      const bool known = ora_datetime::date(data, length, date);
      keep_text_memory(field, m_spare_text);
      if (known)
        field.assign_date(date);
      else
        field.assign_text(ora_datetime::unheld_date_text(data, length));
      break;
    }
    default: {
      const auto* bytes = reinterpret_cast<const char*>(data);
      const bool national = slot.quick == field_slot::cell::national_text;
      if (ascii_kept && ora_refill_ascii_text(field, bytes, length, kSpareTextLength)) break;
      std::wstring text = reusable_text(field);
      if (ascii_kept && ora_widen_ascii(bytes, length, text)) {
        ora_store_plain_text(field, std::move(text));
        break;
      }
      m_reader.get_wstring(bytes, length, national, text);
      field.assign_text(std::move(text));
      check_text(slot.definition, at, national);
      break;
    }
  }
}

size_t ora_dump_reader_th::read_plain_values(row_reading& row, const std::vector<field_slot>& slots,
                                             size_t k) {
  size_t count = 0;
  const char* start = row.input.window(row.limits.end, count);
  if (start == nullptr) return k;
  // Where the window starts in the dump, for the notes of damaged values.
  const int64_t start_at = row.input.position();
  window_cursor bytes(row.input, start, count);
  const bool ascii_kept = decodes_ascii_unchanged(false);
  const bool national_ascii_kept = decodes_ascii_unchanged(true);
  for (; k < slots.size(); ++k) {
    const field_slot& slot = slots[k];
    // Unknown names have no quick kind.
    if (slot.quick == field_slot::cell::general || slot.definition->vartype != slot.quick_vartype)
      return k;
    if (bytes.end - bytes.at < 2) return k;
    const auto word = static_cast<uint16_t>(bytes.at[0] | bytes.at[1] << 8);
    udb_field& field = *(*row.record)[static_cast<size_t>(slot.column)];
    if (word == kNullValue) {
      bytes.at += 2;
      keep_text_memory(field, m_spare_text);
      field.assign_empty();
      frame(field, *slot.definition);
      m_filled[static_cast<size_t>(slot.column)] = 1;
      continue;
    }
    // Markers (an end-of-row marker is the length 0) and chunked values.
    if (word == kRowEnd || (word & kChunkedMark) != 0) return k;
    if (word > slot.max_length) return k;  // damage, which read_cell reports
    if (slot.quick == field_slot::cell::date && word != 7 && word != 4) return k;
    if (slot.quick == field_slot::cell::number && word > ora_number::max_length) return k;
    if (static_cast<size_t>(bytes.end - bytes.at) < size_t{2} + word) return k;
    const uint8_t* data = bytes.at + 2;
    bytes.at = data + word;
    const bool national = slot.quick == field_slot::cell::national_text;
    fill_plain_cell(slot, data, word, national ? national_ascii_kept : ascii_kept,
                    start_at + (data - reinterpret_cast<const uint8_t*>(start)), field);
    m_filled[static_cast<size_t>(slot.column)] = 1;
  }
  return k;
}

ole_variant ora_dump_reader_th::read_cell(row_reading& row, const field_slot& slot, uint16_t word,
                                          int64_t position) {
  const row_limits& limits = row.limits;
  std::istream& stream = row.stream;
  const t_ftd* column = slot.definition;
  if (word == kLongLength) {
    limits.check(position + 2, 4);
    uint32_t length = read_word(stream);
    length |= static_cast<uint32_t>(read_word(stream)) << 16;
    tk_log_message(tk_log_detail, "Got 4-bytes size: %u", length);
    limits.check(position + 6, length);
    if (column == nullptr) {
      ora_chunk_list::skip_value(stream, length);
      return ole_variant();
    }
    return get_ole_value(column->vartype, slot.ora_type, stream, length);
  }
  if ((word & kChunkedMark) != 0 && word != kNullValue && word != kLongRawData &&
      slot.ora_type == ora_code::varchar2 && column != nullptr &&
      static_cast<int64_t>(word) > column->size) {
    const uint32_t first = word & 0xFF;
    tk_log_message(tk_log_trace, "Got meta-size, refine it: fld_size=%u", first);
    limits.check(position + 2, first + 2);
    check_two_chunks(row.row_start, position, column->name, slot.max_length, *stream.rdbuf());
    stream.seekg(position + 2);
    ole_variant value = get_multi_string_value(stream, first, slot.ora_type);
    limits.check_after(stream);
    return value;
  }
  if (word == kNullValue) {
    tk_log_message(tk_log_detail, "Got NULL-value");
    return ole_variant();
  }
  if (word != kLongRawData && word > slot.max_length)
    value_too_long(row.row_start, position, column->name, word, slot.max_length);
  if (word != kLongRawData) {
    if (position + 2 + word > limits.file_length) {
      tk_log_message(tk_log_trace, "ERROR: unexpected EOR(1) at position %lld", ll(position));
      row_cut(row.row_start, limits.file_length);
    }
    limits.check(position + 2, word);
  }
  if (word != kLongRawData && column != nullptr &&
      damage_costs_value(column->vartype, slot.ora_type, word))
    return read_or_null(row, slot, word, position);
  ole_variant value = read_by_type(row, slot, word, position);
  // A chunked value gives no length: checked once read.
  if (word == kLongRawData) limits.check_after(stream);
  return value;
}

ole_variant ora_dump_reader_th::read_or_null(row_reading& row, const field_slot& slot,
                                             uint16_t word, int64_t position) {
  if (slot.digits.bounded() && stored_number_beyond_column(row.stream, slot, word, position))
    return ole_variant();
  try {
    return read_by_type(row, slot, word, position);
  } catch (const tk_exception& failure) {
    // Its length lies within the row: the row reads on after the value.
    if (failure.get_kind() != tk_continuable) throw;
    std::istream& stream = row.stream;
    ora_clear_state(stream);
    const int64_t at = position + 2;
    safe_seekg(stream, at);
    char bytes[max_note_bytes] = {};
    const auto count = static_cast<std::streamsize>(std::min<size_t>(word, max_note_bytes));
    stream.read(bytes, count);
    note_value(slot.definition, at, bytes, static_cast<size_t>(stream.gcount()), true);
    ora_clear_state(stream);
    safe_seekg(stream, at + word);
    return ole_variant();
  }
}

bool ora_dump_reader_th::number_beyond_column(const field_slot& slot, const uint8_t* data,
                                              size_t length, int64_t at) {
  if (ora_number_within(data, length, slot.digits)) return false;
  const t_ftd& column = *slot.definition;
  const std::string type =
      "NUMBER(" + std::to_string(column.precision) + ", " + std::to_string(column.scale) + ")";
  note_part(&column, at,
            std::string(reinterpret_cast<const char*>(data), std::min(length, max_note_bytes)),
            type.c_str());
  return true;
}

bool ora_dump_reader_th::stored_number_beyond_column(std::istream& stream, const field_slot& slot,
                                                     uint16_t word, int64_t position) {
  if (word > ora_number::max_length) return false;
  const int64_t at = position + 2;
  char copy[ora_number::max_length] = {};
  const char* bytes = ora_peek_bytes(stream, word);
  if (bytes == nullptr) {
    stream.read(copy, word);
    const bool whole = stream.gcount() == word;
    ora_clear_state(stream);
    safe_seekg(stream, at);
    if (!whole) return false;
    bytes = copy;
  }
  if (!number_beyond_column(slot, reinterpret_cast<const uint8_t*>(bytes), word, at)) return false;
  ora_clear_state(stream);
  safe_seekg(stream, at + word);
  return true;
}

ole_variant ora_dump_reader_th::read_by_type(row_reading& row, const field_slot& slot,
                                             uint16_t word, int64_t position) {
  std::istream& stream = row.stream;
  const t_ftd* column = slot.definition;
  if (column == nullptr) {
    // The dropped value of a name given twice.
    if (word == kLongRawData)
      get_longraw_value(stream, word);
    else
      ora_chunk_list::skip_value(stream, word);
    return ole_variant();
  }
  switch (slot.ora_type) {
    case ora_code::blob:
    case ora_code::bfile:
    case ora_code::clob:
      tk_log_message(tk_log_detail, "Got BLOB/CLOB (p_field->ora_type=%d)", slot.ora_type);
      return get_ole_value(column->vartype, slot.ora_type, stream, word);
    case ora_code::long_:
      return get_long_value(stream, word, slot.charset_id);
    case ora_code::xmltype:
      return get_xmltype_value(stream, word, slot.charset_id);
    case ora_code::sdo_geometry: {
      tk_log_message(tk_log_detail, "Got SDO_GEOMETRY");
      if (word == kLongRawData) {
        // Only inline values are geometries; a chunked one reads as NULL.
        row.limits.check(position + 2, word);
        ora_chunk_list::skip_value(stream, word);
        return ole_variant();
      }
      sdo_geometry geometry;
      if (!sdo_inline_reader::read(stream, word, geometry)) return ole_variant();
      const std::optional<std::string> text = geometry.to_wkt_str();
      return text ? ole_variant(std::wstring(text->begin(), text->end())) : ole_variant();
    }
    default:
      return get_ole_value(column->vartype, slot.ora_type, stream, word);
  }
}

void ora_dump_reader_th::read_lobs(row_reading& row, const std::vector<field_slot>& slots) {
  tk_log_message(tk_log_detail, "BLOBs count (blbs_count)=%d, m_skip_blob_flag=%d",
                 static_cast<int>(row.lob_queue.size()), m_skip_blob_flag);
  if (m_skip_blob_flag != 0) return;
  row.input.sync();
  if (has_lob_prefix()) {
    // The word counts the LOB values that follow the row (NULL ones have
    // none), or is zero: another count is damage, which may be the seam of
    // a block of other bytes that ran the rows on or repeated them. The
    // values are read by the row's own columns either way.
    const int64_t at = row.input.position();
    row.limits.check(at, 2);
    const uint16_t count = row.input.word();
    if (count != 0 && count != row.lob_queue.size())
      add_row_fault("The row at byte " + std::to_string(row.row_start) +
                    " is damaged: the count of the LOB values that follow it, at byte " +
                    std::to_string(at) + ", is " + std::to_string(count) + " where it has " +
                    std::to_string(row.lob_queue.size()) + "; the rows after it are read on.");
  }
  for (const size_t k : row.lob_queue) {
    const field_slot& slot = slots[k];
    uint32_t byte_count = 0;
    ole_variant value =
        get_blob_value(row.stream, byte_count, slot.definition->vartype, slot.charset_id);
    row.limits.check_after(row.stream);
    const auto c = static_cast<size_t>(slot.column);
    refill(*(*row.record)[c], slot.definition->name, byte_count, std::move(value), m_spare_text);
    m_filled[c] = 1;
  }
}

void ora_dump_reader_th::clear_unfilled(row_reading& row) {
  for (size_t i = 0; i < row.schema.size(); ++i) {
    if (m_filled[i]) continue;
    const t_ftd* column = row.schema[i];
    refill(*(*row.record)[i], column != nullptr ? column->name : std::wstring(),
           column != nullptr ? static_cast<uint32_t>(std::max(column->size, 0)) : 0, ole_variant(),
           m_spare_text);
  }
}

void ora_dump_reader_th::step_over_row_end(row_reading& row, int64_t& next_pos) {
  row.input.sync();
  const int64_t after = row.input.position();
  next_pos = after;
  if (after + 2 > row.limits.end) return;
  // In the window the marker is looked at where it lies, and stepped over
  // only when it is one.
  bool ends = false;
  if (const char* bytes = row.input.peek(2)) {
    const auto marker =
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
    tk_log_message(tk_log_detail, "End of record: %04X", marker);
    ends = marker == kRowEnd;
    if (ends) row.input.take(2);
  } else {
    const uint16_t marker = row.input.word();
    tk_log_message(tk_log_detail, "End of record: %04X", marker);
    ends = marker == kRowEnd;
    if (!ends) safe_seekg(row.stream, after);
  }
  if (!ends) return;
  next_pos = after + 2;
  // Where the word before the LOBs ended a row without any, a second one
  // is a stray zero word, which no whole dump holds.
  if (m_skip_blob_flag == 0 && has_lob_prefix() && row.lob_queue.empty())
    note_repeated_rows(row, after, after + 2, 2 * static_cast<size_t>(row.schema.size()) + 2);
}
