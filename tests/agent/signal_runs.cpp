#include "tests/agent/signal_runs.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "tests/agent/agent_dumps.h"

namespace agent_test {

namespace {

// Rows enough that BIG is still being written well after its first
// megabyte, even in the plain build.
constexpr int kBigRows = 300000;
// Tables enough for a position cache of megabytes.
constexpr int kCacheTables = 20000;
// The script's output buffer: more than this in the file means rows.
constexpr uintmax_t kFirstBuffer = uintmax_t{1} << 20;

}  // namespace

void write_signal_inputs(const test_support::temp_dir& folder) {
  static const std::string dump = many_rows_dump(kBigRows, 2);
  test_support::write_file(folder.file("exp.dmp"), dump);
  test_support::write_file(folder.file("tables.txt"), "TAIL1\nBIG\nTAIL2\n");
}

std::string many_tables_dump() { return many_rows_dump(1, kCacheTables); }

std::vector<std::string> names_beginning(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

bool wait_for_file_growth(const std::string& folder, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : names_beginning(folder, prefix)) {
      std::error_code error;
      const uintmax_t size = std::filesystem::file_size(folder + "/" + name, error);
      if (!error && size > kFirstBuffer) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::string wait_for_file(const std::string& folder, const std::vector<std::string>& prefixes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& prefix : prefixes)
      if (!names_beginning(folder, prefix).empty()) return prefix;
    std::this_thread::yield();
  }
  return std::string();
}

}  // namespace agent_test
