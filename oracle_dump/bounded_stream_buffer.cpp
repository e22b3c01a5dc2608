// A stream buffer over one span of another.
#include "oracle_dump/bounded_stream_buffer.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "oracle_dump/dump_stream_buffer.h"

bounded_stream_buffer::~bounded_stream_buffer() = default;

void bounded_stream_buffer::attach(std::streambuf* source, int64_t start, int64_t end) {
  m_source = source;
  // The type's identity object compared by address, as ora_stream_window
  // does; a miss only means the copying way.
  m_window_source = source != nullptr && &typeid(*source) == &typeid(dump_stream_buffer)
                        ? static_cast<dump_stream_buffer*>(source)
                        : nullptr;
  m_end = std::max(start, end);
  m_window_start = start;
  m_source_pos = -1;
  m_next_piece = first_piece;
  setg(nullptr, nullptr, nullptr);
  // The row's first bytes are most often in the window already.
  if (m_window_source != nullptr && start < m_end) share_window(start);
}

void bounded_stream_buffer::settle_source() {
  if (m_window_source != nullptr)
    m_window_source->seek_to(static_cast<uint64_t>(position()));
  else if (m_source != nullptr)
    m_source->pubseekpos(pos_type(position()), std::ios_base::in);
}

size_t bounded_stream_buffer::fetch(char* out, size_t count, int64_t at) {
  if (m_source == nullptr || count == 0) return 0;
  if (m_source_pos != at) {
    const pos_type moved = m_source->pubseekpos(pos_type(at), std::ios_base::in);
    if (moved == pos_type(off_type(-1))) {
      m_source_pos = -1;
      return 0;
    }
  }
  const std::streamsize got = m_source->sgetn(out, static_cast<std::streamsize>(count));
  const size_t arrived = got > 0 ? static_cast<size_t>(got) : 0;
  m_source_pos = at + static_cast<int64_t>(arrived);
  return arrived;
}

bool bounded_stream_buffer::share_window(int64_t at) {
  const auto left = static_cast<uint64_t>(m_end - at);
  size_t count = 0;
  char* bytes = const_cast<char*>(m_window_source->window_at(
      static_cast<uint64_t>(at), static_cast<size_t>(std::min<uint64_t>(left, first_piece)),
      count));
  count = static_cast<size_t>(std::min<uint64_t>(count, left));
  m_source_pos = -1;
  m_window_start = at;
  setg(bytes, bytes, bytes == nullptr ? nullptr : bytes + count);
  return count > 0;
}

bounded_stream_buffer::int_type bounded_stream_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const int64_t at = position();
  if (at >= m_end) return traits_type::eof();
  if (m_window_source != nullptr) {
    if (!share_window(at)) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
  }
  if (!m_piece) m_piece = std::make_unique<char[]>(largest_piece);
  const size_t wanted =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(m_next_piece), m_end - at));
  m_next_piece = std::min(m_next_piece * 2, largest_piece);
  const size_t arrived = fetch(m_piece.get(), wanted, at);
  m_window_start = at;
  setg(m_piece.get(), m_piece.get(), m_piece.get() + arrived);
  if (arrived == 0) return traits_type::eof();
  return traits_type::to_int_type(*gptr());
}

std::streamsize bounded_stream_buffer::xsgetn(char_type* out, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    if (gptr() < egptr()) {
      const std::streamsize take = std::min<std::streamsize>(count - done, egptr() - gptr());
      std::memcpy(out + done, gptr(), static_cast<size_t>(take));
      gbump(static_cast<int>(take));
      done += take;
      continue;
    }
    const int64_t at = position();
    const int64_t left = std::min<int64_t>(count - done, m_end - at);
    if (left <= 0) break;
    // Over a shared window only reads larger than any window go around it.
    const size_t direct =
        m_window_source != nullptr ? dump_stream_buffer::max_window : largest_piece;
    if (left < static_cast<int64_t>(direct)) {
      if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
      continue;
    }
    // A large read goes straight to the caller's memory.
    const size_t arrived = fetch(out + done, static_cast<size_t>(left), at);
    done += static_cast<std::streamsize>(arrived);
    m_window_start = at + static_cast<int64_t>(arrived);
    setg(nullptr, nullptr, nullptr);
    if (arrived < static_cast<size_t>(left)) break;
  }
  return done;
}

std::streamsize bounded_stream_buffer::showmanyc() {
  const int64_t left = m_end - position();
  return left > 0 ? static_cast<std::streamsize>(left) : -1;
}

void bounded_stream_buffer::move_to(int64_t position) {
  const int64_t fetched = egptr() - eback();
  if (eback() != nullptr && position >= m_window_start && position <= m_window_start + fetched) {
    setg(eback(), eback() + (position - m_window_start), egptr());
    return;
  }
  m_window_start = position;
  setg(nullptr, nullptr, nullptr);
}

bounded_stream_buffer::pos_type bounded_stream_buffer::seekoff(off_type offset,
                                                               std::ios_base::seekdir direction,
                                                               std::ios_base::openmode which) {
  int64_t base = 0;
  if (direction == std::ios_base::cur)
    base = position();
  else if (direction == std::ios_base::end)
    base = m_end;
  return seekpos(pos_type(base + static_cast<int64_t>(offset)), which);
}

bounded_stream_buffer::pos_type bounded_stream_buffer::seekpos(pos_type position,
                                                               std::ios_base::openmode which) {
  const auto target = static_cast<int64_t>(off_type(position));
  if ((which & std::ios_base::in) == 0 || target < 0) return pos_type(off_type(-1));
  move_to(target);
  return pos_type(target);
}
