// The paths a run is given, as a black box: names outside ASCII reach the
// file system as the bytes they were given in any locale, a source that is
// no readable regular file is refused by name and cause without hanging,
// no two of the files a run writes may be one file, and runs sharing a
// dump share its position cache without clashing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/agent/agent_fixture.h"
#include "tests/support/special_files.h"

namespace agent_test {
namespace {

// Passed with the environment to the runs of this file, one at a time or side by side. A run held
// up by a pipe then ends as timed_out, which the tests check, instead of holding the suite.
constexpr int kTimeLimit = 60;

// Turns the output of a plainly named run into the output expected under another name. The search
// resumes behind the inserted text, so a replacement that contains the searched text is not
// replaced again: "a.dmp" with "a" to "aa" gives "aa.dmp" and stops. The searched text must not be
// empty, as an empty string is found at any position and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The files of the folder whose names start with prefix.
std::vector<std::string> files_starting(const std::string& folder, const std::string& prefix) {
  // Filled in the order the directory is read, which is unspecified: a test that expects more than
  // one name has to sort them first.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test. "exp.wpc" also finds a leftover such as "exp.wpc.1".
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// Adds a private home to the agent's folder, so that a test can tell a position cache written
// beside the dump from one written to Documents. Relative names in arguments and profiles count
// from folder(), while the checks reach the same files by their full paths through file().
class RunPaths : public agent_folder {
 protected:
  RunPaths() { std::filesystem::create_directory(m_home.file("Documents")); }

  // HOME points at a private folder, so that a cache that misses the
  // dump's folder would be found in its Documents folder.
  run_result run_in(const std::vector<std::string>& args, std::vector<std::string> env = {}) const {
    // The environment is taken by value, so HOME can be added behind the caller's own entries,
    // such as LC_ALL, without changing the caller's list.
    env.push_back("HOME=" + m_home.path());
    return run_tarnbeck(folder(), args, config_home(), run_setup{env, kTimeLimit});
  }
  // For the test that starts its processes itself and so has to set HOME without run_in.
  const std::string& home() const { return m_home.path(); }
  std::string documents_file(const std::string& name) const {
    return m_home.file("Documents/" + name);
  }

  // Everything one conversion needs, in the folder: the dump, a profile
  // naming the dump, script and log, and a table list of two tables.
  void fill(const std::string& sub) const {
    // A folder can be filled once per test: copy_file throws when its target exists. The callers
    // therefore give each case a name of its own.
    std::filesystem::create_directory(file(sub));
    std::filesystem::copy_file(file("exp.dmp"), file(sub + "/exp.dmp"));
    // The folder's name goes into the profile as the bytes it has in sub, so a profile run takes
    // its paths from file content where an options run takes them from the command line.
    test_support::write_file(file(sub + "/run.zvt"),
                             "[Generic settings]\r\nsrc=" + sub + "/exp.dmp\r\ndest=" + sub +
                                 "/out.sql\r\nlogfile=" + sub + "/log.txt\r\n");
    test_support::write_file(file(sub + "/tables.txt"), "DEPT\r\nEMP\r\n");
  }
  // Both forms lead to the same dump, script and log, so their results can be checked alike. The
  // table list is an option in both, as the profile written by fill does not name it.
  std::vector<std::string> args_for(const std::string& sub, bool from_profile) const {
    if (from_profile)
      return {"--dump", "--profile=" + sub + "/run.zvt", "--tab_file=" + sub + "/tables.txt"};
    return {"--dump", "--src=" + sub + "/exp.dmp", "--dest=" + sub + "/out.sql",
            "--logfile=" + sub + "/log.txt", "--tab_file=" + sub + "/tables.txt"};
  }

 private:
  test_support::temp_dir m_home;
};

TEST_F(RunPaths, NamesOutsideAsciiConvertAsAsciiNamesDo) {
  struct path_case {
    const char* folder;
    const char* locale;
    bool from_profile;
  };
  std::vector<path_case> cases;
  // Three names, two locales and two ways of giving the paths make 12 cases.
  for (const char* name : {"diré", "данные", "数据"})
    for (const char* locale : {"C", "C.UTF-8"})
      for (bool from_profile : {false, true}) cases.push_back({name, locale, from_profile});

  // Each way of giving the paths gets its own plain ASCII run as the model, and the inner loop
  // then takes the 6 cases that use the same way.
  for (bool from_profile : {false, true}) {
    const std::string plain = from_profile ? "plain_profile" : "plain_options";
    fill(plain);
    const run_result expected = run_in(args_for(plain, from_profile), {"LC_ALL=C"});
    ASSERT_EQ(expected.exit_code, 0) << expected.out << expected.err;
    // Two is the number of names in tables.txt, so the count shows that the list was read and
    // applied before the run serves as a model.
    ASSERT_NE(expected.out.find("(2 tables)"), std::string::npos) << expected.out;

    for (const path_case& c : cases) {
      if (c.from_profile != from_profile) continue;
      // Locale and suffix keep the folders apart, as in "diré_C" and "diré_C.UTF-8_p", so no case
      // finds the script or cache of another.
      const std::string sub = std::string(c.folder) + "_" + c.locale + (from_profile ? "_p" : "");
      const std::string label = sub;
      fill(sub);
      const run_result result =
          run_in(args_for(sub, from_profile), {std::string("LC_ALL=") + c.locale});
      EXPECT_EQ(result.exit_code, 0) << label << "\n" << result.out << result.err;
      // The whole output must match once the folder's name is exchanged: "plain_options/exp.dmp"
      // becomes "diré_C/exp.dmp", with the letters outside ASCII shown as they are, even in the C
      // locale.
      EXPECT_EQ(result.out, replaced(expected.out, plain, sub)) << label;
      EXPECT_EQ(result.err, "") << label;
      EXPECT_EQ(test_support::read_file(file(sub + "/out.sql")),
                replaced(test_support::read_file(file(plain + "/out.sql")), plain, sub))
          << label;
      const std::string log = test_support::read_file(file(sub + "/log.txt"));
      EXPECT_NE(log.find("Reading file '" + sub + "/exp.dmp'"), std::string::npos) << label << "\n"
                                                                                   << log;
      EXPECT_TRUE(std::filesystem::is_regular_file(file(sub + "/exp.wpc"))) << label;
      EXPECT_FALSE(std::filesystem::exists(documents_file("exp.wpc"))) << label;
    }
  }
}

// A Latin-1 name is no valid UTF-8: it still names its file, byte for
// byte, and messages show its odd byte escaped.
TEST_F(RunPaths, NamesThatAreNoValidUtf8ReachTheFileSystemAsGiven) {
  std::filesystem::copy_file(file("exp.dmp"), file("plain.dmp"));
  // A \x escape takes in all hex digits that follow it. Here a dot ends it, and in the script's
  // name below an "s" does; a letter from a to f right behind it would change the byte.
  std::filesystem::copy_file(file("exp.dmp"), file("caf\xE9.dmp"));
  const run_result expected = run_in({"--dump", "--src=plain.dmp", "--dest=plain.sql"});
  ASSERT_EQ(expected.exit_code, 0) << expected.err;

  const run_result result = run_in({"--dump", "--src=caf\xE9.dmp", "--dest=r\xE9sum\xE9.sql"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The arguments carry the single byte E9, while the expected text has the four characters \xE9
  // in its place.
  EXPECT_EQ(result.out, replaced(expected.out, "plain.dmp", "caf\\xE9.dmp"));
  // Just the script's own name is exchanged here. The dump's name must not occur in the script, or
  // "plain.dmp" would make the two differ.
  EXPECT_EQ(
      test_support::read_file(file("r\xE9sum\xE9.sql")),
      replaced(test_support::read_file(file("plain.sql")), "plain.sql", "r\\xE9sum\\xE9.sql"));
  EXPECT_TRUE(std::filesystem::is_regular_file(file("caf\xE9.wpc")));

  const run_result missing = run_in({"--dump", "--src=nul\xE9.dmp", "--dest=out.sql"});
  EXPECT_EQ(missing.err, "Source file 'nul\\xE9.dmp' cannot be read: No such file or directory.\n");
  EXPECT_EQ(missing.exit_code, 255);

  std::filesystem::create_directory(file("dossier\xE9"));
  const run_result folder_source = run_in({"--dump", "--src=dossier\xE9", "--dest=out.sql"});
  EXPECT_EQ(folder_source.err, "Source file 'dossier\\xE9' cannot be read: Is a directory.\n");
  EXPECT_EQ(folder_source.exit_code, 255);
  // Both refused runs name out.sql as their destination, so one check after them covers both.
  EXPECT_FALSE(std::filesystem::exists(file("out.sql")));
}

// Whatever stands at the position cache's name beside the dump and is no
// regular file is neither read (a pipe would hold the run) nor replaced:
// the cache goes to the Documents folder instead.
TEST_F(RunPaths, APositionCacheNameThatIsNoRegularFileIsLeftAlone) {
  test_support::write_file(file("target.wpc"), "not a cache");
  struct cache_case {
    const char* title;
    // A plain function pointer is enough because the lambdas capture nothing. They return void, as
    // ASSERT_EQ requires, and a failed assertion leaves the lambda but not the loop that called
    // it.
    void (*make)(const std::string& path);
  };
  const cache_case cases[] = {
      {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a link to a regular file",
       [](const std::string& path) { std::filesystem::create_symlink("target.wpc", path); }},
      {"a dangling link",
       [](const std::string& path) { std::filesystem::create_symlink("none/x.wpc", path); }},
  };
  for (const cache_case& c : cases) {
    SCOPED_TRACE(c.title);
    c.make(file("exp.wpc"));
    // Taken before the run, so that the pipe or link itself can be compared afterwards, not what
    // it leads to.
    const std::string before = test_support::path_state(file("exp.wpc"));
    const run_result result = run_in({"--dump", "--src=exp.dmp", "--dest=out.sql"});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(test_support::path_state(file("exp.wpc")), before);
    // Writing through the link would leave the link unchanged but overwrite its target, so the
    // target's content is checked as well.
    EXPECT_EQ(test_support::read_file(file("target.wpc")), "not a cache");
    EXPECT_TRUE(std::filesystem::is_regular_file(documents_file("exp.wpc")));
    // Left in place, this cache would let the next case pass the check above without writing one.
    // The name beside the dump must be free too, since mkfifo and create_symlink fail on an
    // existing name; for a link, remove takes the link and not its target.
    std::filesystem::remove(documents_file("exp.wpc"));
    std::filesystem::remove(file("exp.wpc"));
  }
}

TEST_F(RunPaths, NoTwoFilesOfARunMayBeOneFile) {
  const std::string dest_is_log = "Error:\nLogfile name specifies the destination file.\n";
  const std::string dest_is_cache =
      "Error:\nDestination name specifies the position cache file of the source.\n";
  const std::string log_is_cache =
      "Error:\nLogfile name specifies the position cache file of the source.\n";
  // The folder has to exist for "sub/../x.sql" to resolve in the file system.
  std::filesystem::create_directory(file("sub"));
  // Dangling until the loop below writes old.sql.
  std::filesystem::create_symlink("old.sql", file("old_link.sql"));
  test_support::write_file(file("log.zvt"), "[Generic settings]\r\nlogfile=sub/../x.sql\r\n");
  struct clash_case {
    std::vector<std::string> args;
    std::string err;
  };
  // The cases spell one file in different ways: relative, absolute, through "..", from a profile
  // and through a link. Neither x.sql nor the caches exist at that point, so those clashes must be
  // found from the names, while old.sql and its link are a clash of existing files. Both places a
  // cache can go, beside the dump and in Documents, are refused.
  const std::vector<clash_case> cases = {
      {{"--dest=x.sql", "--logfile=x.sql"}, dest_is_log},
      {{"--logfile=./x.sql", "--dest=x.sql"}, dest_is_log},
      {{"--dest=sub/../x.sql", "--logfile=" + file("x.sql")}, dest_is_log},
      {{"--dest=x.sql", "--profile=log.zvt"}, dest_is_log},
      {{"--dest=old.sql", "--logfile=old_link.sql"}, dest_is_log},
      {{"--dest=exp.wpc"}, dest_is_cache},
      {{"--dest=./sub/../exp.wpc"}, dest_is_cache},
      {{"--dest=" + documents_file("exp.wpc")}, dest_is_cache},
      {{"--dest=x.sql", "--logfile=exp.wpc"}, log_is_cache},
      {{"--dest=x.sql", "--logfile=" + documents_file("exp.wpc")}, log_is_cache},
  };
  const std::string dump = test_support::read_file(file("exp.dmp"));
  for (const clash_case& c : cases) {
    // Written anew for each case, so that damage done by one does not show up as a failure of the
    // next.
    test_support::write_file(file("old.sql"), "kept");
    std::vector<std::string> args = {"--dump", "--src=exp.dmp"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string label = c.args[0];
    const run_result result = run_in(args);
    EXPECT_EQ(result.err, c.err) << label;
    EXPECT_EQ(result.out, "") << label;
    EXPECT_EQ(result.exit_code, 255) << label;
    EXPECT_EQ(test_support::read_file(file("old.sql")), "kept") << label;
    // The refusal has to come before any file is begun: no script, log or cache may appear, and
    // old.sql and the dump keep their content.
    EXPECT_FALSE(std::filesystem::exists(file("x.sql"))) << label;
    EXPECT_FALSE(std::filesystem::exists(file("exp.wpc"))) << label;
    EXPECT_FALSE(std::filesystem::exists(documents_file("exp.wpc"))) << label;
    EXPECT_EQ(test_support::read_file(file("exp.dmp")), dump) << label;
  }
}

TEST_F(RunPaths, ASourceThatIsNoReadableFileIsRefusedByNameAndCause) {
  std::filesystem::create_directory(file("folder.dmp"));
  // Nobody writes to this pipe, so a plain open for reading would block. The run has to find out
  // what the name stands for first.
  ASSERT_EQ(mkfifo(file("pipe.dmp").c_str(), 0600), 0);
  // The link points to itself, so resolving it fails with the system's error for too many links.
  std::filesystem::create_symlink("loop.dmp", file("loop.dmp"));
  struct source_case {
    std::string source;
    std::string err;
  };
  std::vector<source_case> cases = {
      {"folder.dmp", "Source file 'folder.dmp' cannot be read: Is a directory.\n"},
      {"pipe.dmp",
       "Source file 'pipe.dmp' cannot be read: it is a pipe (FIFO), not a regular "
       "file.\n"},
      {"/dev/null",
       "Source file '/dev/null' cannot be read: it is a device, not a regular "
       "file.\n"},
      {"loop.dmp", "Source file 'loop.dmp' cannot be read: Too many levels of symbolic links.\n"},
      {"missing.dmp", "Source file 'missing.dmp' cannot be read: No such file or directory.\n"},
  };
  if (!test_support::running_as_root()) {
    test_support::write_file(file("locked.dmp"), test_support::read_file(file("exp.dmp")));
    // Taking the rights away comes after the content is written, as the file could not be opened
    // for writing afterwards.
    ASSERT_EQ(chmod(file("locked.dmp").c_str(), 0), 0);
    cases.push_back(
        {"locked.dmp", "Source file 'locked.dmp' cannot be read: Permission denied.\n"});
  } else {
    std::cout << "[ NOTE     ] running as root: the unreadable-file case is left out, as root "
                 "reads every file.\n";
  }
  for (const source_case& c : cases) {
    const run_result result = run_in({"--dump", "--src=" + c.source, "--dest=x.sql"});
    EXPECT_FALSE(result.timed_out) << c.source;
    EXPECT_EQ(result.err, c.err) << c.source;
    EXPECT_EQ(result.out, "") << c.source;
    EXPECT_EQ(result.exit_code, 255) << c.source;
    EXPECT_FALSE(std::filesystem::exists(file("x.sql"))) << c.source;
  }
}

// The dump is sound here, so the refusal is due to the list alone. /dev/zero never reaches an end,
// and reading it whole would not finish.
TEST_F(RunPaths, ATableListThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(mkfifo(file("tables.fifo").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"tables.fifo", "it is a pipe (FIFO), not a regular file"},
      {"/dev/zero", "it is a device, not a regular file"},
  };
  for (const auto& [list, reason] : cases) {
    const run_result result =
        run_in({"--dump", "--src=exp.dmp", "--dest=x.sql", "--tab_file=" + list});
    EXPECT_FALSE(result.timed_out) << list;
    EXPECT_EQ(result.err, "Table names file '" + list + "' cannot be read: " + reason + ".\n")
        << list;
    EXPECT_EQ(result.exit_code, 255) << list;
    EXPECT_FALSE(std::filesystem::exists(file("x.sql"))) << list;
  }
}

TEST_F(RunPaths, ConcurrentRunsOnOneDumpLeaveOneCacheBesideIt) {
  constexpr int kRounds = 3;
  constexpr int kRuns = 4;
  for (int round = 0; round < kRounds; ++round) {
    // Without a cache at the start of the round, the runs compete to create it instead of finding
    // a finished one.
    std::filesystem::remove(file("exp.wpc"));
    std::vector<std::unique_ptr<tarnbeck_process>> runs;
    for (int n = 0; n < kRuns; ++n) {
      const std::string dest = "--dest=out" + std::to_string(n) + ".sql";
      // The processes are started directly because run_in returns a finished result. All four are
      // created before the first wait so that they can overlap, and each has its own script,
      // leaving the dump and its cache as the files they share.
      runs.push_back(std::make_unique<tarnbeck_process>(
          folder(), std::vector<std::string>{"--dump", "--src=exp.dmp", dest}, config_home(),
          run_setup{{"HOME=" + home()}, kTimeLimit}));
    }
    for (int n = 0; n < kRuns; ++n) {
      const run_result result = runs[n]->wait();
      EXPECT_EQ(result.exit_code, 0) << "round " << round << " run " << n << "\n" << result.out;
      // Just the beginning of the output is compared; what follows the progress lines is left
      // open.
      EXPECT_EQ(result.out.rfind(kThreeTableProgress, 0), 0u)
          << "round " << round << " run " << n << "\n"
          << result.out;
      EXPECT_EQ(result.err, "") << "round " << round << " run " << n;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(file("exp.wpc"))) << "round " << round;
    // Exactly one name may start like the cache: a leftover partial file with a longer name would
    // make the list differ.
    EXPECT_EQ(files_starting(folder(), "exp.wpc"), std::vector<std::string>{"exp.wpc"})
        << "round " << round;
    EXPECT_FALSE(std::filesystem::exists(documents_file("exp.wpc"))) << "round " << round;
  }
  // The cache left behind is whole: the next run reads it.
  const run_result again =
      run_in({"--dump", "--src=exp.dmp", "--dest=again.sql", "--logfile=again.log"});
  EXPECT_EQ(again.exit_code, 0);
  // The log line is the evidence that the cache was used, since a run that ignored it and read the
  // dump afresh would also end with exit code 0.
  EXPECT_NE(test_support::read_file(file("again.log")).find("Loading dump context from"),
            std::string::npos);
}

}  // namespace
}  // namespace agent_test
