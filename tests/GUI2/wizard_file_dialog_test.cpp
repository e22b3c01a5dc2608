// The file dialogs: what a dialog opens with (folder, name, filter, title,
// style), the save dialog's extension rule, Cancel, and the current
// directory, which no dialog may change. The user's answer comes through
// the runner the wrapper shows every dialog with.
#include "GUI2/wizard_file_dialog.h"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/testing.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_system.h"
#include "TK/tk_unicode.h"
#include "tests/support/expect_failure.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

// The filter is a row of "description|pattern" pairs split by bars, two pairs here. Title and
// filter are compared again with what a dialog was shown with, so changing them here changes both
// sides of those checks.
const file_dialog_text kProfiles{L"Profile Files (.zvt)|*.zvt|All Files (*.*)|*.*",
                                 L"Select Profile"};

std::wstring wide(const std::string& text) { return tk_utf8_to_ucs2(text); }

// The result is empty when getcwd fails, which includes a path that does not fit in the 4096 bytes
// with its terminator.
std::string current_directory() {
  std::vector<char> buffer(4096);
  return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : "";
}

// Answers every dialog of its scope with `answer` (none: Cancel) and keeps
// what the dialogs were shown with and the current directory meanwhile.
class scripted_runner {
 public:
  // The installed runner captures `this`, so the object has to stay where it was built until the
  // destructor takes the runner out again. The runner that was set before is kept, so scopes can
  // nest.
  explicit scripted_runner(std::optional<std::wstring> answer) : m_answer(std::move(answer)) {
    m_previous = set_file_dialog_runner([this](const file_dialog_settings& settings) {
      shown.push_back(settings);
      directory_while_shown = current_directory();
      return m_answer;
    });
  }
  // Puts back the earlier runner. Without this, later dialogs would call a lambda whose object is
  // gone.
  ~scripted_runner() { set_file_dialog_runner(std::move(m_previous)); }

  // One entry per dialog, in the order they were shown; tests that show an open and a save dialog
  // index it by that order.
  std::vector<file_dialog_settings> shown;
  // Overwritten by each dialog, so after several it tells about the last one.
  std::string directory_while_shown;

 private:
  std::optional<std::wstring> m_answer;
  file_dialog_runner m_previous;
};

// The chooser matches names as fnmatch does, with regard to case: the
// kind's patterns match its extension in any case, and nothing else.
TEST(FileDialog, ExtensionFiltersMatchTheExtensionInAnyCase) {
  // The hidden names fix the edges of the pattern: "y.dmp.gz" has the extension in the middle,
  // "dmp" has no dot before it, and "y.dm" is one letter short.
  const struct {
    const wchar_t* extension;
    std::vector<std::string> listed;
    std::vector<std::string> hidden;
  } cases[] = {
      {L"dmp", {"X__EXPDAT.DMP", "y.dmp", "Export.Dmp", "a.b.dMp"}, {"y.dmp.gz", "dmp", "y.dm"}},
      {L"zvt", {"job.zvt", "JOB.ZVT", "Job.Zvt"}, {"job.zvtx", "job.txt"}},
      {L"sql", {"out.sql", "OUT.SQL", "out.Sql"}, {"out.sq", "out.sql~"}},
  };
  for (const auto& c : cases) {
    const wxString filter = extension_filter(L"Files", c.extension);
    wxArrayString descriptions;
    wxArrayString patterns;
    // The function returns the number of description and pattern pairs. Anything but 2 stops the
    // test here, because the checks below index both arrays.
    ASSERT_EQ(wxParseCommonDialogsFilter(filter, descriptions, patterns), 2) << filter;
    EXPECT_EQ(descriptions[0], wxString(L"Files (.") + c.extension + L")");
    EXPECT_EQ(patterns[1], "*.*");
    // One filter entry may hold several globs separated by semicolons, and a name is listed as
    // soon as one of them matches.
    const wxArrayString globs = wxSplit(patterns[0], ';');
    const auto listed = [&globs](const std::string& name) {
      for (const wxString& glob : globs)
        if (fnmatch(glob.utf8_str(), name.c_str(), 0) == 0) return true;
      return false;
    };
    for (const std::string& name : c.listed) EXPECT_TRUE(listed(name)) << name << " " << filter;
    for (const std::string& name : c.hidden) EXPECT_FALSE(listed(name)) << name << " " << filter;
  }
}

TEST(FileDialog, SaveAppendsTheExtensionUnlessThePathContainsIt) {
  test_support::temp_dir dir;
  const std::wstring folder = wide(dir.path()) + L"/";
  // Pads the file name so that the whole path is 400 characters whatever the length of the
  // temporary folder; with the extension added, 404 are expected back. The folder has to be
  // shorter than 400, since the subtraction is unsigned.
  const std::wstring long_path = folder + std::wstring(400 - folder.size(), L'n');
  struct extension_case {
    std::wstring chosen;
    std::wstring extension;
    std::wstring expected;
  };
  // Each row gives the path the user picks, the extension handed to the dialog and the path that
  // must come out. The first two rows differ only in the extension's leading dot and expect the
  // same result, so the dot is never doubled.
  const extension_case cases[] = {
      {folder + L"name", L"zvt", folder + L"name.zvt"},
      {folder + L"name", L".zvt", folder + L"name.zvt"},
      {folder + L"my.zvt.old", L"zvt", folder + L"my.zvt.old"},
      // The test is exact: another case does not count.
      {folder + L"job.ZVT", L"zvt", folder + L"job.ZVT.zvt"},
      // Anywhere in the path counts, the folder too.
      {folder + L"a.zvt/job", L"zvt", folder + L"a.zvt/job"},
      {folder + L"plan.sql", L"log", folder + L"plan.sql.log"},
      // No length limit: every character is kept.
      {long_path, L"zvt", long_path + L".zvt"},
  };
  for (const extension_case& c : cases) {
    SCOPED_TRACE(tk_ucs2_to_utf8(c.chosen) + " with " + tk_ucs2_to_utf8(c.extension));
    // Built anew for each row, since its answer is fixed at construction. It is declared before
    // the dialog and so outlives it.
    scripted_runner runner(c.chosen);
    save_file_dialog dialog(nullptr, kProfiles, L"", c.extension);
    ASSERT_TRUE(dialog.show());
    EXPECT_EQ(dialog.path(), c.expected);
    // Holds for "zvt" as for ".zvt": the dialog keeps the extension with its dot, however it was
    // passed.
    EXPECT_EQ(dialog.extension().front(), L'.');
  }
  EXPECT_EQ(long_path.size(), 400u);
}

TEST(FileDialog, OpenKeepsTheChosenPathAsItIs) {
  // The answer has no extension although the old path ends in ".dmp". An open dialog must name the
  // file that was picked, so nothing is added or carried over.
  scripted_runner runner(L"/data/exp");
  open_file_dialog dialog(nullptr, kProfiles, L"/data/old.dmp");
  ASSERT_TRUE(dialog.show());
  EXPECT_EQ(dialog.path(), L"/data/exp");
}

TEST(FileDialog, AMissingExtensionIsAnInternalError) {
  // Only the constructor runs inside the lambda and no runner is set, so the exception has to come
  // from construction, before a dialog could be shown.
  const auto error = test_support::thrown_by<tk_mail_assertion>(
      [&] { save_file_dialog dialog(nullptr, kProfiles, L"", L""); });
  ASSERT_TRUE(error) << "no exception";
  EXPECT_EQ(std::string(error->what()), make_err_meggase("g_f_dlg", 111));
}

TEST(FileDialog, OpensInTheOldPathsFolderWithItsNameWithoutExtension) {
  test_support::temp_dir dir;
  test_support::scoped_cwd cwd(dir.path());
  // Read back after the change of directory instead of taken from dir.path(): getcwd gives the
  // path with symbolic links resolved, which may be spelled differently.
  const std::wstring here = wide(current_directory()) + L"/";
  // A folder name of 300 characters shows that a long path is split without being cut.
  const std::wstring deep = L"/srv/" + std::wstring(300, L'd') + L"/";
  struct initial_case {
    std::wstring path;
    std::wstring folder;
    std::wstring name;
  };
  // Only the last extension goes: "archive.tar.gz" opens as "archive.tar". The folder keeps its
  // closing slash, and a relative path is made absolute. The test creates none of these folders,
  // so the split works on the text alone.
  const initial_case cases[] = {
      {L"/srv/jobs/job.zvt", L"/srv/jobs/", L"job"},
      {L"/srv/jobs/archive.tar.gz", L"/srv/jobs/", L"archive.tar"},
      {L"/srv/jobs/noext", L"/srv/jobs/", L"noext"},
      {L"sub/job.zvt", here + L"sub/", L"job"},  // relative to the current directory
      {deep + L"job.zvt", deep, L"job"},
  };
  for (const initial_case& c : cases) {
    SCOPED_TRACE(tk_ucs2_to_utf8(c.path));
    // Cancel is enough here, as only the settings the dialogs were shown with matter.
    scripted_runner runner(std::nullopt);
    open_file_dialog open(nullptr, kProfiles, c.path);
    save_file_dialog save(nullptr, kProfiles, c.path, L"zvt");
    open.show();
    save.show();
    ASSERT_EQ(runner.shown.size(), 2u);
    for (const file_dialog_settings& shown : runner.shown) {
      EXPECT_EQ(shown.folder, c.folder);
      EXPECT_EQ(shown.name, c.name);
      EXPECT_EQ(shown.title, L"Select Profile");
      EXPECT_EQ(shown.filter, kProfiles.filter);
    }
    // Compared whole, not masked, so a further flag such as wxFD_CHANGE_DIR would fail the test
    // too.
    EXPECT_EQ(runner.shown[0].style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The save dialog asks nothing about an existing file.
    EXPECT_EQ(runner.shown[1].style, wxFD_SAVE);
  }
}

// The folder of the caller's path, else that of the related file it names
// (the current dump or profile), else the documents folder: never the
// program's own folder.
TEST(FileDialog, TheDialogOpensBesideThePathOrTheRelatedFile) {
  // The first row gives both files and the path wins. In the second only the related file is
  // given: it lends its folder but not its name, so the name field stays empty.
  const struct {
    const wchar_t* path;
    const wchar_t* near;
    std::wstring folder;
    const wchar_t* name;
  } cases[] = {
      {L"/data/old.dmp", L"/srv/jobs/job.zvt", L"/data/", L"old"},
      {L"", L"/srv/jobs/job.zvt", L"/srv/jobs/", L""},
      {L"", L"", file_dialog_default_folder(), L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tk_ucs2_to_utf8(c.folder));
    scripted_runner runner(std::nullopt);
    open_file_dialog open(nullptr, kProfiles, c.path, c.near);
    open.show();
    save_file_dialog save(nullptr, kProfiles, c.path, L"zvt", c.near);
    save.show();
    ASSERT_EQ(runner.shown.size(), 2u);
    for (const file_dialog_settings& shown : runner.shown) {
      EXPECT_EQ(shown.folder, c.folder);
      EXPECT_EQ(shown.name, c.name);
    }
  }
}

// A home with or without a Documents folder, and one whose documents
// folder the user named elsewhere.
class DefaultFolder : public ::testing::Test {
 protected:
  // The work is done here and not in a constructor because ASSERT_EQ returns from the function,
  // and a fatal failure in SetUp keeps the test body from running.
  void SetUp() override {
    m_home = m_dir.file("home");
    ASSERT_EQ(mkdir(m_home.c_str(), 0755), 0);
  }

  test_support::temp_dir m_dir;
  std::string m_home;
};

// The stages build on each other: each adds a folder that outranks the result before it. All three
// results come from one process, so the function has to look again at every call and may not keep
// its first answer.
TEST_F(DefaultFolder, TheDocumentsFolderElseTheHome) {
  test_support::scoped_env home("HOME", m_home);
  // Points at a folder that does not exist yet, so the settings of the user who runs the tests
  // cannot decide the first two results.
  test_support::scoped_env config("XDG_CONFIG_HOME", m_dir.file("config"));
  // Without a Documents folder: the home folder.
  EXPECT_EQ(file_dialog_default_folder(), wide(m_home));
  ASSERT_EQ(mkdir((m_home + "/Documents").c_str(), 0755), 0);
  EXPECT_EQ(file_dialog_default_folder(), wide(m_home + "/Documents"));
  // The folder the user named for documents comes first.
  ASSERT_EQ(mkdir(m_dir.file("config").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((m_home + "/Papers").c_str(), 0755), 0);
  // The $HOME in this line has to be expanded with the HOME set above, giving the Papers folder
  // inside the test's home.
  test_support::write_file(m_dir.file("config/user-dirs.dirs"),
                           "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(file_dialog_default_folder(), wide(m_home + "/Papers"));
}

TEST(FileDialog, CancelLeavesTheCallersPath) {
  scripted_runner runner(std::nullopt);
  open_file_dialog open(nullptr, kProfiles, L"/srv/jobs/job.zvt");
  EXPECT_FALSE(open.show());
  EXPECT_EQ(open.path(), L"/srv/jobs/job.zvt");
  save_file_dialog save(nullptr, kProfiles, L"/srv/jobs/job", L"zvt");
  EXPECT_FALSE(save.show());
  EXPECT_EQ(save.path(), L"/srv/jobs/job");  // no extension added either
}

TEST(FileDialog, TheCurrentDirectoryNeverChanges) {
  test_support::temp_dir dir;
  test_support::scoped_cwd cwd(dir.path());
  const std::string before = current_directory();
  // Four rounds: with and without an old path, each answered once with a file and once with
  // Cancel. The old path and the answer lie in folders other than the current one, so a dialog
  // that moved there would show.
  for (const std::wstring& old_path : {std::wstring(L"/tmp/x/job.zvt"), std::wstring()}) {
    for (const bool chosen : {true, false}) {
      scripted_runner runner(chosen ? std::optional<std::wstring>(L"/tmp/y/new") : std::nullopt);
      save_file_dialog save(nullptr, kProfiles, old_path, L"zvt");
      save.show();
      open_file_dialog open(nullptr, kProfiles, old_path);
      open.show();
      EXPECT_EQ(runner.directory_while_shown, before);
      EXPECT_EQ(current_directory(), before);
    }
  }
}

// The toolkit's dialog as the program shows it, answered without a window.
struct seen_file_dialog {
  std::wstring message;
  std::wstring wildcard;
  std::wstring filename;
  long style = 0;
  wxWindow* owner = nullptr;
  std::string directory_while_shown;
};

class expect_file_dialog : public wxExpectModalBase<wxFileDialog, expect_file_dialog> {
 public:
  expect_file_dialog(int answer, seen_file_dialog& seen) : m_answer(answer), m_seen(seen) {}

 protected:
  // Called in place of showing the dialog modally; the value returned is what ShowModal gives its
  // caller. The method is const, so the findings go out through the reference, and the record it
  // refers to has to outlive the expectation.
  int OnInvoked(wxFileDialog* dialog) const override {
    m_seen.message = dialog->GetMessage().ToStdWstring();
    m_seen.wildcard = dialog->GetWildcard().ToStdWstring();
    m_seen.filename = dialog->GetFilename().ToStdWstring();
    m_seen.style = dialog->GetWindowStyle();
    m_seen.owner = dialog->GetParent();
    m_seen.directory_while_shown = current_directory();
    return m_answer;
  }

 private:
  int m_answer;
  seen_file_dialog& m_seen;
};

TEST(FileDialog, TheToolkitDialogGetsTheSettings) {
  test_support::temp_dir dir;
  test_support::scoped_cwd cwd(dir.path());
  const std::string before = current_directory();
  const file_dialog_settings settings{
      nullptr,  L"Select Log File", L"Log Files (.log)|*.log|All Files (*.*)|*.*",
      L"/tmp/", L"trace",           wxFD_SAVE};
  seen_file_dialog seen;
  // Starts with a value, so an empty answer afterwards proves that Cancel was passed on and the
  // variable was not merely left alone.
  std::optional<std::wstring> answer = L"unset";
  wxTEST_DIALOG(answer = run_toolkit_file_dialog(settings), expect_file_dialog(wxID_CANCEL, seen));
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_EQ(seen.message, settings.title);
  EXPECT_EQ(seen.wildcard, settings.filter);
  EXPECT_EQ(seen.filename, settings.name);
  // The window style also carries general dialog flags. The mask keeps the file dialog flags that
  // matter: save must be set, while open, the overwrite prompt and the change of directory must
  // not.
  EXPECT_EQ(seen.style & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR),
            wxFD_SAVE);
  // The settings name /tmp/ as the folder, while the process stands in its own temporary folder:
  // showing one must not move the other.
  EXPECT_EQ(seen.directory_while_shown, before);
  EXPECT_EQ(current_directory(), before);
}

}  // namespace
