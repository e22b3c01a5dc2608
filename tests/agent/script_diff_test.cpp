// The comparison the sweeps judge runs by: rows are read from statements
// of many rows and from rows written alone, texts may hold line breaks,
// and a date column that a changed value gives a time of day changes with
// that value.
#include "tests/agent/script_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace agent_test {
namespace {

std::string script(const std::string& date_type, const std::string& rows) {
  return "CREATE TABLE `T` (\n  `ID` INT NOT NULL,\n  `D` " + date_type +
         ",\n  `S` VARCHAR(10)\n);\nINSERT INTO `T`(`ID`, `D`, `S`) VALUES" + rows + ";\n";
}

TEST(ScriptDiff, ChangesAreToldByKind) {
  const std::string whole = script("DATE", "(1, '2002-06-07', 'a'), (2, '2002-06-08', 'b')");
  struct change_case {
    const char* label;
    std::string other;
    script_change change;
  };
  const change_case cases[] = {
      {"the same", whole, script_change::none},
      {"a row gone from a statement of many rows", script("DATE", "(1, '2002-06-07', 'a')"),
       script_change::rows_lost},
      {"a row written twice",
       script("DATE", "(1, '2002-06-07', 'a'), (2, '2002-06-08', 'b'), (2, '2002-06-08', 'b')"),
       script_change::rows_added},
      {"rows written alone, one gone",
       "CREATE TABLE `T` (\n  `ID` INT NOT NULL,\n  `D` DATE,\n  `S` VARCHAR(10)\n);\n"
       "INSERT INTO `T`(`ID`, `D`, `S`) \nVALUES (1, '2002-06-07', 'a');\n",
       script_change::rows_lost},
      {"a line break put into a text",
       script("DATE", "(1, '2002-06-07', 'a'), (2, '2002-06-08', 'b\nc')"),
       script_change::value_changed},
      {"a NULL in place of a value", script("DATE", "(1, '2002-06-07', 'a'), (2, NULL, 'b')"),
       script_change::value_nulled},
      {"a date given a time of day, its column DATETIME",
       script("DATETIME", "(1, '2002-06-07', 'a'), (2, '2002-06-08 00:00:44', 'b')"),
       script_change::value_changed},
      {"a date column DATETIME with no time of day",
       script("DATETIME", "(1, '2002-06-07', 'a'), (2, '2002-06-08', 'b')"),
       script_change::definition},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(change_name(classify_change(whole, c.other)), std::string(change_name(c.change)));
  }
}

}  // namespace
}  // namespace agent_test
