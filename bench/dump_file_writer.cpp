// A classic dump written table by table for the benchmarks.
#include "bench/dump_file_writer.h"

#include <stdexcept>

#include "bench/rows_support.h"

namespace bench_support {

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
