// The reader's life cycle, the classic dump header and the progress values.
#include "oracle_dump/ora_dump_reader.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <string_view>

#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/wizard_shell.h"
#include "oracle_dump/dump_file_source.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/ora_dump_reader_th_factory.h"
#include "oracle_dump/ora_export_version.h"

namespace {

const char kUnreadable[] =
    "The program cannot read Oracle dump file. It may be corrupted or does not comply with Oracle "
    "dump file format.";
const char kLaterPart[] =
    "This is a non-leading part of multifile dump. The program can extract data from the first "
    "part of multifile dump only. See 'Troubleshooting' article of the product documentation for "
    "solution.";
const char kDamagedHeader[] =
    "The dump's header is damaged: its export mode and character sets cannot be read, so nothing "
    "of it can be converted.";

constexpr int kTokensBeforeVersion = 5;
constexpr int kLinesBeforeCharsets = 5;
// Where the header's lines end at the latest.
constexpr int64_t kMaxHeaderLines = 1024;
constexpr int kSingleFile = 32;
constexpr int kFirstPart = 1;
// A part flag above this names no part of a multi-file dump.
constexpr int kMaxPartNumber = 255;
// No export cuts its parts larger.
constexpr uint64_t kMaxPartSize = uint64_t{1} << 40;
// No header word is longer; the rest of a longer one is skipped unread.
constexpr size_t kMaxHeaderToken = 256;
// The line after the export mode gives the export's buffer size, which the
// header fills; a larger number is no buffer size.
constexpr int64_t kMaxBufferSize = int64_t{1} << 24;

// One word of the header, cut at kMaxHeaderToken bytes; empty at the end.
std::string read_header_token(dump_stream& in) {
  std::string token;
  in >> std::setw(static_cast<int>(kMaxHeaderToken)) >> token;
  if (token.size() == kMaxHeaderToken &&
      !in.buffer().skip_to_class(std::use_facet<std::ctype<char>>(in.getloc()),
                                 std::ctype_base::space))
    in.setstate(std::ios_base::eofbit);
  return token;
}

// A word without its leading marker character.
// The export modes a header's third line gives, after its marker byte.
bool readable_mode(const std::string& mode) {
  return mode == "USERS" || mode == "TABLES" || mode == "ENTIRE";
}

std::string without_marker(const std::string& token) {
  return token.empty() ? token : token.substr(1);
}

int64_t stream_position(std::istream& in) { return static_cast<int64_t>(in.tellg()); }

// The buffer size of the line that starts at the stream's position (after
// the line feed that ends the export mode); 0 when the line is no number.
// The stream position does not change.
int64_t announced_buffer_size(dump_stream& in) {
  const std::streampos start = in.tellg();
  in.get();  // the line feed after the mode
  int64_t size = 0;
  int digits = 0;
  for (int byte = in.get(); byte >= '0' && byte <= '9'; byte = in.get(), ++digits) {
    size = size * 10 + (byte - '0');
    if (size > kMaxBufferSize) return 0;
  }
  in.clear();
  safe_seekg(in, start);
  return digits > 0 ? size : 0;
}

// Reads count bytes; false when the data ends (or failed) before them.
bool read_exactly(std::istream& in, unsigned char* out, std::streamsize count) {
  in.read(reinterpret_cast<char*>(out), count);
  return in.gcount() == count;
}

// 100 x part / whole, truncated and kept within 0..100.
int32_t percent_of(double part, double whole) {
  if (!(whole > 0)) return 0;
  const double value = std::trunc(100.0 * part / whole);
  return static_cast<int32_t>(std::clamp(value, 0.0, 100.0));
}

}  // namespace

ora_dump_reader::ora_dump_reader() {
  tk_log_message(tk_log_trace, "ora_dump_reader::ctor");
  m_charsets.init_cp_tables();
  m_char_set = cp_ansi;
  m_nchar_set = cp_utf16;
}

ora_dump_reader::~ora_dump_reader() {
  tk_log_message(tk_log_trace, "ora_dump_reader::dtor");
  m_file.reset();
  tk_log_message(tk_log_detail, "ora_dump_reader::dtor");
}

void ora_dump_reader::report_unreadable() {
  m_open_failed = true;
  tk_singleton<error_handler>::instance().handle(tk_exception(kUnreadable, tk_error), false);
}

ora_dump_header ora_dump_reader::read_header(const std::filesystem::path& path) {
  tk_log_message(tk_log_trace, "ora_dump_reader::open(%s)", path.c_str());
  begin_open();
  auto source = std::make_unique<dump_file_source>(path);
  const bool opened = source->is_open();
  m_file_length = static_cast<int64_t>(source->size());
  m_file = std::make_unique<dump_stream>(std::move(source));
  if (!opened) {
    tk_log_message(tk_log_user, "Couldn't open dump file %s", path.c_str());
    report_unreadable();
  }
  return read_opened_header(opened);
}

ora_dump_header ora_dump_reader::read_header(std::unique_ptr<dump_source> source,
                                             const std::string& name) {
  tk_log_message(tk_log_trace, "ora_dump_reader::open(%s)", name.c_str());
  begin_open();
  if (!source) source = std::make_unique<dump_memory_source>(std::string());
  m_file_length = static_cast<int64_t>(source->size());
  m_file = std::make_unique<dump_stream>(std::move(source));
  return read_opened_header(true);
}

void ora_dump_reader::begin_open() {
  m_ui_progress = 0;
  m_open_failed = false;
  m_datapump = false;
  m_pump_pos = 0;
  // Nothing of an earlier dump may shape the decoding of this one.
  m_char_set = cp_ansi;
  m_nchar_set = cp_utf16;
  m_session_charset = 0;
  m_char_set_id = 0;
  m_nchar_set_id = 0;
  m_invalid_text = false;
  m_ansi_char_set = 0;
}

ora_dump_header ora_dump_reader::read_opened_header(bool opened) {
  ora_dump_header header;
  dump_stream& in = *m_file;
  in.clear();
  safe_seekg(in, 0);
  tk_log_message(tk_log_user, "Dump file length: %lld", static_cast<long long>(m_file_length));
  // A file that could not be opened has been reported already.
  if (opened && m_file_length < 1) {
    tk_log_message(tk_log_user, "File has 0 size.");
    report_unreadable();
  }

  unsigned char pre_number[3] = {};
  in.read(reinterpret_cast<char*>(pre_number), sizeof pre_number);
  m_session_charset = pre_number[1] << 8 | pre_number[2];
  tk_log_message(tk_log_trace, "Version pre-number %02X%02X%02X", pre_number[0], pre_number[1],
                 pre_number[2]);

  find_version_word(header);
  if (header.damaged_version_at >= 0 || header.cut) return header;
  if (header.version == 0) {
    // Not a classic export (or version 0): the Data Pump opening takes the
    // file from here.
    header.version_text.clear();
    header.datapump = true;
    m_datapump = true;
    m_session_charset = 0;
    return header;
  }

  tk_write_user_line(tk_format("Dump file version: %d (exp)\r\n", header.version));
  header.handler = ora_dump_reader_th_factory::create_token_handler(
      *this, 0, static_cast<uint32_t>(header.version), header.version_text);

  header.user_name = without_marker(read_header_token(in));
  tk_log_message(tk_log_trace, "User name %s", header.user_name.c_str());
  header.tablespace_name = without_marker(read_header_token(in));
  tk_write_user_line(tk_format("Tablespace name: %s\r\n", header.tablespace_name.c_str()));
  header.cut = in.eof();

  if (header.version <= 7) {
    m_char_set = get_cp(pre_number[1], pre_number[2]);
    m_char_set_id = pre_number[1] << 8 | pre_number[2];
    if (m_char_set == cp_ansi) set_ansi_cp(pre_number[1], pre_number[2]);
  } else if (!header.cut) {
    const int64_t buffer_size = announced_buffer_size(in);
    read_charsets_and_parts(header);
    if (buffer_size > m_file_length) header.cut = true;
  }
  if (header.cut) return header;
  header.char_set = m_char_set;
  header.nchar_set = m_nchar_set;
  header.end_position = stream_position(in);
  set_progress(header.end_position, m_file_length);
  return header;
}

void ora_dump_reader::find_version_word(ora_dump_header& header) {
  dump_stream& in = *m_file;
  std::string damaged;
  int64_t damaged_at = -1;
  for (int i = 0; i < kTokensBeforeVersion && in; ++i) {
    in >> std::ws;
    const int64_t at = stream_position(in);
    const std::string token = read_header_token(in);
    if (!is_export_version_word(token)) continue;
    const int version = export_version_of_word(token);
    if (version > 0) {
      header.version = version;
      header.version_text = token;
      return;
    }
    // A word the file's end cuts is no damage: the header is cut.
    if (in.eof()) {
      header.cut = true;
      return;
    }
    if (damaged_at < 0) {
      damaged = token;
      damaged_at = at;
    }
  }
  if (damaged_at < 0) return;
  tk_log_message(tk_log_user, "Damaged version word at %lld", static_cast<long long>(damaged_at));
  header.version_text = damaged;
  header.damaged_version_at = damaged_at;
}

void ora_dump_reader::read_charsets_and_parts(ora_dump_header& header) {
  dump_stream& in = *m_file;
  std::streampos found;
  for (int i = 0; i < kLinesBeforeCharsets; ++i) seek_to_symbols(in, "\n", 1, found);
  // Header lines are short: line feeds found far beyond them were not theirs.
  const bool lines_whole = stream_position(in) <= kMaxHeaderLines;

  // Bytes 0-1 repeat the export session's set; 2-3 the CHAR set, 4-5 NCHAR.
  unsigned char ids[6] = {};
  const bool whole_ids = read_exactly(in, ids, sizeof ids);
  m_char_set = get_cp(ids[2], ids[3]);
  m_char_set_id = ids[2] << 8 | ids[3];
  m_nchar_set_id = ids[4] << 8 | ids[5];
  tk_write_user_line(tk_format("Dump charset: %d\r\n", m_char_set));
  if (m_char_set == cp_ansi) set_ansi_cp(ids[2], ids[3]);
  // The NCHAR set only chooses a kind: CHAR text keeps its code page.
  m_nchar_set = charset_kind(ids[4], ids[5]);
  tk_write_user_line(tk_format("Dump ncharset: %d\r\n", m_nchar_set));

  // A header that ends before its part flag and size was cut, not a later
  // part.
  tk_log_message(tk_log_detail, "Reading at pos=%lld", static_cast<long long>(stream_position(in)));
  unsigned char flag[2] = {};
  if (!whole_ids || !read_exactly(in, flag, sizeof flag)) {
    header.cut = true;
    return;
  }
  header.part_flag = flag[0] << 8 | flag[1];
  tk_log_message(tk_log_detail, "n_part=%d", header.part_flag);
  if (header.part_flag == kSingleFile) return;
  unsigned char size[8] = {};
  if (!read_exactly(in, size, sizeof size)) {
    header.cut = true;
    return;
  }
  uint64_t chunk = 0;
  for (unsigned char byte : size) chunk = chunk << 8 | byte;
  tk_log_message(tk_log_detail, "Full filesize=%lld, chunk filesize=%lld",
                 static_cast<long long>(m_file_length), static_cast<long long>(chunk));
  if (header.part_flag == kFirstPart) return;
  // The flag is read where a whole header puts it only after lines that are
  // a header's and a character-set block that repeats the session's set.
  const bool header_whole = readable_mode(header.tablespace_name) && lines_whole &&
                            (ids[0] << 8 | ids[1]) == m_session_charset &&
                            known_charset(m_char_set_id) && known_charset(m_nchar_set_id);
  if (!header_whole) return refuse_header(kDamagedHeader);
  // Every part of a multi-file dump records the size its parts were cut
  // at; a single file records none (or, after the single-file flag 32, no
  // size field at all). A flag that is no part number, or one in a header
  // without a size an export gives its parts, is a damaged flag of a
  // single file.
  if (header.part_flag <= kMaxPartNumber && chunk != 0 && chunk <= kMaxPartSize)
    return refuse_header(kLaterPart);
  tk_log_message(tk_log_user, "Part flag %d without a part size: read as a single file",
                 header.part_flag);
}

bool ora_dump_reader::known_charset(int32_t id) const {
  return id != 0 && (ora_dump_charsets::oracle_name(id) != nullptr ||
                     m_charsets.ora_cp_table().count(id) != 0);
}

void ora_dump_reader::refuse_header(const char* refusal) {
  tk_log_message(tk_log_user, "%s", refusal);
  m_ui_progress = -1;
  m_open_failed = true;
  tk_singleton<error_handler>::instance().handle(tk_exception(refusal, tk_error), false);
}

/* Progress. */

void ora_dump_reader::set_progress(int64_t position, int64_t length) {
  tk_log_message(tk_log_detail, "ora_dump_reader::set_progress(%lld,%lld)",
                 static_cast<long long>(position), static_cast<long long>(length));
  if (length == 0) return;
  int32_t value = 99;
  if (position != length) {
    // Stays below 100 until the opening has ended.
    double x = 100.0 * static_cast<double>(position) / static_cast<double>(length);
    if (x > 1) x -= 1;
    value = static_cast<int32_t>(std::clamp(std::trunc(x), 0.0, 99.0));
  }
  std::lock_guard<std::mutex> lock(m_progress_lock);
  m_ui_progress = value;
}

int32_t ora_dump_reader::get_progress() {
  tk_log_message(tk_log_trace, "ora_dump_reader::get_progress");
  std::lock_guard<std::mutex> lock(m_progress_lock);
  const int32_t progress = m_ui_progress;
  if (!m_datapump) {
    tk_log_message(tk_log_detail, "!m_datapump, m_ui_progress=%d", progress);
    return progress;
  }
  if (static_cast<uint32_t>(progress) >= 100) {
    tk_log_message(tk_log_detail, "m_datapump, m_ui_progress=%d", progress);
    return progress;
  }
  const int64_t offset = m_pump_pos;
  const int64_t length = m_file_length;
  tk_log_message(tk_log_detail, "ui_cur_offset=%lld", static_cast<long long>(offset));
  const int32_t value =
      offset == length ? 100 : percent_of(static_cast<double>(offset), static_cast<double>(length));
  tk_log_message(tk_log_detail, "m_datapump, fl_progress=%d", value);
  return value;
}

void ora_dump_reader::set_local_progress(int64_t start, int64_t end, int64_t current) {
  tk_log_message(tk_log_trace, "ora_dump_reader::set_local_progress(%lld,%lld,%lld)",
                 static_cast<long long>(start), static_cast<long long>(end),
                 static_cast<long long>(current));
  if (end == start) return;
  const int32_t value = current == end
                            ? 100
                            : percent_of(static_cast<double>(current) - static_cast<double>(start),
                                         static_cast<double>(end) - static_cast<double>(start));
  m_local_progress.store(value, std::memory_order_relaxed);
}

int32_t ora_dump_reader::get_local_progress() {
  return m_local_progress.load(std::memory_order_relaxed);
}
