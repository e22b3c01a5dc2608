// The token handler: the row decoder of one dump format and version.
//
// Opening a dump creates one handler through ora_dump_reader_th_factory; the
// opened dump holds it and each of its tables uses it. The classes differ in
// how they step over column descriptors and read rows; what they share
// lives here.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TK/tk_exception.h"
#include "oracle_dump/ora_number_digits.h"
#include "oracle_dump/ora_value_description.h"
#include "values/ole_variant.h"

class ora_dump_reader;
class udb_record;
class udb_schema;
class t_ftd;
class stream_window;
class udb_field;

// An INSERT statement names a column its table lacks: the statement is
// damaged, not one of its rows.
class ora_unknown_column : public tk_exception {
 public:
  explicit ora_unknown_column(const std::string& message) : tk_exception(message, tk_error) {}
};

class ora_dump_reader_th {
 public:
  virtual ~ora_dump_reader_th();
  ora_dump_reader_th(const ora_dump_reader_th&) = delete;
  ora_dump_reader_th& operator=(const ora_dump_reader_th&) = delete;

  /* Classic rows (ora_dump_reader_th_rows.cpp, descriptor blocks in
   * ora_dump_reader_th_descriptors.cpp).
   *
   * An INSERT block is the statement's line, a column-descriptor block,
   * the rows and the end marker FF FF. A row holds one value per name of
   * m_arr_fields, each a little-endian length word and its bytes; when
   * m_skip_blob_flag is 0, 2 bytes and the row's LOB values follow, and a
   * word 00 00 may end the row. */

  // Steps over the column-descriptor block at the stream's position; may
  // refine column definitions of the schema and set m_skip_blob_flag.
  virtual void skip_field_description(std::istream& stream, udb_schema& schema) = 0;
  // Reads the row at the stream's position into a record with one field
  // per schema column, in schema order; null when the row is an end
  // marker (FF FF, then a line feed or the end of the data, where the
  // first value was expected). Nothing at or beyond end_pos (the end of
  // the table's section) is read: a row that would reach it throws the
  // kind-1 "cannot read" message; one that the end of the dump cuts, and
  // an end-of-rows marker anywhere else, throw a kind-0 message naming the
  // row's byte, as does a text or RAW length longer than its column can
  // hold (its bytes would run on into the next row). An end-of-row marker
  // among the values ends the row, whose other values are empty, and
  // leaves the damage in take_row_fault. next_pos receives the position
  // after the row.
  virtual std::unique_ptr<udb_record> get_record(std::istream& stream, const udb_schema& schema,
                                                 int64_t end_pos, int64_t& next_pos);
  // Hands back the record of the previous row, whose fields the next
  // get_record may refill instead of allocating new ones; the caller must
  // hold no pointer into it any more.
  void recycle_record(std::unique_ptr<udb_record> record);
  // Whether the next bytes end the block: FF FF and a line feed, or FF FF
  // as the last bytes of the data; the position is unchanged.
  virtual bool check_for_eof(std::istream& stream);
  // The damage that the last get_record found in its row and read past
  // (an end-of-row marker among its values), to be reported once the
  // reading has moved on; empty for a sound row. Taking it clears it.
  std::string take_row_fault() { return std::exchange(m_row_fault, std::string()); }
  // The damage of the INSERT statement's column list that the last
  // get_record found, once per list: a name given twice, whose second
  // values are dropped, or a name that differs from its column's. Empty
  // for a sound list; taking it clears it.
  std::string take_names_fault() { return std::exchange(m_names_fault, std::string()); }
  // The columns whose description in the descriptor blocks read since
  // forget_description_faults differs from their definition, each once,
  // in words that follow the table's name ("column 'TITLE' is 60 bytes
  // wide by the CREATE TABLE statement and 20 bytes wide by ...").
  const std::vector<std::string>& description_faults() const { return m_description_faults; }
  void forget_description_faults() {
    m_description_faults.clear();
    m_described_wrongly.clear();
  }

  // A value of the last row read, within the row's sound lengths, whose
  // bytes are no valid value of its type (NULL took its place), or whose
  // text holds bytes its character set cannot read (each became U+FFFD),
  // or a zero byte that more text follows (the text ends at it).
  struct value_note {
    const t_ftd* column = nullptr;
    int64_t at = 0;         // the byte of the dump where the value's bytes start
    std::string bytes;      // the value's first bytes, at most max_note_bytes
    std::string type;       // damaged: the type it is no value of; empty: a text note
    bool national = false;  // text: in the national character set
    bool cut = false;       // text: cut at a zero byte, not invalid
    bool damaged() const { return !type.empty(); }
  };
  static constexpr size_t max_note_bytes = 16;
  // The notes of the last row read, in the order of its values.
  const std::vector<value_note>& row_notes() const { return m_notes; }
  // An XMLTYPE value of length bytes: 8 header bytes, then text in the
  // code page of charset_id up to its first zero byte; empty for 8 bytes
  // or fewer.
  virtual ole_variant get_xmltype_value(std::istream& stream, uint16_t length, uint16_t charset_id);

  // The reader that opened the dump.
  ora_dump_reader& reader() const { return m_reader; }

  // Whether 2 bytes precede the LOB values after a row: true in every class.
  virtual bool has_lob_prefix() const;
  // Called once when a table starts reading: 0 means LOB values follow rows.
  virtual void reset_skip_blob_flag();
  // Whether the value decoders swap byte order.
  virtual bool needs_byte_swap() const;

  /* Value decoders (ora_dump_reader_th_values.cpp).
   *
   * Each reads one value at the stream's position and leaves the stream on
   * the byte after it. Lengths and sizes are untrusted: memory grows only
   * with the bytes the stream delivers. A damaged value throws tk_exception
   * (kind 0 for the bytes of one value, kind 1 "Unexpected EOF" for a chunk
   * list cut short), leaving the stream where reading stopped. Text is
   * decoded in the character sets of the handler's reader. */

  // A column value by the column's VARTYPE and internal type (ora_code):
  // NUMBER for the numeric types (converted to the integer types; a value
  // outside the type's range stays as ora_number decodes it, for the
  // writer to refuse its row),
  // dates, intervals, text and binary. length is the value's byte count,
  // or the length word 0xFFFD of a chunked binary value. A VARTYPE the
  // column types never have is an internal error.
  ole_variant get_ole_value(VARTYPE vartype, int32_t ora_type, std::istream& stream,
                            uint32_t length, uint16_t unused = 0);
  // NUMBER: reads length bytes; see ora_number::decode.
  ole_variant get_floating_value1(std::istream& stream, uint32_t length);
  static ole_variant get_floating_value2(const uint8_t* bytes, size_t length);
  // BINARY_FLOAT (4 bytes) and BINARY_DOUBLE (8 bytes) as a double.
  ole_variant get_IEEE754_value(std::istream& stream, uint32_t length);
  // DATE (7 bytes, or 4 for a date alone). Any other length is logged
  // ("Date reading error, pos: N", level 3) and throws "Can't read record.
  // Date error." with nothing consumed.
  ole_variant get_datetime_value(std::istream& stream, uint32_t length);
  // TIMESTAMP of 7 to 254 bytes, to the microsecond; other lengths as DATE.
  ole_variant get_timestamp_value(std::istream& stream, uint32_t length);
  // INTERVAL DAY TO SECOND (11 bytes) or YEAR TO MONTH (5 bytes) as text.
  ole_variant get_interval_value(std::istream& stream, uint32_t length);
  // Text in the dump's character set; NCHAR and NVARCHAR2 (ora_type 3 and
  // 5) in its national set.
  ole_variant get_string_value(std::istream& stream, uint32_t length, int32_t ora_type);
  // A VARCHAR2 value of two chunks, the first of first_length bytes, the
  // second after a 16-bit length; decoded as get_string_value.
  ole_variant get_multi_string_value(std::istream& stream, uint32_t first_length, int32_t ora_type);
  // LONG: length_word bytes, or 0xFFFD: a list of equal-size chunks ending
  // at a different or zero size. Text in charset_id (0: the dump's set).
  virtual ole_variant get_long_value(std::istream& stream, uint32_t length_word,
                                     uint16_t charset_id);
  // LONG RAW and the other binary values, as a byte string (empty, not
  // the empty value, for no bytes). Each export version frames 0xFFFD
  // lists its own way.
  virtual ole_variant get_longraw_value(std::istream& stream, uint32_t length_word);
  // A classic LOB stored after its row: a type word T, then T bytes, or a
  // 0xFFFC list (64-bit total, sized chunks) or a 0xFFFA list (a total,
  // then equal-size chunks). VT_BSTR gives text in charset_id, anything
  // else binary. byte_count: the LOB's bytes in a list, 0 otherwise.
  ole_variant get_blob_value(std::istream& stream, uint32_t& byte_count, VARTYPE vartype,
                             uint16_t charset_id);
  // A Data Pump CLOB of length-prefixed chunks (ora_chunk_list), as text
  // in charset_id: UTF-8 for 871 and 873, UTF-16 for 2000, the id's code
  // page otherwise. length: the bytes read.
  ole_variant get_clob_value(std::istream& stream, uint32_t& length, uint16_t charset_id);

  // 0: LOB values follow the rows of the current block; any other value:
  // they do not. Set by the table per INSERT block.
  int16_t m_skip_blob_flag;
  // The column names of the current block's INSERT statement, in the order
  // of the values in a row. Set by the table per INSERT block.
  std::vector<std::wstring> m_arr_fields;
  // Drops what was learned about the names and the columns of the last
  // block; a table calls it whenever it hands the handler another block
  // or changes m_arr_fields.
  void forget_field_slots() { m_slot_columns.clear(); }

 protected:
  // The column and value of each name of m_arr_fields, built once per
  // INSERT block (names and schema), not per row.
  struct field_slot {
    int column = -1;  // schema index; -1: unknown name
    const t_ftd* definition = nullptr;
    int32_t ora_type = 0;
    uint16_t charset_id = 0;
    // BLOB, BFILE, CLOB: the value of the row is replaced by the LOB after it.
    bool is_lob() const { return ora_type >= 6 && ora_type <= 8; }
    // The plain values read straight into their field (read_plain_values).
    enum class cell : uint8_t { general, number, date, text, national_text };
    cell quick = cell::general;
    VARTYPE quick_vartype = VT_EMPTY;  // the column's type quick was chosen for
    // The longest value the column can hold, in bytes: a longer length
    // word is damage. No bound for the types without one.
    uint32_t max_length = UINT32_MAX;
    // The digits a NUMBER column holds before and after its point.
    ora_digit_bounds digits;
  };
  const std::vector<field_slot>& field_slots(const udb_schema& schema);
  // Gives the k-th value of the INSERT statement's names column i.
  void take_slot(size_t k, const udb_schema& schema, size_t i);
  // Where the INSERT statement has one name that no column has and leaves
  // one column unnamed whose name is near it, one of the two names is
  // damaged: that column takes its values. The fault to report, empty for
  // none.
  std::string take_misnamed_column(const udb_schema& schema, std::vector<bool>& taken);
  // The fault of a column that the CREATE TABLE statement names defined
  // and the INSERT statement inserted; empty where the damage was reported
  // already or lies in the INSERT's copy alone, which costs nothing.
  static std::string misnamed_fault(const std::wstring& defined, const std::wstring& inserted);
  // The column of the index-th value of the block's rows: by the INSERT
  // statement's names, else by position; null for none.
  t_orcale_ftd* described_column(udb_schema& schema, size_t index);
  // Holds a block's descriptions of the values of its rows against their
  // columns. Where a changed byte of the CREATE TABLE statement explains the
  // one difference, it joins description_faults; a block with an
  // implausible description, or differing in more than one column, is
  // itself damaged, which costs nothing. Two faults of the block's own (a
  // description that names no type, a LOB count where it describes no LOB,
  // given as lobs_counted) are no damaged byte but bytes of something else:
  // where the rows begin is not known, and the block is told damaged.
  void check_descriptions(udb_schema& schema, const std::vector<ora_value_description>& block,
                          uint16_t lobs_counted = 0);
  // The fault of names m_arr_fields gives twice, with the schema's columns
  // it leaves without a value (taken: those it names); empty for none.
  std::string names_given_twice(const udb_schema& schema, const std::vector<bool>& taken) const;
  // Descriptor blocks of versions 9 and 10, which differ only in the
  // types that carry an extra description.
  void skip_extended_description(std::istream& stream, udb_schema& schema, bool version_10);
  // The descriptions of the large and object values that follow the
  // column descriptors, one per column type in types; then the zero padding.
  void skip_value_descriptions(std::istream& stream, const std::vector<uint16_t>& types,
                               int64_t file_length);
  // Forgets the notes of the row before; get_record calls it first.
  void start_notes();
  // Notes the value of column whose bytes start at `at` (the first of
  // them in bytes): damaged, no valid value of its type, or text with bytes
  // its (national) character set cannot read.
  void note_value(const t_ftd* column, int64_t at, const char* bytes, size_t length, bool damaged,
                  bool national = false);
  // Notes the value of column as damaged where a part of it, whose bytes
  // start at `at`, is no valid `type` (a NUMBER of a geometry).
  void note_part(const t_ftd* column, int64_t at, const std::string& bytes, const char* type);
  // After a text value of column at `at` was decoded: notes it when the
  // decoding met bytes the character set cannot read.
  void check_text(const t_ftd* column, int64_t at, bool national);
  // Whether a length suits a value that decode_value_or_null may NULL: one
  // of the lengths the column's type has, so that the row's framing is
  // sound and only the bytes are damaged.
  static bool damage_costs_value(VARTYPE vartype, int32_t ora_type, uint32_t length);

  // reader: the reader that opened the dump, which holds its length and
  // character sets and outlives the handler.
  ora_dump_reader_th(ora_dump_reader& reader, int16_t skip_blob_flag);

  ora_dump_reader& m_reader;

  // The bytes of a 0xFFFD LONG RAW list; the 2 bytes after its last chunk
  // are skipped always (version 7) or only after a last chunk of a size
  // other than 0.
  static std::string longraw_chunks(std::istream& stream, bool always_skip_tail);
  // A binary value; no bytes give an empty byte string.
  static ole_variant byte_string(const std::string& bytes);
  // Text of bytes in an Oracle character set: 871, 873 and 2000 are UTF-16
  // (big-endian when swapped), 0 and ids without a code page the dump's
  // CHAR set, others their code page. Ends at the first zero character.
  std::wstring lob_text(const std::string& bytes, uint16_t charset_id, bool swap);
  // lob_text, telling the reader of text taken up to a zero character that
  // more bytes follow, and of UTF-16 that held no text (a lone surrogate or
  // a noncharacter): what check_text then notes of the value.
  std::wstring checked_lob_text(const std::string& bytes, uint16_t charset_id, bool swap);

  // While a handler reads a row: its stream and that stream's window
  // buffer, so that the value decoders take bytes straight from the window
  // (see take_bytes); nulls when the row is read.
  void bind_row_stream(std::istream* stream, stream_window* buffer) {
    m_row_stream = buffer != nullptr ? stream : nullptr;
    m_row_buffer = stream != nullptr ? buffer : nullptr;
  }
  // A record of column_count fields for the next row: the recycled one
  // when it has that many, otherwise a new one of empty fields.
  std::unique_ptr<udb_record> take_record(size_t column_count);
  // Gives a field of a recycled record what a new udb_field(name, size,
  // std::move(value)) would hold; the memory of a small text it held is
  // kept for the next text value.
  void refill_field(udb_field& field, const std::wstring& name, uint32_t size, ole_variant&& value);
  // The damage take_row_fault gives for the row just read: none yet, or
  // one more fault after those before it.
  void clear_row_fault() { m_row_fault.clear(); }
  void add_row_fault(const std::string& fault) {
    if (!m_row_fault.empty()) m_row_fault += ' ';
    m_row_fault += fault;
  }

 private:
  std::string m_row_fault;    // see take_row_fault
  bool m_ended_early = false;  // the last row ended at a marker among its values
  std::string m_names_fault;  // see take_names_fault
  std::vector<std::string> m_description_faults;         // see description_faults
  std::vector<const t_orcale_ftd*> m_described_wrongly;  // their columns
  std::vector<field_slot> m_slots;
  std::vector<t_ftd*> m_slot_columns;          // the schema the slots were built for
  std::unique_ptr<udb_record> m_spare_record;  // see recycle_record
  std::vector<uint8_t> m_filled;    // get_record's columns given a value, kept to save allocations
  std::string m_value_bytes;        // get_string_value's bytes, kept for the same reason
  std::vector<value_note> m_notes;  // see row_notes
  // The memory of a text that get_record replaced in a recycled record,
  // which get_string_value decodes the next text into.
  std::wstring m_spare_text;
  // While get_record reads a dump stream: that stream and its window
  // buffer, so that each value is read from the window without finding the
  // buffer again; null otherwise.
  std::istream* m_row_stream = nullptr;
  stream_window* m_row_buffer = nullptr;
  // The next count bytes of stream, stepped over, when they can be read
  // from its window at once (see ora_take_bytes); null otherwise, nothing
  // read.
  const char* take_bytes(std::istream& stream, size_t count);

  // The steps of get_record (ora_dump_reader_th_rows.cpp).
  struct row_reading;
  // The values of the row into its record; false at the end of the block.
  bool read_values(row_reading& row, const std::vector<field_slot>& slots);
  // Passes over the zero words where a row of `values` values begins (the
  // first one read, at position) and reports the rows they wiped out;
  // returns the first word after them, position its place.
  uint16_t pass_zero_run(row_reading& row, size_t values, int64_t& position);
  // Where a stray zero word stood at zeros, before the word at after:
  // reports the rows after it that repeat those before it, a block of the
  // dump written twice whose copy begins with the end of a row.
  void note_repeated_rows(row_reading& row, int64_t zeros, int64_t after, size_t shortest_row);
  // The values from value k on, read straight from the window into their
  // fields while they are plain: nulls and the numbers, dates and text of
  // slots with a quick kind whose bytes lie in the window and within the
  // row's limits. Returns the first value left to read_cell, at its length
  // word (slots.size() when none): chunked values, markers, lengths that
  // read_cell reports, bytes outside the window.
  size_t read_plain_values(row_reading& row, const std::vector<field_slot>& slots, size_t k);
  // A plain value of length bytes (1 or more) at data into field, as
  // read_cell and the refill would leave it. ascii_kept: whether the
  // slot's character set decodes ASCII bytes unchanged; at: where data
  // lies in the dump. Bytes that are no value of the column's type give
  // NULL, noted.
  void fill_plain_cell(const field_slot& slot, const uint8_t* data, uint16_t length,
                       bool ascii_kept, int64_t at, udb_field& field);
  void fill_plain_value(const field_slot& slot, const uint8_t* data, uint16_t length,
                        bool ascii_kept, int64_t at, udb_field& field);
  // The memory of a text field for the text that replaces it.
  std::wstring reusable_text(udb_field& field);
  // Whether the text of a (national) column decodes ASCII bytes to the
  // same characters, so that an all-ASCII value can be widened as it is.
  bool decodes_ascii_unchanged(bool national) const;
  // The value whose length word is word, at position.
  ole_variant read_cell(row_reading& row, const field_slot& slot, uint16_t word, int64_t position);
  ole_variant read_by_type(row_reading& row, const field_slot& slot, uint16_t word,
                           int64_t position);
  // read_by_type for a value of a sound length: bytes that are no value of
  // the column's type give NULL, noted, and the stream after the value.
  ole_variant read_or_null(row_reading& row, const field_slot& slot, uint16_t word,
                           int64_t position);
  // Whether the NUMBER of length bytes at data (which start at `at` in the
  // dump) has more digits than the slot's column holds: then it is noted
  // as damaged.
  bool number_beyond_column(const field_slot& slot, const uint8_t* data, size_t length, int64_t at);
  // number_beyond_column for the value of word bytes that follows the
  // length word at position, where the stream stands; after a number
  // beyond the column, the stream stands after it.
  bool stored_number_beyond_column(std::istream& stream, const field_slot& slot, uint16_t word,
                                   int64_t position);
  // The LOB values that follow the row.
  void read_lobs(row_reading& row, const std::vector<field_slot>& slots);
  // Empties the columns the row gave no value.
  void clear_unfilled(row_reading& row);
  // Steps over the end-of-row marker after the row, when there is one.
  void step_over_row_end(row_reading& row, int64_t& next_pos);
};
