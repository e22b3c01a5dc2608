// Shared pieces of the catalogue tests.
#include "tests/oracle_dump/catalogue_fixture.h"

#include <sstream>

#include "TK/tk_format.h"
#include "oracle_dump/dump_memory_source.h"

namespace catalogue_test {

// Opens dumps from bytes in memory and puts table positions into a form that tests can compare.
// open_bytes sets the owner option, takes a new path and hands over to open_at, which feeds the
// shared reader. On the checking side, expected_table builds a table_pos from what the dump
// generator recorded, and describe turns expected and found tables alike into text, so that a
// mismatch shows as readable lines.
std::filesystem::path catalogue_fixture::next_path() {
  return std::filesystem::path(m_dir.file("dump" + std::to_string(++m_opened) + ".dmp"));
}

std::unique_ptr<ora_dump_file> catalogue_fixture::open_at(const std::string& bytes,
                                                          const std::filesystem::path& path) {
  // Emptied before each open, so that what a test finds there afterwards comes from this dump
  // alone.
  errors.reports.clear();
  shell.lines.clear();
  return reader.open(std::make_unique<dump_memory_source>(bytes), path);
}

std::unique_ptr<ora_dump_file> catalogue_fixture::open_bytes(const std::string& bytes,
                                                             bool keep_owner) {
  reader.set_keep_owner(keep_owner);
  return open_at(bytes, next_path());
}

std::string describe(const table_pos& table) {
  std::ostringstream out;
  out << "start " << table.start_pos << " end " << table.end_pos << " data";
  for (int64_t at : table.v_data_start_pos) out << " " << at;
  out << " ends";
  for (int64_t at : table.v_data_end_pos) out << " " << at;
  out << " progress";
  for (int64_t at : table.v_data_end_pos_for_progress) out << " " << at;
  out << " indexes";
  // A unique index from 10 to 20 prints as " 10-20u", a damaged one ends in "d", and a plain one
  // has no suffix.
  for (const auto& span : table.index_poses)
    out << " " << span.start << "-" << span.end
        << (span.kind == index_span_kind::unique    ? "u"
            : span.kind == index_span_kind::damaged ? "d"
                                                    : "");
  out << " alters";
  for (const auto& [start, end] : table.alters) out << " " << start << "-" << end;
  out << " count " << table.count << " full '" << tk_format("%ls", table.str_full_name.c_str())
      << "'";
  return out.str();
}

std::vector<std::string> describe(const ora_dump_file_context::table_map* tables) {
  std::vector<std::string> lines;
  // A null map gives the same empty list as a map without tables.
  if (tables == nullptr) return lines;
  for (const auto& [name, table] : *tables)
    lines.push_back(tk_format("%ls: ", name.c_str()) + describe(table));
  return lines;
}

// Fills in only the start, end, data starts, indexes and alters. The data ends, progress ends,
// count and full name keep their initial values, so a caller that expects others must set them on
// the result. The table and its inserts are placed by their line offset, indexes and alters by
// their start and end.
table_pos expected_table(const dumpgen::written& create, int64_t end,
                         const std::vector<dumpgen::written>& inserts,
                         const std::vector<std::pair<dumpgen::written, bool>>& indexes,
                         const std::vector<dumpgen::written>& alters) {
  table_pos table;
  table.start_pos = static_cast<int64_t>(create.line);
  table.end_pos = end;
  for (const auto& insert : inserts)
    table.v_data_start_pos.push_back(static_cast<int64_t>(insert.line));
  for (const auto& [index, unique] : indexes)
    table.index_poses.push_back(
        index_span{static_cast<int64_t>(index.start), static_cast<int64_t>(index.end),
                   unique ? index_span_kind::unique : index_span_kind::plain});
  for (const auto& alter : alters)
    table.alters.emplace_back(static_cast<int64_t>(alter.start), static_cast<int64_t>(alter.end));
  return table;
}

}  // namespace catalogue_test
