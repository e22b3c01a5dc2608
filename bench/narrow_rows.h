// The narrow rows of the live benchmarks: a NUMBER key, a VARCHAR2(30), a
// DATE, a TIMESTAMP(6) and a NUMBER(10,2), the same values row by row in the
// dump and in what the benchmarks compare them with.
#pragma once

#include <cstdint>
#include <string>

#include "bench/dump_file_writer.h"

namespace bench_support {

// The values of row n.
struct narrow_row {
  uint32_t id = 0;
  std::string name;  // ASCII, but for an e acute in every third row
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint32_t micros = 0;  // of the TIMESTAMP
  std::string amount;
};

narrow_row narrow_values(uint32_t n);

// The name with its e acute in the dump's WE8MSWIN1252 or in UTF-8.
std::string narrow_name(const narrow_row& row, bool utf8);

// A table of the narrow columns holding rows 0 to rows - 1, its key on ID.
void write_narrow_table(dump_file_writer& out, const std::string& name, uint32_t rows);

}  // namespace bench_support
