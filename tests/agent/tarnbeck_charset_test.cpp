// --charset= of a script run, with the built tarnbeck: the tables take the
// set while the script stays UTF-8, a name MySQL does not know ends the run
// before the script exists, and a row whose text the set lacks is reported
// and left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/agent/agent_fixture.h"
#include "tests/agent/charset_dumps.h"

namespace agent_test {
namespace {

using ScriptCharset = agent_folder;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Both streams: what these tests check is the text of an error, not the
// stream the console gives it.
std::string messages(const run_result& result) { return result.out + result.err; }

TEST_F(ScriptCharset, TheSampleTakesTheSetAndKeepsUtf8Names) {
  struct charset_case {
    const char* option;
    const char* names;   // the SET NAMES line
    const char* column;  // the sample's NAME column
  };
  const charset_case cases[] = {
      {"--charset=latin1", "SET NAMES utf8;", "`NAME` VARCHAR(40) CHARACTER SET latin1"},
      {"--charset=LATIN1", "SET NAMES utf8;", "`NAME` VARCHAR(40) CHARACTER SET LATIN1"},
      {"--charset=utf8mb4", "SET NAMES utf8mb4;", "`NAME` VARCHAR(40) CHARACTER SET utf8mb4"},
      {"--charset=cp1251", "SET NAMES utf8;", "`NAME` VARCHAR(40) CHARACTER SET cp1251"},
  };
  for (const charset_case& c : cases) {
    SCOPED_TRACE(c.option);
    std::filesystem::remove(file("sample.sql"));
    const run_result result =
        run({"--dump", std::string("--src=") + SAMPLE_DUMP, "--dest=sample.sql", c.option});
    const std::string script = test_support::read_file(file("sample.sql"));
    EXPECT_TRUE(contains(script, std::string("\n") + c.names + "\r\n")) << script;
    EXPECT_TRUE(contains(script, c.column)) << script;
    if (std::string(c.option) == "--charset=cp1251") {
      // The sample's names are West European: cp1251 lacks their accents.
      EXPECT_EQ(result.exit_code, 1) << messages(result);
      EXPECT_TRUE(contains(messages(result),
                           "Error:\nPRODUCT, record #1: The row is not written: "
                           "column 'NAME' holds U+00FC '\xC3\xBC', which character "
                           "set 'cp1251' lacks.\n"))
          << messages(result);
      EXPECT_TRUE(contains(script, "'Plain bread'")) << script;
    } else {
      EXPECT_EQ(result.exit_code, 0) << messages(result);
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(contains(script, "'M\xC3\xBCsli'")) << script;
    }
  }
}

TEST_F(ScriptCharset, AnUnknownSetEndsTheRunBeforeTheScriptExists) {
  const std::string advice =
      "'. Please give a MySQL character set, such as utf8mb4, utf8 or latin1.\n";
  // utf16 is a server's set, not one every reader of a script knows.
  for (const std::string value :
       {"nonsense", "", "latin", "utf16", "latin1;DROP DATABASE x", "utf8 - UTF-8 Unicode"}) {
    SCOPED_TRACE(value);
    const run_result result =
        run({"--dump", "--src=exp.dmp", "--dest=exp.sql", "--charset=" + value});
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(messages(result), "Error:\nUnknown character set '" + value + advice);
    EXPECT_FALSE(std::filesystem::exists(file("exp.sql")));
  }
}

// The set of the run is the last one given, and a script run checks it
// whether it came before or after --dump.
TEST_F(ScriptCharset, TheLastSetGivenIsChecked) {
  run_result result =
      run({"--charset=nonsense", "--src=exp.dmp", "--dest=exp.sql", "--charset=latin1", "--dump"});
  EXPECT_EQ(result.exit_code, 0) << messages(result);
  result =
      run({"--charset=latin1", "--src=exp.dmp", "--dest=exp.sql", "--charset=nonsense", "--dump"});
  EXPECT_EQ(result.exit_code, 255) << messages(result);
}

TEST_F(ScriptCharset, RowsWithCharactersTheSetLacksAreReported) {
  std::vector<person> people = latin_people();
  people.insert(people.begin() + 1, polish_person());
  test_support::write_file(file("people.dmp"), people_dump(people));
  const run_result result =
      run({"--dump", "--src=people.dmp", "--dest=people.sql", "--charset=latin1"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(contains(result.out, "Converting table PEOPLE (5 records)\n")) << result.out;
  EXPECT_TRUE(contains(messages(result),
                       "Error:\n"
                       "PEOPLE, record #2: The row is not written: column 'NAME' holds U+0141 "
                       "'\xC5\x81', which character set 'latin1' lacks; column 'CITY' holds "
                       "U+0144 '\xC5\x84', which character set 'latin1' lacks.\n"))
      << messages(result);
  const std::string script = test_support::read_file(file("people.sql"));
  EXPECT_FALSE(contains(script, "ukasz")) << script;
  for (const person& p : latin_people()) EXPECT_TRUE(contains(script, p.city)) << p.city;
}

}  // namespace
}  // namespace agent_test
