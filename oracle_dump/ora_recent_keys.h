// The primary keys of a table's last rows, to find a row whose key repeats
// one read shortly before. A table never holds two rows of one primary key,
// so the dump is damaged there: most often a block of rows was written
// twice, and the rows of its copy come again.
//
// A key is a 64-bit hash of its values, kept in a direct-mapped table: a
// key stays until a later one takes its slot, so the last few hundred keys
// are all but always there, at one memory access a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "UDB/udb_record.h"

class ora_recent_keys {
 public:
  // The position of an earlier row whose key has the hash, -1 when none;
  // the row at position is remembered. A row looked at again (at the same
  // position) finds no earlier one.
  int64_t find_or_add(uint64_t hash, int64_t position);
  // Forgets every key, for a new pass over the rows.
  void clear();

 private:
  struct slot {
    uint64_t hash = 0;  // 0: empty
    int64_t position = -1;
  };
  static constexpr size_t kSlots = 4096;  // a power of two

  std::vector<slot> m_slots;
};

// A hash of the values of a row's columns at the positions, never 0.
uint64_t ora_key_hash(const udb_record& row, const std::vector<size_t>& columns);
