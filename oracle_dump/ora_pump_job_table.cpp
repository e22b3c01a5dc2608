// Checking a Data Pump dump against its header and its job table.
#include "oracle_dump/ora_pump_job_table.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_record.h"
#include "UDB/udb_recordset.h"
#include "UDB/udb_relationship.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_end_lines.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_parser.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_table.h"
#include "oracle_dump/ora_pump_block.h"

namespace {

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
// The table an export writes its statistics into, beside the job's tables.
constexpr wchar_t kStatisticsTable[] = L"IMPDP_STATS";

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

// The value of a number cell; NaN for none, and for one that holds the
// text of a number too large for a DECIMAL, as damage can make it.
double number_of(const udb_field* field) {
  if (field == nullptr || field->get_type() == VT_BSTR) return std::nan("");
  return field->to_double();
}

// A whole number of at most kMaxRows; -1 for anything else.
int64_t count_of(const udb_record& row, const wchar_t* name) {
  const double value = number_of(cell(row, name));
  if (!(value >= 0 && value <= kMaxRows)) return -1;
  return static_cast<int64_t>(value);
}

// Whether a table's definition parses whole, as opening the table needs;
// keys: the foreign keys it declares.
bool definition_parses(dump_stream& in, const std::wstring& name, const table_pos& table,
                       const ora_dump_reader& reader, std::vector<udb_relationship>& keys) {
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
  const bool whole = parser.parse_table_description(text.data(), text.size(), &scratch, nullptr);
  keys = parser.get_relationships();
  return whole;
}

// The bare name of a full name "OWNER.NAME".
std::wstring bare_name(const std::wstring& full_name) {
  const size_t dot = full_name.find(L'.');
  return dot == std::wstring::npos ? full_name : full_name.substr(dot + 1);
}

// The name a message gives a table the catalogue lacks: as the catalogue
// would have named it.
std::wstring shown_name(const std::wstring& full_name, bool keep_owner) {
  return keep_owner ? full_name : bare_name(full_name);
}

// Takes the rows and the definition of a table a damaged block misnamed
// into the table the block belongs to: its rows in dump order, and the
// larger definition, as the search keeps for a table's two blocks.
void take_misnamed(table_pos& table, const table_pos& misnamed) {
  std::vector<std::pair<int64_t, int64_t>> blocks;
  for (const table_pos* from : {static_cast<const table_pos*>(&table), &misnamed})
    for (size_t i = 0; i < from->v_data_end_pos.size() && i < from->v_data_start_pos.size(); ++i)
      blocks.emplace_back(from->v_data_start_pos[i], from->v_data_end_pos[i]);
  std::sort(blocks.begin(), blocks.end());
  std::vector<int64_t> progress_ends = table.v_data_end_pos_for_progress;
  progress_ends.insert(progress_ends.end(), misnamed.v_data_end_pos_for_progress.begin(),
                       misnamed.v_data_end_pos_for_progress.end());
  std::sort(progress_ends.begin(), progress_ends.end());
  table.v_data_start_pos.clear();
  table.v_data_end_pos.clear();
  for (const auto& [start, first_row] : blocks) {
    table.v_data_start_pos.push_back(start);
    table.v_data_end_pos.push_back(first_row);
  }
  table.v_data_end_pos_for_progress = std::move(progress_ends);
  if (misnamed.end_pos - misnamed.start_pos > table.end_pos - table.start_pos) {
    table.start_pos = misnamed.start_pos;
    table.end_pos = misnamed.end_pos;
  }
}

// A block whose table's name damage changed by one character stands
// under a name the job table does not list, beside the table it belongs
// to (one the job table lists, or the job table itself), which then lacks
// its rows or its definition. The block is taken back into its table, at
// no cost: the table is read as if whole, and its rows are still counted
// against the job table. Only a name that one such table alone is one
// character from, and that is itself one character from that table
// alone, is taken.
void rejoin_misnamed_tables(ora_dump_file_context::table_map& catalogue,
                            const std::map<std::wstring, int64_t>& counts, const std::wstring& job,
                            bool keep_owner) {
  // The rows each may own; -1 for the job table, which counts none of its
  // own.
  std::map<std::wstring, int64_t> owners = counts;
  owners.emplace(job, -1);
  std::map<std::wstring, std::wstring> by_full_name;
  for (const auto& [name, table] : catalogue) by_full_name.emplace(table.str_full_name, name);
  for (const auto& [full_name, name] : by_full_name) {
    if (owners.count(full_name) != 0) continue;
    std::vector<std::wstring> near;
    for (const auto& [owner, rows] : owners)
      if (ora_one_character_apart(owner, full_name)) near.push_back(owner);
    if (near.size() != 1) continue;
    const auto owner = by_full_name.find(near.front());
    if (owner == by_full_name.end()) continue;
    table_pos& table = catalogue[owner->second];
    const table_pos& misnamed = catalogue[name];
    // It must fill a gap: rows the table lacks (that the job table counts),
    // or a table without rows of its own beside one that has them.
    const bool rows_missing = owners.at(near.front()) != 0 && table.v_data_end_pos.empty() &&
                              !misnamed.v_data_end_pos.empty();
    const bool definition_only = misnamed.v_data_end_pos.empty() && !table.v_data_end_pos.empty();
    if (!rows_missing && !definition_only) continue;
    size_t rivals = 0;
    for (const auto& [other, other_name] : by_full_name)
      rivals += other != full_name && owners.count(other) == 0 &&
                        ora_one_character_apart(other, near.front())
                    ? 1
                    : 0;
    if (rivals != 0) continue;
    tk_log_wmessage(tk_log_user, L"The block of '%s' belongs to table '%s': its name is damaged.",
                    full_name.c_str(), near.front().c_str());
    take_misnamed(table, misnamed);
    catalogue.erase(name);
    // The table took its owner's name beside the misnamed one alone: it
    // is known by its own name again.
    const std::wstring bare = bare_name(near.front());
    if (!keep_owner && owner->second == near.front() && catalogue.count(bare) == 0) {
      auto entry = catalogue.extract(owner->second);
      entry.key() = bare;
      catalogue.insert(std::move(entry));
      by_full_name[near.front()] = bare;
    }
  }
}

}  // namespace

int64_t ora_pump_block_size(std::streambuf& buffer) {
  unsigned char bytes[2];
  buffer.pubseekpos(ora_pump_block_size_offset, std::ios_base::in);
  if (buffer.sgetn(reinterpret_cast<char*>(bytes), 2) != 2) return -1;
  const int64_t size = bytes[0] << 8 | bytes[1];
  return size == 0 ? -1 : size;
}

int64_t ora_pump_block_size(std::istream& in) {
  in.clear();
  return ora_pump_block_size(*in.rdbuf());
}

int64_t ora_pump_expected_length(std::istream& in) {
  const int64_t block = ora_pump_block_size(in);
  uint64_t blocks = 0;
  uint64_t position = 0;
  if (block < 0 || !read_number(in, kJobBlocks, 4, blocks) ||
      !read_number(in, kJobPosition, 8, position))
    return -1;
  if (blocks == 0 || position == 0 || position >= kMaxPosition) return -1;
  const auto size = static_cast<uint64_t>(block);
  return static_cast<int64_t>((position / size + blocks) * size);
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
    if (number_of(order) > 0 && text_of(*row, L"OBJECT_TYPE") == L"TABLE_DATA" && !schema.empty() &&
        !name.empty() && completed >= 0) {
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

namespace {

// The checks against the job table the header names: a table it lists
// that the catalogue lacks (noted in left_out) or whose rows were not
// found. reported: the full names of the tables already reported.
void check_job_table(ora_dump_file& file, ora_dump_file_context::table_map& catalogue,
                     const ora_dump_reader& reader, const std::wstring& job, bool job_expected,
                     const std::set<std::wstring>& reported, std::set<std::wstring>& left_out) {
  std::map<std::wstring, std::wstring> by_full_name;
  for (const auto& [name, table] : catalogue) by_full_name.emplace(table.str_full_name, name);
  auto job_entry = by_full_name.find(job);
  // A character of its name damaged, in the header or in its definition:
  // the one table of a name that near is the job table.
  if (!job.empty() && job_entry == by_full_name.end()) {
    auto near = by_full_name.end();
    for (auto entry = by_full_name.begin(); entry != by_full_name.end(); ++entry) {
      if (!ora_one_character_apart(entry->first, job)) continue;
      near = near == by_full_name.end() ? entry : by_full_name.end();
      if (near == by_full_name.end()) break;
    }
    job_entry = near;
  }
  // A dump whose header gives no size is not known to carry a job table.
  if (job.empty() || job_entry == by_full_name.end()) {
    if (job_expected && reported.count(job) == 0)
      file.add_read_fault(
          tk_wformat(L"The dump's job table %s could not be found, so the rows "
                     L"of its tables cannot be counted.",
                     job.c_str()));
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
    // Its rows are the job's bookkeeping, not the user's data.
    tk_log_wmessage(tk_log_user,
                    L"The dump's job table %s could not be read (%hs), so the rows of its "
                    L"tables cannot be counted.",
                    job.c_str(), failure.what());
  }
  const std::wstring job_full_name = job_entry->first;
  rejoin_misnamed_tables(catalogue, counts, job_full_name, reader.get_keep_owner());
  by_full_name.clear();
  for (const auto& [name, table] : catalogue) by_full_name.emplace(table.str_full_name, name);
  // Its name in the catalogue may have changed with a block given back.
  file.set_job_table(by_full_name.at(job_full_name));
  for (const auto& [full_name, rows] : counts) {
    if (reported.count(full_name) != 0) continue;
    const auto entry = by_full_name.find(full_name);
    if (entry == by_full_name.end()) {
      const std::wstring shown = shown_name(full_name, reader.get_keep_owner());
      file.add_read_fault(
          tk_wformat(L"Table '%s' holds %s rows in the dump's job table, but the "
                     L"dump holds no definition of it: the table is left out.",
                     shown.c_str(), ora_pump_count_text(rows).c_str()));
      // The keys that reference it are lost with it.
      file.note_unreadable_table(shown);
      left_out.insert(full_name);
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
}

// The foreign keys of each definition, by where it starts.
using declared_keys = std::map<int64_t, std::vector<udb_relationship>>;

// Calls visit with a copy of every foreign key the catalogue's definitions
// declare, its fk_table set to the name of the table that declares it.
template <typename Visit>
void for_each_declared_key(const ora_dump_file_context::table_map& catalogue,
                           const declared_keys& keys, Visit visit) {
  for (const auto& [name, table] : catalogue) {
    const auto declared = keys.find(table.start_pos);
    if (declared == keys.end()) continue;
    for (udb_relationship key : declared->second) {
      key.fk_table = name;
      visit(key);
    }
  }
}

// Reports the foreign keys of the tables left in the catalogue that
// reference a table the dump does not define at all: damage to the name
// they give, or a table the export left out, which no later step would
// tell. Keys that reference a table reported as left out are reported with
// it when the run creates the keys. keys: the foreign keys of each
// definition, by where it starts.
void check_referenced_tables(ora_dump_file& file, const ora_dump_file_context::table_map& catalogue,
                             const declared_keys& keys, const std::set<std::wstring>& left_out) {
  std::set<std::wstring> known;
  for (const auto& [name, table] : catalogue) known.insert(bare_name(table.str_full_name));
  for (const std::wstring& full_name : left_out) known.insert(bare_name(full_name));
  for_each_declared_key(catalogue, keys, [&](udb_relationship& key) {
    if (known.count(key.pk_table) == 0 && known.count(bare_name(key.pk_table)) == 0)
      file.add_read_fault(udb_key_lost_without_parent(key));
  });
}

// Reports the tables the job table lists that have no full definition in
// a dump whose other tables have one: the block that gave it is lost, and
// the table is made from the description before its rows, which lacks what
// only the full definition gives. Such a table is described by a block its
// rows follow; a dump exported without definitions has no full one at all,
// and the job table and the export's statistics table, which the job does
// not list, have none. The two are told by name, not by the job table's
// rows: some versions keep the full definitions among those rows, and
// damage there costs both. A dump without a job table is left unchecked.
void check_full_definitions(ora_dump_file& file, const ora_dump_file_context::table_map& catalogue,
                            const declared_keys& keys) {
  const auto described_by_rows = [](const table_pos& table) {
    for (size_t i = 0; i < table.v_data_start_pos.size() && i < table.v_data_end_pos.size(); ++i)
      if (table.v_data_start_pos[i] == table.start_pos) return true;
    return false;
  };
  if (std::all_of(catalogue.begin(), catalogue.end(),
                  [&](const auto& entry) { return described_by_rows(entry.second); }))
    return;
  if (std::none_of(catalogue.begin(), catalogue.end(),
                   [&](const auto& entry) { return file.is_job_table(entry.first); }))
    return;
  const auto defined_in_full = [&](const std::wstring& name, const table_pos& table) {
    return !file.is_job_table(name) && bare_name(table.str_full_name) != kStatisticsTable;
  };
  for (const auto& entry : catalogue) {
    const std::wstring& name = entry.first;
    const table_pos& table = entry.second;
    if (!defined_in_full(name, table) || !described_by_rows(table)) continue;
    file.add_read_fault(tk_wformat(
        L"Table '%s' has no full definition in the dump, which is damaged there: what only "
        L"that definition gives (its keys, indexes, NOT NULL constraints and column "
        L"defaults) is left out.",
        name.c_str()));
    // The foreign keys that reference it lose the key they rest on.
    for_each_declared_key(catalogue, keys, [&](udb_relationship& key) {
      if (bare_name(key.pk_table) != bare_name(table.str_full_name)) return;
      key.pk_table = name;
      file.add_read_fault(udb_key_in_doubt(key));
    });
  }
}

}  // namespace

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
  declared_keys keys;
  for (const auto& [name, table] : catalogue)
    if (!definition_parses(in, name, table, reader, keys[table.start_pos])) damaged.push_back(name);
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
  std::set<std::wstring> left_out = reported;
  check_job_table(file, catalogue, reader, job, expected > 0 && !cut, reported, left_out);
  check_referenced_tables(file, catalogue, keys, left_out);
  check_full_definitions(file, catalogue, keys);
  in.clear();
}

bool ora_one_character_apart(const std::wstring& left, const std::wstring& right) {
  // Of equal length, near names differ in one character alone.
  return left.size() == right.size() && ora_near_name(left, right);
}

std::wstring ora_pump_count_text(int64_t count) {
  std::wstring digits = std::to_wstring(count < 0 ? 0 : count);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
  return digits;
}
