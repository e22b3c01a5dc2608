// A column held against the description of its values.
#include "oracle_dump/ora_value_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle_dump/ora_type_num.h"
#include "oracle_dump/t_orcale_ftd.h"

namespace {

using namespace ora_type_num;

struct description_case {
  const char* label;
  int32_t ora_type;
  int32_t size;
  bool in_characters;
  ora_value_description described;
  std::string defined_words;  // empty: they agree
  std::string described_words;
  bool statement_changed;
};

TEST(ValueDescriptions, DifferWhereEitherIsDamagedAndBlameTheStatementForOneDigit) {
  const std::vector<description_case> cases = {
      {"byte width as described",
       ora_code::varchar2,
       20,
       false,
       {varchar2, 20, 873, 1},
       "",
       "",
       false},
      {"a digit changed",
       ora_code::varchar2,
       60,
       false,
       {varchar2, 20, 873, 1},
       "60 bytes wide",
       "20 bytes wide",
       true},
      {"a digit taken out",
       ora_code::varchar2,
       1,
       false,
       {varchar2, 10, 873, 1},
       "1 byte wide",
       "10 bytes wide",
       true},
      {"a digit put in",
       ora_code::raw,
       160,
       false,
       {raw, 16},
       "160 bytes wide",
       "16 bytes wide",
       true},
      {"two digits shifted out",
       ora_code::varchar2,
       5,
       false,
       {varchar2, 500, 873, 1},
       "5 bytes wide",
       "500 bytes wide",
       true},
      {"two digits more from a changed byte of the description",
       ora_code::varchar2,
       240,
       false,
       {varchar2, 24048, 873, 1},
       "240 bytes wide",
       "24048 bytes wide",
       false},
      {"four digits put in",
       ora_code::varchar2,
       12000,
       false,
       {varchar2, 2, 873, 1},
       "12000 bytes wide",
       "2 bytes wide",
       false},
      {"a width no digit explains",
       ora_code::varchar2,
       10,
       false,
       {varchar2, 91, 873, 1},
       "10 bytes wide",
       "91 bytes wide",
       false},
      {"a width of 0",
       ora_code::char_,
       0,
       false,
       {char_, 1, 178, 1},
       "0 bytes wide",
       "1 byte wide",
       true},
      {"characters in AL32UTF8",
       ora_code::varchar2,
       20,
       true,
       {varchar2, 80, 873, 1},
       "",
       "",
       false},
      {"characters in UTF8",
       ora_code::varchar2,
       30,
       true,
       {varchar2, 60, 871, 1},
       "30 characters wide (90 bytes)",
       "60 bytes wide",
       true},
      {"characters no digit explains",
       ora_code::varchar2,
       255,
       true,
       {varchar2, 806, 873, 1},
       "255 characters wide (1020 bytes)",
       "806 bytes wide",
       false},
      {"characters in a single-byte set",
       ora_code::char_,
       1,
       true,
       {char_, 1, 178, 1},
       "",
       "",
       false},
      {"characters in a set of unknown width",
       ora_code::varchar2,
       20,
       true,
       {varchar2, 40, 852, 1},
       "",
       "",
       false},
      {"characters beyond the cap",
       ora_code::varchar2,
       4000,
       true,
       {varchar2, 4000, 873, 1},
       "",
       "",
       false},
      {"NVARCHAR2 in AL16UTF16",
       ora_code::nvarchar2,
       100,
       false,
       {varchar2, 200, 2000, 2},
       "",
       "",
       false},
      {"BLOB for CLOB", ora_code::blob, 0, false, {clob, 86, 873, 1}, "a BLOB", "a CLOB", true},
      {"CHAR for VARCHAR2",
       ora_code::char_,
       10,
       false,
       {varchar2, 10, 873, 1},
       "a CHAR",
       "a VARCHAR2",
       false},
      {"NUMBER as described", ora_code::number, 22, false, {number, 22}, "", "", false},
      {"TIMESTAMP is not compared", ora_code::timestamp, 11, false, {date, 7}, "", "", false},
  };
  for (const description_case& c : cases) {
    SCOPED_TRACE(c.label);
    t_orcale_ftd column(c.size, c.ora_type, L"C", VT_BSTR, false, false, ole_variant(), 0);
    column.size_in_characters = c.in_characters;
    const ora_description_mismatch mismatch = ora_compare_description(column, c.described);
    EXPECT_EQ(mismatch.defined, c.defined_words);
    EXPECT_EQ(mismatch.described, c.described_words);
    EXPECT_EQ(mismatch.statement_changed, c.statement_changed);
  }
}

TEST(ValueDescriptions, ThoseTheExportNeverWritesAreDamage) {
  struct plausibility_case {
    const char* label;
    ora_value_description described;
    bool plausible;
  };
  const std::vector<plausibility_case> cases = {
      {"a text", {varchar2, 20, 873, 1}, true},
      {"a national text", {char_, 40, 2000, 2}, true},
      {"a NUMBER", {number, 22}, true},
      {"an unknown type", {873, 1}, false},
      {"a width beyond any column", {raw, 40000}, false},
      {"a form beyond 2", {varchar2, 20, 873, 22}, false},
      {"a national form in a database set", {varchar2, 20, 873, 2}, false},
      {"a set beyond Oracle's ids", {varchar2, 20, 4000, 1}, false},
  };
  for (const plausibility_case& c : cases)
    EXPECT_EQ(ora_description_plausible(c.described), c.plausible) << c.label;
}

}  // namespace
