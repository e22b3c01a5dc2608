// What the catalogue knows about one table of a dump: where its statements,
// rows, indexes and ALTER statements lie. Positions are byte offsets from
// the start of the dump.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ora_dump_cache_reader;
class ora_dump_cache_writer;

// What the text of an index span is.
enum class index_span_kind : uint8_t {
  plain = 0,   // CREATE INDEX
  unique = 1,  // CREATE UNIQUE INDEX
  // A damaged CREATE INDEX statement whose name still reads: the key of
  // that name, where the table has one, takes its place among the indexes.
  damaged = 2,
};

// The text of one CREATE INDEX statement, from after its keyword (a
// damaged one's from its index's name) to its line's end.
struct index_span {
  int64_t start = 0;
  int64_t end = 0;
  index_span_kind kind = index_span_kind::plain;
};

struct table_pos {
  // The CREATE TABLE line (Data Pump: the start of the XML block).
  int64_t start_pos = 0;
  // Where the table's section ends (Data Pump: the end of the XML block).
  int64_t end_pos = 0;
  // One per INSERT block (partition), in dump order.
  std::vector<int64_t> v_data_start_pos;
  std::vector<int64_t> v_data_end_pos;
  std::vector<int64_t> v_data_end_pos_for_progress;
  // Owner and name (Data Pump only).
  std::wstring str_full_name;
  // The first value of the table's row counter; kept in the position cache.
  uint32_t count = 0;
  // Data Pump: the rows the dump's job table says were exported, -1 when
  // it says nothing. Learned at every opening, never cached.
  int64_t job_rows = -1;
  std::vector<index_span> index_poses;
  // (start, end) of each ALTER TABLE statement, in dump order.
  std::vector<std::pair<int64_t, int64_t>> alters;

  /* The record in the position cache: start, end, the three position
   * lists, the full name, the count, a reserved 0 and the ALTER spans.
   * load appends to the lists and refuses (ora_dump_cache_refused)
   * positions outside a dump of dump_size bytes. */
  void load(ora_dump_cache_reader& in, int64_t dump_size);
  void save(ora_dump_cache_writer& out) const;
  static void load_int64_array(ora_dump_cache_reader& in, int64_t dump_size,
                               std::vector<int64_t>& values);
  static void save_int64_array(ora_dump_cache_writer& out, const std::vector<int64_t>& values);
};
