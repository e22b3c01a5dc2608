// dumpgen: the tables of one Data Pump dump that holds every row form, with
// the cells each row must read back as:
// - SCALARS: ordinary rows of every scalar type, NULLs moving along the
//   row, and a VARCHAR2(4000) column with short and long values;
// - PARTED: rows 1-6 in a first partition, 7-14 in a second one written
//   after the other tables' first partitions;
// - LOBS: LOB rows (08) with BLOBs and CLOBs in UTF-16 (873) and code page
//   1252 (178), every header form, NULL runs and chunked values;
// - SPLIT: 09 rows continued with more fields and with the rest of the
//   last field, then an ordinary row;
// - SHAPES: SDO_GEOMETRY as a point, a polygon with a hole, NULL;
// - XMLDOCS: XMLTYPE as UTF-16 text in chunks and as bytes (charset 0).
// Cells read as text: NULL, 0x and hex digits for bytes, else the value.
#pragma once

#include <string>
#include <vector>

#include "tests/support/dumpgen_pump_rows.h"

namespace dumpgen {

struct pump_fixture_table {
  pump_table table;
  std::vector<std::vector<std::string>> expected;  // schema order
};

// compact: the long values shorter (every form still), for tests that open
// a dump once per byte.
std::vector<pump_fixture_table> pump_fixture_tables(bool compact = false);
// The dump of every fixture table (make_pump_dump).
pump_dump pump_fixture_dump();
// "0x" and two upper-case hex digits per byte.
std::string hex(const std::string& bytes);

}  // namespace dumpgen
