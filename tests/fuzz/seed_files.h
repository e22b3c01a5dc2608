// Writers of the generated dumps that seed the row fuzz target; CI runs
// them before the target, and the seeds are never committed.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// Writes bytes to path; false when the file cannot be written whole.
inline bool write_seed(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Each writes its dumps into folder; false when one could not be written.
bool write_classic_seeds(const std::filesystem::path& folder);
bool write_pump_seeds(const std::filesystem::path& folder);
