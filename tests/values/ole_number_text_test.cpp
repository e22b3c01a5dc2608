// DECIMAL text printed straight into a buffer reads as the OLE conversion
// prints it, for edge values and for many random ones.
#include "values/ole_number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/oleaut.h"

namespace {

DECIMAL decimal(uint32_t high, uint64_t low, int scale, bool negative) {
  DECIMAL value{};
  value.Hi32 = high;
  value.Lo64 = low;
  value.scale = static_cast<uint8_t>(scale);
  value.sign = negative ? DECIMAL_NEG : 0;
  return value;
}

// The text through the OLE conversion, or "-" when it refuses the value.
std::string ole_text(const DECIMAL& value) {
  BSTR text;
  if (FAILED(VarBstrFromDec(&value, 1033, 0, &text))) return "-";
  return std::string(text.str().begin(), text.str().end());
}

std::string appended_text(const DECIMAL& value) {
  std::string out = "x";
  if (!ole_append_decimal_text(out, value)) return out == "x" ? "-" : "appended on failure";
  return out.substr(1);
}

TEST(OleNumberText, DecimalsPrintAsTheOleConversion) {
  const struct {
    DECIMAL value;
    const char* text;
  } cases[] = {
      {decimal(0, 150, 2, false), "1.5"},
      {decimal(0, 100, 2, false), "1"},
      {decimal(0, 5, 2, true), "-0.05"},
      {decimal(0, 1234, 2, true), "-12.34"},
      {decimal(0, 1200, 2, true), "-12"},
      {decimal(0, 0, 3, true), "0"},
      {decimal(0, 0, 0, false), "0"},
      {decimal(0, 5, 28, false), "0.0000000000000000000000000005"},
      {decimal(0xFFFFFFFF, UINT64_MAX, 0, true), "-79228162514264337593543950335"},
      {decimal(0xFFFFFFFF, UINT64_MAX, 28, false), "7.9228162514264337593543950335"},
      {decimal(1, 0, 19, false), "1.8446744073709551616"},
      {decimal(0, 10000000000000000000ull, 19, false), "1"},
      {decimal(0, 1, 29, false), "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ole_text(c.value), c.text);
    EXPECT_EQ(appended_text(c.value), c.text);
  }
  DECIMAL stray_sign = decimal(0, 1, 0, false);
  stray_sign.sign = 0x01;
  EXPECT_EQ(appended_text(stray_sign), "-");

  std::mt19937_64 random(20261213);
  for (int i = 0; i < 20000; ++i) {
    const auto high = static_cast<uint32_t>(random() % 4 == 0 ? random() : 0);
    const uint64_t low = random() >> (random() % 64);
    const DECIMAL value = decimal(high, low, static_cast<int>(random() % 29), random() % 2 == 0);
    ASSERT_EQ(appended_text(value), ole_text(value));
  }
}

// The digits of a mantissa are counted from its bits: the counts change
// at the powers of ten, where a wrong count shows as a lost or extra digit.
TEST(OleNumberText, MantissasAroundPowersOfTenKeepEveryDigit) {
  uint64_t power = 1;
  for (int digits = 1; digits <= 20; ++digits, power *= 10)
    for (const uint64_t low : {power - 1, power, power + 1, power * 2 - 1})
      for (const int scale : {0, 1, digits - 1, digits, 28}) {
        const DECIMAL value = decimal(0, low, scale, false);
        ASSERT_EQ(appended_text(value), ole_text(value)) << low << " scale " << scale;
      }
}

}  // namespace
