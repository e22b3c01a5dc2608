// The value decoders of the token handlers: Oracle's value formats from
// their published byte examples, text in the dump's character sets, and
// the chunk lists of LONG, LONG RAW and LOB values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TK/tk_exception.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_reader_th_factory.h"
#include "oracle_dump/ora_number.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "platform/c_locale_numbers.h"
#include "platform/code_page.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_values.h"
#include "tests/support/log_capture.h"

namespace {

using reader_test::reader_fixture;

// "C2 02 18 2E" as bytes.
std::string hex(const std::string& text) {
  std::string bytes;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  return bytes;
}

std::string decimal_text(const ole_variant& value) { return value.to_string(); }

std::vector<uint8_t> bytes_of(const ole_variant& value) {
  const uint8_t* data = nullptr;
  std::string holder;
  const size_t count = value.get_bytes(&data, holder);
  return std::vector<uint8_t>(data, data + count);
}

std::vector<uint8_t> bytes_of(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

class Decoders : public reader_fixture {
 protected:
  std::unique_ptr<ora_dump_reader_th> handler(uint32_t kind = 10) {
    return ora_dump_reader_th_factory::create_token_handler(reader, 0, kind, "EXPORT:V08.01.07");
  }

  // The value of bytes in a column, with the stream position after it.
  ole_variant decode(VARTYPE vartype, int32_t code, const std::string& bytes,
                     std::streamoff* consumed = nullptr) {
    std::istringstream in(bytes + "\x7E");
    ole_variant value = handler()->get_ole_value(vartype, code, in, static_cast<uint32_t>(bytes.size()));
    if (consumed != nullptr) *consumed = in.tellg();
    return value;
  }

  // Reads a header with the given CHAR and NCHAR sets.
  void use_charsets(uint16_t char_set, uint16_t nchar_set) {
    dumpgen::classic_header header;
    header.session_charset = char_set;
    header.char_charset = char_set;
    header.nchar_charset = nchar_set;
    read_bytes(dumpgen::classic_header_bytes(header));
  }
};

void expect_error(const std::function<void()>& action, const char* message, int kind) {
  try {
    action();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const tk_mail_assertion& e) {
    ADD_FAILURE() << "internal error " << e.what();
  } catch (const tk_exception& e) {
    EXPECT_STREQ(e.what(), message);
    EXPECT_EQ(e.get_kind(), kind);
  }
}

/* NUMBER */

TEST_F(Decoders, NumbersExactly) {
  struct number_case {
    const char* bytes;
    VARTYPE kind;
    const char* text;
  };
  // Oracle's published examples and the format's corner cases; the kinds
  // of C2 02, C0 33, 3D 64 4E 38 66 (was a double) and CB 02 (was 0.0)
  // are superseded.
  const number_case cases[] = {
      {"80", VT_I4, "0"},
      {"80 00 00", VT_I4, "0"},
      {"C1 02", VT_DECIMAL, "1"},
      {"C1 06", VT_DECIMAL, "5"},
      {"C1 15", VT_DECIMAL, "20"},
      {"C2 02", VT_DECIMAL, "100"},
      {"C2 09", VT_DECIMAL, "800"},
      {"C2 4A 46", VT_DECIMAL, "7369"},
      {"C2 02 18 2E", VT_DECIMAL, "123.45"},
      {"C1 02 33", VT_DECIMAL, "1.5"},
      {"C0 33", VT_DECIMAL, "0.5"},
      {"C3 02 2E", VT_DECIMAL, "14500"},
      {"C3 0D 23 22", VT_DECIMAL, "123433"},
      {"C4 0D 23 39 4F", VT_DECIMAL, "12345678"},
      {"BE 2E 3D", VT_DECIMAL, "0.0000456"},
      {"CB 02", VT_DECIMAL, "100000000000000000000"},
      {"3E 64 66", VT_DECIMAL, "-1"},
      {"3E 5F 66", VT_DECIMAL, "-6"},
      {"3D 64 4E 38 66", VT_DECIMAL, "-123.45"},
      {"3C 59 43 44 66", VT_DECIMAL, "-123433"},
      {"3D 64 4E 3A 47 66", VT_DECIMAL, "-123.433"},
      {"3B 59 43 2D 17 66", VT_DECIMAL, "-12345678"},
      // Twenty digits leave no room for the terminator.
      {"3A 64 64 64 64 64 64 64 64 64 64 64 64 64 64 64 64 64 64 64 5F", VT_BSTR,
       "-101010101.010101010101010101010101010106"},
  };
  for (const number_case& c : cases) {
    SCOPED_TRACE(c.bytes);
    for (VARTYPE column : {VT_DECIMAL, VT_R8}) {
      const ole_variant value = decode(column, ora_code::number, hex(c.bytes));
      EXPECT_EQ(value.get_type(), c.kind);
      EXPECT_EQ(decimal_text(value), c.text);
    }
  }
  const ole_variant one_and_a_half = decode(VT_DECIMAL, ora_code::number, hex("C1 02 33"));
  EXPECT_EQ(one_and_a_half.src.decVal.Lo64, 150u);
  EXPECT_EQ(one_and_a_half.src.decVal.scale, 2);
}

// The quick form gives decode's value wherever it answers, and leaves the
// rest (infinities, long and damaged numbers) to decode.
TEST(NumberQuickForm, AgreesWithDecode) {
  const char* const cases[] = {
      "80",
      "80 00 00",
      "80 05",
      "C1 02",
      "C2 02 18 2E",
      "C0 33",
      "BE 2E 3D",
      "CB 02",
      "3E 64 66",
      "3D 64 4E 38 66",
      "3E 5F",
      "3E 66",
      "00",
      "FF 65",
      "C1",
      // 28 and 30 digits, a tiny fraction, a huge exponent.
      "CE 0D 23 39 4F 0D 23 39 4F 0D 23 39 4F 0D 23",
      "CF 0D 23 39 4F 0D 23 39 4F 0D 23 39 4F 0D 23 02",
      "A0 02",
      "FE 02",
      "31 64 66",
      // Eight, nine and ten digits, either sign; a bad digit first, second
      // and ninth.
      "C5 02 03 04 05 06 07 08 09",
      "C5 02 03 04 05 06 07 08 09 0A",
      "C9 02 03 04 05 06 07 08 09 0A 0B",
      "3A 64 63 62 61 60 5F 5E 5D 5C 66",
      "C2 66 02",
      "C2 02 66",
      "C5 02 03 04 05 06 07 08 09 66",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const std::string bytes = hex(text);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    DECIMAL quick{};
    bool zero = false;
    bool answered = false;
    try {
      answered = ora_number::decode_small(data, bytes.size(), quick, zero);
    } catch (const tk_exception&) {
      EXPECT_THROW(ora_number::decode(data, bytes.size()), tk_exception);
      continue;
    }
    if (!answered) continue;
    const ole_variant value = ora_number::decode(data, bytes.size());
    if (zero) {
      EXPECT_EQ(value.get_type(), VT_I4);
      EXPECT_EQ(value.to_string(), "0");
    } else {
      ASSERT_EQ(value.get_type(), VT_DECIMAL);
      EXPECT_EQ(std::memcmp(&value.src.decVal.scale, &quick.scale, sizeof(DECIMAL) - 2), 0);
    }
  }
  // A known form the quick way must answer: the common case it is for.
  DECIMAL quick{};
  bool zero = true;
  const std::string price = hex("C2 02 18 2E");
  EXPECT_TRUE(ora_number::decode_small(reinterpret_cast<const uint8_t*>(price.data()), price.size(),
                                       quick, zero));
  EXPECT_FALSE(zero);
  EXPECT_EQ(quick.scale, 2);
  EXPECT_EQ(quick.Lo64, 12345u);
}

TEST_F(Decoders, NumbersBeyondTheDecimal) {
  // What a DECIMAL cannot hold (over 29 digits, or a scale over 28) is the
  // exact text of the digits, positional up to 65 digits, never a double.
  struct wide_case {
    std::string number;  // as dumpgen writes it
    VARTYPE kind;
    std::string text;
    double nearest;
  };
  const std::string nines38(38, '9');
  const wide_case cases[] = {
      // 10^19 and 2^63 pass a BIGINT but fit a DECIMAL.
      {"10000000000000000000", VT_DECIMAL, "10000000000000000000", 1e19},
      {"9223372036854775808", VT_DECIMAL, "9223372036854775808", 9223372036854775808.0},
      {"12345678901234567890123456789", VT_DECIMAL, "12345678901234567890123456789",
       12345678901234567890123456789.0},
      // was: the nearest double
      {nines38, VT_BSTR, nines38, 1e38},
      {"-" + nines38, VT_BSTR, "-" + nines38, -1e38},
      {"12345678901234567890123456789012345678", VT_BSTR, "12345678901234567890123456789012345678",
       12345678901234567890123456789012345678.0},
      {"1234567890123456789012345678.9012345678", VT_BSTR,
       "1234567890123456789012345678.9012345678", 1234567890123456789012345678.9012345678},
      {"-0.00000000000000000000000000000012", VT_BSTR, "-0.00000000000000000000000000000012",
       -1.2e-31},
      // Twenty base-100 digits of a negative number carry no terminator;
      // the last one is a digit of the value.
      {"-9007199254740993.000000000000000000000001", VT_BSTR,
       "-9007199254740993.000000000000000000000001", -9007199254740994.0},
  };
  for (const wide_case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string bytes = dumpgen::oracle_number(c.number);
    const ole_variant value = decode(VT_DECIMAL, ora_code::number, bytes);
    ASSERT_EQ(value.get_type(), c.kind);
    EXPECT_EQ(decimal_text(value), c.text);
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_EQ(ora_number::decode_double(raw, bytes.size()), c.nearest);
  }

  // First bytes 81 and 82 are positive exponents, not negative numbers;
  // beyond 65 digits the text takes an exponent.
  const ole_variant tiny = decode(VT_R8, ora_code::number, hex("81 02"));
  ASSERT_EQ(tiny.get_type(), VT_BSTR);
  EXPECT_EQ(decimal_text(tiny), "1e-128");
  const ole_variant small = decode(VT_R8, ora_code::number, hex("82 0B"));
  EXPECT_EQ(decimal_text(small), "1e-125");
  EXPECT_EQ(decimal_text(decode(VT_R8, ora_code::number, hex("FF 02"))), "1e124");
  const std::string huge = hex("FF 02");
  EXPECT_EQ(ora_number::decode_double(reinterpret_cast<const uint8_t*>(huge.data()), huge.size()),
            1e124);

  // Oracle's infinities.
  EXPECT_EQ(decode(VT_R8, ora_code::number, hex("FF 65")).src.dblVal, INFINITY);
  EXPECT_EQ(decode(VT_R8, ora_code::number, hex("00")).src.dblVal, -INFINITY);
  // A NUMBER of no bytes is NULL.
  EXPECT_EQ(decode(VT_R8, ora_code::number, "").get_type(), VT_EMPTY);
}

TEST_F(Decoders, DamagedNumbers) {
  // Digits out of range, too many bytes, and the shapes Oracle never
  // writes: zero's exponent before digits, a negative number of fewer
  // than 20 digits without its terminator, a first or last digit 0.
  for (const char* bytes : {"C1", "3E 66", "C1 00", "C1 66", "3E 01 66", "C1 65 02",
                            "C1 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02",
                            "80 09", "3E 5F", "3D 5D", "C2 01 09", "C2 09 01", "3D 65 5D 66",
                            "3D 5D 65 66"}) {
    SCOPED_TRACE(bytes);
    expect_error([&] { decode(VT_R8, ora_code::number, hex(bytes)); },
                 "Can't read record. Number error.", tk_continuable);
  }
}

TEST_F(Decoders, IntegerColumns) {
  struct integer_case {
    VARTYPE column;
    std::string number;
    int64_t value;
  };
  const integer_case fits[] = {
      {VT_I1, "127", 127},
      {VT_I1, "-128", -128},
      {VT_I1, "0", 0},
      {VT_I2, "0", 0},
      {VT_I2, "-32768", -32768},
      {VT_I4, "0", 0},
      {VT_I4, "-123.45", -123},
      {VT_I4, "2147483647", 2147483647},
      {VT_I8, "9223372036854775807", INT64_MAX},
      {VT_I8, "-9223372036854775808", INT64_MIN},
      {VT_I8, "0", 0},
      {VT_I8, "7369", 7369},
  };
  for (const integer_case& c : fits) {
    SCOPED_TRACE(c.number);
    const ole_variant value = decode(c.column, ora_code::number, dumpgen::oracle_number(c.number));
    ASSERT_EQ(value.get_type(), c.column);
    EXPECT_EQ(value.get_type() == VT_I8 ? value.i8 : int64_t{value.to_long()}, c.value);
  }
  // Tiny values round to 0 through the double.
  EXPECT_EQ(decode(VT_I1, ora_code::number, hex("81 02")).to_long(), 0);
  // Values beyond the column's range stay exact, never 0 or a wrapped
  // number, for the writer to refuse their row (was: 0 in VT_I8 columns,
  // then an error that ended the table).
  struct beyond_case {
    VARTYPE column;
    std::string number;
    VARTYPE kind;
  };
  const beyond_case beyond[] = {
      {VT_I8, "9223372036854775808", VT_DECIMAL},
      {VT_I8, "-9223372036854775809", VT_DECIMAL},
      {VT_I8, "100000000000000000000", VT_DECIMAL},
      {VT_I8, "12345678901234567890123456789012345678", VT_BSTR},
      {VT_I1, "128", VT_DECIMAL},
      {VT_I2, "32768", VT_DECIMAL},
      {VT_I4, "2147483648", VT_DECIMAL},
  };
  for (const beyond_case& c : beyond) {
    SCOPED_TRACE(c.number);
    const ole_variant value = decode(c.column, ora_code::number, dumpgen::oracle_number(c.number));
    EXPECT_EQ(value.get_type(), c.kind);
    EXPECT_EQ(decimal_text(value), c.number);
  }
  EXPECT_EQ(decimal_text(decode(VT_I8, ora_code::number, hex("CB 02"))), "100000000000000000000");
  EXPECT_EQ(decode(VT_I4, ora_code::number, "").get_type(), VT_EMPTY);
}

TEST_F(Decoders, IntegerConversionRefusesWhatTheTypeCannotHold) {
  struct integer_case {
    VARTYPE column;
    std::string number;
    int64_t value;
  };
  const integer_case beyond[] = {
      {VT_I8, "9223372036854775808", 0},
      {VT_I8, "-9223372036854775809", 0},
      {VT_I8, "100000000000000000000", 0},
      {VT_I8, "12345678901234567890123456789012345678", 0},
      {VT_I1, "128", 0},
      {VT_I2, "32768", 0},
      {VT_I4, "2147483648", 0},
  };
  for (const integer_case& c : beyond) {
    SCOPED_TRACE(c.number);
    const std::string bytes = dumpgen::oracle_number(c.number);
    ole_variant value =
        ora_number::decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_THROW(ora_number::to_integer(value, c.column), ole_cast_exception);
  }
}

/* DATE, TIMESTAMP, INTERVAL */

struct date_fields {
  int year, month, day, hour, minute, second, microseconds;
};

void expect_date(const ole_variant& value, const date_fields& f) {
  ASSERT_EQ(value.get_type(), VT_DATE);
  const SYSTEMTIME& t = value.date.src;
  EXPECT_EQ(t.wYear, f.year);
  EXPECT_EQ(t.wMonth, f.month);
  EXPECT_EQ(t.wDay, f.day);
  EXPECT_EQ(t.wHour, f.hour);
  EXPECT_EQ(t.wMinute, f.minute);
  EXPECT_EQ(t.wSecond, f.second);
  EXPECT_EQ(value.date.microseconds, f.microseconds);
  EXPECT_EQ(t.wMilliseconds, f.microseconds / 1000);
}

TEST_F(Decoders, Dates) {
  struct dated {
    const char* bytes;
    date_fields fields;
  };
  const dated cases[] = {
      {"78 6E 01 01 01 01 01", {2010, 1, 1, 0, 0, 0, 0}},
      {"78 6E 0C 1F 18 3C 3C", {2010, 12, 31, 23, 59, 59, 0}},
      {"77 B4 0C 11 01 01 01", {1980, 12, 17, 0, 0, 0, 0}},
      {"78 6E 0C 1F", {2010, 12, 31, 0, 0, 0, 0}},
      {"64 65 01 01 01 01 01", {1, 1, 1, 0, 0, 0, 0}},
      {"C7 C7 0C 1F 18 3C 3C", {9999, 12, 31, 23, 59, 59, 0}},
  };
  for (const dated& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::streamoff consumed = 0;
    const std::string bytes = hex(c.bytes);
    expect_date(decode(VT_DATE, ora_code::date, bytes, &consumed), c.fields);
    EXPECT_EQ(consumed, static_cast<std::streamoff>(bytes.size()));
  }
  EXPECT_EQ(decode(VT_DATE, ora_code::date, hex("78 6E 0C 1F")).date.type, ole_date::pure_date);
  EXPECT_EQ(decode(VT_DATE, ora_code::date, dumpgen::oracle_date(1980, 12, 17)).to_string(),
            "1980-12-17");
  // Dates before Christ, in the first century too, and a damaged century
  // beyond 9999 come as their text, which no date column takes: never as a
  // NULL.
  const std::pair<std::string, std::string> unheld[] = {
      {dumpgen::oracle_date(-44, 3, 15), "-0044-03-15 00:00:00"},
      {dumpgen::oracle_date(-1044, 3, 15), "-1044-03-15 00:00:00"},
      {dumpgen::oracle_date(-4712, 3, 15), "-4712-03-15 00:00:00"},
      {hex("35 58 03 0F"), "-4712-03-15"},
      {hex("CA 64 01 02 01 01 01"), "10200-01-02 00:00:00"}};
  for (const auto& [bytes, text] : unheld) {
    const ole_variant value = decode(VT_DATE, ora_code::date, bytes);
    EXPECT_EQ(value.get_type(), VT_BSTR) << text;
    EXPECT_EQ(value.to_string(), text);
  }
}

TEST_F(Decoders, DamagedDates) {
  for (const char* bytes : {"78 6E 0D 01 01 01 01", "78 6E 00 01 01 01 01", "78 6E 02 1E 01 01 01",
                            "78 6E 01 01 19 01 01", "78 6E 01 01 01 3E 01", "78 D0 01 01 01 01 01"}) {
    SCOPED_TRACE(bytes);
    expect_error([&] { decode(VT_DATE, ora_code::date, hex(bytes)); },
                 "Can't read record. Date error.", tk_continuable);
  }
  test_support::log_capture log(3);
  std::istringstream in("12345678");
  in.seekg(2);
  expect_error([&] { handler()->get_datetime_value(in, 5); }, "Can't read record. Date error.",
               tk_continuable);
  EXPECT_TRUE(log.has_line("Date reading error, pos: 2"));
  EXPECT_EQ(in.tellg(), std::streampos(2));
}

TEST_F(Decoders, Timestamps) {
  // 123456789 ns keep their microseconds (was: 123 milliseconds).
  const ole_variant fraction = decode(VT_DATE, ora_code::timestamp, hex("78 6E 01 01 01 01 01 07 5B CD 15"));
  expect_date(fraction, {2010, 1, 1, 0, 0, 0, 123456});
  EXPECT_EQ(fraction.to_string(), "2010-01-01 00:00:00.123456");
  expect_date(decode(VT_DATE, ora_code::timestamp, hex("78 6E 01 01 01 01 01")), {2010, 1, 1, 0, 0, 0, 0});
  // The zone bytes of TIMESTAMP WITH TIME ZONE are read and not used.
  std::streamoff consumed = 0;
  const std::string zoned = dumpgen::oracle_timestamp(2024, 2, 29, 13, 14, 15, 999999999, true, hex("D0 3C"));
  expect_date(decode(VT_DATE, ora_code::timestamp, zoned, &consumed), {2024, 2, 29, 13, 14, 15, 999999});
  EXPECT_EQ(consumed, 13);
  for (size_t length : {6u, 255u}) {
    SCOPED_TRACE(length);
    std::istringstream in(std::string(300, '\x78'));
    expect_error([&] { handler()->get_timestamp_value(in, static_cast<uint32_t>(length)); },
                 "Can't read record. Date error.", tk_continuable);
    EXPECT_EQ(in.tellg(), std::streampos(0));
  }
  expect_error([&] { decode(VT_DATE, ora_code::timestamp, hex("78 6E 01 01 01 01 01 3B 9A CA 00")); },
               "Can't read record. Date error.", tk_continuable);
}

TEST_F(Decoders, Intervals) {
  struct interval_case {
    std::string bytes;
    const char* text;
  };
  const interval_case cases[] = {
      {hex("80 00 00 03 40 41 42 A9 B9 27 00"), "3 04:05:06.700000"},
      {dumpgen::oracle_interval_ds(3, 4, 5, 6, 700000000), "3 04:05:06.700000"},
      {dumpgen::oracle_interval_ds(-3, -4, -5, -6, -700000000), "-3 04:05:06.700000"},
      {dumpgen::oracle_interval_ds(0, -1, 0, 0, 0), "-0 01:00:00.000000"},
      {dumpgen::oracle_interval_ds(0, 0, 0, 0, 0), "0 00:00:00.000000"},
      {dumpgen::oracle_interval_ds(999999999, 23, 59, 59, 999999999), "999999999 23:59:59.999999"},
      {dumpgen::oracle_interval_ym(2, 3), "2-03"},
      {dumpgen::oracle_interval_ym(-1, -6), "-1-06"},
      {dumpgen::oracle_interval_ym(0, 11), "0-11"},
  };
  for (const interval_case& c : cases) {
    const ole_variant value = decode(VT_BSTR, ora_code::interval, c.bytes);
    EXPECT_EQ(value.get_type(), VT_BSTR);
    EXPECT_EQ(value.to_string(), c.text);
  }
  for (const std::string& damaged :
       {dumpgen::oracle_interval_ds(3, -4, 5, 6, 0), dumpgen::oracle_interval_ds(0, 24, 0, 0, 0),
        dumpgen::oracle_interval_ym(1, 12), dumpgen::oracle_interval_ym(-1, 6), hex("80 00 00 03 40 41 42")}) {
    expect_error([&] { decode(VT_BSTR, ora_code::interval, damaged); },
                 "Can't read record. Interval error.", tk_continuable);
  }
}

/* BINARY_FLOAT and BINARY_DOUBLE */

TEST_F(Decoders, BinaryFloats) {
  struct float_case {
    std::string bytes;
    double value;
  };
  const float_case cases[] = {
      {hex("BF 80 00 00"), 1.0},
      {hex("BF F0 00 00 00 00 00 00"), 1.0},
      {hex("40 7F FF FF"), -1.0},
      {hex("40 0F FF FF FF FF FF FF"), -1.0},
      {dumpgen::oracle_binary_float(-2.5f), -2.5},
      {dumpgen::oracle_binary_double(-2.5), -2.5},
      {dumpgen::oracle_binary_double(1e300), 1e300},
      {dumpgen::oracle_binary_double(-1e-300), -1e-300},
      {dumpgen::oracle_binary_float(0.15625f), 0.15625},
      {dumpgen::oracle_binary_double(-0.0), -0.0},
  };
  for (const float_case& c : cases) {
    const ole_variant value = decode(VT_R8, ora_code::binary_float, c.bytes);
    ASSERT_EQ(value.get_type(), VT_R8);
    EXPECT_EQ(value.src.dblVal, c.value);
    EXPECT_EQ(std::signbit(value.src.dblVal), std::signbit(c.value));
  }
  // Zero is the integer 0, as a NUMBER zero is.
  for (const char* zero : {"80 00 00 00", "80 00 00 00 00 00 00 00"}) {
    const ole_variant value = decode(VT_R8, ora_code::binary_float, hex(zero));
    EXPECT_EQ(value.get_type(), VT_I4) << zero;
    EXPECT_EQ(value.to_string(), "0") << zero;
  }
  EXPECT_EQ(dumpgen::oracle_binary_float(-1.0f), hex("40 7F FF FF"));
  expect_error([&] { decode(VT_R8, ora_code::binary_float, hex("BF 80 00")); },
               "Can't read record. Number error.", tk_continuable);
}

/* Text */

TEST_F(Decoders, TextInTheDumpsCharacterSets) {
  use_charsets(178, 2000);  // WE8MSWIN1252, AL16UTF16
  auto th = handler();
  struct text_case {
    int32_t code;
    std::string bytes;
    const wchar_t* text;
  };
  const text_case cases[] = {
      {ora_code::varchar2, "caf\xE9", L"caf\u00E9"},
      {ora_code::char_, "\xE9  ", L"\u00E9  "},
      {ora_code::long_, "\xE9", L"\u00E9"},
      {ora_code::nvarchar2, hex("00 E9 04 14"), L"\u00E9\u0414"},
      {ora_code::nchar, hex("00 41"), L"A"},
  };
  for (const text_case& c : cases) {
    std::istringstream in(c.bytes);
    const ole_variant value = th->get_string_value(in, static_cast<uint32_t>(c.bytes.size()), c.code);
    EXPECT_EQ(value.to_wstring(), c.text) << c.code;
  }
  // A classic LONG has no charset id of its own: the dump's set (was code
  // page 0, the process's).
  std::istringstream long_value("\xE9t\xE9");
  EXPECT_EQ(th->get_long_value(long_value, 3, 0).to_wstring(), L"\u00E9t\u00E9");
}

TEST_F(Decoders, TwoChunkVarchar2InTheDumpsSet) {
  use_charsets(873, 2000);  // AL32UTF8
  // The process code page must not matter (was: code page 0).
  struct ansi_1252 {
    ansi_1252() { platform::set_ansi_code_page(1252); }
    ~ansi_1252() { platform::set_ansi_code_page(platform::cp_utf8); }
  } scoped;
  // The two-byte "é" is split between the chunks.
  std::istringstream in("caf\xC3" + dumpgen::le16(6) + "\xA9 ol\xC3\xA9!");
  const ole_variant value = handler()->get_multi_string_value(in, 4, ora_code::varchar2);
  EXPECT_EQ(value.to_wstring(), L"caf\u00E9 ol\u00E9");
  EXPECT_EQ(in.tellg(), std::streampos(12));
}

TEST_F(Decoders, DataPumpClobChunks) {
  auto th = handler(2);
  uint32_t length = 0;
  std::istringstream plain("\x05hello\x02\x01\x03" "abc\x09\x09");
  EXPECT_EQ(th->get_clob_value(plain, length, 873).to_wstring(), L"helloabc");
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(plain.tellg(), std::streampos(12));

  std::istringstream latin("\x05h\xE9llo\x02\x01\x03" "abc\x09\x09");
  EXPECT_EQ(th->get_clob_value(latin, length, 178).to_wstring(), L"h\u00E9lloabc");

  std::istringstream utf8(dumpgen::clob_chunks({"h\xC3\xA9", std::string(300, 'x')}, "\x06\x14"));
  EXPECT_EQ(th->get_clob_value(utf8, length, 871).to_wstring(), L"h\u00E9" + std::wstring(300, L'x'));
  EXPECT_EQ(length, 303u);

  std::istringstream utf16(dumpgen::clob_chunks({hex("00 68 00 E9")}));
  EXPECT_EQ(th->get_clob_value(utf16, length, 2000).to_wstring(), L"h\u00E9");

  // FF ends the value; a zero byte before a length is skipped once.
  std::istringstream ended(std::string("\x00\x02" "ab\x03\x02\xFF" "zz", 8));
  EXPECT_EQ(th->get_clob_value(ended, length, 873).to_wstring(), L"ab");
  EXPECT_EQ(ended.tellg(), std::streampos(7));
}

/* LONG, LONG RAW and LOB chunk lists */

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

TEST_F(Decoders, LongChunkLists) {
  auto th = handler();
  struct long_case {
    std::string list;
    size_t length;
  };
  const long_case cases[] = {
      {dumpgen::le16(32760) + pattern(32760) + dumpgen::le16(32760) + pattern(32760) +
           dumpgen::le16(16) + pattern(16),
       65536},
      {dumpgen::le16(32760) + pattern(32760) + dumpgen::le16(0), 32760},
      {dumpgen::equal_size_list(pattern(100), 30), 100},
      {dumpgen::equal_size_list(pattern(90), 30), 90},
      {dumpgen::equal_size_list(pattern(7), 30), 7},
  };
  for (const long_case& c : cases) {
    std::istringstream in(c.list + "\x7E");
    const ole_variant value = th->get_long_value(in, 0xFFFD, 0);
    EXPECT_EQ(value.to_wstring().size(), c.length);
    EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(c.list.size()));
  }
  std::istringstream none("");
  EXPECT_EQ(th->get_long_value(none, 0, 0).get_type(), VT_EMPTY);
}

TEST_F(Decoders, LongRawForms) {
  const std::string tail = "\x01\x02";
  struct form_case {
    uint32_t kind;
    size_t size;
    dumpgen::long_raw_form form;
  };
  // 100 bytes end on a short chunk, which every form follows with 2 bytes;
  // 90 bytes end on a size of 0, which only version 7 follows with them.
  const form_case cases[] = {
      {7, 100, dumpgen::long_raw_form::v7}, {8, 100, dumpgen::long_raw_form::v8},
      {9, 100, dumpgen::long_raw_form::v9}, {10, 100, dumpgen::long_raw_form::v9},
      {2, 100, dumpgen::long_raw_form::v9}, {7, 90, dumpgen::long_raw_form::v7},
      {8, 90, dumpgen::long_raw_form::v8},  {10, 90, dumpgen::long_raw_form::v9},
  };
  for (const form_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.size));
    const std::string list = dumpgen::long_raw_list(pattern(c.size), 30, c.form, tail);
    std::istringstream in(list + "\x7E");
    const ole_variant value = handler(c.kind)->get_longraw_value(in, 0xFFFD);
    EXPECT_EQ(bytes_of(value), bytes_of(pattern(c.size)));
    EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(list.size()));
  }
  // One chunk: an empty byte string, not the empty value, for no bytes.
  std::istringstream single("xyz");
  const ole_variant raw = handler(8)->get_longraw_value(single, 3);
  EXPECT_EQ(bytes_of(raw), bytes_of(std::string("xyz")));
  std::istringstream nothing("");
  const ole_variant empty = handler(7)->get_longraw_value(nothing, 0);
  EXPECT_NE(empty.get_type(), VT_EMPTY);
  EXPECT_TRUE(bytes_of(empty).empty());
}

TEST_F(Decoders, MarkedLongRawChunks) {
  struct marked_case {
    uint16_t marker;
    std::vector<std::string> chunks;
  };
  const marked_case cases[] = {
      {0x0301, {pattern(10), pattern(20), pattern(3)}},
      {0x0601, {pattern(10), pattern(300)}},
      {0x09F1, {pattern(254), pattern(253), pattern(254)}},
      {0x0301, {pattern(10)}},
  };
  for (const marked_case& c : cases) {
    const std::string list = dumpgen::marked_chunks(c.chunks, c.marker);
    std::string all;
    for (const std::string& chunk : c.chunks) all += chunk;
    for (uint32_t kind : {9u, 10u, 2u}) {
      SCOPED_TRACE(kind);
      // Another marker ends the list and stays in the stream.
      std::istringstream in(list + hex("03 02 05"));
      const ole_variant value =
          handler(kind)->get_longraw_value(in, static_cast<uint32_t>(c.chunks[0].size()));
      EXPECT_EQ(bytes_of(value), bytes_of(all));
      EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(list.size()));
      // The end of the stream ends it too.
      std::istringstream at_end(list);
      EXPECT_EQ(bytes_of(handler(kind)->get_longraw_value(at_end, static_cast<uint32_t>(c.chunks[0].size()))),
                bytes_of(all));
    }
  }
}

TEST_F(Decoders, LobsAfterTheRow) {
  auto th = handler();
  const std::string bytes = pattern(1000);
  struct lob_case {
    std::string lob;
    size_t size;
    uint32_t count;
  };
  const lob_case cases[] = {
      {dumpgen::lob_inline(pattern(5)), 5, 0},
      {dumpgen::lob_sized(bytes, 300), 1000, 1000},
      {dumpgen::lob_sized(bytes, 1000), 1000, 1000},
      {dumpgen::lob_equal_size(bytes, 300), 1000, 1000},
      {dumpgen::lob_equal_size(bytes, 250), 1000, 1000},
      {dumpgen::lob_equal_size(bytes, 300, 0x10000), 1000, 1000},
  };
  for (const lob_case& c : cases) {
    std::istringstream in(c.lob + "\x7E");
    uint32_t count = 7;
    const ole_variant value = th->get_blob_value(in, count, VT_BLOB, 0);
    EXPECT_EQ(bytes_of(value), bytes_of(pattern(c.size)));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(c.lob.size()));
  }
  std::istringstream none(dumpgen::le16(0));
  uint32_t count = 7;
  EXPECT_EQ(th->get_blob_value(none, count, VT_BLOB, 0).get_type(), VT_EMPTY);
  EXPECT_EQ(count, 0u);
  // A 0xFFFC list stops at its total.
  std::istringstream stops(dumpgen::lob_sized(bytes, 300, 600) + "\x7E");
  EXPECT_EQ(bytes_of(th->get_blob_value(stops, count, VT_BLOB, 0)), bytes_of(pattern(600)));
  EXPECT_EQ(count, 600u);
  EXPECT_EQ(stops.get(), 0x2C);  // the size word of the chunk after the total
}

TEST_F(Decoders, ClobTextAfterTheRow) {
  use_charsets(178, 2000);
  struct clob_case {
    uint32_t kind;
    uint16_t charset;
    std::string bytes;
  };
  const clob_case cases[] = {
      {10, 873, hex("00 68 00 E9")},  // byte-swapped handlers: big-endian
      {9, 873, hex("68 00 E9 00")},   // version 9 keeps the bytes as they are
      {9, 2000, hex("00 68 00 E9")},  // 2000 is always big-endian
      {10, 0, "h\xE9"},               // no charset id: the dump's set
      {10, 178, "h\xE9"},
  };
  for (const clob_case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::istringstream in(dumpgen::lob_inline(c.bytes));
    uint32_t count = 0;
    EXPECT_EQ(handler(c.kind)->get_blob_value(in, count, VT_BSTR, c.charset).to_wstring(),
              L"h\u00E9");
  }
}

TEST_F(Decoders, ListsCutShort) {
  auto th = handler();
  const std::string cut_lists[] = {
      dumpgen::le16(100) + pattern(50),
      dumpgen::le16(100) + pattern(100) + "\x64",
      dumpgen::le16(30) + pattern(30) + dumpgen::le16(30) + pattern(29),
  };
  for (const std::string& list : cut_lists) {
    std::istringstream long_in(list);
    expect_error([&] { th->get_long_value(long_in, 0xFFFD, 0); }, "Unexpected EOF", tk_error);
    for (uint32_t kind : {7u, 8u, 9u}) {
      std::istringstream raw_in(list);
      expect_error([&] { handler(kind)->get_longraw_value(raw_in, 0xFFFD); }, "Unexpected EOF",
                   tk_error);
    }
  }
  const std::string cut_lobs[] = {
      dumpgen::lob_sized(pattern(1000), 300).substr(0, 500),
      dumpgen::lob_equal_size(pattern(1000), 300).substr(0, 500),
      dumpgen::lob_sized(pattern(10), 10).substr(0, 6),
      dumpgen::le16(0xFFFA),
  };
  for (const std::string& lob : cut_lobs) {
    std::istringstream in(lob);
    uint32_t count = 0;
    expect_error([&] { th->get_blob_value(in, count, VT_BLOB, 0); }, "Unexpected EOF", tk_error);
  }
  // v7's two bytes after the last chunk belong to the list.
  std::istringstream no_tail(dumpgen::equal_size_list(pattern(90), 30));
  expect_error([&] { handler(7)->get_longraw_value(no_tail, 0xFFFD); }, "Unexpected EOF", tk_error);
  std::istringstream clob("\x05he");
  uint32_t length = 0;
  expect_error([&] { th->get_clob_value(clob, length, 873); }, "Unexpected EOF", tk_error);
}

/* The choice of decoder */

TEST_F(Decoders, DispatchByColumnType) {
  std::streamoff consumed = 0;
  EXPECT_EQ(decode(VT_R4, ora_code::number, "abcd", &consumed).to_string(), "VT_R4");
  EXPECT_EQ(consumed, 4);
  // FLOAT(p) columns hold NUMBER bytes: a FLOAT(126) value of a real dump,
  // whose row descriptor gives the column Oracle's NUMBER type.
  EXPECT_EQ(decode(VT_R8, ora_code::number, hex("C1 0F")).to_double(), 14.0);
  EXPECT_EQ(decode(VT_R8, ora_code::number, hex("C1 04 39 4F 5B")).to_string(), "3.56789");
  EXPECT_EQ(bytes_of(decode(VT_BLOB, ora_code::raw, "\x01\x02")), bytes_of(std::string("\x01\x02")));
  EXPECT_EQ(bytes_of(decode(VT_BLOB, ora_code::rowid, "\x01\x02")), bytes_of(std::string("\x01\x02")));
  EXPECT_EQ(decode(VT_BLOB, ora_code::long_, "ab").to_string(), "ab");
  for (int32_t code : {ora_code::blob, ora_code::object, ora_code::clob, ora_code::date}) {
    EXPECT_EQ(decode(VT_BLOB, code, "abcde", &consumed).get_type(), VT_EMPTY) << code;
    EXPECT_EQ(consumed, 5);
  }
  EXPECT_EQ(decode(VT_DATE, ora_code::object, "abc", &consumed).get_type(), VT_EMPTY);
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(decode(VT_BSTR, ora_code::varchar2, "abc").to_string(), "abc");
  // A VARTYPE no column has is an internal error, not a dump fault.
  EXPECT_THROW(decode(VT_CY, ora_code::number, "abc"), tk_mail_assertion);
}

TEST_F(Decoders, ValuesCutShortReadZeros) {
  // The row reader checks lengths first; a value still cut short keeps
  // what was there and reads zeros for the rest.
  std::istringstream in("ab");
  EXPECT_EQ(bytes_of(handler(8)->get_longraw_value(in, 4)), bytes_of(std::string("ab\0\0", 4)));
  std::istringstream text("ab");
  EXPECT_EQ(handler()->get_string_value(text, 4, ora_code::varchar2).to_string(), "ab");
  // Only values of 16-bit lengths: a longer one is an error, not 4 GiB of
  // zeros.
  std::istringstream huge("ab");
  expect_error([&] { handler()->get_ole_value(VT_BSTR, ora_code::varchar2, huge, 0xFFFFFFF0u); },
               "Can't read record. EOF reached", tk_continuable);
}

TEST_F(Decoders, DumpStreamsGiveWhatOrdinaryStreamsGive) {
  // A dump stream hands a value over from its window when the window holds
  // it whole; across the window's edge or cut short by the end of the
  // data it is read the ordinary way. Every start in a 16-byte window,
  // whole and cut short, against an ordinary stream of the same bytes.
  use_charsets(178, 2000);  // WE8MSWIN1252, AL16UTF16
  auto th = handler();
  struct value_case {
    VARTYPE vartype;
    int32_t code;
    std::string bytes;
  };
  const value_case cases[] = {
      {VT_DECIMAL, ora_code::number, hex("C2 02 18 2E")},
      {VT_I4, ora_code::number, hex("3D 64 4E 38 66")},
      {VT_DATE, ora_code::date, hex("78 6E 0C 1F 18 3C 3C")},
      {VT_DATE, ora_code::date, hex("78 6E 0C 1F")},
      {VT_DATE, ora_code::timestamp, dumpgen::oracle_timestamp(2010, 12, 31, 23, 59, 59, 123456)},
      {VT_BSTR, ora_code::varchar2, "caf\xE9 au lait"},
      {VT_BSTR, ora_code::nvarchar2, hex("00 E9 04 14")},
      {VT_BLOB, ora_code::raw, hex("01 02 03")},
  };
  // The value's type and text, or the error it raises; and where the
  // stream is left, from start.
  struct outcome {
    std::string value;
    std::streamoff end;
  };
  const auto read = [&](const value_case& c, std::istream& in, std::streamoff start) {
    outcome result;
    try {
      const ole_variant value =
          th->get_ole_value(c.vartype, c.code, in, static_cast<uint32_t>(c.bytes.size()));
      result.value = std::to_string(value.get_type()) + " " + value.to_string();
    } catch (const tk_exception& e) {
      result.value = std::string("error ") + e.what();
    }
    in.clear();
    result.end = in.tellg() - start;
    return result;
  };
  constexpr size_t kWindow = dump_stream_buffer::min_window;
  for (const value_case& c : cases) {
    for (size_t kept : {c.bytes.size(), c.bytes.size() - 1}) {
      const std::string bytes = c.bytes.substr(0, kept) + (kept == c.bytes.size() ? "\x7E" : "");
      std::istringstream plain(bytes);
      const outcome expected = read(c, plain, 0);
      for (size_t lead = 0; lead <= kWindow; ++lead) {
        SCOPED_TRACE(testing::Message() << c.code << ", " << kept << " bytes after " << lead);
        dump_stream in(std::make_unique<dump_memory_source>(std::string(lead, 'x') + bytes),
                       kWindow);
        in.ignore(static_cast<std::streamsize>(lead));  // loads the window from the start
        const outcome got = read(c, in, static_cast<std::streamoff>(lead));
        EXPECT_EQ(got.value, expected.value);
        EXPECT_EQ(got.end, expected.end);
      }
    }
  }
}

}  // namespace
