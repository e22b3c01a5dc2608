// The statement lines of a synthetic classic dump.
#include "tests/support/dumpgen_statements.h"

#include <stdexcept>

namespace dumpgen {

namespace {

const char kStorage[] =
    "PCTFREE 10 PCTUSED 40 INITRANS 1 MAXTRANS 255 STORAGE(INITIAL 65536 NEXT 1048576 "
    "MINEXTENTS 1 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)";
const char kIndexStorage[] =
    "PCTFREE 10 INITRANS 2 MAXTRANS 255 STORAGE(INITIAL 65536 NEXT 1048576 MINEXTENTS 1 "
    "FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)";

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// ":1, :2, ..." for each comma-separated column.
std::string binds(const std::string& columns) {
  std::string out = ":1";
  int n = 1;
  for (char c : columns)
    if (c == ',') out += ", :" + std::to_string(++n);
  return out;
}

}  // namespace

statement_writer::statement_writer(const classic_header& header)
    : m_bytes(classic_header_bytes(header)) {
  // Real dumps go on with binary records of the export session's settings;
  // the first statement follows the line feed that ends them.
  static const char kSession[] =
      "\x64\0\0\0\0\x60\x01\x24\x0f\x05\x0b\x0c\x03\x0c\x0c\x05\x0a"
      "\x05\x04\x05\x06\x07\x08\x08#G##\x08\x11#\x08\x11"
      "A\xb0#\0\x83\n";
  m_bytes.append(kSession, sizeof kSession - 1);
}

written statement_writer::append_line(const std::string& text) {
  written at;
  at.line = at.start = m_bytes.size();
  m_bytes += text;
  m_bytes += '\n';
  at.end = m_bytes.size();
  return at;
}

written statement_writer::alter_line(const std::string& table, const std::string& rest) {
  const std::string head = "ALTER TABLE " + quoted(table);
  written at = append_line(head + " " + rest);
  at.start = at.line + head.size();
  return at;
}

written statement_writer::connect(const std::string& owner) {
  return append_line("CONNECT " + owner);
}

written statement_writer::table_marker(const std::string& name) {
  return append_line("TABLE " + quoted(name));
}

written statement_writer::end_table() { return append_line("ENDTABLE"); }

written statement_writer::create_table(const std::string& name, const std::string& columns,
                                       const std::string& tablespace) {
  std::string text = "CREATE TABLE " + quoted(name) + " (" + columns + ")  " + kStorage;
  if (!tablespace.empty()) text += " TABLESPACE " + quoted(tablespace);
  return append_line(text + " LOGGING NOCOMPRESS");
}

written statement_writer::create_xmltype_table(const std::string& name) {
  return append_line("CREATE TABLE " + quoted(name) + " OF XMLTYPE  OIDINDEX  (" + kIndexStorage +
                     ") " + kStorage +
                     " XMLTYPE COLUMN OBJECT_VALUE STORE AS BASICFILE CLOB (ENABLE STORAGE IN "
                     "ROW CHUNK 8192 NOCACHE LOGGING)");
}

written statement_writer::create_view_like_table(const std::string& name,
                                                 const std::string& base_table) {
  return append_line("CREATE TABLE " + quoted(name) + " AS SELECT \"ID\" FROM " +
                     quoted(base_table) + " WHERE (\"ID\" > 0)");
}

written statement_writer::create_global_temporary_table(const std::string& name) {
  return append_line("CREATE GLOBAL TEMPORARY TABLE " + quoted(name) +
                     " (\"OL_NAME\" VARCHAR2(30), \"TEXTLEN\" NUMBER) ON COMMIT PRESERVE ROWS ");
}

written statement_writer::create_index(const std::string& index, const std::string& table,
                                       const std::string& columns, bool unique, bool quoted_table) {
  const std::string head = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX";
  written at =
      append_line(head + " " + quoted(index) + " ON " + (quoted_table ? quoted(table) : table) +
                  " (" + columns + " )  " + kIndexStorage + " LOGGING");
  at.start = at.line + head.size();
  return at;
}

written statement_writer::alter_primary_key(const std::string& table, const std::string& constraint,
                                            const std::string& columns) {
  return alter_line(table, "ADD  CONSTRAINT " + quoted(constraint) + " PRIMARY KEY (" + columns +
                               ") USING INDEX " + kIndexStorage + " LOGGING ENABLE ");
}

written statement_writer::alter_unique(const std::string& table, const std::string& constraint,
                                       const std::string& columns) {
  return alter_line(table, "ADD  CONSTRAINT " + quoted(constraint) + " UNIQUE (" + columns +
                               ") USING INDEX " + kIndexStorage + " LOGGING ENABLE ");
}

written statement_writer::alter_foreign_key(const std::string& table, const std::string& constraint,
                                            const std::string& columns, const std::string& parent,
                                            const std::string& parent_columns,
                                            const std::string& rule, bool disabled) {
  return alter_line(table, "ADD CONSTRAINT " + quoted(constraint) + " FOREIGN KEY (" + columns +
                               ") REFERENCES " + quoted(parent) + " (" + parent_columns + ")" +
                               (rule.empty() ? "" : " " + rule) +
                               (disabled ? " DISABLE" : " ENABLE NOVALIDATE"));
}

written statement_writer::modify_default(const std::string& table, const std::string& column,
                                         const std::string& value) {
  written at = alter_line(table, "MODIFY DEFAULT");
  const std::string text =
      "ALTER TABLE " + quoted(table) + " MODIFY (" + quoted(column) + " DEFAULT " + value + ")";
  if (text.size() > 0xFFFF) throw std::invalid_argument("default text too long");
  m_bytes += le16(static_cast<uint16_t>(text.size()));
  m_bytes += text;
  m_bytes += '\n';
  return at;
}

written statement_writer::create_sequence(const sequence_definition& sequence) {
  return append_line("CREATE SEQUENCE " + quoted(sequence.name) + " MINVALUE " +
                     sequence.min_value + " MAXVALUE " + sequence.max_value + " INCREMENT BY " +
                     sequence.increment + " START WITH " + sequence.start_with + " " +
                     sequence.tail);
}

written statement_writer::insert(const std::string& table, const std::string& columns) {
  return append_line("INSERT INTO " + quoted(table) + " (" + columns + ") VALUES (" +
                     binds(columns) + ")");
}

written statement_writer::row_data(const std::string& rows) {
  return raw(rows + std::string("\0\0\xff\xff\n", 5));
}

written statement_writer::line(const std::string& text) { return append_line(text); }

written statement_writer::raw(const std::string& bytes) {
  written at;
  at.line = at.start = m_bytes.size();
  m_bytes += bytes;
  at.end = m_bytes.size();
  return at;
}

written statement_writer::exit_trailer(size_t block_size) {
  written at = append_line("EXIT");
  append_line("EXIT");
  if (block_size > 0 && m_bytes.size() % block_size != 0)
    m_bytes.append(block_size - m_bytes.size() % block_size, '\0');
  return at;
}

std::string noise(size_t count, uint32_t seed) {
  std::string out(count, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& byte : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return out;
}

}  // namespace dumpgen
