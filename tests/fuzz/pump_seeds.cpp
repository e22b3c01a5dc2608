// Writes the generated Data Pump dumps that seed the row fuzz target into
// the folder named on the command line: the dump of every fixture table and
// one dump per table.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/dumpgen_pump_fixtures.h"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pump_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  bool written = write_file(folder / "pump_all.dmp", dumpgen::pump_fixture_dump().bytes);
  for (const dumpgen::pump_fixture_table& t : dumpgen::pump_fixture_tables())
    written = write_file(folder / ("pump_" + t.table.name + ".dmp"),
                         dumpgen::make_pump_dump({t.table}).bytes) &&
              written;
  if (!written) {
    std::fprintf(stderr, "pump_seeds: cannot write to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
