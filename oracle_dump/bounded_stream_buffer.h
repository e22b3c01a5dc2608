// Reading one span of a dump and nothing beyond it.
//
// A Data Pump table's rows end where the next metadata block begins, and
// the bytes after that end must never be taken for row data, whatever a
// damaged length or chunk size says. The row reader reads a row through
// this buffer: it passes the bytes of the span on from the dump stream's
// own buffer and reports the end of the data at the span's end, so every
// decoder it calls stops there as it would at the end of the file.
//
// Over a dump stream's own buffer, the get area is that buffer's window,
// cut at the span's end: the row's bytes are read where they lie, and
// peek and consume hand them out as the dump stream's buffer does. Over
// any other buffer, bytes are fetched in pieces that start small and grow,
// so that a short row copies little and a large value few times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>

#include "oracle_dump/stream_window.h"

class dump_stream_buffer;

class bounded_stream_buffer : public stream_window {
 public:
  static constexpr size_t first_piece = 256;
  static constexpr size_t largest_piece = size_t{64} << 10;

  bounded_stream_buffer() = default;
  ~bounded_stream_buffer() override;
  bounded_stream_buffer(const bounded_stream_buffer&) = delete;
  bounded_stream_buffer& operator=(const bounded_stream_buffer&) = delete;

  // Reads source from start up to, not including, end. The source's own
  // position is left undefined while this buffer reads; the caller puts it
  // at position() afterwards. The source must outlive the reading and is
  // not read by others meanwhile (its window may be this buffer's).
  void attach(std::streambuf* source, int64_t start, int64_t end);
  // Puts the source at position(), as the caller must when done reading.
  void settle_source();
  // The position of the next byte to read.
  int64_t position() const { return m_window_start + static_cast<int64_t>(gptr() - eback()); }
  int64_t end() const { return m_end; }
  // The bytes at hand from the read position on, none beyond the end:
  // next() up to, not including, window_end(); valid until the buffer
  // fetches or shares another window.
  const char* next() const { return gptr(); }
  const char* window_end() const { return egptr(); }

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char_type* out, std::streamsize count) override;
  std::streamsize showmanyc() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  // Makes position the next byte, keeping the fetched bytes when it lies
  // among them.
  void move_to(int64_t position);
  // Makes the shared window from at on, cut at the end, the get area;
  // false when no byte came.
  bool share_window(int64_t at);
  // Fetches up to count bytes at the source's position m_window_start +
  // fetched; the number that came.
  size_t fetch(char* out, size_t count, int64_t at);

  std::streambuf* m_source = nullptr;
  dump_stream_buffer* m_window_source = nullptr;  // m_source when its window can be shared
  std::unique_ptr<char[]> m_piece;  // largest_piece bytes, allocated on the first fetch
  int64_t m_window_start = 0;       // file offset of eback()
  int64_t m_end = 0;
  int64_t m_source_pos = -1;  // where the source stands; -1 unknown
  size_t m_next_piece = first_piece;
};
