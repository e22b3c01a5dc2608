// The rows of one table of a MySQL script.
//
// A write-only recordset: every appended row becomes INSERT text in the
// script. Each row is matched to the table's columns by name: a column's
// value is the row's field of the column's source name (the name the
// column had before the table builder made it acceptable): the field of
// exactly that name, else one of that name in another case, so that columns
// whose names differ only in case each get their own field. Fields that
// match no column are left out. A row that
// lacks a column's field throws kind 0 before any of it is written.
//
// The script is UTF-8 and the server converts each text value into its
// column's character set on replay, where a character the set lacks would
// become "?" or refuse the statement: a row with such a value throws kind 0
// naming the columns and characters, before any of it is written.
//
// Rows go one statement each, or, while the script's fast_insert flag is
// set, into multi-row statements of at most 1 MiB. Both ways choose a
// row's columns and refuse a row alike, and a refused row is never part
// of a statement. A row goes alone when it is larger than a statement
// takes, holds a large value, or has other columns than the rows before
// it. The open statement is written when the recordset is deleted. Large
// values are written in pieces, never built in memory.
//
// The database and its output must outlive the recordset.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "SQL/dump_options.h"
#include "SQL/sql_charset_check.h"
#include "SQL/sql_value_fit.h"
#include "UDB/udb_recordset.h"

class dmp_database;
class dmp_output;

class dmp_recordset : public udb_recordset {
 public:
  // Copies every column definition; database must have recorded the
  // table's column renames already. charsets holds the character set each
  // column's definition names (empty: none, as for every column when the
  // vector is empty). fast_insert is the script's switch to multi-row
  // statements, shared by its tables.
  dmp_recordset(dmp_output& output, dmp_database* database, const std::wstring& name,
                const udb_schema& columns, const dump_options& options, bool& fast_insert,
                const std::vector<std::wstring>& charsets = {});
  // Writes an open multi-row statement; a failure is only logged (the
  // output then fails the script's close).
  ~dmp_recordset() override;

  void append_record(udb_record& row) override;

 private:
  // A column: the recordset's own copy of its definition (which m_schema
  // points at) and what the statements need of it.
  struct table_column {
    std::unique_ptr<t_ftd> definition;
    std::wstring source_name;
    std::wstring charset;  // empty: none
    sql_charset_check check;
    std::string quoted_name;  // UTF-8, as statements write it
  };
  // A column of the statement and the row's field for it.
  struct cell {
    size_t column;
    const udb_field* field;
    VARTYPE type;  // the field's
  };

  void slow_append(udb_record& row);
  void fast_append(udb_record& row);
  // m_cells: the row's columns and fields, as both paths take them; throws
  // for a row the script refuses.
  void choose_cells(const udb_record& row);
  // Writes the row of m_cells as a statement of its own.
  void write_alone();
  // Whether m_cells has the columns of the open multi-row statement.
  bool fits_open_statement() const;
  // m_cells: every column whose field the row has; a missing one throws
  // the structure error.
  void cells_by_column(const udb_record& row);
  // m_cells: the row's fields in row order, for a row with fewer fields
  // than columns.
  void cells_by_field(const udb_record& row);
  // Matches the row's fields to the columns unless the previous row had the
  // same field names: the rows of one table nearly always do.
  void match_fields(const udb_record& row);
  // The row's field for column i by the last match, or null.
  const udb_field* matched_field(const udb_record& row, size_t i) const;
  // NULL for each value of m_cells that its nullable column cannot hold;
  // throws the row error for one in a NOT NULL column.
  void hold_values();
  // Throws the kind-0 error for a row whose text values hold characters
  // their columns' character sets lack.
  void check_charsets() const;
  // "INSERT INTO t(a, b)" for the columns of m_cells, built again only
  // when they change.
  const std::string& statement_head();
  // Appends the literals of m_cells to text, separated by ", ", and notes
  // in m_large where each large value goes.
  void append_literals(std::string& text);
  // Writes m_row with the large values streamed into their places.
  void write_row();
  void write_append_buffer();
  // Starts a multi-row statement for the columns of m_cells.
  void open_statement();
  void add_cell(const cell& c) { m_cells[m_cell_count++] = c; }
  std::span<const cell> cells() const { return {m_cells.data(), m_cell_count}; }

  dmp_output& m_output;
  const dump_options& m_options;
  bool& m_fast_insert;
  std::vector<table_column> m_columns;
  std::string m_quoted_table;
  bool m_charsets_checked = false;  // whether some column's character set can lack a character
  std::string m_append_buffer;      // the open multi-row statement, without ";"
  std::vector<size_t> m_working;    // the columns of the open statement
  std::vector<std::wstring> m_matched_names;  // the field names of the last match
  std::vector<long> m_field_of_column;        // its field position per column, -1: none
  // The row being written; kept between rows so that their memory is reused.
  std::vector<VARTYPE> m_field_types;  // of its fields, in row order
  std::vector<cell> m_cells;           // one for each column, the first m_cell_count in use
  size_t m_cell_count = 0;
  bool m_may_hold_large = false;  // false: none of its values is large
  std::string m_row;              // its text
  // Where append_literals put its large values: position and cell.
  std::vector<std::pair<size_t, size_t>> m_large;
  sql_unheld_values m_unheld;          // its values that NULL replaced
  std::vector<size_t> m_head_columns;  // the columns m_head names
  std::string m_head;
};
