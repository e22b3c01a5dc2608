// What a failing run must leave alone: the dump is never written, a
// destination is only touched once the dump was read, and a table that
// fails leaves the script closed and the position cache saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/agent/agent_fixture.h"

namespace agent_test {
namespace {

using RunSafety = agent_folder;

// Names the source in three ways, as itself, through "./" and through a symbolic link, so
// comparing the names as text would not be enough to refuse them all.
TEST_F(RunSafety, AScriptNamingTheSourceIsRefused) {
  const std::string dump = test_support::read_file(file("exp.dmp"));
  // The link's target is relative and is looked up in the folder that holds the link.
  std::filesystem::create_symlink("exp.dmp", file("link.dmp"));
  for (const char* dest : {"--dest=exp.dmp", "--dest=./exp.dmp", "--dest=link.dmp"}) {
    const run_result result = run({"--dump", "--src=exp.dmp", dest});
    EXPECT_EQ(result.err, "Error:\nDestination name specifies the source file.\n")
        << dest;
    EXPECT_EQ(result.exit_code, 255) << dest;
    EXPECT_EQ(test_support::read_file(file("exp.dmp")), dump) << dest;
  }
}

TEST_F(RunSafety, AnUnreadableSourceLeavesAnExistingScript) {
  for (const unreadable_source& source : unreadable_sources()) {
    // Written afresh for each source, so a script spoiled in one round does not affect the next.
    test_support::write_file(file("old.sql"), "kept");
    test_support::write_file(file(source.name), source.bytes);
    const run_result result = run({"--dump", "--src=" + source.name, "--dest=old.sql"});
    // The progress line shows that the run got as far as reading the source, and the old script
    // must still be untouched at that point.
    EXPECT_EQ(result.out, "Reading file " + source.name + "\n");
    EXPECT_EQ(result.err, "Error:\n" + source.report + "\n");
    EXPECT_EQ(result.exit_code, 255) << source.name;
    EXPECT_EQ(test_support::read_file(file("old.sql")), "kept") << source.name;
    EXPECT_TRUE(test_support::read_file(file(source.name)) == source.bytes) << source.name;
  }
}

// A table whose rows cannot be read is that table's failure: reported by
// name, and the tables after it still convert.
TEST_F(RunSafety, ATableThatCannotBeReadLeavesTheOthers) {
  test_support::write_file(file("bad.dmp"), failing_dump());
  const std::string dump = test_support::read_file(file("bad.dmp"));
  const run_result result = run({"--dump", "--src=bad.dmp", "--dest=bad.sql"});
  // BETA is announced without a record count and left out of the final number: 3 tables are found
  // and 2 converted.
  EXPECT_EQ(result.out,
            "Reading file bad.dmp\n"
            "Converting Oracle dump file (3 tables)\n"
            "Converting table ALPHA (2 records)\n"
            "Converting table BETA\n"
            "Converting table GAMMA (1 records)\n"
            "Converted 2 tables: 6 rows written, 0 rows failed.\n");
  EXPECT_EQ(result.err,
            "Error:\nBETA: Unknown field name has been found in INSERT statement: "
            "NOPE\n");
  // The status is 1 and not 255, because the run went on and converted the other tables.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(test_support::read_file(file("bad.dmp")), dump);
  // The position cache takes the dump's name and is saved although a table failed.
  EXPECT_TRUE(std::filesystem::exists(file("bad.wpc")));
  const std::string script = test_support::read_file(file("bad.sql"));
  EXPECT_NE(script.find("'N3'"), std::string::npos);
  // GAMMA comes after the failing table, so its rows show that the run carried on.
  EXPECT_NE(script.find("INSERT INTO `GAMMA`"), std::string::npos);
  // The closing text: the lock around the last rows is released.
  const std::string closing = "COMMIT;\r\nUNLOCK TABLES;\r\nSET autocommit=1;\r\n";
  // With a shorter script the subtraction below would wrap round to a huge position and substr
  // would throw.
  ASSERT_GE(script.size(), closing.size());
  EXPECT_EQ(script.substr(script.size() - closing.size()), closing);
}

TEST_F(RunSafety, AProfileChoosesTablesAndRenamesAColumn) {
  // The profile selects two of the three tables, names the script and renames one column of EMP;
  // BONUS is left out.
  test_support::write_file(file("two.zvt"),
                           "[Selected Tables]\r\nDEPT=\r\nEMP=\r\n"
                           "[Generic settings]\r\ndest=profile.sql\r\n"
                           "[MySQL settings]\r\ndirect mode=0\r\n"
                           "[Type Mappings]\r\ntables:\r\n  - name: EMP\r\n    fields:\r\n"
                           "      - name: ENAME\r\n        new_name: EMPLOYEE\r\n");
  // The command line gives neither --dump nor a destination, so the script's name has to come from
  // the profile.
  const run_result result = run({"--src=exp.dmp", "--profile=two.zvt"});
  EXPECT_EQ(result.out,
            "Reading file exp.dmp\n"
            "Converting Oracle dump file (2 tables)\n"
            "Converting table DEPT (4 records)\n"
            "Converting table EMP (14 records)\n"
            "Converted 2 tables: 18 rows written, 0 rows failed.\n");
  EXPECT_EQ(result.exit_code, 0);
  const std::string script = test_support::read_file(file("profile.sql"));
  EXPECT_NE(script.find("`EMPLOYEE`"), std::string::npos);
  // The back quotes limit the search to the name as an identifier. BONUS is searched for without
  // them, as it may not appear in any form.
  EXPECT_EQ(script.find("`ENAME`"), std::string::npos);
  EXPECT_EQ(script.find("BONUS"), std::string::npos);

  // A destination on the command line wins over the profile's own, so this run writes other.sql.
  const run_result overridden = run({"--src=exp.dmp", "--profile=two.zvt", "--dest=other.sql"});
  EXPECT_EQ(overridden.exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(file("other.sql")));
}

}  // namespace
}  // namespace agent_test
