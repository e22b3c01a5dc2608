// Writes the generated classic and Data Pump seeds of the row fuzz target
// into the folder named on the command line.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tests/fuzz/seed_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dump_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  const bool classic = write_classic_seeds(folder);
  const bool pump = write_pump_seeds(folder);
  if (!classic || !pump) {
    std::fprintf(stderr, "dump_seeds: cannot write to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
