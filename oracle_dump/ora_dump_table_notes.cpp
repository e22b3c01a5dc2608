// What a table reports of values the token handler could not read as they
// stand: a damaged value, which NULL replaced, at once; text with bytes the
// character set cannot read, or cut at a zero byte with more text after
// it, once per column when the table is read.
#include <string>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_unreadable_row.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_reader_th.h"
#include "oracle_dump/ora_dump_table.h"

namespace {

// Two upper-case digits per byte with a space between bytes: the bytes 0A and FF give "0A FF", and
// empty input gives an empty text.
std::string hex_of(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, a byte from 80 up would be negative and index outside kDigits.
    const auto byte = static_cast<unsigned char>(c);
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::string column_name(const t_ftd* column) {
  return column != nullptr ? tk_ucs2_to_utf8(column->name) : std::string();
}

// Hands the report over instead of throwing it, so reading goes on after it. of_row is true for a
// fault of the current row and false for one that concerns the table.
void tell(const udb_recordset& table, const tk_exception& report, bool of_row) {
  if (table.on_read_report)
    table.on_read_report(report, of_row);
  else
    tk_log_message(tk_log_user, "%s", report.what());
}

}  // namespace

// Counts from 1 at the row reset returns to: with m_first_count 5 and m_row_count 7 this is row 3.
uint64_t ora_dump_table::row_number() const {
  if (m_row_count < m_first_count) return 1;  // before the first reset
  return uint64_t{m_row_count} - m_first_count + 1;
}

// read_current calls this once the row is decoded and before next moves m_row_count on, so
// row_number still means the row the notes came from.
void ora_dump_table::take_row_notes() {
  for (const ora_dump_reader_th::value_note& note : m_handler->row_notes()) {
    if (note.damaged()) {
      tell(*this,
           tk_exception("The value of column '" + column_name(note.column) + "' at byte " +
                            std::to_string(note.at) + " (" + hex_of(note.bytes) +
                            ") is no valid " + note.type + ": NULL is read in its place.",
                        tk_continuable),
           true);
      continue;
    }
    invalid_text_column* entry = nullptr;
    // One column can have several entries, since cut texts and unreadable bytes are tallied apart,
    // as are national and other texts.
    for (invalid_text_column& known : m_invalid_texts)
      if (known.column == note.column && known.national == note.national && known.cut == note.cut)
        entry = &known;
    if (entry == nullptr) {
      // The count starts at 0 because the increment below serves new and known entries alike. Row
      // and byte are set only here and so stay those of the first such value.
      m_invalid_texts.push_back(
          invalid_text_column{note.column, note.national, note.cut, 0, row_number(), note.at});
      entry = &m_invalid_texts.back();
    }
    ++entry->values;
  }
}

void ora_dump_table::report_names_fault() {
  const std::string fault = m_handler->take_names_fault();
  if (fault.empty()) return;
  tell(*this, tk_exception("Table '" + tk_ucs2_to_utf8(get_name()) + "': " + fault, tk_continuable),
       false);
}

// Runs when next reaches the end of the table and before a row failure is thrown. reset drops the
// tally without reporting it.
void ora_dump_table::report_invalid_texts() {
  const ora_dump_reader* reader = dump_reader();
  for (const invalid_text_column& entry : m_invalid_texts) {
    const bool one = entry.values == 1;
    const std::string set =
        reader != nullptr ? reader->charset_name(entry.national) : std::string("?");
    const std::string what = entry.cut ? " a zero byte with more text after it"
                                       : " bytes that are not valid in the dump's " +
                                             std::string(entry.national ? "national " : "") +
                                             "character set " + set;
    const std::string written = entry.cut ? "each such value is written up to its first zero byte"
                                          : "each such byte is written as U+FFFD";
    tell(*this,
         tk_exception("Table '" + tk_ucs2_to_utf8(get_name()) + "', column '" +
                          column_name(entry.column) + "': " + std::to_string(entry.values) +
                          (one ? " value holds" : " values hold") + what + " (first at row " +
                          std::to_string(entry.first_row) + ", byte " +
                          std::to_string(entry.first_at) + "); " + written + ".",
                      tk_continuable),
         false);
  }
  // A later call then tells only what was noted since, so a failed row in mid-table does not cause
  // the same counts to be told twice.
  m_invalid_texts.clear();
}

// Call this only from inside a catch block, as read_current does: the bare throw below passes on
// the exception being handled, with its full type, and would end the program if there were none.
// Both ways out throw, so the pending reports have to come first.
void ora_dump_table::throw_row_failure(const tk_exception& failure, int64_t row_pos) {
  report_names_fault();
  report_invalid_texts();
  // A name of the INSERT statement that no column has is the statement's
  // damage, not the row's.
  if (failure.get_kind() == tk_internal || dynamic_cast<const udb_unreadable_row*>(&failure) ||
      dynamic_cast<const ora_unknown_column*>(&failure))
    throw;
  // Any other failure becomes this row's own, keeping only its text and adding the byte where the
  // row starts.
  throw udb_unreadable_row("The row at byte " + std::to_string(row_pos) +
                           " cannot be read: " + failure.what());
}
