// Settings profiles: the file written, the file read, and damaged files.
#include "UDB/udb_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "platform/utf.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

std::wstring wide(const std::string& text) { return platform::utf8_to_wide(text); }

// A profile file in a temporary folder.
class profile_file : public ::testing::Test {
 protected:
  std::string path() const { return m_dir.file("set-up.zvt"); }
  std::wstring wpath() const { return wide(path()); }

  // Writes the bytes exactly as given, then loads them into the profile passed in, which keeps
  // what it already held. The result is that of load.
  bool load_text(udb_profile& profile, const std::string& content) {
    write_file(path(), content);
    return profile.load(wpath());
  }
  std::string stored(const udb_profile& profile) {
    // An expectation, since the fatal form can be used only in functions that return nothing. A
    // failed store is reported and the file is read all the same.
    EXPECT_TRUE(profile.store(wpath()));
    return read_file(path());
  }

 private:
  // Private, so derived fixtures reach the folder through path and wpath and all use the same
  // file.
  temp_dir m_dir;
};

std::string random_bytes(size_t count, unsigned seed) {
  // The seed is fixed and the standard defines this generator's output, so a failing run can be
  // repeated with the same bytes.
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFFu);
  return bytes;
}

// A new profile is not empty: these sections are written even without entries, in name order, each
// followed by a blank line, with CR LF ends on every system.
const std::string kFreshProfile =
    "[Available Queries]\r\n\r\n[Generic settings]\r\n\r\n[Selected Tables]\r\n\r\n"
    "[Selected Views]\r\n\r\n";

/* ---- Writing ---- */

TEST_F(profile_file, FreshProfileWritesTheFourSections) {
  EXPECT_EQ(stored(udb_profile()), kFreshProfile);
}

TEST_F(profile_file, SectionsAreOrderedAndLineSectionsComeLast) {
  // Entries are added in another order than they are written, with the free lines first, so the
  // expected file can match only if store does the ordering.
  udb_profile profile;
  profile.add_line(L"Type Mappings", L"EMP");
  profile.add_line(L"Type Mappings", L"        default_value: a=b");
  profile.add_value(L"MySQL settings", L"host", L"localhost");
  profile.add_value(L"MySQL settings", L"port", L"3306");
  profile.add_value(udb_selected_tables, L"EMP", L"");
  profile.add_value(udb_selected_tables, L"Q2", L"SELECT * FROM DEPT");
  profile.add_value(udb_generic_settings, L"src", L"/data/expdat.dmp");
  profile.add_value(udb_generic_settings, L"mode", L"2");
  profile.add_value(udb_available_queries, L"Q1", L"SELECT 1");
  profile.add_section(udb_generic_settings);  // exists: changes nothing

  // Compares every byte with the stored sample, so line ends, blank lines and the order of
  // sections are all fixed by it.
  EXPECT_EQ(stored(profile), read_file(FIXTURES_DIR "/profiles/golden.zvt"));
}

TEST_F(profile_file, EmptyValuesKeepTheirEqualSignOutsideSelectedTables) {
  udb_profile profile;
  profile.add_value(udb_selected_views, L"V", L"");
  profile.add_value(udb_generic_settings, L"dest", L"");
  const std::string text = stored(profile);
  // The equal sign stays for an empty value in these sections; a bare key is not accepted here.
  EXPECT_NE(text.find("[Generic settings]\r\ndest=\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Selected Views]\r\nV=\r\n"), std::string::npos);
}

TEST_F(profile_file, StoreReportsFilesItCannotWrite) {
  udb_profile profile;
  // The parent folder does not exist and store does not create it.
  EXPECT_FALSE(profile.store(wide(path() + ".missing/set-up.zvt")));
  // This device opens normally and fails only when data is written out, so store has to check the
  // writing too, not just the opening.
  EXPECT_FALSE(profile.store(L"/dev/full"));
  EXPECT_FALSE(profile.store(L"/"));
}

// A profile may hold the MySQL password: whether new or replacing a file
// others could read, only its owner can read it.
TEST_F(profile_file, ProfilesAreReadableByTheirOwnerAlone) {
  // The new file has to come first, because that pass leaves the file which the second one
  // replaces.
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "replacing a 0644 file" : "new");
    if (existed) {
      write_file(path(), "old");
      // Set explicitly: the pass before left the file with mode 0600, and rewriting its content
      // does not widen that.
      ASSERT_EQ(::chmod(path().c_str(), 0644), 0);
    }
    udb_profile profile;
    profile.add_value(L"MySQL settings", L"password", L"secret");
    EXPECT_TRUE(profile.store(wpath()));
    struct stat status {};
    ASSERT_EQ(::stat(path().c_str(), &status), 0);
    // The mask drops the file type and keeps all permission bits, so a stray set-id or sticky bit
    // would fail as well.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_NE(read_file(path()).find("password=secret\r\n"), std::string::npos);
  }
}

/* ---- Texts with line breaks are written on one line ---- */

struct one_line_case {
  const char* text;
  const char* written;
};

const one_line_case kOneLineCases[] = {
    {"select a\r\nfrom t", "select a from t"},
    {"select a -- pick\nfrom t where b='--'", "select a /* pick */ from t where b='--'"},
    {"a\rb\n\nc", "a b  c"},
    {"x -- a */ b\r\ny", "x /* a * / b */ y"},
    {"x --\ny", "x /* */ y"},
    {"s='--x\ny'", "s='--x y'"},
    {"s='it''s -- no'\nz", "s='it''s -- no' z"},
    {"s='it\\'s -- no'\nz", "s='it\\'s -- no' z"},
    {"s=`a -- b`\nz", "s=`a -- b` z"},
    {"/* -- c\n */ d", "/* -- c  */ d"},
    {"a--1\nb", "a--1 b"},
    {"select a -- last", "select a -- last"},
};

TEST_F(profile_file, LineBreaksAreWrittenAsBlanksKeepingTheQuerysMeaning) {
  for (const auto& c : kOneLineCases) {
    SCOPED_TRACE(c.text);
    udb_profile profile;
    profile.add_value(udb_available_queries, L"Q", wide(c.text));
    const std::string text = stored(profile);
    // Available Queries is written first, so cutting at the first blank line leaves just that
    // section and the one query in it.
    EXPECT_EQ(text.substr(0, text.find("\r\n\r\n")),
              std::string("[Available Queries]\r\nQ=") + c.written);

    udb_profile loaded;
    ASSERT_TRUE(loaded.load(wpath()));
    ASSERT_EQ(loaded.get_queries().size(), 1u);
    // Loading gives back the joined text, not the original: the line breaks are gone for good once
    // stored.
    EXPECT_EQ(loaded.get_queries()[0].second, wide(c.written));
  }
}

TEST_F(profile_file, LineBreaksInKeysAndFreeLinesAreJoinedAndReported) {
  test_support::log_capture log(3);
  udb_profile profile;
  // Both key and value have a break. Left in the file, either would split the entry into two lines
  // and load as two pairs.
  profile.add_value(udb_selected_tables, L"Q\nR", L"select 1\nfrom dual");
  profile.add_line(L"Type Mappings", L"a\r\nb");
  const std::string text = stored(profile);
  EXPECT_NE(text.find("\r\nQ R=select 1 from dual\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Type Mappings]\r\na b\r\n"), std::string::npos);
  // The report names the key in its joined form. Free lines have no key, so there the section's
  // name is used.
  EXPECT_TRUE(log.has_line("The line breaks of 'Q R' are written as blanks"));
  EXPECT_TRUE(log.has_line("The line breaks of 'Type Mappings' are written as blanks"));
}

/* ---- Reading ---- */

class profile_line_ends : public profile_file, public ::testing::WithParamInterface<const char*> {
 protected:
  // The lines joined with the line end under test, the last without one.
  bool load_lines(udb_profile& profile, const std::vector<std::string>& lines) {
    std::string content;
    for (size_t i = 0; i < lines.size(); ++i) {
      content += lines[i];
      // No end follows the last line, so the reader must accept a file that stops in mid-line. A
      // test that wants a final line end adds an empty last entry.
      if (i + 1 < lines.size()) content += GetParam();
    }
    return load_text(profile, content);
  }
};

// Runs each of the parameterised tests twice, since profiles may come with either line end though
// store writes only CR LF.
INSTANTIATE_TEST_SUITE_P(CrLfAndLf, profile_line_ends, ::testing::Values("\r\n", "\n"));

TEST_P(profile_line_ends, PairsKeepTheirValuesAsWritten) {
  udb_profile profile;
  // The first equal sign splits the line, so a=b=c is key a with value b=c. Blanks around the key
  // are dropped; the value loses those at its end but keeps those in front. A line may also have
  // an empty key.
  ASSERT_TRUE(load_lines(profile, {"[Generic settings]", "src= C:\\dump.dmp ", "a=b=c", "=x",
                                   "  k = v", "mode=1", "mode=3", "last=no line end"}));
  const struct {
    const wchar_t* key;
    const wchar_t* value;
  } expected[] = {
      {L"src", L" C:\\dump.dmp"}, {L"a", L"b=c"}, {L"", L"x"}, {L"k", L" v"}, {L"mode", L"1"},
      {L"last", L"no line end"},
  };
  for (const auto& e : expected) {
    // For a repeated key the first value counts: mode gives 1, not 3.
    EXPECT_EQ(profile.get_value(udb_generic_settings, e.key), e.value) << e.key;
  }
  // Keys match by exact case. A missing key and a missing section both give an empty text, which
  // cannot be told from an empty value.
  EXPECT_EQ(profile.get_value(udb_generic_settings, L"MODE"), L"");
  EXPECT_EQ(profile.get_value(L"No such section", L"mode"), L"");
}

TEST_P(profile_line_ends, SelectedTablesGivePairsAndFreeLines) {
  udb_profile profile;
  ASSERT_TRUE(load_lines(profile, {"[Selected Tables]", "EMP", "  DEPT=  ", "Q1=SELECT 1", ""}));
  const udb_profile::pair_list expected_pairs = {
      {L"EMP", L""}, {L"DEPT", L""}, {L"Q1", L"SELECT 1"}};
  // The section is kept in two forms. As pairs, a line without an equal sign is a key with an
  // empty value, and blanks around DEPT are gone.
  EXPECT_EQ(profile.get_selected_tables(), expected_pairs);
  const udb_profile::line_list expected_lines = {L"EMP", L"  DEPT=  ", L"Q1=SELECT 1"};
  // As free lines, the same text keeps its blanks and equal signs. The empty last line is not
  // counted.
  EXPECT_EQ(profile.get_lines(udb_selected_tables), expected_lines);
}

TEST_P(profile_line_ends, HeadersNameSectionsExactly) {
  udb_profile profile;
  // The name is all that stands between the brackets, blanks included, so the spaced header is a
  // different section from the plain one. Empty brackets open a section with an empty name, and a
  // header met again continues its section.
  ASSERT_TRUE(load_lines(profile,
                         {"[ Generic settings ]", "k=spaced", "[]", "k=empty", "[Generic settings]",
                          "k=plain", "[ Generic settings ]", "j=continued"}));
  EXPECT_EQ(profile.get_value(L" Generic settings ", L"k"), L"spaced");
  EXPECT_EQ(profile.get_value(L" Generic settings ", L"j"), L"continued");
  EXPECT_EQ(profile.get_value(L"", L"k"), L"empty");
  EXPECT_EQ(profile.get_value(udb_generic_settings, L"k"), L"plain");
}

TEST_P(profile_line_ends, LineSectionsReadBackWhole) {
  udb_profile profile;
  ASSERT_TRUE(
      load_lines(profile, {"[Type Mappings]", "EMP", "        default_value: a=b", "\tcolumn: x"}));
  // Leading blanks and tabs survive, as does the equal sign inside a line; nothing is trimmed or
  // split for this form.
  const udb_profile::line_list expected = {L"EMP", L"        default_value: a=b", L"\tcolumn: x"};
  EXPECT_EQ(profile.get_lines(L"Type Mappings"), expected);
}

TEST_P(profile_line_ends, LoadingTwiceDoublesPairsAndLines) {
  udb_profile profile;
  ASSERT_TRUE(load_lines(profile, {"[Selected Tables]", "EMP", "Q=x"}));
  // Load adds to what the profile holds and does not clear it first. Two entries read twice give
  // four, so a caller who wants a fresh start needs a new profile.
  ASSERT_TRUE(profile.load(wpath()));
  EXPECT_EQ(profile.get_selected_tables().size(), 4u);
  EXPECT_EQ(profile.get_lines(udb_selected_tables).size(), 4u);
}

TEST_F(profile_file, LongLinesRoundTripWhole) {
  // 4095 bytes is the longest line the format promises; queries may be longer.
  const std::wstring longest(4095 - 2, L'x');
  // The value has 8 + 4990 + 8 = 5006 characters, beyond the promised length, and must come back
  // uncut.
  const std::wstring query = L"SELECT '" + std::wstring(5000 - 10, L'q') + L"' FROM T";
  udb_profile profile;
  profile.add_value(udb_generic_settings, L"k", longest);
  profile.add_value(udb_available_queries, L"Q", query);
  ASSERT_TRUE(profile.store(wpath()));

  udb_profile loaded;
  ASSERT_TRUE(loaded.load(wpath()));
  EXPECT_EQ(loaded.get_value(udb_generic_settings, L"k"), longest);
  EXPECT_EQ(loaded.get_value(udb_available_queries, L"Q"), query);

  // The same limit of 2 + 4093 bytes, once ending with the file and once with a line end, where a
  // buffer of fixed size would most easily lose a byte.
  for (const char* end : {"", "\r\n"}) {
    udb_profile single;
    ASSERT_TRUE(load_text(single, "[Generic settings]\r\nk=" + std::string(4093, 'y') + end));
    EXPECT_EQ(single.get_value(udb_generic_settings, L"k").size(), 4093u);
  }
}

TEST_F(profile_file, WrittenProfileReadsBackTheSame) {
  udb_profile profile;
  // The characters take two, three and four bytes in UTF-8, so each longer form is converted both
  // ways.
  profile.add_value(udb_generic_settings, L"dest", L"Zoë 日本 😀");
  profile.add_value(udb_selected_tables, L"EMP", L"");
  profile.add_line(L"Type Mappings", L"  x: a=b");
  ASSERT_TRUE(profile.store(wpath()));

  udb_profile loaded;
  ASSERT_TRUE(loaded.load(wpath()));
  EXPECT_EQ(loaded.get_value(udb_generic_settings, L"dest"), L"Zoë 日本 😀");
  EXPECT_EQ(loaded.get_selected_tables(), profile.get_selected_tables());
  EXPECT_EQ(loaded.get_lines(L"Type Mappings"), profile.get_lines(L"Type Mappings"));
}

/* ---- Load failures and damaged files ---- */

TEST_F(profile_file, MissingFileOrFolderThrows) {
  temp_dir folder;
  // The second path exists but is a folder, and it must give the same message as a file that is
  // missing.
  for (const std::string& missing : {path() + ".none", folder.path()}) {
    udb_profile profile;
    try {
      profile.load(wide(missing));
      ADD_FAILURE() << missing;
    } catch (const tk_exception& e) {
      EXPECT_EQ(e.get_kind(), tk_error);
      EXPECT_STREQ(e.what(),
                   "Profile does not exist. Please verify the correct path/name was given.");
    }
  }
}

TEST_F(profile_file, TextBeforeTheFirstHeaderFails) {
  // The third file starts with a byte order mark. It is not skipped: its three bytes count as text
  // before the header.
  const char* files[] = {
      "src=x\r\n[Generic settings]\r\nsrc=y\r\n",
      "EMP\r\n[Selected Tables]\r\nDEPT\r\n",
      "\xEF\xBB\xBF[Generic settings]\r\nsrc=y\r\n",
  };
  for (const char* content : files) {
    SCOPED_TRACE(content);
    udb_profile profile;
    EXPECT_FALSE(load_text(profile, content));
    // The valid section that follows is not taken over either: after such a failure the profile
    // holds none of the file's entries.
    EXPECT_EQ(profile.get_value(udb_generic_settings, L"src"), L"");
    EXPECT_TRUE(profile.get_selected_tables().empty());
    EXPECT_TRUE(profile.get_lines(udb_selected_tables).empty());
  }
}

TEST_F(profile_file, EndlessDevicesAreNoProfiles) {
  udb_profile profile;
  // Reading this device never reaches an end, so load must return false by itself instead of
  // collecting bytes until memory runs out.
  EXPECT_FALSE(profile.load(L"/dev/zero"));
}

TEST_F(profile_file, UnreadableFileFails) {
  // Permission bits do not stop root from reading, so the test would see a successful load there.
  if (test_support::running_as_root()) GTEST_SKIP() << "root reads every file";
  write_file(path(), "[Generic settings]\r\n");
  ASSERT_EQ(::chmod(path().c_str(), 0), 0);
  udb_profile profile;
  EXPECT_FALSE(profile.load(wpath()));
}

TEST_F(profile_file, DamagedFilesLoadWithoutHarm) {
  // Random bytes with and without a header, one value of 10 MiB, 10 MiB of opening brackets, and
  // zero bytes with broken UTF-8. The header in front matters: without it the text before the
  // first section already ends the load.
  const std::string contents[] = {
      random_bytes(1 << 20, 7),
      "[Generic settings]\r\n" + random_bytes(1 << 20, 11),
      "[Generic settings]\r\nk=" + std::string(10 << 20, 'v'),
      std::string(10 << 20, '['),
      "[Generic settings]\r\n" + std::string(5, '\0') + "=x\r\nbad \xC3\x28 utf=\xFF\r\n",
  };
  for (const auto& content : contents) {
    udb_profile profile;
    load_text(profile, content);  // either result; only harm would fail
  }
  udb_profile profile;
  ASSERT_TRUE(load_text(profile, contents[2]));
  // Surviving is not enough for this one: a well-formed line of 10 MiB must load with its full
  // length.
  EXPECT_EQ(profile.get_value(udb_generic_settings, L"k").size(), size_t{10} << 20);
}

// A huge section name followed by very many lines: the name is looked up
// once, not once a line (which would take hours and end in the timeout).
TEST_F(profile_file, HugeSectionNameWithManyLinesLoads) {
  const std::string name(1 << 20, 'S');
  std::string content = "[" + name + "]\n";
  // Comparing a name of 1 MiB for each of 200000 lines would mean going through some 200 billion
  // characters.
  for (int i = 0; i < 200000; ++i) content += "x\n";
  udb_profile profile;
  ASSERT_TRUE(load_text(profile, content));
  EXPECT_EQ(profile.get_lines(wide(name)).size(), 200000u);
}

// A pair section read without free lines does not become a line section,
// so storing what was loaded writes no second copy of it.
TEST_F(profile_file, SectionsWithoutLinesAreNoLineSections) {
  udb_profile profile;
  ASSERT_TRUE(load_text(profile, "[MySQL settings]\r\n\r\n[Selected Views]\r\n"));
  // Each section appears once. MySQL settings was read only as a header and is kept, in name
  // order, and the standard sections the file did not have are written as well.
  EXPECT_EQ(stored(profile),
            "[Available Queries]\r\n\r\n[Generic settings]\r\n\r\n[MySQL settings]\r\n\r\n"
            "[Selected Tables]\r\n\r\n[Selected Views]\r\n\r\n");
}

}  // namespace
