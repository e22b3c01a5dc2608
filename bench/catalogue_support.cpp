// The set-up the cataloguing benchmarks share.
#include "bench/catalogue_support.h"

#include <fstream>

#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"

namespace bench_support {

catalogue_dump::catalogue_dump(const std::string& prefix,
                               const std::function<void(std::ostream&)>& write)
    : m_folder(prefix), m_path(m_folder.path() / "big.dmp") {
  std::ofstream out(m_path, std::ios::binary);
  write(out);
}

void open_timed(benchmark::State& state, ora_dump_reader& reader, const catalogue_dump& dump,
                bool without_cache, const std::function<bool(ora_dump_file&)>& check) {
  if (without_cache) std::filesystem::remove(dump.cache_path());
  auto file = reader.open(dump.path());
  state.PauseTiming();
  if (!check(*file)) state.SkipWithError("the dump was not catalogued as expected");
  file.reset();
  state.ResumeTiming();
}

}  // namespace bench_support
