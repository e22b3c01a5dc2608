// dumpgen for what a Data Pump dump records about its own export job: the
// job table with a row per exported table (or partition) and the number
// of rows written, and the header fields that say how long the dump is.
//
// As the real dumps show: the job table is an ordinary table of the dump
// (named in the header), written after the exported tables; its rows that
// count a table's rows have OBJECT_TYPE 'TABLE_DATA', a positive
// PROCESS_ORDER, OBJECT_SCHEMA, OBJECT_NAME, PARTITION_NAME (NULL for a
// whole table) and COMPLETED_ROWS; rows of negative order describe the job
// itself. The header holds the block size at 37 (16 bits), a count of
// blocks at 54 (32 bits) and a position at 58 (64 bits), all big-endian:
// the dump ends where that count of blocks, from the block holding the
// position, ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dumpgen_pump_rows.h"

namespace dumpgen {

struct pump_job_entry {
  std::string name;
  long long rows = 0;
  std::string partition = {};  // empty: the whole table
  std::string owner = "SCOTT";
};

// The job table: its columns, and in one partition a row of the job
// itself (negative order, no table), then one TABLE_DATA row per entry.
pump_table pump_job_table(const std::vector<pump_job_entry>& entries,
                          const std::string& owner = "SYS",
                          const std::string& name = "SYS_EXPORT_SCHEMA_01");

// Pads the dump with zeros to whole blocks and writes the header fields so
// that it ends where the header says, with `position` in the job table.
void seal_pump_dump(std::string& bytes, size_t position, size_t block_size = 4096);

}  // namespace dumpgen
