// A classic dump written table by table for the benchmarks.
#include "bench/dump_file_writer.h"

#include <stdexcept>

#include "bench/rows_support.h"

namespace bench_support {

namespace {

// A LOB column's cell: the locator, whose bytes the reader passes over.
std::string locator() { return dumpgen::cell(std::string(86, '\x01')); }

}  // namespace

std::string number_cell(const std::string& decimal) {
  return dumpgen::cell(dumpgen::oracle_number(decimal));
}

dump_file_writer::dump_file_writer(const std::filesystem::path& path, dumpgen::export_form form)
    : m_form(form), m_out(path, std::ios::binary), m_writer(dumpgen::header_for(form)) {
  m_writer.connect("BENCH");
}

void dump_file_writer::table(const std::string& name, const std::string& columns,
                             const std::string& names,
                             const std::vector<dumpgen::column_descriptor>& descriptors,
                             uint32_t rows, const std::function<std::string(uint32_t)>& make_row,
                             const std::string& primary_key) {
  m_writer.table_marker(name);
  m_writer.create_table(name, columns, "USERS");
  m_writer.insert(name, names);
  m_writer.raw(dumpgen::descriptor_block(m_form, descriptors));
  flush();
  write_rows(m_out, rows, make_row);
  m_writer.raw(std::string("\xFF\xFF\n", 3));
  if (!primary_key.empty()) m_writer.alter_primary_key(name, "PK_" + name, primary_key);
  m_writer.end_table();
}

void dump_file_writer::docs_table(uint32_t rows, size_t clob_chars, size_t blob_bytes) {
  namespace desc = dumpgen::desc_type;
  std::u16string text;
  for (size_t i = 0; i < clob_chars; ++i)
    text += static_cast<char16_t>(i % 50 == 49 ? u'\n' : (i % 7 == 0 ? u'\u00E4' : u'a' + i % 26));
  const std::string clob = dumpgen::utf16(text);
  const std::string blob = pseudo_random_bytes(blob_bytes);
  table("DOCS", "\"ID\" NUMBER, \"TITLE\" VARCHAR2(100), \"BODY\" CLOB, \"DATA\" BLOB",
        "\"ID\", \"TITLE\", \"BODY\", \"DATA\"",
        {{desc::number, 22}, {desc::varchar2, 100}, {desc::clob, 4000}, {desc::blob, 4000}}, rows,
        [&](uint32_t n) {
          return dumpgen::row(
              m_form,
              {number_cell(std::to_string(n + 1)),
               dumpgen::cell("Document " + std::to_string(n + 1)), locator(), locator()},
              {dumpgen::lob_sized(clob, 8132), dumpgen::lob_sized(blob, 8132)});
        });
}

void dump_file_writer::finish() {
  m_writer.exit_trailer();
  flush();
  m_out.close();
  if (!m_out) throw std::runtime_error("cannot write the benchmark dump");
}

void dump_file_writer::flush() {
  const std::string& bytes = m_writer.bytes();
  m_out.write(bytes.data() + m_flushed, static_cast<std::streamsize>(bytes.size() - m_flushed));
  m_flushed = bytes.size();
}

}  // namespace bench_support
