// A classic dump written table by table for the benchmarks: statements
// through dumpgen's writer, rows streamed straight to the file, so that a
// dump of any size is never held whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/dumpgen_rows.h"

namespace bench_support {

// A NUMBER column's cell holding the decimal.
std::string number_cell(const std::string& decimal);

class dump_file_writer {
 public:
  dump_file_writer(const std::filesystem::path& path, dumpgen::export_form form);

  // CREATE TABLE with the columns, the INSERT naming them, the descriptor
  // block, make_row(0) to make_row(rows - 1), and, when primary_key names
  // columns, the table's primary key after its rows as Oracle writes it.
  void table(const std::string& name, const std::string& columns, const std::string& names,
             const std::vector<dumpgen::column_descriptor>& descriptors, uint32_t rows,
             const std::function<std::string(uint32_t)>& make_row,
             const std::string& primary_key = {});

  // DOCS ("ID" NUMBER, "TITLE" VARCHAR2(100), "BODY" CLOB, "DATA" BLOB)
  // with rows rows, ID 1 to rows and TITLE "Document <ID>"; every row holds
  // the same CLOB of clob_chars UTF-16 characters (letters, an a umlaut every
  // seventh, a line feed every fiftieth) and the same BLOB of blob_bytes of
  // pseudo_random_bytes, each in pieces of 8132 bytes.
  void docs_table(uint32_t rows, size_t clob_chars, size_t blob_bytes);

  dumpgen::export_form form() const { return m_form; }

  // The closing statements; throws std::runtime_error when the file could
  // not be written.
  void finish();

 private:
  // The writer's bytes not written yet.
  void flush();

  dumpgen::export_form m_form;
  std::ofstream m_out;
  dumpgen::statement_writer m_writer;
  size_t m_flushed = 0;
};

}  // namespace bench_support
