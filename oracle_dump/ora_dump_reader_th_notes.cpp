// The notes a token handler keeps of the values of a row that it could not
// read as they stand: damaged values, which NULL replaces, and text with
// bytes its character set cannot read.
#include <algorithm>

#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_reader_th.h"
#include "oracle_dump/ora_number.h"
#include "oracle_dump/t_orcale_ftd.h"

namespace {

// Gathers in m_notes what could not be read as it stands in one row. get_record calls start_notes
// before the first value; the decoders then add damaged values through note_value or note_part,
// and check_text turns the reader's pending text flags into notes. damage_costs_value tells
// beforehand whether a failed value may become NULL.
constexpr size_t kShortestDate = 4;  // a date without its time
constexpr size_t kDate = 7;
constexpr size_t kLongestTimestamp = 13;  // with its time zone
constexpr size_t kYearToMonth = 5;
constexpr size_t kDayToSecond = 11;

std::string type_name(int32_t ora_type) {
  switch (ora_type) {
    case ora_code::number:
      return "NUMBER";
    case ora_code::date:
      return "DATE";
    case ora_code::timestamp:
      return "TIMESTAMP";
    case ora_code::interval:
      return "INTERVAL";
    case ora_code::binary_float:
      return "BINARY_FLOAT or BINARY_DOUBLE";
    default:
      return "value of its type";
  }
}

}  // namespace

// True when the type can have this length, so that a decoding failure concerns the value's bytes
// and the next value can still be found. A DATE of 7 or 4 bytes qualifies; one of 8 does not, and
// its failure is not caught in read_or_null.
bool ora_dump_reader_th::damage_costs_value(VARTYPE vartype, int32_t ora_type, uint32_t length) {
  switch (ora_type) {
    case ora_code::number:
      return length >= 1 && length <= ora_number::max_length;
    case ora_code::date:
      return length == kDate || length == kShortestDate;
    case ora_code::timestamp:
      return vartype == VT_DATE && length >= kDate && length <= kLongestTimestamp;
    case ora_code::interval:
      return length == kYearToMonth || length == kDayToSecond;
    case ora_code::binary_float:
      return length == 4 || length == 8;
    default:
      return false;
  }
}

void ora_dump_reader_th::note_value(const t_ftd* column, int64_t at, const char* bytes,
                                    size_t length, bool damaged, bool national) {
  value_note note;
  note.column = column;
  note.at = at;
  // Only the first max_note_bytes bytes are kept; text notes pass null and keep none.
  if (bytes != nullptr) note.bytes.assign(bytes, std::min(length, max_note_bytes));
  note.national = national;
  if (damaged) {
    const auto* oracle = dynamic_cast<const t_orcale_ftd*>(column);
    note.type = type_name(oracle != nullptr ? oracle->ora_type : ora_code::unknown);
  }
  m_notes.push_back(std::move(note));
}

void ora_dump_reader_th::note_part(const t_ftd* column, int64_t at, const std::string& bytes,
                                   const char* type) {
  note_value(column, at, bytes.data(), bytes.size(), true);
  // note_value has just appended the note, so back() is the one whose general type name is
  // replaced.
  m_notes.back().type = type;
}

// Flags left pending would otherwise be blamed on the row's first text value.
void ora_dump_reader_th::start_notes() {
  m_notes.clear();
  // What the reading of statements left.
  m_reader.take_invalid_text();
  m_reader.take_cut_text();
}

void ora_dump_reader_th::check_text(const t_ftd* column, int64_t at, bool national) {
  // Both flags are taken separately, so one text can leave two notes.
  if (m_reader.take_invalid_text()) note_value(column, at, nullptr, 0, false, national);
  if (m_reader.take_cut_text()) {
    note_value(column, at, nullptr, 0, false, national);
    m_notes.back().cut = true;
  }
}
