// Bytes with a meaning in a Data Pump dump: those that start and go on in
// its rows, and the chunk headers of its metadata blocks.
#pragma once

#include <cstdint>
#include <string_view>

namespace pump_row {
inline constexpr uint8_t kOrdinaryRow = 0x3C;
inline constexpr uint8_t kLobRow = 0x08;
inline constexpr uint8_t kSplitRow = 0x09;
inline constexpr uint8_t kNewRow = 0x0C;
inline constexpr uint8_t kLinkedRow = 0x18;
inline constexpr uint8_t kLinkedClobRow = 0x19;
inline constexpr uint8_t kNullField = 0xFF;
inline constexpr uint8_t kChunkedField = 0xFE;
inline constexpr uint8_t kEndOfRow = 0x00;
// Read like an ordinary row; it follows a short skipped run.
inline constexpr uint8_t kOtherOrdinaryRow = 0x1C;
// The first byte of a continuation header: how a large value goes on.
inline constexpr uint8_t kChunkFollows = 0x03;
inline constexpr uint8_t kLastChunk = 0x02;
inline constexpr uint8_t kLastChunkOfRow = 0x06;
inline constexpr uint8_t kNewLob = 0x04;
// The byte after kNewLob when the new value's first chunk is also its last.
inline constexpr uint8_t kNewLobLastChunk = 0x03;
// A queue entry for a geometry image, which has no column of its own.
inline constexpr uint16_t kGeometryPart = 255;
}  // namespace pump_row

// A metadata block is a chain of chunks: the first starts with kFirst
// kMarker and a two-byte length, each later one with kChunkFollows or
// kLastChunkOfRow, then kFirst kMarker and a two-byte length.
namespace pump_block {
inline constexpr uint8_t kFirst = 0x01;
inline constexpr uint8_t kMarker = 0xFE;
}  // namespace pump_block

// The block after a stream of rows begins with the stream's trailer.
inline constexpr std::string_view pump_stream_trailer("\xFF\xFF$$", 4);
