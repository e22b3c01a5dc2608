// Opening a dump: the catalogue after the header, from the position cache
// or from a scan, handed to a new ora_dump_file.
#include <string_view>

#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/dump_line_reader.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_scanner.h"

namespace {

bool starts_with_at(dump_line_reader& lines, int64_t offset, std::string_view expected,
                    std::string& scratch) {
  lines.read_at(offset, expected.size(), scratch);
  return scratch == expected;
}

// Whether a loaded catalogue describes this dump: the same header texts,
// and each table's CREATE TABLE and INSERT lines where it says. A cache of
// another dump of the same size fails here.
bool catalogue_fits(dump_stream& stream, const ora_dump_file_context& context,
                    const ora_dump_header& header) {
  if (context.m_str_version != header.version_text || context.m_str_username != header.user_name ||
      context.m_str_tablespacename != header.tablespace_name)
    return false;
  if (!context.m_pmap_tables) return true;
  dump_line_reader lines(stream);
  std::string scratch;
  for (const auto& [name, table] : *context.m_pmap_tables) {
    if (!starts_with_at(lines, table.start_pos, "CREATE", scratch)) return false;
    for (const int64_t data : table.v_data_start_pos)
      if (!starts_with_at(lines, data, "INSERT", scratch)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<ora_dump_file> ora_dump_reader::open(const std::filesystem::path& path) {
  ora_dump_header header = read_header(path);
  return open_catalogue(std::move(header), path);
}

std::unique_ptr<ora_dump_file> ora_dump_reader::open(std::unique_ptr<dump_source> source,
                                                     const std::filesystem::path& path) {
  ora_dump_header header = read_header(std::move(source), path.string());
  return open_catalogue(std::move(header), path);
}

std::unique_ptr<ora_dump_file> ora_dump_reader::open_catalogue(ora_dump_header header,
                                                               const std::filesystem::path& path) {
  if (header.datapump) return open_datapump(path);
  auto context = std::make_unique<ora_dump_file_context>();
  context->m_dump_path = path;
  {
    bool loaded = m_file_length > 0 && context->load_if(path, m_file_length);
    if (loaded && !catalogue_fits(*m_file, *context, header)) {
      tk_log_message(tk_log_user, "Cache file does not match the dump, skip it");
      loaded = false;
    }
    if (!loaded) {
      context = std::make_unique<ora_dump_file_context>();
      context->m_dump_path = path;
      tk_log_message(tk_log_trace, "Read tables ");
      context->m_pmap_tables = std::make_unique<ora_dump_file_context::table_map>();
      context->m_str_username = header.user_name;
      context->m_str_tablespacename = header.tablespace_name;
      context->m_str_version = header.version_text;
      context->m_pmap_indices = std::make_unique<ora_dump_file_context::index_map>();
      find_ora_objects(*m_file, *context);
    }
  }
  m_file->clear();
  safe_seekg(*m_file, 0);
  context->m_stream = std::move(m_file);
  context->m_token_handler = std::move(header.handler);
  auto file = std::make_unique<ora_dump_file>(std::move(context));
  m_ui_progress = final_progress();
  return file;
}

void ora_dump_reader::find_ora_objects(dump_stream& stream, ora_dump_file_context& context) {
  ora_dump_scanner(*this, stream, context).run();
}

void ora_dump_reader::report_failure(const tk_exception& failure) {
  mark_failed();
  tk_singleton<error_handler>::instance().handle(failure, false);
}

void ora_dump_reader::mark_failed() {
  m_ui_progress = -1;
  m_open_failed = true;
}
