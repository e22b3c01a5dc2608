// The agent's command line, run as a black box: usage, option errors,
// their order, and the errors of the services the options call. Each case
// gives the whole of both streams and the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "tests/agent/agent_fixture.h"

namespace agent_test {
namespace {

// Checks the command line by running the program with a list of words and comparing the outcome
// with text written out in full. Most checks are rows of a table: a row holds the words and the
// expected result, the fixture's run() carries them out, and expect_case() compares. Expected
// refusals are put together by small helpers, so their wording stands in one place. Files that a
// run needs are laid in the fixture's folder first and named relative to it. Several tests end by
// looking for x.sql, since a refused run must not leave a script behind.
std::string usage() { return test_support::read_file(FIXTURES_DIR "/agent/usage.txt") + "\n"; }

// One run and its expected result. The name is not owned: it only labels failures, and its text
// must outlive the call that uses it.
struct cli_case {
  const char* name;
  std::vector<std::string> args;
  std::string out;  // "<usage>" stands for the usage text
  std::string err;  // the same
  int exit_code;
};

// Compared with std::string fields, so the characters decide and not the address. It counts only
// as a whole stream: text before or after the marker would be compared literally.
constexpr const char* kUsage = "<usage>";
// No test here writes exp.dmp, so the fixture has to supply it.
const std::string kSource = "--src=exp.dmp";
const std::string kScript = "--dump";

using CommandLine = agent_folder;

// EXPECT rather than ASSERT, so one wrong stream still lets the other two values be checked and
// the rest of the table run.
void expect_case(const cli_case& c, const run_result& result) {
  EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
  EXPECT_EQ(result.out, c.out == kUsage ? usage() : c.out) << c.name;
  EXPECT_EQ(result.err, c.err == kUsage ? usage() : c.err) << c.name;
}

// A refused word: named in one line, then the pointer to --help.
std::string refusal(const std::string& line) {
  return "tarnbeck: " + line + "\nTry 'tarnbeck --help' for more information.\n";
}

TEST_F(CommandLine, UsageAndParseErrors) {
  // The value is echoed exactly as typed, blanks and leading zeros included: " 1" must come back
  // as ' 1'.
  const auto mode_error = [](const std::string& value) {
    return refusal("--mode takes a number from 0 to 4, not '" + value + "'");
  };
  const auto port_error = [](const std::string& value) {
    return refusal("--port takes a number from 1 to 65535, not '" + value + "'");
  };
  // The order of words carries meaning in these rows. A bad --mode stands before a missing
  // --tab_file, so its report shows that the value is refused before the file is opened. --help
  // wins over an earlier stray word, but prints nothing once --silent has come before it. --dest=x
  // alone complains of the source and --src=none.dmp alone of the destination, so the destination
  // check comes first and the file is opened last. The port 99999999999999999999 is beyond 64 bits
  // and must be refused, not wrapped into range.
  const std::vector<cli_case> cases = {
      {"no argument", {}, "", kUsage, 255},
      {"help", {"--help"}, kUsage, "", 0},
      {"short help", {"-h"}, kUsage, "", 0},
      {"help abbreviated", {"--hel"}, kUsage, "", 0},
      {"short help with a tail", {"-hx"}, "", refusal("unknown option '-hx'"), 255},
      {"short option", {"-V"}, "", refusal("unknown option '-V'"), 255},
      {"unknown option", {"--bogus"}, "", refusal("unknown option '--bogus'"), 255},
      {"word longer than an option", {"--helpme"}, "", refusal("unknown option '--helpme'"), 255},
      {"flag with a tail", {"--dumpfile"}, "", refusal("unknown option '--dumpfile'"), 255},
      {"ambiguous abbreviation",
       {"--d=x"},
       "",
       refusal("option '--d' is ambiguous; possibilities: '--dest' '--dump'"),
       255},
      {"help with a value",
       {"--help=yes"},
       "",
       refusal("option '--help' takes no value, not 'yes'"),
       255},
      {"silent with a value",
       {"--silent=no"},
       "",
       refusal("option '--silent' takes no value, not 'no'"),
       255},
      {"help after valid options", {kScript, kSource, "--dest=x.sql", "--help"}, kUsage, "", 0},
      {"help after a stray word", {"x", "--help"}, kUsage, "", 0},
      {"stray word",
       {kScript, kSource, "--dest=x.sql", "x"},
       "",
       refusal("unexpected argument 'x'"),
       255},
      {"src without equals",
       {kScript, "--src", "exp.dmp", "--dest=x.sql"},
       "",
       refusal("option '--src' needs a value: --src=FILE"),
       255},
      {"abbreviated option without equals",
       {"--tab_f"},
       "",
       refusal("option '--tab_file' needs a value: --tab_file=FILE"),
       255},
      {"silent before help", {"--silent", "--help"}, "", "", 0},
      {"silent abbreviated", {"--sil", "--help"}, "", "", 0},
      {"help before silent", {"--help", "--silent"}, kUsage, "", 0},
      {"silent before a stray word",
       {"--silent", "x"},
       "",
       refusal("unexpected argument 'x'"),
       255},
      {"mode 7", {"--mode=7", "--tab_file=missing.txt"}, "", mode_error("7"), 255},
      {"mode 04", {"--mode=04", "--tab_file=missing.txt"}, "", mode_error("04"), 255},
      {"mode +1", {"--mode=+1", "--tab_file=missing.txt"}, "", mode_error("+1"), 255},
      {"mode 1x", {"--mode=1x", "--tab_file=missing.txt"}, "", mode_error("1x"), 255},
      {"mode empty", {"--mode=", "--tab_file=missing.txt"}, "", mode_error(""), 255},
      {"mode blank 1", {"--mode= 1", "--tab_file=missing.txt"}, "", mode_error(" 1"), 255},
      {"mode -1", {"--mode=-1", "--tab_file=missing.txt"}, "", mode_error("-1"), 255},
      {"silent after a refused mode", {"--mode=9", "--silent"}, "", mode_error("9"), 255},
      {"port with a tail",
       {kSource, "--dest=db", "--port=33933abc"},
       "",
       port_error("33933abc"),
       255},
      {"port 0", {"--port=0"}, "", port_error("0"), 255},
      {"port 65536", {"--port=65536"}, "", port_error("65536"), 255},
      {"port empty", {"--port="}, "", port_error(""), 255},
      {"port far too large",
       {"--port=99999999999999999999"},
       "",
       port_error("99999999999999999999"),
       255},
      {"nothing given",
       {"--mode=4"},
       "",
       "You should enter destination MySQL database or dump file name\n",
       255},
      {"source missing", {"--dest=x"}, "", "You should enter Oracle dump file name\n", 255},
      {"destination before source",
       {"--src=none.dmp"},
       "",
       "You should enter destination MySQL database or dump file name\n",
       255},
      {"source file missing",
       {"--dest=x", "--src=none.dmp"},
       "",
       "Source file 'none.dmp' cannot be read: No such file or directory.\n",
       255},
      {"source is a folder",
       {"--dest=x", "--src=."},
       "",
       "Source file '.' cannot be read: Is a directory.\n",
       255},
      {"silent still shows the final checks",
       {"--dest=x", "--silent"},
       "",
       "You should enter Oracle dump file name\n",
       255},
      {"mode with a script",
       {kScript, kSource, "--dest=x.sql", "--mode=1"},
       "",
       refusal("--mode applies to a MySQL database destination, not to a script (--dump)"),
       255},
      {"mode with a script, given first",
       {"--mode=0", kScript, kSource, "--dest=x.sql"},
       "",
       refusal("--mode applies to a MySQL database destination, not to a script (--dump)"),
       255},
      {"21 positional arguments", std::vector<std::string>(21, "x"), "",
       refusal("unexpected argument 'x'"), 255},
  };
  for (const cli_case& c : cases) expect_case(c, run(c.args));
}

// A mode is proved accepted by the next complaint: with a destination but no source, the run can
// only get to the missing source once the mode has passed.
TEST_F(CommandLine, EachAcceptedModeReachesTheChecksBehindIt) {
  for (const char* mode : {"0", "1", "2", "3", "4"}) {
    const run_result result = run({std::string("--mode=") + mode, "--dest=x"});
    EXPECT_EQ(result.err, "You should enter Oracle dump file name\n") << mode;
    EXPECT_EQ(result.exit_code, 255);
  }
}

TEST_F(CommandLine, ServiceErrorsArePrintedByTheErrorHandler) {
  std::filesystem::create_directory(file("logs"));
  // The three bytes before the bracket keep the first line from starting with its section header.
  test_support::write_file(file("bom.zvt"), "\xEF\xBB\xBF[Generic settings]\r\nsrc=exp.dmp\r\n");
  // Here type sits straight under fields, without the list dash that the entry under tables has.
  test_support::write_file(
      file("bad_mappings.zvt"),
      "[Type Mappings]\r\ntables:\r\n  - name: EMP\r\n    fields:\r\n        type: INT\r\n");
  const auto refused_profile = [](const std::string& name) {
    return "Profile '" + name + "' cannot be loaded. Please verify its content.\n";
  };
  // The engine rows leave out --dump, so db is a database and not a script file. They expect the
  // engine's refusal as the whole report, with no word of a connection to port 1.
  const std::vector<cli_case> cases = {
      {"profile with a byte-order mark",
       {kSource, kScript, "--dest=x.sql", "--profile=bom.zvt"},
       "",
       refused_profile("bom.zvt"),
       255},
      {"profile with damaged mappings",
       {kSource, kScript, "--dest=x.sql", "--profile=bad_mappings.zvt"},
       "",
       refused_profile("bad_mappings.zvt"),
       255},
      {"storage engine that would end the statement",
       {kSource, "--dest=db", "--engine=InnoDB; DROP TABLE x", "--port=1"},
       "",
       "Error:\nThe storage engine 'InnoDB; DROP TABLE x' is not valid: use only letters, "
       "digits and underscores.\n",
       255},
      {"silent still shows the report",
       {"--silent", kSource, "--dest=db", "--engine=InnoDB; DROP TABLE x", "--port=1"},
       "",
       "Error:\nThe storage engine 'InnoDB; DROP TABLE x' is not valid: use only letters, "
       "digits and underscores.\n",
       255},
  };
  for (const cli_case& c : cases) expect_case(c, run(c.args));
  // The profile rows name x.sql as their destination, so a profile that fails to load must do so
  // before the script is created.
  EXPECT_FALSE(std::filesystem::exists(file("x.sql")));
}

// Every option that takes a path names it when it refuses it, with the
// system's reason, --silent or not; nothing is written.
TEST_F(CommandLine, EveryRefusedPathIsNamedWithItsReason) {
  std::filesystem::create_directory(file("folder"));
  // Root passes the permission checks, so the locked paths would not be refused and their expected
  // reasons would not appear.
  const bool root = test_support::running_as_root();
  if (!root) {
    test_support::write_file(file("locked"), "");
    std::filesystem::create_directory(file("locked_folder"));
    // ASSERT, because with the permissions unchanged the locked cases below would fail for a
    // misleading reason.
    ASSERT_EQ(chmod(file("locked").c_str(), 0), 0);
    // Mode 0500 allows looking inside but not creating: a file missing there gives "No such file
    // or directory" when read and "Permission denied" when written.
    ASSERT_EQ(chmod(file("locked_folder").c_str(), 0500), 0);
  } else {
    std::cout << "[ NOTE     ] running as root: the unreadable and unwritable cases are left "
                 "out, as root reads and writes every file.\n";
  }
  // written picks both the verb of the message and which of a path's two reasons applies.
  struct path_option {
    std::string option;  // with its "="
    std::string what;
    bool written;
  };
  const path_option options[] = {
      {"--src=", "Source file", false},      {"--tab_file=", "Table names file", false},
      {"--profile=", "Profile", false},      {"--logfile=", "Log file", true},
      {"--dest=", "Destination file", true},
  };
  // An empty write_reason means that writing to the path is allowed, so options that write skip
  // it.
  struct path_case {
    std::string path;
    std::string read_reason;
    std::string write_reason;
  };
  // The position of "folder" matters: the --silent runs below pick it as paths[2], and it has a
  // reason for reading and for writing. Add new paths after it.
  std::vector<path_case> paths = {
      {"missing", "No such file or directory", ""},
      {"nodir/x", "No such file or directory", "No such file or directory"},
      {"folder", "Is a directory", "Is a directory"},
  };
  if (!root) {
    paths.push_back({"locked", "Permission denied", "Permission denied"});
    paths.push_back({"locked_folder/x", "No such file or directory", "Permission denied"});
  }
  // Without root this makes 28 runs: three reading options with five paths, two writing options
  // with four, and one --silent run for each of the five options.
  for (const path_option& o : options) {
    for (const path_case& p : paths) {
      const std::string& reason = o.written ? p.write_reason : p.read_reason;
      if (reason.empty()) continue;  // a new file there is fine
      // --silent changes nothing: one path of each option is enough to show it.
      for (const bool silent : {false, true}) {
        // Compares addresses to recognise the third element, so the loop must go on taking paths
        // by reference; a copy would never match and no --silent run would happen.
        if (silent && &p != &paths[2]) continue;
        // The option under test comes last. For --src and --dest it repeats one already given, so
        // the expected message also relies on the later value replacing the earlier.
        std::vector<std::string> args = {kScript, kSource, "--dest=x.sql", o.option + p.path};
        if (silent) args.insert(args.begin(), "--silent");
        const std::string label = (silent ? "--silent " : "") + o.option + p.path;
        // For --src= and "missing" this expects "Source file 'missing' cannot be read: No such
        // file or directory." The label is a named variable so that its c_str() stays valid during
        // the call.
        expect_case({label.c_str(), args, "",
                     o.what + " '" + p.path + "' cannot be " + (o.written ? "written" : "read") +
                         ": " + reason + ".\n",
                     255},
                    run(args));
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(file("x.sql")));
}

TEST_F(CommandLine, ALogFileNamingTheSourceIsRefusedInAnyOrder) {
  // Taken before the first run, to show afterwards that no run emptied or changed the dump by
  // opening it as a log.
  const std::string dump = test_support::read_file(file("exp.dmp"));
  test_support::write_file(file("log.zvt"), "[Generic settings]\r\nlogfile=exp.dmp\r\n");
  // The link's target is relative to the link's own folder, so it leads to the dump beside it.
  // Like ./exp.dmp, it reaches the same file under another name, which comparing the names as text
  // would miss.
  std::filesystem::create_symlink("exp.dmp", file("link.dmp"));
  const std::vector<std::vector<std::string>> orders = {
      {"--logfile=exp.dmp", kSource, kScript, "--dest=x.sql"},
      {kSource, "--logfile=./exp.dmp", kScript, "--dest=x.sql"},
      {kSource, "--logfile=link.dmp", kScript, "--dest=x.sql"},
      {"--profile=log.zvt", kSource, kScript, "--dest=x.sql"},
      {kSource, "--profile=log.zvt", kScript, "--dest=x.sql"},
  };
  for (const auto& args : orders) {
    const run_result result = run(args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error:\nLogfile name specifies the source file.\n") << args[0];
    EXPECT_EQ(result.exit_code, 255);
    // Compared after each run rather than once at the end, so the order that damaged the dump is
    // the one reported.
    EXPECT_EQ(test_support::read_file(file("exp.dmp")), dump) << args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(file("x.sql")));
}

// The server's own databases are refused before any connection: on a
// port where no server listens the refusal, not the failed connection, is
// the report.
TEST_F(CommandLine, SystemDatabasesAreRefusedBeforeConnecting) {
  // Mixed spellings show that letter case does not matter to the refusal, while the message must
  // repeat the name as it was typed.
  for (const char* name :
       {"mysql", "MySQL", "sys", "SYS", "performance_schema", "Information_Schema"}) {
    // Without --dump the destination is a database name; with it, these words would name script
    // files.
    const run_result result = run({kSource, std::string("--dest=") + name, "--mode=0", "--port=1"});
    EXPECT_EQ(result.out, "") << name;
    EXPECT_EQ(result.err, std::string("Error:\nThe database '") + name +
                              "' belongs to the MySQL server itself and cannot be a destination. "
                              "Please specify a different destination database.\n")
        << name;
    EXPECT_EQ(result.exit_code, 255) << name;
  }
}

}  // namespace
}  // namespace agent_test
