// The stream buffer under every dump stream.
//
// A plain file stream discards its buffer on every seek, and the reader
// seeks constantly: per line while scanning, several times per row. This
// buffer keeps one large window of the file across seeks, so a seek inside
// the window only moves a pointer and telling the position is arithmetic.
// Above it sits an ordinary std::istream, with the semantics of a file
// stream: failed searches leave the stream failed, a failed stream does not
// seek until cleared, reads stop short at the end.
//
// Positions are 64-bit byte offsets. The buffer counts every byte it fetches
// from its source, so tests can bound the work done on hostile input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <locale>
#include <memory>
#include <streambuf>

#include "oracle_dump/dump_source.h"
#include "oracle_dump/stream_window.h"

class dump_stream_buffer : public stream_window {
 public:
  static constexpr size_t default_window = size_t{1} << 20;
  static constexpr size_t max_window = size_t{4} << 20;
  static constexpr size_t min_window = 16;

  // Reads from source through a window of the given size (clamped to
  // min_window..max_window, and to the source's size when that is smaller).
  explicit dump_stream_buffer(std::unique_ptr<dump_source> source, size_t window = default_window);
  ~dump_stream_buffer() override;

  // Moves the read position to the first byte that classes puts in mask,
  // scanning the window directly; false when the data ends first.
  bool skip_to_class(const std::ctype<char>& classes, std::ctype_base::mask mask);
  // Moves the read position to the next byte equal to value, searching the
  // window directly; false, at the end, when the data ends first.
  bool skip_to_byte(char value);

  // Direct access for decoders that take a few bytes at a time, without
  // the virtual calls of the streambuf interface (with peek and consume of
  // stream_window). The read position:
  uint64_t tell() const { return position(); }
  // The bytes of the window from offset on, the window first reloaded to
  // start at offset when it holds fewer than wanted of them (and more may
  // follow); count receives their number, 0 (null returned) at the end.
  // The read position moves to offset. The bytes stay valid until the
  // window is reloaded.
  const char* window_at(uint64_t offset, size_t wanted, size_t& count);

  // What seekpos to offset does, without the virtual call.
  void seek_to(uint64_t offset) {
    const auto loaded = static_cast<uint64_t>(egptr() - eback());
    if (eback() != nullptr && offset >= m_window_start && offset - m_window_start <= loaded) {
      setg(eback(), eback() + (offset - m_window_start), egptr());
      return;
    }
    move_to(offset);
  }

  // Copies up to count bytes at offset straight from the source into out,
  // the window and the read position untouched; the number copied.
  size_t read_direct(uint64_t offset, char* out, size_t count) { return fetch(offset, out, count); }

  // Bytes fetched from the source so far.
  uint64_t fetched_bytes() const { return m_fetched; }
  // Whether the last fetch came back short before the source's end (a
  // failing disk, a file cut while being read).
  bool read_failed() const { return m_read_failed; }

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char_type* out, std::streamsize count) override;
  std::streamsize showmanyc() override;
  int_type pbackfail(int_type c) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  uint64_t position() const { return m_window_start + static_cast<uint64_t>(gptr() - eback()); }
  // Fills the window with the bytes from offset on; false when none came.
  bool load_window(uint64_t offset);
  size_t fetch(uint64_t offset, char* out, size_t count);
  // Makes offset the read position, inside the window when it lies there.
  void move_to(uint64_t offset);
  char* window();

  std::unique_ptr<dump_source> m_source;
  size_t m_window_size;
  std::unique_ptr<char[]> m_window;  // allocated on the first fetch
  size_t m_capacity = 0;
  uint64_t m_window_start = 0;  // file offset of eback()
  uint64_t m_fetched = 0;
  bool m_read_failed = false;
};
