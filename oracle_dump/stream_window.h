// A stream buffer whose get area is a window of the dump: the bytes at the
// read position can be handed out and stepped over without a call through
// the streambuf interface. The dump stream's own buffer and the bounded
// buffer of a Data Pump row are both such windows.
#pragma once

#include <cstddef>
#include <streambuf>

class stream_window : public std::streambuf {
 public:
  // The count bytes at the read position when the window holds them all,
  // otherwise null (count 0 included); nothing moves.
  const char* peek(size_t count) const {
    return count > 0 && static_cast<size_t>(egptr() - gptr()) >= count ? gptr() : nullptr;
  }
  // Steps over count bytes that peek has just handed out.
  void consume(size_t count) { setg(eback(), gptr() + count, egptr()); }
};
