// The generated Data Pump dumps that seed the row fuzz target: the dump of
// every fixture table and one dump per table.
#include "tests/fuzz/seed_files.h"
#include "tests/support/dumpgen_pump_fixtures.h"

bool write_pump_seeds(const std::filesystem::path& folder) {
  bool written = write_seed(folder / "pump_all.dmp", dumpgen::pump_fixture_dump().bytes);
  for (const dumpgen::pump_fixture_table& t : dumpgen::pump_fixture_tables())
    written = write_seed(folder / ("pump_" + t.table.name + ".dmp"),
                         dumpgen::make_pump_dump({t.table}).bytes) &&
              written;
  return written;
}
