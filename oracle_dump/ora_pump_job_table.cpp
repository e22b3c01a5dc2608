// Checking a Data Pump dump against its header and its job table.
#include "oracle_dump/ora_pump_job_table.h"

#include <algorithm>
#include <set>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_record.h"
#include "UDB/udb_recordset.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_end_lines.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_parser.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_table.h"
#include "oracle_dump/ora_pump_block.h"

namespace {

constexpr int64_t kBlockSize = 37;    // 16 bits
constexpr int64_t kJobBlocks = 54;    // 32 bits
constexpr int64_t kJobPosition = 58;  // 64 bits
constexpr size_t kJobNameMax = 64;
// Beyond any real dump; keeps the arithmetic below far from overflow.
constexpr uint64_t kMaxPosition = uint64_t{1} << 56;
// More rows than any table holds: a count above it is damage.
constexpr double kMaxRows = 1e15;
// A dump this many bytes short of its length or fewer that still ends in
// the zero padding of its last block lost no content at its end: the
// bytes were taken out further in.
constexpr int64_t kMaxTakenOut = 15;
constexpr int64_t kPaddingLooked = 16;

// Big-endian bytes at offset; false when the file is shorter.
bool read_number(std::istream& in, int64_t offset, size_t size, uint64_t& value) {
  unsigned char bytes[8];
  in.clear();
  safe_seekg(in, offset);
  in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size));
  const bool whole = in.gcount() == static_cast<std::streamsize>(size);
  in.clear();
  if (!whole) return false;
  value = 0;
  for (size_t i = 0; i < size; ++i) value = value << 8 | bytes[i];
  return true;
}

const udb_field* cell(const udb_record& row, const wchar_t* name) {
  const udb_field* field = row.lookup(name);
  if (field == nullptr || field->get_type() == VT_NULL || field->get_type() == VT_EMPTY)
    return nullptr;
  return field;
}

std::wstring text_of(const udb_record& row, const wchar_t* name) {
  const udb_field* field = cell(row, name);
  return field == nullptr ? std::wstring() : field->to_wstring();
}

// A whole number of at most kMaxRows; -1 for anything else.
int64_t count_of(const udb_record& row, const wchar_t* name) {
  const udb_field* field = cell(row, name);
  if (field == nullptr) return -1;
  const double value = field->to_double();
  if (!(value >= 0 && value <= kMaxRows)) return -1;
  return static_cast<int64_t>(value);
}

// Whether a table's definition parses whole, as opening the table needs.
bool definition_parses(dump_stream& in, const std::wstring& name, const table_pos& table,
                       const ora_dump_reader& reader) {
  std::string bytes;
  std::string problem;
  if (!ora_pump_block::extract_xml(in, table.start_pos, table.end_pos, bytes, problem)) {
    tk_log_wmessage(tk_log_user, L"The XML block of table '%s' is damaged: %s", name.c_str(),
                    tk_utf8_to_ucs2(problem).c_str());
    return false;
  }
  const std::string text =
      ora_pump_block::to_utf8(bytes, reader.get_char_set(), reader.get_ansi_cp());
  ora_dump_table scratch(nullptr, false, name);
  ora_dump_parser parser(false, reader.get_num2bigint());
  return parser.parse_table_description(text.data(), text.size(), &scratch, nullptr);
}

// The name a message gives a table the catalogue lacks: as the catalogue
// would have named it.
std::wstring shown_name(const std::wstring& full_name, bool keep_owner) {
  const size_t dot = full_name.find(L'.');
  return keep_owner || dot == std::wstring::npos ? full_name : full_name.substr(dot + 1);
}

}  // namespace

int64_t ora_pump_expected_length(std::istream& in) {
  uint64_t block = 0;
  uint64_t blocks = 0;
  uint64_t position = 0;
  if (!read_number(in, kBlockSize, 2, block) || !read_number(in, kJobBlocks, 4, blocks) ||
      !read_number(in, kJobPosition, 8, position))
    return -1;
  if (block == 0 || blocks == 0 || position == 0 || position >= kMaxPosition) return -1;
  return static_cast<int64_t>((position / block + blocks) * block);
}

bool ora_pump_cut_short(std::istream& in, int64_t file_length) {
  const int64_t expected = ora_pump_expected_length(in);
  if (expected <= file_length) return false;
  if (expected - file_length > kMaxTakenOut || file_length < kPaddingLooked) return true;
  char tail[kPaddingLooked];
  in.clear();
  safe_seekg(in, file_length - kPaddingLooked);
  in.read(tail, kPaddingLooked);
  const bool whole = in.gcount() == kPaddingLooked;
  in.clear();
  return !whole || std::any_of(std::begin(tail), std::end(tail), [](char c) { return c != 0; });
}

std::wstring ora_pump_job_name(std::istream& in) {
  std::string bytes(kJobNameMax, '\0');
  in.clear();
  safe_seekg(in, ora_pump_job_name_offset);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  in.clear();
  std::string name;
  for (const char c : bytes) {
    if (c == '\0') break;
    if (c != '"') name += c;
  }
  return tk_utf8_to_ucs2(name);
}

std::map<std::wstring, int64_t> ora_pump_job_row_counts(udb_recordset& job_table) {
  struct rows {
    int64_t partitions = 0;
    int64_t whole = -1;
  };
  std::map<std::wstring, rows> found;
  job_table.reset();
  while (!job_table.is_eof()) {
    const udb_record* row = job_table.get_item1();
    if (row == nullptr) break;
    const udb_field* order = cell(*row, L"PROCESS_ORDER");
    const std::wstring schema = text_of(*row, L"OBJECT_SCHEMA");
    const std::wstring name = text_of(*row, L"OBJECT_NAME");
    const int64_t completed = count_of(*row, L"COMPLETED_ROWS");
    // Rows of negative order describe the job, not an object it exported.
    if (order != nullptr && order->to_double() > 0 &&
        text_of(*row, L"OBJECT_TYPE") == L"TABLE_DATA" && !schema.empty() && !name.empty() &&
        completed >= 0) {
      rows& table = found[schema + L"." + name];
      if (text_of(*row, L"PARTITION_NAME").empty())
        table.whole = std::max(table.whole, completed);
      else
        table.partitions += completed;
    }
    job_table.next();
  }
  std::map<std::wstring, int64_t> counts;
  for (const auto& [name, table] : found) counts[name] = std::max(table.partitions, table.whole);
  return counts;
}

void ora_pump_check_dump(ora_dump_file& file, ora_dump_file_context::table_map& catalogue,
                         const ora_dump_reader& reader, int64_t file_length) {
  dump_stream& in = *file.get_stream();
  const int64_t expected = ora_pump_expected_length(in);
  const bool cut = ora_pump_cut_short(in, file_length);
  if (cut) file.add_read_fault(ora_dump_cut_message(file_length));

  xml_platform platform;
  const std::wstring job = ora_pump_job_name(in);
  std::set<std::wstring> reported;  // full names
  std::vector<std::wstring> damaged;
  for (const auto& [name, table] : catalogue)
    if (!definition_parses(in, name, table, reader)) damaged.push_back(name);
  for (const std::wstring& name : damaged) {
    // The job table is never converted: its damage costs nothing.
    if (catalogue[name].str_full_name == job)
      tk_log_wmessage(tk_log_user, L"The definition of the dump's job table %s is damaged.",
                      job.c_str());
    else {
      file.add_read_fault(
        tk_wformat(L"The definition of table '%s' in the dump is damaged and "
                   L"cannot be read: the table is left out.",
                   name.c_str()));
      file.note_unreadable_table(name);
    }
    reported.insert(catalogue[name].str_full_name);
    catalogue.erase(name);
  }

  std::map<std::wstring, std::wstring> by_full_name;
  for (const auto& [name, table] : catalogue) by_full_name.emplace(table.str_full_name, name);
  const auto job_entry = by_full_name.find(job);
  // A dump whose header gives no size is not known to carry a job table.
  if (job.empty() || job_entry == by_full_name.end()) {
    if (expected > 0 && !cut && reported.count(job) == 0)
      file.add_read_fault(
          tk_wformat(L"The dump's job table %s could not be found, so the rows "
                     L"of its tables cannot be counted.",
                     job.c_str()));
    in.clear();
    return;
  }

  // Oracle's own import never creates it: its rows are the job's
  // bookkeeping, not the user's data.
  file.set_job_table(job_entry->second);
  tk_log_wmessage(tk_log_user, L"The dump's job table %s is not converted.", job.c_str());
  std::map<std::wstring, int64_t> counts;
  try {
    const std::unique_ptr<udb_recordset> job_table = file.get_job_table(0);
    counts = ora_pump_job_row_counts(*job_table);
  } catch (const tk_exception& failure) {
    // Its rows are the job's bookkeeping: no data of the user is lost.
    tk_log_wmessage(tk_log_user,
                    L"The dump's job table %s could not be read (%hs), so the rows of its "
                    L"tables cannot be counted.",
                    job.c_str(), failure.what());
  }
  for (const auto& [full_name, rows] : counts) {
    if (reported.count(full_name) != 0) continue;
    const auto entry = by_full_name.find(full_name);
    if (entry == by_full_name.end()) {
      file.add_read_fault(
          tk_wformat(L"Table '%s' holds %s rows in the dump's job table, but the "
                     L"dump holds no definition of it: the table is left out.",
                     shown_name(full_name, reader.get_keep_owner()).c_str(),
                     ora_pump_count_text(rows).c_str()));
      continue;
    }
    table_pos& table = catalogue[entry->second];
    table.job_rows = rows;
    tk_log_wmessage(tk_log_user, L"Table '%s' holds %lld rows in the job table",
                    entry->second.c_str(), static_cast<long long>(rows));
    if (rows > 0 && table.v_data_end_pos.empty())
      file.add_read_fault(
          tk_wformat(L"Table '%s' holds %s rows in the dump's job table but none "
                     L"of them could be found.",
                     entry->second.c_str(), ora_pump_count_text(rows).c_str()));
  }
  in.clear();
}

std::wstring ora_pump_count_text(int64_t count) {
  std::wstring digits = std::to_wstring(count < 0 ? 0 : count);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
  return digits;
}
