// The rows of one live table, or of one SELECT query, read in pages of 256
// rows with LIMIT queries.
//
// Construction reads the column descriptions into the schema (value types,
// auto-number, decimal precision and scale, sizes in characters), the row
// count and the first page; a table with a geometry column is then read
// through a SELECT that turns its geometry into WKT text, from the first
// page on. Reading: reset (or the state after construction), then while
// !is_eof(): get_item1, next. Reading ends at the row count, or at the
// first empty page when the count could not be read. The recordset cannot
// write. The database must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_database.h"
#include "UDB/udb_recordset.h"
#include "UDB/udb_relationship.h"

class sql_recordset : public udb_recordset {
 public:
  // A table; one the run has just created holds no rows, so it is neither
  // counted nor read.
  sql_recordset(sql_database* database, const std::wstring& name,
                std::vector<udb_relationship>* relationships, bool just_created = false);
  // A query.
  sql_recordset(sql_database* database, const std::wstring& name, const std::wstring& query,
                std::vector<udb_relationship>* relationships);
  ~sql_recordset() override;

  // An internal error: the read side cannot write.
  void append_record(udb_record& row) override;
  // The record of the current row; null past the rows.
  udb_record* get_item1() override;
  bool is_eof() override;
  // The next row; past the page, the next page is loaded.
  void next() override;
  // Back one row within the loaded page; no page is loaded.
  void prev() override;
  // Counts again and loads the first page.
  void reset() override;

  // The rows of the table or query from SELECT COUNT(*); -1 when the
  // answer is not a number.
  int64_t get_rec_count();

  int64_t get_record_count() const { return m_record_count; }
  uint32_t get_position() const { return m_position; }
  uint32_t get_page_index() const { return m_page_index; }
  std::vector<udb_relationship>* get_relationships() const { return m_relationships; }

  // A column's type as the server's result describes it.
  struct wire_type {
    enum_field_types type = MYSQL_TYPE_NULL;
    unsigned charset = 0;
    unsigned long length = 0;  // in bytes
    unsigned decimals = 0;
  };
  // Per schema column, in the result's order.
  const std::vector<wire_type>& get_wire_types() const { return m_wire_types; }

 protected:
  void initialize(bool just_created = false);
  // Deletes every record of the page.
  void clean();
  // Counts rows a writer has stored, in the row count and in a known
  // record count.
  void count_written_rows(uint64_t rows) {
    m_row_count += rows;
    if (m_record_count >= 0) m_record_count += static_cast<int64_t>(rows);
  }

 private:
  // Builds the schema from the result's columns and returns the SELECT
  // that reads them (geometry as WKT).
  std::wstring read_columns(const sql_database::sql_limited_query& columns);
  void load_page(uint32_t first, bool by_schema);
  void read_auto_number(const std::wstring& column);
  sql_database& database() const;

  int64_t m_record_count = -1;
  std::vector<wire_type> m_wire_types;
  std::vector<udb_relationship>* m_relationships;
  uint32_t m_position = 0;
  uint32_t m_page_index = 0;
  bool m_has_geometry = false;
  std::wstring m_auto_number;  // the last auto-number column
  sql_database::page m_page;
  std::vector<std::unique_ptr<t_ftd>> m_columns;  // the schema's definitions
};
