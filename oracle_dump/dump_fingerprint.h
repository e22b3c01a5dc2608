// What tells one state of a dump file from another of the same size: its
// modification time and a hash of bytes sampled across it. The position
// cache carries the fingerprint of the dump it was made from, so that a
// dump replaced by another of the same size does not get the old one's
// positions.
#pragma once

#include <cstdint>
#include <filesystem>

#include "oracle_dump/dump_stream_buffer.h"

struct dump_fingerprint {
  // Nanoseconds since the file clock's epoch; 0 when the path cannot be
  // examined (a dump read from memory).
  int64_t modified = 0;
  // FNV-1a over the sampled bytes: the whole of a small dump, evenly spaced
  // blocks (the first and the last among them) of a larger one.
  uint64_t sample_hash = 0;

  bool operator==(const dump_fingerprint&) const = default;
};

// The fingerprint of the dump of length bytes found at path, its bytes
// read straight from the buffer's source (its window and read position
// stay as they are).
dump_fingerprint fingerprint_dump(dump_stream_buffer& dump, int64_t length,
                                  const std::filesystem::path& path);
