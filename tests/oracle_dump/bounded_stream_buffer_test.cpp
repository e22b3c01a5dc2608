// The bounded view of a dump stream under a Data Pump row: whatever way a
// decoder reads (byte, piece, straight from the window), it gets the
// span's bytes and nothing at or beyond the span's end.
#include "oracle_dump/bounded_stream_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream_buffer.h"
#include "oracle_dump/ora_row_stream.h"

namespace {

std::string sample_bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 256) % 251);
  return bytes;
}

// Reads the rest of in as a value decoder would: pieces of growing sizes
// taken from the window when it holds them, otherwise read the ordinary
// way; single bytes in between.
std::string read_all(std::istream& in) {
  std::string got;
  for (size_t step = 1; step < 100000; ++step) {
    const size_t count = step % 7 == 0 ? 1 : step % 300 + 2;
    if (const char* bytes = ora_take_bytes(in, count)) {
      got.append(bytes, count);
      continue;
    }
    std::string piece(count, '\0');
    in.read(piece.data(), static_cast<std::streamsize>(count));
    got.append(piece, 0, static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  return got;
}

struct source_case {
  const char* label;
  size_t window;  // 0: a string buffer, read by copying
};

void PrintTo(const source_case& c, std::ostream* out) { *out << c.label; }

class BoundedStreamBuffer : public ::testing::TestWithParam<source_case> {
 protected:
  void SetUp() override {
    if (GetParam().window == 0) {
      m_source = std::make_unique<std::stringbuf>(m_bytes, std::ios_base::in);
    } else {
      m_source = std::make_unique<dump_stream_buffer>(
          std::make_unique<dump_memory_source>(m_bytes), GetParam().window);
    }
  }

  const std::string m_bytes = sample_bytes(20000);
  std::unique_ptr<std::streambuf> m_source;
  bounded_stream_buffer m_row;
};

TEST_P(BoundedStreamBuffer, every_way_of_reading_stops_at_the_span_end) {
  struct span {
    int64_t start;
    int64_t end;
  };
  for (const span s : std::vector<span>{{0, 1}, {5, 5}, {17, 300}, {100, 9000}, {0, 20000},
                                        {19990, 20000}, {4095, 4097}, {300, 299}}) {
    SCOPED_TRACE(std::to_string(s.start) + ".." + std::to_string(s.end));
    const int64_t end = std::max(s.start, s.end);
    const std::string expected = m_bytes.substr(static_cast<size_t>(s.start),
                                                static_cast<size_t>(end - s.start));
    // Twice over one buffer: a second span drops what the first left.
    for (int round = 0; round < 2; ++round) {
      m_row.attach(m_source.get(), s.start, s.end);
      std::istream in(&m_row);
      EXPECT_EQ(read_all(in), expected);
      EXPECT_EQ(m_row.position(), end);
      in.clear();
      EXPECT_EQ(ora_peek_bytes(in, 1), nullptr);
      EXPECT_EQ(m_row.sgetc(), std::char_traits<char>::eof());
    }
  }
}

TEST_P(BoundedStreamBuffer, window_hands_out_no_byte_of_the_end) {
  m_row.attach(m_source.get(), 1000, 1010);
  std::istream in(&m_row);
  ASSERT_EQ(m_row.sgetc(), static_cast<unsigned char>(m_bytes[1000]));
  EXPECT_EQ(ora_peek_bytes(in, 11), nullptr);  // one byte too many
  const char* all = ora_peek_bytes(in, 10);
  if (GetParam().window >= 10) {
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::string(all, 10), m_bytes.substr(1000, 10));
  }
  // Back into bytes already handed out, then on to the end.
  in.ignore(6);
  in.seekg(1002);
  EXPECT_EQ(m_row.position(), 1002);
  std::string rest(20, '\0');
  in.read(rest.data(), 20);
  EXPECT_EQ(in.gcount(), 8);
  EXPECT_EQ(rest.substr(0, 8), m_bytes.substr(1002, 8));
}

INSTANTIATE_TEST_SUITE_P(Sources, BoundedStreamBuffer,
                         ::testing::Values(source_case{"string_buffer", 0},
                                           source_case{"small_window", 16},
                                           source_case{"odd_window", 1000},
                                           source_case{"default_window",
                                                       dump_stream_buffer::default_window}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
