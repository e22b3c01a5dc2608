// dumpgen for the body of a classic dump: the statement lines between the
// row data, as real dumps write them.
//
// A classic body starts with binary records of the export session's
// settings (0x0A bytes among them) that end in a line feed. Then comes a
// sequence of lines, each ending in a line feed:
// CONNECT <owner>; a table marker TABLE "<name>" before each CREATE TABLE
// and again before each later group of a table's foreign-key ALTERs, closed
// by ENDTABLE; CREATE TABLE "<name>" (<columns>) <storage> [TABLESPACE
// "<ts>"] ...; INSERT INTO "<name>" (<columns>) VALUES (:1, ...), followed
// by binary row data (in which any byte, 0x0A included, may occur) that
// ends with 00 00 FF FF and a line feed;
// CREATE [UNIQUE] INDEX "<index>" ON "<table>" (<columns> ) ...;
// ALTER TABLE "<table>" ADD  CONSTRAINT ... PRIMARY KEY / UNIQUE (two
// blanks), ADD CONSTRAINT ... FOREIGN KEY (one blank); ALTER TABLE
// "<table>" MODIFY DEFAULT, a line feed, a u16 little-endian length and
// the statement text, then a line feed; CREATE SEQUENCE "<name>" MINVALUE
// m MAXVALUE M INCREMENT BY i START WITH s CACHE 20 NOORDER NOCYCLE;
// lines of other kinds (METRICSU, ANALSTATS, GRANT, ...) that a reader
// passes over; and the trailer EXIT, EXIT and zero bytes up to a multiple
// of the export buffer size. Some real dumps end without the trailer, in
// the middle of a line, followed by zero bytes.
//
// Every call appends to the dump and returns the offsets it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/dumpgen.h"

namespace dumpgen {

// Offsets of one written statement.
struct written {
  uint64_t line = 0;   // the first byte of its line
  uint64_t start = 0;  // ALTER: just after the table name; INDEX: just after
                       // the word INDEX; otherwise the line
  uint64_t end = 0;    // just after its line feed (MODIFY DEFAULT: the
                       // one after DEFAULT)
};

struct sequence_definition {
  std::string name;  // without quotes
  std::string min_value = "1";
  std::string max_value = "9999999999999999999999999999";
  std::string increment = "1";
  std::string start_with = "1";
  std::string tail = "CACHE 20 NOORDER NOCYCLE";  // the words after START WITH
};

class statement_writer {
 public:
  // Starts the dump with the header's bytes and the session records.
  explicit statement_writer(const classic_header& header = classic_header());

  written connect(const std::string& owner);
  written table_marker(const std::string& name);
  written end_table();

  // CREATE TABLE "name" (columns) <storage>, with TABLESPACE "tablespace"
  // when one is given.
  written create_table(const std::string& name, const std::string& columns = "\"ID\" NUMBER",
                       const std::string& tablespace = "");
  written create_xmltype_table(const std::string& name);
  // CREATE TABLE "name" AS SELECT ... : a view written as a table.
  written create_view_like_table(const std::string& name, const std::string& base_table);
  written create_global_temporary_table(const std::string& name);

  // CREATE [UNIQUE] INDEX "index" ON "table" (columns ); with quoted_table
  // false the table name is written without quotes.
  written create_index(const std::string& index, const std::string& table,
                       const std::string& columns, bool unique, bool quoted_table = true);

  written alter_primary_key(const std::string& table, const std::string& constraint,
                            const std::string& columns);
  written alter_unique(const std::string& table, const std::string& constraint,
                       const std::string& columns);
  // ... REFERENCES "parent" (parent_columns) <rule> ENABLE NOVALIDATE; no
  // rule without one, and DISABLE for disabled.
  written alter_foreign_key(const std::string& table, const std::string& constraint,
                            const std::string& columns, const std::string& parent,
                            const std::string& parent_columns, const std::string& rule = "",
                            bool disabled = false);
  // ALTER TABLE "table" MODIFY DEFAULT, then the length and the text
  // ALTER TABLE "table" MODIFY ("column" DEFAULT <value>).
  written modify_default(const std::string& table, const std::string& column,
                         const std::string& value);

  written create_sequence(const sequence_definition& sequence);

  // INSERT INTO "table" (columns) VALUES (:1, ...), one bind per column.
  written insert(const std::string& table, const std::string& columns);

  // The rows of an INSERT, then the end of its data: 00 00 FF FF and a
  // line feed.
  written row_data(const std::string& rows);
  // Any line (a line feed is added); bytes as they are.
  written line(const std::string& text);
  written raw(const std::string& bytes);
  // EXIT, EXIT and zero bytes up to a multiple of block_size.
  written exit_trailer(size_t block_size = 2048);

  const std::string& bytes() const { return m_bytes; }
  uint64_t size() const { return m_bytes.size(); }

 private:
  written append_line(const std::string& text);
  written alter_line(const std::string& table, const std::string& rest);

  std::string m_bytes;
};

// count bytes of pseudo-random data for row sections: every byte value
// occurs, 0x0A and 0x00 included.
std::string noise(size_t count, uint32_t seed);

}  // namespace dumpgen
