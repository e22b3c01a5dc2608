// The text parsers of a classic dump table: the columns of its CREATE TABLE
// body, the column names of its INSERT statements and of key and index
// lists, and the end of a statement line.
//
// Dump text is narrow, in the export session's character set; names become
// wide text through decode_name, so that the names of columns, INSERT lists
// and key lists always compare equal.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "oracle_dump/t_orcale_ftd.h"

class ora_dump_reader;
class udb_recordset;

class ora_table_desc {
 public:
  // Columns go into table's schema, which points at definitions this
  // object owns: it must outlive the table's use of its schema.
  // reader: the reader of the dump, whose character sets decode names and
  // whose number-to-bigint option types NUMBER columns; null without one.
  // store_native_type keeps each non-text column's type text in
  // native_type.
  ora_table_desc(udb_recordset& table, ora_dump_reader* reader, bool store_native_type = false);
  ora_table_desc(const ora_table_desc&) = delete;
  ora_table_desc& operator=(const ora_table_desc&) = delete;
  ~ora_table_desc();

  // Parses the body of a CREATE TABLE line, text running from the "(" after
  // the table name to the end of the line: one column per item that is not
  // a table-level constraint. False when the text has no complete
  // parenthesised body. Throws tk_exception (kind 0) "Cannot parse table
  // decription, [TABLE] <table>: <item>" for an item it cannot parse;
  // columns added before stay.
  bool process_table_desc(const std::string& text);

  // Parses one item of the body. A table-level PRIMARY KEY or UNIQUE item
  // (named by CONSTRAINT or not) is kept in key_clauses; CHECK and FOREIGN
  // KEY items are passed over; both give true. A column whose name a
  // column already has under another case gets the table's unique name and
  // keeps its own as dump_name. False when the item has no name and type
  // or the type cannot be parsed.
  bool add_field(const std::string& item);

  // The PRIMARY KEY and UNIQUE items of the body in their order, trimmed
  // (e.g. CONSTRAINT "PK" PRIMARY KEY ("ID") ENABLE): the key parser reads
  // each as the same clause after ALTER TABLE ... ADD.
  const std::vector<std::string>& key_clauses() const { return m_key_clauses; }

  // The item process_table_desc could not parse; empty before a failure.
  const std::wstring& failed_item() const { return m_failed_item; }
  // The columns made so far, in order.
  const std::vector<std::unique_ptr<t_orcale_ftd>>& columns() const { return m_columns; }

  // The items of a CREATE TABLE body (text from the "(" after the table
  // name), split as process_table_desc splits them; none without a
  // complete body.
  static std::vector<std::string> body_items(const std::string& text);
  // The words of an item that defines a column, as add_field splits them;
  // none for a table constraint.
  static std::vector<std::string> column_words(const std::string& item);
  // The names of an INSERT statement's column list (the text after its
  // "(" up to and including its ")"): the texts between double quotes, in
  // order. Throws tk_exception (kind 1) "Cannot parse the list of fields
  // in the INSERT statement" for a null text.
  static std::vector<std::wstring> get_fields_names(ora_dump_reader* reader, const char* text);

  // Whether a line feed follows in the stream; position gets the position
  // just after it. The stream is always left where it was, its state
  // cleared. The delimiter is traced only: lines end at a line feed.
  static bool find_delimeter(std::istream& stream, char delimiter, std::streampos& position);

  // The next parenthesised list of the stream, parentheses included, or,
  // when the next non-blank byte is no "(", the word after that byte. Empty
  // when the stream fails first, when a "(" opens inside the list or when
  // the list runs beyond 64 KiB. The stream stays after what was read.
  static std::string get_index_fields(std::istream& stream);
  // The names of get_index_fields' list, without parentheses and quotes.
  static void get_field_list(ora_dump_reader* reader, std::istream& stream,
                             std::vector<std::wstring>& names);

  // Wide text of a name: statements are written in the export session's
  // character set of reader's dump; the dump's CHAR set when that has no
  // code page, the process code page without a reader.
  static std::wstring decode_name(ora_dump_reader* reader, const std::string& name);
  // The bytes the export session's character set writes the name in, as
  // far as it can.
  static std::string encode_name(ora_dump_reader* reader, const std::wstring& name);

 private:
  udb_recordset& m_table;
  ora_dump_reader* m_reader;
  bool m_store_native_type;
  std::vector<std::unique_ptr<t_orcale_ftd>> m_columns;
  std::vector<std::string> m_key_clauses;
  std::wstring m_failed_item;
};
