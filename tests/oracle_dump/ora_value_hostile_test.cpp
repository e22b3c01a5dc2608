// Hostile values: size words that lie, lists without an end, lengths of
// gigabytes. Each gives a value or an error, reads no further than the
// stream and allocates no more than the bytes it holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TK/tk_exception.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_reader_th_factory.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_values.h"

namespace {

using reader_test::reader_fixture;

constexpr size_t kMiB = size_t{1} << 20;

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class HostileValues : public reader_fixture {
 protected:
  // Runs a decoder on the bytes through a dump stream; true when it gave
  // a value, false for a tk_exception that is no internal error.
  bool bounded(const std::string& bytes, const std::function<void(std::istream&)>& decode,
               std::streamoff* stopped_at = nullptr) {
    dump_stream stream(std::make_unique<dump_memory_source>(bytes));
    bool valued = false;
    {
      test_support::allocation_scope scope;
      try {
        decode(stream);
        valued = true;
      } catch (const tk_mail_assertion& e) {
        ADD_FAILURE() << "internal error: " << e.what();
      } catch (const tk_exception&) {
      }
      EXPECT_LE(scope.largest(), kMiB);
      EXPECT_LE(scope.peak(), 4 * kMiB);
    }
    EXPECT_LE(stream.buffer().fetched_bytes(), bytes.size());
    if (stopped_at != nullptr) {
      stream.clear();
      *stopped_at = stream.tellg();
    }
    return valued;
  }

  std::unique_ptr<ora_dump_reader_th> handler(uint32_t kind) {
    return ora_dump_reader_th_factory::create_token_handler(reader, 0, kind, "EXPORT:V08.01.07");
  }
};

TEST_F(HostileValues, ZeroSizesEndALongList) {
  std::streamoff stopped = 0;
  ole_variant value;
  EXPECT_TRUE(bounded(
      std::string(4, '\0'),
      [&](std::istream& in) { value = handler(10)->get_long_value(in, 0xFFFD, 0); }, &stopped));
  EXPECT_EQ(value.get_type(), VT_EMPTY);
  EXPECT_EQ(stopped, 2);
  for (uint32_t kind : {8u, 9u}) {
    EXPECT_TRUE(bounded(std::string(4, '\0'), [&](std::istream& in) {
      handler(kind)->get_longraw_value(in, 0xFFFD);
    }));
  }
}

TEST_F(HostileValues, EqualSizesRunningToTheEnd) {
  const std::string endless = dumpgen::le16(1000) + repeated(std::string(1000, 'x') + dumpgen::le16(1000), 250);
  EXPECT_FALSE(bounded(endless, [&](std::istream& in) { handler(10)->get_long_value(in, 0xFFFD, 0); }));
  for (uint32_t kind : {7u, 8u, 9u, 2u}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(bounded(endless, [&](std::istream& in) { handler(kind)->get_longraw_value(in, 0xFFFD); }));
  }
  EXPECT_FALSE(bounded(dumpgen::le16(0xFFFA) + dumpgen::le16(0xFFFA) + dumpgen::le32(0xFFFFFFF0) + endless,
                       [&](std::istream& in) {
                         uint32_t count = 0;
                         handler(10)->get_blob_value(in, count, VT_BLOB, 0);
                       }));
}

TEST_F(HostileValues, DeclaredTotalsAreNeverTrusted) {
  // A 0xFFFC total of 2^63 - 1 before 10 bytes.
  EXPECT_FALSE(bounded(dumpgen::le16(0xFFFC) + dumpgen::le64(0x7FFFFFFFFFFFFFFF) + std::string(10, '\x05'),
                       [&](std::istream& in) {
                         uint32_t count = 0;
                         handler(10)->get_blob_value(in, count, VT_BLOB, 0);
                       }));
  // A 0xFFFA total of 0xFFFFFFF0 over 100 bytes: the total is only a word.
  ole_variant value;
  EXPECT_TRUE(bounded(dumpgen::lob_equal_size(std::string(100, 'y'), 30, 0xFFFFFFF0u),
                      [&](std::istream& in) {
                        uint32_t count = 0;
                        value = handler(10)->get_blob_value(in, count, VT_BLOB, 0);
                        EXPECT_EQ(count, 100u);
                      }));
  EXPECT_EQ(value.get_type() & VT_ARRAY, VT_ARRAY);
  // A 32-bit value length over a few bytes.
  for (VARTYPE vartype : {VT_BSTR, VT_BLOB, VT_R8, VT_DATE}) {
    const int32_t code = vartype == VT_BLOB ? ora_code::raw
                         : vartype == VT_DATE ? ora_code::timestamp
                                              : ora_code::varchar2;
    EXPECT_FALSE(bounded("short", [&](std::istream& in) {
      handler(10)->get_ole_value(vartype, code, in, 0xFFFFFFF0u);
    })) << vartype;
  }
}

TEST_F(HostileValues, EmptyChunksAreStillBytes) {
  // 10,000 zero-length Data Pump CLOB chunks.
  std::streamoff stopped = 0;
  ole_variant value;
  uint32_t length = 7;
  EXPECT_TRUE(bounded(
      repeated(std::string("\x00\x00\x02\x01", 4), 9999) + std::string("\x00\x00\x09\x09", 4),
      [&](std::istream& in) { value = handler(2)->get_clob_value(in, length, 873); }, &stopped));
  EXPECT_EQ(value.get_type(), VT_EMPTY);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(stopped, 4 * 9999 + 2);
  // 100,000 marked LONG RAW chunks of no bytes.
  EXPECT_TRUE(bounded(repeated(std::string("\x03\x01\x00", 3), 100000),
                      [&](std::istream& in) { value = handler(9)->get_longraw_value(in, 0); }));
}

}  // namespace
