// The parser of Data Pump XML metadata blocks.
//
// Data Pump describes every object in an XML document
// <ROWSET><ROW>...</ROW></ROWSET>. One parser reads one such document from
// memory with the SAX interface of Xerces-C and turns it into the reader's
// data:
// - the catalogue pass (parse_database_objects) learns the name, owner and
//   kind of a table block, the indexes of constraint and index blocks (into
//   the dump's global index map) and the foreign keys of REF_CONSTRAINT_T
//   blocks;
// - a table description (parse_table_description) adds a table's columns,
//   keys and indexes to its recordset and its foreign keys to its database.
//
// The documents are untrusted bytes: nothing is validated, no DTD or
// external entity is ever read (a document with a DOCTYPE is refused), and
// entity expansion is bounded. A malformed document is logged at level 3
// ("Couldn't parse xml table description: ..., line: N, column: N"); the
// entry points never throw.
//
// Callers bracket their use of the parser with an xml_platform scope.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <xercesc/sax/HandlerBase.hpp>

#include "UDB/udb_relationship.h"
#include "oracle_dump/ora_dump_file_context.h"
#include "oracle_dump/t_orcale_ftd.h"

class udb_database;
class udb_recordset;

// Keeps the Xerces-C platform started for its lifetime (the library counts
// nested starts).
class xml_platform {
 public:
  xml_platform();
  ~xml_platform();
  xml_platform(const xml_platform&) = delete;
  xml_platform& operator=(const xml_platform&) = delete;
};

class ora_dump_parser : public xercesc::HandlerBase {
 public:
  // What a block describes.
  enum object_kind : int {
    kind_none = 0,
    kind_table = 1,         // TABLE_T: full DDL
    kind_stream_table = 2,  // STRMTABLE_T: the block before a table's rows
    kind_constraint = 3,    // CONSTRAINT_T, REF_CONSTRAINT_T
    kind_index = 4,         // INDEX_T
  };

  // store_native_type: each column keeps its Oracle type text. num2bigint:
  // NUMBER columns without a precision become 64-bit integers.
  ora_dump_parser(bool store_native_type, bool num2bigint);
  ~ora_dump_parser() override;
  ora_dump_parser(const ora_dump_parser&) = delete;
  ora_dump_parser& operator=(const ora_dump_parser&) = delete;

  // The global index map that constraint and index blocks feed; none by
  // default (their indexes are then dropped).
  void set_global_indices(ora_dump_file_context::index_map* indices) { m_global = indices; }

  /* Catalogue pass over length bytes of UTF-8 text: returns the name of the
   * table a table block describes (the parse stops at it), empty for other
   * blocks and for a document that cannot be read. */
  std::wstring parse_database_objects(const char* text, size_t length);
  // Whether the last parse met XML it could not read.
  bool malformed() const { return m_malformed; }

  /* Table description: adds the columns to table's schema (the parser
   * owns their definitions until release_columns), the keys and indexes to
   * its index list, and, after a complete parse, the foreign keys to
   * database (may be null). On a failure (malformed XML, an unknown column
   * type) what was added before it stays, no foreign key is handed over
   * and the result is false: the description is incomplete. */
  bool parse_table_description(const char* text, size_t length, udb_recordset* table,
                               udb_database* database);

  // Results for the caller.
  object_kind get_kind() const { return m_kind; }
  // The name of the table the block describes (without owner).
  const std::wstring& get_name() const { return m_name; }
  const std::wstring& get_owner() const { return m_owner; }
  const std::vector<udb_relationship>& get_relationships() const { return m_rels; }
  // The column definitions added to the table; whoever takes them must
  // keep them as long as the table's schema is used.
  std::vector<std::unique_ptr<t_orcale_ftd>> release_columns() { return std::move(m_columns); }

  /* SAX callbacks. */
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;
  void endElement(const XMLCh* name) override;
  void characters(const XMLCh* chars, XMLSize_t length) override;
  // At a tag (ends: an end tag): text beside elements is damage.
  void note_tag(bool ends);
  void warning(const xercesc::SAXParseException& failure) override;
  void error(const xercesc::SAXParseException& failure) override;
  void fatalError(const xercesc::SAXParseException& failure) override;
  // Every external entity reads as empty text: nothing is fetched.
  xercesc::InputSource* resolveEntity(const XMLCh* public_id, const XMLCh* system_id) override;

  // The column descriptor filled from one column item.
  struct field_desc {
    int32_t length = 0;
    int32_t oracle_type = 0;
    int32_t charset_id = 0;
    std::wstring name;
    std::wstring type_name;
    bool not_null = false;
    int32_t precision = 0;
    int32_t scale = 0;
    int32_t property = 0;
    int32_t col_num = -1;
    int32_t intcol_num = 0;
    int32_t segcol_num = -1;
    int32_t base_intcol_num = 0;
    int32_t pos_num = 0;  // a key column's place in its key, from 1

    // The key that orders a table's columns.
    int32_t get_col_num() const;
  };

 private:
  enum class frame_kind;
  struct frame;
  // Where in a block the parser is, which tells what a NAME or an owner
  // names and how a column item is keyed.
  enum class parse_level {
    none,                 // the block itself: NAME is the table's name
    table_columns,        // a table's COL_LIST
    constraint,           // a constraint list or item: NAME is the constraint's
    constraint_column,    // an item of a constraint's COL_LIST
    referenced_table,     // a constraint's SCHEMA_OBJ: the table a key refers to
    foreign_key_columns,  // SRC_COL_LIST
    referenced_columns,   // TGT_COL_LIST
    index,                // an index block, or a constraint's IND
    index_column,         // an item of an index's COL_LIST
    index_table,          // an index's BASE_OBJ
  };

  // Runs the parser over the text; a document that cannot be read is
  // logged. Throws what the element rules throw.
  void run(const char* text, size_t length);
  void push(frame_kind kind);
  void pop();
  // Start tag rules, one per kind of the enclosing frame: each pushes the
  // frame of an element it takes, false for an element nobody reads.
  bool dispatch_start(frame& top, const std::wstring& name);
  bool start_child(bool taken, frame_kind kind_of_frame);
  void start_list(frame_kind list);
  bool start_in_row(const std::wstring& name);
  bool start_in_table(bool full_table, const std::wstring& name);
  bool start_in_constraint(bool own_keys, const std::wstring& name);
  bool start_in_index(const std::wstring& name);
  bool start_in_object(const std::wstring& name);
  bool start_in_constraint_item(const std::wstring& name);
  bool start_in_column_list(const std::wstring& name);
  bool start_in_column(bool inside_col, const std::wstring& name);
  void end_own(frame& top, const std::wstring& name);
  void apply_value(const frame& top);
  void set_name(const std::wstring& text);
  void log_parse_failure(const xercesc::SAXParseException& failure);

  // Column lists and the records built from them.
  void reset_desc();
  void clear_map();
  void store_item();
  void build_table_columns();
  void add_field(field_desc desc);
  // The items of the current column list, in the order they were listed.
  std::vector<const field_desc*> listed_columns() const;
  // The names of key column items in key order.
  static std::vector<std::wstring> in_key_order(std::vector<const field_desc*> items, bool trimmed);
  std::vector<std::wstring> index_column_names() const;
  void add_index();
  void add_global_index();
  void add_foreign_key();
  // Forgets the delete rule and enabled state of the constraint item before.
  void reset_key_state();

  std::vector<frame> m_frames;
  udb_recordset* m_table = nullptr;
  std::wstring m_constraint_name;
  std::wstring m_name;
  std::wstring m_name2;
  std::wstring m_owner;
  parse_level m_level = parse_level::none;
  object_kind m_kind = kind_none;
  int m_contype = 0;
  int32_t m_refact = 0;        // the item's REFACT
  bool m_key_enabled = false;  // the item's ENABLED: absent on a disabled key
  bool m_describing = false;
  bool m_malformed = false;  // the XML reader reported an error
  // Characters other than blanks since the last tag, and whether that tag
  // ended an element.
  size_t m_stray = 0;
  bool m_after_end = false;
  ora_dump_file_context::index_map* m_global = nullptr;
  field_desc m_desc;
  // Column items by key, and the keys in document order.
  std::map<int32_t, field_desc> m_map;
  std::vector<int32_t> m_map_order;
  std::vector<field_desc> m_referenced;
  std::vector<udb_relationship> m_rels;
  std::set<int32_t> m_added;
  std::set<int32_t> m_xmltype;
  bool m_store_native_type;
  bool m_num2bigint;
  int m_geometry_skip = 0;
  std::vector<std::unique_ptr<t_orcale_ftd>> m_columns;
};
