// The set-up the cataloguing benchmarks share: a dump written once into a
// scratch folder before anything is measured, and one timed opening of it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "bench/rows_support.h"

class ora_dump_file;
class ora_dump_reader;

namespace bench_support {

// Large enough that the scan, not the opening around it, is measured.
inline constexpr uint64_t catalogue_dump_size = uint64_t{512} << 20;

// A dump that write fills, in its own scratch folder named after prefix,
// removed with the object.
class catalogue_dump {
 public:
  catalogue_dump(const std::string& prefix, const std::function<void(std::ostream&)>& write);

  const std::filesystem::path& path() const { return m_path; }
  // Where an opening leaves the position cache.
  std::filesystem::path cache_path() const { return m_folder.path() / "big.wpc"; }

 private:
  scratch_folder m_folder;
  std::filesystem::path m_path;
};

// Opens the dump with reader, without its cache (removed first, inside the
// time) or from it. Only the opening is timed, not the check nor writing
// the cache when the file goes; a catalogue check refuses skips the
// benchmark with an error.
void open_timed(benchmark::State& state, ora_dump_reader& reader, const catalogue_dump& dump,
                bool without_cache, const std::function<bool(ora_dump_file&)>& check);

}  // namespace bench_support
