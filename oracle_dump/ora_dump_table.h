// One table of an opened dump as a read-only recordset.
//
// ora_dump_file::get_table creates it and calls init with the dump's
// stream, the table's catalogue record and the token handler. Reading:
// reset, then while !is_eof(): get_item1, next. The rows of one table may
// lie in several INSERT blocks (partitions), which next passes between by
// itself. A Data Pump table's partitions are its row blocks, each read up
// to its data end, where the next metadata block begins.
//
// Contract: the dump file, its stream and its token handler outlive the
// table.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UDB/udb_recordset.h"
#include "UDB/udb_relationship.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_reader_th.h"
#include "oracle_dump/ora_recent_keys.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "oracle_dump/table_pos.h"

class ora_dump_file;
class ora_dump_reader;
class ora_table_desc;

class ora_dump_table : public udb_recordset {
 public:
  ora_dump_table(ora_dump_file* database, bool store_native_type, const std::wstring& name);
  ~ora_dump_table() override;

  // Prepares the table for reading; true when it can be read. The stream
  // and the handler must not be null (an internal error).
  bool init(dump_stream* stream, const table_pos& position, ora_dump_reader_th* handler,
            const std::string& header_text);

  // A dump is read-only: rows handed to it are ignored.
  void append_record(udb_record& row) override;

  /* Rows (ora_dump_table_rows.cpp). get_item1 decodes the current row,
   * leaving the stream where it was, and learns where the next row starts;
   * get_item1, next and prev out of range throw kind 1 "Out of recordset
   * range."; a damaged row throws what the token handler throws. A row
   * whose damage the reading survives is handed out, and the next() after
   * it throws the damage (kind 0) once it has moved on to the following
   * row. A row whose primary key repeats that of a row shortly before it
   * is refused: get_item1 throws udb_refused_row, and next() moves past it.
   * reset returns to the table's first row. The row counter reads 1
   * at the first row, 2 at the second, ... */
  udb_record* get_item1() override;
  bool is_eof() override;
  void next() override;
  void prev() override;
  void reset() override;
  // Reports the per-table reading progress to the reader.
  void set_progress();
  // A Data Pump dump's job table may say how many rows it exported; a
  // classic dump never says.
  std::optional<uint64_t> stated_row_count() const override {
    if (m_job_rows < 0) return std::nullopt;
    return static_cast<uint64_t>(m_job_rows);
  }
  // A column the descriptor blocks before the rows describe otherwise than
  // the CREATE TABLE statement defines it.
  std::vector<std::string> definition_faults() const override { return m_definition_faults; }

  /* Keys (ora_dump_table_keys.cpp). They read the texts that the catalogue
   * located and put the stream back; the results are only traced. */
  // CREATE [UNIQUE] INDEX texts become indexes; a span that is empty or
  // runs backwards stops the reading (false).
  bool parse_indexes(const std::vector<index_span>& spans);
  // ALTER TABLE texts: keys and foreign keys after ADD, column defaults
  // after MODIFY DEFAULT. False when reading failed (the foreign keys of
  // the table are then dropped).
  bool parse_alters(const std::vector<std::pair<int64_t, int64_t>>& spans);
  // Keeps the place of the damaged index statement names[place] among the
  // indexes of the statements names lists (the table's, in dump order).
  void keep_index_place(const std::vector<std::wstring>& names, size_t place);
  // Drops the places of damaged index statements that no key filled.
  void drop_unfilled_index_places();
  // One constraint after ADD, from the stream's position.
  void parse_keys(std::istream& stream, std::vector<udb_relationship>& relationships);

  ora_dump_file* get_dump_file() const { return m_file; }
  bool stores_native_type() const { return m_store_native_type; }
  dump_stream* get_stream() const { return m_stream; }
  ora_dump_reader_th* get_token_handler() const { return m_handler; }

 private:
  // One INSERT block (Data Pump: one row block) with rows.
  struct partition {
    int64_t start_pos = 0;  // its first row
    int64_t data_end = 0;   // Data Pump: where its rows end; 0: the table's end
    int64_t stream_start = -1;  // Data Pump: the block its rows follow
    // Data Pump: starts of metadata blocks among its rows; no row starts there.
    std::vector<int64_t> block_starts;
    bool skip_blob = false;
    std::vector<std::wstring> names;  // the INSERT's columns, in value order
  };
  // A located row start and the block it belongs to.
  struct row_start {
    int64_t pos = 0;
    size_t partition = 0;
  };

  // The classic definition and the row blocks (ora_dump_table_init.cpp).
  bool _init2(const table_pos& position);
  // The Data Pump definition from the table's XML block and its row
  // blocks (ora_dump_table_pump.cpp).
  bool _init1(const table_pos& position);
  bool read_partitions(const table_pos& position);
  // For the INSERT statement (line, at insert) of a partition without
  // rows: a name its column list gives that no column has is a definition
  // fault, unless the damage is the statement's own.
  void check_rowless_insert(const table_pos& position, int64_t insert, const std::string& line);
  // For the INSERT statement at insert: a column its table defines that the
  // statement does not name, where it names none the table lacks (a pair
  // of damaged names, which other checks tell), is a definition fault:
  // the export names every column. Told once per table.
  void check_unnamed_columns(int64_t insert);
  // Whether the table's comments or statistics in its section name a
  // column near unknown that the INSERT statement leaves unnamed, and never
  // unknown: then the statement's name is the damaged one.
  bool insert_name_damaged(const table_pos& position, const std::string& line,
                           const std::wstring& unknown);
  void load_global_indexes();
  void add_body_keys();
  // next() without its report: to the following row, or past the last.
  void move_on();
  // get_item1 without the check of its key.
  udb_record* read_current();
  // The positions in the schema of the primary key's columns, none when
  // the table has no such key.
  void find_key_columns();
  // Leaves out the keys and indexes on a column the table does not have,
  // each told as a definition fault in a Data Pump dump.
  void drop_keys_on_unknown_columns();
  // Throws udb_refused_row when the row's key is a recent row's.
  void check_repeated_key(const udb_record& row);
  // Hands a block's column names and LOB flag to the token handler.
  void apply_partition(size_t index);
  // Where the rows of a partition end.
  int64_t rows_end(size_t index) const;
  // Data Pump: the starts of every block of the dump that rows follow, in
  // order; each partition's data end and the block starts among its rows;
  // handing them to the token handler.
  std::vector<int64_t> row_block_starts(const table_pos& position) const;
  void set_data_ends(const table_pos& position);
  void apply_pump_partition(const partition& block);
  // Throws when fewer rows were read than the job table records or, for a
  // table it does not count, when damage cut its rows short.
  void check_rows_complete() const;
  void modify_default(std::istream& stream);
  std::wstring gen_unique_constr_name();
  // The reader of the dump, through the token handler; null before init.
  ora_dump_reader* dump_reader() const;

  ora_dump_file* m_file;
  bool m_store_native_type;
  dump_stream* m_stream = nullptr;
  ora_dump_reader_th* m_handler = nullptr;
  std::unique_ptr<ora_table_desc> m_desc;                     // owns the schema's columns
  std::vector<std::unique_ptr<t_orcale_ftd>> m_pump_columns;  // the same, Data Pump
  bool m_datapump = false;
  std::vector<row_start> m_lst_records;  // row starts located, oldest first
  size_t m_current = 0;                  // in m_lst_records; its size: no current row
  std::vector<partition> m_partitions;
  size_t m_current_partition = 0;
  size_t m_applied_partition = SIZE_MAX;  // the block the handler was last given
  int64_t m_start_pos = 0;
  int64_t m_end_pos = 0;
  // Rows of this partition before this position leave the progress as it is.
  int64_t m_progress_due = INT64_MIN;
  size_t m_progress_partition = SIZE_MAX;
  uint32_t m_first_count = 0;  // the counter's value at the first row
  int64_t m_job_rows = -1;     // Data Pump: table_pos::job_rows
  int m_unique_constraints = 0;
  std::unique_ptr<udb_record> m_record;
  std::string m_row_fault;  // the damage of the row get_item1 read last
  std::vector<size_t> m_key_columns;  // see find_key_columns
  ora_recent_keys m_recent_keys;
  std::vector<std::string> m_definition_faults;  // see definition_faults
  bool m_unnamed_column_told = false;            // see check_unnamed_columns

  /* The values the handler could not read as they stand
   * (ora_dump_table_notes.cpp). */
  // The text columns whose values hold bytes the character set cannot read.
  struct invalid_text_column {
    const t_ftd* column = nullptr;
    bool national = false;
    bool cut = false;  // values cut at a zero byte, not invalid ones
    uint64_t values = 0;
    uint64_t first_row = 0;  // 1-based, in the dump's order
    int64_t first_at = 0;    // the byte of the dump
  };
  std::vector<invalid_text_column> m_invalid_texts;
  // The 1-based number of the current row in the dump's order.
  uint64_t row_number() const;
  // Reports the damaged values of the row just read and counts its
  // invalid texts.
  void take_row_notes();
  // Tells the damage the handler found in the INSERT statement's column list.
  void report_names_fault();
  // Reports the columns with invalid text, once each, and forgets them.
  void report_invalid_texts();
  // The failure of the current row as a udb_unreadable_row, naming its
  // byte where it does not.
  [[noreturn]] void throw_row_failure(const tk_exception& failure, int64_t row_pos);
};
