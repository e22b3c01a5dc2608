// The windowed stream buffer of dump streams.
#include "oracle_dump/dump_stream_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using traits = std::char_traits<char>;

const std::streambuf::pos_type kFailedSeek = std::streambuf::pos_type(std::streambuf::off_type(-1));

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

}  // namespace

dump_stream_buffer::dump_stream_buffer(std::unique_ptr<dump_source> source, size_t window)
    : m_source(std::move(source)), m_window_size(std::clamp(window, min_window, max_window)) {}

dump_stream_buffer::~dump_stream_buffer() = default;

char* dump_stream_buffer::window() {
  if (!m_window) {
    // A small source needs no more than its own size (sizes change rarely,
    // and a larger file later only costs more fetches).
    const uint64_t size = m_source ? m_source->size() : 0;
    m_capacity = static_cast<size_t>(
        std::clamp<uint64_t>(size, min_window, static_cast<uint64_t>(m_window_size)));
    m_window = std::make_unique<char[]>(m_capacity);
  }
  return m_window.get();
}

size_t dump_stream_buffer::fetch(uint64_t offset, char* out, size_t count) {
  const size_t got = m_source ? m_source->read_at(offset, out, count) : 0;
  m_fetched += got;
  m_read_failed = got < count && m_source && offset + got < m_source->size();
  return got;
}

bool dump_stream_buffer::load_window(uint64_t offset) {
  char* start = window();
  const size_t got = offset < kMaxOffset ? fetch(offset, start, m_capacity) : 0;
  m_window_start = offset;
  setg(start, start, start + got);
  return got > 0;
}

void dump_stream_buffer::move_to(uint64_t offset) {
  const uint64_t loaded = static_cast<uint64_t>(egptr() - eback());
  if (eback() != nullptr && offset >= m_window_start && offset - m_window_start <= loaded) {
    setg(eback(), eback() + (offset - m_window_start), egptr());
    return;
  }
  m_window_start = offset;
  setg(eback(), eback(), eback());
}

const char* dump_stream_buffer::window_at(uint64_t offset, size_t wanted, size_t& count) {
  move_to(offset);
  if (static_cast<size_t>(egptr() - gptr()) < wanted) load_window(offset);
  count = static_cast<size_t>(egptr() - gptr());
  return count > 0 ? gptr() : nullptr;
}

dump_stream_buffer::int_type dump_stream_buffer::underflow() {
  if (gptr() < egptr()) return traits::to_int_type(*gptr());
  if (!load_window(position())) return traits::eof();
  return traits::to_int_type(*gptr());
}

std::streamsize dump_stream_buffer::xsgetn(char_type* out, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    const std::streamsize available = egptr() - gptr();
    if (available > 0) {
      const std::streamsize step = std::min(available, count - done);
      std::memcpy(out + done, gptr(), static_cast<size_t>(step));
      setg(eback(), gptr() + step, egptr());
      done += step;
      continue;
    }
    const uint64_t at = position();
    const auto remaining = static_cast<size_t>(count - done);
    window();
    if (remaining < m_capacity) {
      if (!load_window(at)) break;
      continue;
    }
    // A read as large as the window goes straight to the caller's buffer.
    const size_t got = fetch(at, out + done, remaining);
    done += static_cast<std::streamsize>(got);
    m_window_start = at + got;
    setg(eback(), eback(), eback());
    if (got < remaining) break;
  }
  return done;
}

bool dump_stream_buffer::skip_to_class(const std::ctype<char>& classes,
                                       std::ctype_base::mask mask) {
  for (;;) {
    const char* found = classes.scan_is(mask, gptr(), egptr());
    if (found != egptr()) {
      setg(eback(), const_cast<char*>(found), egptr());
      return true;
    }
    setg(eback(), egptr(), egptr());
    if (!load_window(position())) return false;
  }
}

bool dump_stream_buffer::skip_to_byte(char value) {
  for (;;) {
    const auto available = static_cast<size_t>(egptr() - gptr());
    const void* found = available > 0 ? std::memchr(gptr(), value, available) : nullptr;
    if (found != nullptr) {
      setg(eback(), static_cast<char*>(const_cast<void*>(found)), egptr());
      return true;
    }
    setg(eback(), egptr(), egptr());
    if (!load_window(position())) return false;
  }
}

std::streamsize dump_stream_buffer::showmanyc() {
  const uint64_t size = m_source ? m_source->size() : 0;
  const uint64_t at = position();
  return size > at ? static_cast<std::streamsize>(size - at) : 0;
}

dump_stream_buffer::int_type dump_stream_buffer::pbackfail(int_type c) {
  const uint64_t at = position();
  if (at == 0) return traits::eof();
  if (gptr() > eback()) {
    setg(eback(), gptr() - 1, egptr());
  } else {
    // Reload a window that has the byte before the position in its middle.
    const uint64_t back = at - 1;
    window();
    const uint64_t start = back > m_capacity / 2 ? back - m_capacity / 2 : 0;
    if (!load_window(start) || back - start >= static_cast<uint64_t>(egptr() - eback())) {
      move_to(at);
      return traits::eof();
    }
    setg(eback(), eback() + (back - start), egptr());
  }
  if (!traits::eq_int_type(c, traits::eof()) && traits::to_char_type(c) != *gptr()) {
    setg(eback(), gptr() + 1, egptr());
    return traits::eof();
  }
  return traits::not_eof(c);
}

dump_stream_buffer::pos_type dump_stream_buffer::seekoff(off_type offset,
                                                         std::ios_base::seekdir direction,
                                                         std::ios_base::openmode which) {
  if ((which & std::ios_base::in) == 0) return kFailedSeek;
  int64_t base = 0;
  if (direction == std::ios_base::cur)
    base = static_cast<int64_t>(position());
  else if (direction == std::ios_base::end)
    base = static_cast<int64_t>(std::min(m_source ? m_source->size() : 0, kMaxOffset));
  if (direction == std::ios_base::cur && offset == 0) return pos_type(base);
  int64_t target = 0;
  if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0)
    return kFailedSeek;
  move_to(static_cast<uint64_t>(target));
  return pos_type(target);
}

dump_stream_buffer::pos_type dump_stream_buffer::seekpos(pos_type position,
                                                         std::ios_base::openmode which) {
  const auto target = static_cast<int64_t>(off_type(position));
  if ((which & std::ios_base::in) == 0 || target < 0) return kFailedSeek;
  move_to(static_cast<uint64_t>(target));
  return position;
}
