// Opening a dump: the catalogue after the header, from the position cache
// or from a scan, handed to a new ora_dump_file.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/dump_fingerprint.h"
#include "oracle_dump/dump_line_reader.h"
#include "oracle_dump/ora_dump_end_lines.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_scanner.h"
#include "oracle_dump/ora_export_version.h"
#include "oracle_dump/ora_pump_job_table.h"
#include "oracle_dump/ora_text_mode.h"

namespace {

// Whether a loaded catalogue describes this dump: the same header texts,
// and each table's CREATE TABLE and INSERT lines where it says. A cache of
// another dump of the same size fails here. The lines are looked at in the
// order of the file, each from where the last one stands, so the stream's
// window serves many of them before it moves on; the stream's position is
// kept.
bool catalogue_fits(dump_stream& stream, const ora_dump_file_context& context,
                    const ora_dump_header& header) {
  if (context.m_str_version != header.version_text || context.m_str_username != header.user_name ||
      context.m_str_tablespacename != header.tablespace_name)
    return false;
  if (!context.m_pmap_tables) return true;
  constexpr std::string_view kCreate = "CREATE";
  constexpr std::string_view kInsert = "INSERT";
  std::vector<std::pair<int64_t, std::string_view>> lines;
  for (const auto& [name, table] : *context.m_pmap_tables) {
    lines.emplace_back(table.start_pos, kCreate);
    for (const int64_t data : table.v_data_start_pos) lines.emplace_back(data, kInsert);
  }
  std::sort(lines.begin(), lines.end());
  dump_line_reader reader(stream);
  const int64_t saved = reader.position();
  std::string scratch;
  bool fits = true;
  for (const auto& [offset, expected] : lines) {
    reader.seek(offset);
    reader.read_at(offset, expected.size(), scratch);
    fits = scratch == expected;
    if (!fits) break;
  }
  // A scan goes on from where the stream stood.
  reader.seek(saved);
  return fits;
}

// Data Pump headers begin with the file version (1 to 5 in every known
// release) and name the export job, quoted.
constexpr unsigned char kNewestPump = 5;

// Whether a file without a classic header may still be a Data Pump dump:
// one whose first bytes a known Data Pump release could have written, or
// one that names its export job where Data Pump does.
bool may_be_datapump(dump_stream& stream, int64_t length) {
  unsigned char first = 0;
  char job = 0;
  stream.clear();
  safe_seekg(stream, 0);
  stream.read(reinterpret_cast<char*>(&first), 1);
  if (length > ora_pump_job_name_offset) {
    stream.clear();
    safe_seekg(stream, ora_pump_job_name_offset);
    stream.read(&job, 1);
  }
  stream.clear();
  safe_seekg(stream, 0);
  return (length >= 2 && first >= 1 && first <= kNewestPump) || job == '"';
}

// The fixed fields of a Data Pump header end with the job table's place
// (offsets 58-65); the job's name follows up to a zero byte. A file cut
// later in its first block reads as a cut dump.
constexpr int64_t kPumpFixedFields = 66;
constexpr size_t kMaxJobName = 512;

// Whether a file that may be a Data Pump dump ends inside the header that
// its first bytes begin: before the fixed fields or inside the job's name.
// One byte that could begin either kind of dump is a cut one too.
bool pump_header_cut(dump_stream& stream, int64_t length) {
  if (length >= kPumpFixedFields) {
    if (!may_be_datapump(stream, length)) return false;
    std::string name(kMaxJobName, '\0');
    stream.clear();
    safe_seekg(stream, ora_pump_job_name_offset);
    stream.read(name.data(), static_cast<std::streamsize>(name.size()));
    const auto read = static_cast<size_t>(stream.gcount());
    stream.clear();
    safe_seekg(stream, 0);
    return read < kMaxJobName && name.find('\0') >= read;
  }
  unsigned char first = 0;
  stream.clear();
  safe_seekg(stream, 0);
  stream.read(reinterpret_cast<char*>(&first), 1);
  stream.clear();
  safe_seekg(stream, 0);
  return length >= 1 && first >= 1 && first <= kNewestPump;
}

// The bytes a damaged classic header leaves for a look at what follows.
constexpr size_t kBodyLook = 64 * 1024;

// Whether a file without a readable classic header holds the lines that
// follow one (the export mode, the first statements) and no Data Pump
// metadata: a classic dump whose header was damaged.
bool classic_after_damaged_header(dump_stream& stream, int64_t length) {
  std::string bytes(static_cast<size_t>(std::min<int64_t>(length, kBodyLook)), '\0');
  stream.clear();
  safe_seekg(stream, 0);
  stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(stream.gcount()));
  stream.clear();
  safe_seekg(stream, 0);
  static constexpr std::string_view kXml = "<?xml";
  static constexpr std::string_view kWideXml("<\0?\0x\0m\0l", 9);
  if (bytes.find(kXml) != std::string::npos || bytes.find(kWideXml) != std::string::npos)
    return false;
  static constexpr std::string_view kClassicLines[] = {
      "\nRUSERS\n", "\nRTABLES\n", "\nRENTIRE\n", "\nCONNECT ", "\nTABLE \"", "\nCREATE TABLE \""};
  for (std::string_view line : kClassicLines)
    if (bytes.find(line) != std::string::npos) return true;
  return false;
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
  if (header.damaged_version_at >= 0) return refuse_as_damaged_version(path, header);
  if (header.datapump) {
    // A file the opening could not read has been reported already.
    if (m_open_failed) return open_datapump(path);
    if (ora_pump_transferred_in_text_mode(*m_file, m_file_length)) return refuse_as_text_mode(path);
    if (pump_header_cut(*m_file, m_file_length)) return refuse_as_cut_header(path);
    if (classic_after_damaged_header(*m_file, m_file_length)) return refuse_as_damaged_header(path);
    if (may_be_datapump(*m_file, m_file_length)) return open_datapump(path);
    return refuse_as_no_dump(path);
  }
  if (ora_classic_lines_end_in_cr_lf(*m_file)) return refuse_as_text_mode(path);
  if (header.cut) return refuse_as_cut_header(path);
  // A dump cut short is always scanned: only the scan finds what the cut
  // took, and its cache may be one of the whole dump.
  const bool whole = m_file_length > 0 && ora_dump_has_end_lines(*m_file, m_file_length);
  std::vector<std::string> faults;
  bool loaded = false;
  const dump_fingerprint fingerprint = fingerprint_dump(m_file->buffer(), m_file_length, path);
  auto context = std::make_unique<ora_dump_file_context>();
  context->m_dump_path = path;
  {
    loaded = whole && context->load_if(path, m_file_length) && cache_serves(*context, fingerprint);
    if (loaded && !catalogue_fits(*m_file, *context, header)) {
      tk_log_message(tk_log_user, "Cache file does not match the dump, skip it");
      loaded = false;
    }
    if (!loaded) {
      context = scan_context(path);
      tk_log_message(tk_log_trace, "Read tables ");
      context->m_str_username = header.user_name;
      context->m_str_tablespacename = header.tablespace_name;
      context->m_str_version = header.version_text;
      ora_dump_scanner scanner(*this, *m_file, *context);
      scanner.run();
      // Zero bytes in place of the end lines after the last part cost nothing.
      if (!whole && m_file_length > 0 && !scanner.reached_final_part()) {
        faults.push_back(ora_dump_cut_message(m_file_length));
        faults.insert(faults.end(), scanner.cut_losses().begin(), scanner.cut_losses().end());
      }
      faults.insert(faults.end(), scanner.orphan_rows().begin(), scanner.orphan_rows().end());
      faults.insert(faults.end(), scanner.damaged_clauses().begin(),
                    scanner.damaged_clauses().end());
    }
  }
  context->m_fingerprint = fingerprint;
  m_file->clear();
  safe_seekg(*m_file, 0);
  context->m_stream = std::move(m_file);
  context->m_token_handler = std::move(header.handler);
  auto file = std::make_unique<ora_dump_file>(std::move(context));
  for (std::string& fault : faults) {
    tk_log_message(tk_log_user, "%s", fault.c_str());
    file->add_read_fault(std::move(fault));
  }
  if (!loaded && !m_open_failed) file->save_cache();
  m_ui_progress = final_progress();
  return file;
}

std::unique_ptr<ora_dump_file_context> ora_dump_reader::scan_context(
    const std::filesystem::path& path) const {
  auto context = std::make_unique<ora_dump_file_context>();
  context->m_dump_path = path;
  context->m_scan_options = scan_options();
  context->m_pmap_tables = std::make_unique<ora_dump_file_context::table_map>();
  context->m_pmap_indices = std::make_unique<ora_dump_file_context::index_map>();
  return context;
}

bool ora_dump_reader::cache_serves(const ora_dump_file_context& cached,
                                   const dump_fingerprint& fingerprint) const {
  if (cached.m_fingerprint != fingerprint) {
    tk_log_message(tk_log_user, "Cache file does not match the dump, skip it");
    return false;
  }
  if (cached.m_scan_options != scan_options()) {
    tk_log_message(tk_log_user, "Cache file was made with other reading settings, skip it");
    return false;
  }
  return true;
}

std::unique_ptr<ora_dump_file> ora_dump_reader::refuse_as_no_dump(
    const std::filesystem::path& path) {
  return refuse("The file '" + path.string() +
                    "' is not an Oracle export dump: it begins with neither the header of an "
                    "export nor that of a Data Pump export.",
                path);
}

std::unique_ptr<ora_dump_file> ora_dump_reader::refuse_as_cut_header(
    const std::filesystem::path& path) {
  return refuse("The file '" + path.string() +
                    "' is not a complete Oracle export dump: it ends at byte " +
                    std::to_string(m_file_length) + ", inside its header.",
                path);
}

std::unique_ptr<ora_dump_file> ora_dump_reader::refuse_as_text_mode(
    const std::filesystem::path& path) {
  return refuse("The file '" + path.string() +
                    "' looks transferred in text mode (its line ends were changed to CR LF): "
                    "transfer it again in binary mode.",
                path);
}

std::unique_ptr<ora_dump_file> ora_dump_reader::refuse_as_damaged_header(
    const std::filesystem::path& path) {
  return refuse("The file '" + path.string() +
                    "' is an Oracle export dump whose header is damaged: its version and "
                    "character sets cannot be read, so nothing of it can be converted.",
                path);
}

std::unique_ptr<ora_dump_file> ora_dump_reader::refuse_as_damaged_version(
    const std::filesystem::path& path, const ora_dump_header& header) {
  return refuse("The file '" + path.string() +
                    "' is an Oracle export dump whose header is damaged: its version word '" +
                    quoted_header_word(header.version_text) + "' at byte " +
                    std::to_string(header.damaged_version_at) +
                    " names no version of the export utility, so nothing of it can be converted.",
                path);
}

std::unique_ptr<ora_dump_file> ora_dump_reader::refuse(const std::string& message,
                                                       const std::filesystem::path& path) {
  report_failure(tk_exception(message, tk_error));
  auto context = scan_context(path);
  m_file->clear();
  safe_seekg(*m_file, 0);
  context->m_stream = std::move(m_file);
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
