// The reader's settings that shape what a scan of a dump learns: the names
// it gives the catalogue's tables (with their owner or without) and the
// types it parses on the way (NUMBER without precision as a 64-bit
// integer). A position cache records them and serves only an opening with
// the same ones: a catalogue named one way must never answer a run that
// names its tables the other way.
#pragma once

#include <cstdint>

struct ora_scan_options {
  bool keep_owner = false;
  bool num2bigint = false;

  // One bit each in the position cache.
  static constexpr uint8_t kKeepOwner = 0x01;
  static constexpr uint8_t kNum2bigint = 0x02;
  static constexpr uint8_t kKnownBits = kKeepOwner | kNum2bigint;

  uint8_t bits() const {
    return static_cast<uint8_t>((keep_owner ? kKeepOwner : 0) | (num2bigint ? kNum2bigint : 0));
  }
  static ora_scan_options from_bits(uint8_t bits) {
    return {(bits & kKeepOwner) != 0, (bits & kNum2bigint) != 0};
  }
  bool operator==(const ora_scan_options&) const = default;
};
