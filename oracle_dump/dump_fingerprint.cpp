// Sampling a dump for its fingerprint.
#include "oracle_dump/dump_fingerprint.h"

#include <chrono>
#include <system_error>
#include <vector>

namespace {

// 32 blocks of 8 KiB: 256 KiB read at each opening, whatever the dump's size.
constexpr int64_t kBlock = 8 * 1024;
constexpr int64_t kBlocks = 32;

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t hash_bytes(uint64_t hash, const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= kFnvPrime;
  }
  return hash;
}

uint64_t hash_range(dump_stream_buffer& dump, int64_t offset, int64_t count, uint64_t hash,
                    std::vector<char>& buffer) {
  buffer.resize(static_cast<size_t>(count));
  const size_t got = dump.read_direct(static_cast<uint64_t>(offset), buffer.data(), buffer.size());
  return hash_bytes(hash, buffer.data(), got);
}

int64_t modified_time(const std::filesystem::path& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return 0;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

}  // namespace

dump_fingerprint fingerprint_dump(dump_stream_buffer& dump, int64_t length,
                                  const std::filesystem::path& path) {
  dump_fingerprint fingerprint;
  fingerprint.modified = modified_time(path);
  uint64_t hash = kFnvOffset;
  std::vector<char> buffer;
  if (length <= kBlock * kBlocks) {
    if (length > 0) hash = hash_range(dump, 0, length, hash, buffer);
  } else {
    for (int64_t block = 0; block < kBlocks; ++block)
      hash = hash_range(dump, (length - kBlock) * block / (kBlocks - 1), kBlock, hash, buffer);
  }
  fingerprint.sample_hash = hash;
  return fingerprint;
}
