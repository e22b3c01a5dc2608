// Opening a Data Pump dump: its fixed header and its catalogue.
#include <string_view>

#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/wizard_shell.h"
#include "oracle_dump/dump_fingerprint.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_pump_job_table.h"
#include "oracle_dump/ora_pump_scanner.h"

namespace {

constexpr int64_t kPartNumber = 33;
constexpr int64_t kCharset = 39;
constexpr int64_t kFlags = 51;
constexpr uint8_t kCompression = 0x06;
constexpr uint8_t kFullyCompressed = 0x06;
constexpr uint8_t kDataCompressed = 0x04;
constexpr uint8_t kEncryption = 0x60;
constexpr uint8_t kFullyEncrypted = 0x60;
constexpr uint8_t kDataEncrypted = 0x40;

const char kLaterPart[] =
    "This is a non-leading part of multifile dump. The program can extract data from the first "
    "part of multifile dump only. See 'Troubleshooting' article of the product documentation for "
    "solution.";
const char kCompressed[] =
    "The dump file is compressed. Current version of the product does not support compressed "
    "dump files.";
const char kEncrypted[] =
    "The dump file is encypted. The program cannot read encrypted dump files: please export the "
    "data again without encryption, or decrypt the dump with Oracle Data Pump, before converting "
    "it.";

// The bytes at offset; zeros for those the file does not have.
void read_field(std::istream& in, int64_t offset, unsigned char* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = 0;
  in.clear();
  safe_seekg(in, offset);
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
  if (in.gcount() != static_cast<std::streamsize>(count))
    for (size_t i = 0; i < count; ++i) out[i] = 0;
  in.clear();
}

// Whether each table of a loaded catalogue starts with a metadata block
// where the cache says: a cache of another dump of the same size fails.
bool pump_catalogue_fits(dump_stream& stream, const ora_dump_file_context& context) {
  if (!context.m_pmap_tables) return false;
  for (const auto& [name, table] : *context.m_pmap_tables) {
    unsigned char head[8];
    read_field(stream, table.start_pos + 4, head, sizeof head);
    const std::string_view text(reinterpret_cast<const char*>(head), sizeof head);
    if (text.substr(0, 5) != "<?xml" && text != std::string_view("\0<\0?\0x\0m", 8)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<ora_dump_file> ora_dump_reader::open_datapump(const std::filesystem::path& path) {
  tk_log_message(tk_log_trace, "ora_dump_reader::open_datapump");
  m_ui_progress = 0;
  dump_stream& in = *m_file;

  unsigned char version[2];
  read_field(in, 0, version, sizeof version);
  tk_log_message(tk_log_detail, "arrchmagic[0]=%02X, arrchmagic[1]=%02X", version[0], version[1]);
  if (version[0] > 5 || static_cast<int8_t>(version[1]) > 3) {
    m_ui_progress = -1;
    report_unreadable();
  }
  tk_write_user_line(tk_format("Dump file version: %d.%d (expdp)\r\n",
                               static_cast<int8_t>(version[0]), static_cast<int8_t>(version[1])));

  unsigned char part[2];
  read_field(in, kPartNumber, part, sizeof part);
  const int part_number = m_file_length >= kPartNumber + 2 ? part[0] << 8 | part[1] : 1;
  if (part_number > 1) {
    tk_log_message(tk_log_user, "%s", kLaterPart);
    m_ui_progress = -1;
    m_open_failed = true;
    tk_singleton<error_handler>::instance().handle(tk_exception(kLaterPart, tk_error), false);
  }

  unsigned char charset[2];
  read_field(in, kCharset, charset, sizeof charset);
  m_char_set = get_cp(charset[0], charset[1]);
  m_char_set_id = charset[0] << 8 | charset[1];
  tk_write_user_line(tk_format("Dump charset: %d\r\n", m_char_set));

  unsigned char flags = 0;
  read_field(in, kFlags, &flags, 1);
  if ((flags & kCompression) == kFullyCompressed || (flags & kCompression) == kDataCompressed) {
    tk_log_message(tk_log_trace, (flags & kCompression) == kFullyCompressed
                                     ? "Dump is fully compressed"
                                     : "Dump is dataonly compressed");
    throw tk_exception(kCompressed, tk_error);
  }
  if ((flags & kEncryption) == kFullyEncrypted || (flags & kEncryption) == kDataEncrypted) {
    tk_log_message(tk_log_trace, (flags & kEncryption) == kFullyEncrypted
                                     ? "Dump is fully encrypted"
                                     : "Dump is dataonly encrypted");
    throw tk_exception(kEncrypted, tk_error);
  }

  // Every Data Pump dump gets the Data Pump handler, whatever its minor
  // version byte says.
  std::unique_ptr<ora_dump_reader_th> handler =
      std::make_unique<ora_dump_pump_reader_th>(*this, static_cast<int32_t>(version[0]));
  m_datapump = true;
  set_progress(static_cast<int64_t>(in.tellg()), m_file_length);
  tk_log_message(tk_log_trace, "Reading tables");
  tk_write_wizard_log(std::string("Reading tables...\r\n"));

  auto context = std::make_unique<ora_dump_file_context>();
  context->m_dump_path = path;
  // The character-set bytes as text: never "EXPORT:...", which is how a
  // table tells a Data Pump dump.
  const std::string version_text(reinterpret_cast<const char*>(charset), charset[0] == 0   ? 0
                                                                         : charset[1] == 0 ? 1
                                                                                           : 2);
  const dump_fingerprint fingerprint = fingerprint_dump(in.buffer(), m_file_length, path);
  bool loaded = m_file_length > 0 && context->load_if(path, m_file_length) &&
                cache_serves(*context, fingerprint);
  if (loaded && (context->m_str_version != version_text || !pump_catalogue_fits(in, *context))) {
    tk_log_message(tk_log_user, "Cache file does not match the dump, skip it");
    loaded = false;
  }
  std::vector<udb_relationship> relationships;
  std::vector<std::string> damaged_blocks;
  if (!loaded) {
    context = scan_context(path);
    context->m_str_version = version_text;
    ora_pump_scanner scanner(*this, in, *context);
    scanner.run();
    relationships = scanner.relationships();
    damaged_blocks = scanner.damaged_blocks();
  }
  context->m_fingerprint = fingerprint;
  in.clear();
  safe_seekg(in, 0);
  context->m_stream = std::move(m_file);
  context->m_token_handler = std::move(handler);
  ora_dump_file_context::table_map& catalogue = *context->m_pmap_tables;
  auto file = std::make_unique<ora_dump_file>(std::move(context));
  file->add_relationships(relationships);
  for (std::string& damage : damaged_blocks) file->add_read_fault(std::move(damage));
  // Whatever the dump lost is reported now, whether the catalogue came from
  // the search or from the cache.
  ora_pump_check_dump(*file, catalogue, *this, m_file_length);
  file->init();
  file->get_stream()->clear();
  safe_seekg(*file->get_stream(), 0);
  if (!loaded && !m_open_failed) file->save_cache();
  m_ui_progress = final_progress();
  return file;
}
