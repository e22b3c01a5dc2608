// The dump stream.
#include "oracle_dump/dump_stream.h"

#include "oracle_dump/adjust_delimiters.h"

dump_stream::dump_stream(std::unique_ptr<dump_source> source, size_t window)
    : std::istream(nullptr), m_buffer(std::move(source), window) {
  rdbuf(&m_buffer);
  imbue(make_dump_locale());
  // The library's read functions catch what a buffer throws and only set
  // badbit: asked to, they throw it on, so the user's Abort, an exit request
  // or a lack of memory leaves a read as it came.
  exceptions(std::ios_base::badbit);
}

dump_stream::~dump_stream() = default;

bool dump_stream_at_end(const std::istream& stream) {
  if (!stream.eof()) return false;
  const auto* buffer = dynamic_cast<const dump_stream_buffer*>(stream.rdbuf());
  return buffer == nullptr || !buffer->read_failed();
}
