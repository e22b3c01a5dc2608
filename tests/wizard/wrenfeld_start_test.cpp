// Start-up paths through the program's body: a profile that is missing,
// unreadable or half-loaded leaves the stored settings and opens the
// interactive wizard; a loadable one opens the unattended sheet after its
// checks, and a failed check ends the program before any sheet; the exit
// codes of the ways a sheet ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GUI2/error_dialogs.h"
#include "GUI2/wizard_sheet.h"
#include "GUI2/wizard_worker.h"
#include "TK/tk_process_exit.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/convertor/scott_dump.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/recording_stub.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unused_port.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/work_dumps.h"
#include "wizard/wrenfeld_main.h"

namespace {

using test_support::expect_exact_box;
using test_support::read_file;
using test_support::write_file;

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

const std::vector<int> kAllPages = {103, 102, 123, 105, 110, 108, 127, 107, 116};

// What the sheet looked like when it was to be shown.
struct sheet_seen {
  bool shown = false;
  int first_page = 0;
  std::vector<int> pages;
  std::wstring host;  // of the job at that moment
  std::wstring src;
  bool has_table_edits = false;
};

// The sheet takes the place of a box: it is looked at, then ended with
// the answer as its modal result.
class expect_sheet : public wxExpectModalBase<wizard_sheet, expect_sheet> {
 public:
  expect_sheet(sheet_seen& seen, int answer) : m_seen(&seen), m_answer(answer) {}

 protected:
  int OnInvoked(wizard_sheet* sheet) const override {
    m_seen->shown = true;
    if (const wizard_page* page = sheet->current_page()) m_seen->first_page = page->frame().id;
    for (int id : kAllPages)
      if (sheet->find_page(id) != nullptr) m_seen->pages.push_back(id);
    const wrenfeld_convertor* job = tk_singleton<wrenfeld_convertor>::get_if();
    if (job != nullptr) {
      m_seen->host = tk_acp_to_ucs2(job->host);
      m_seen->src = job->src;
      m_seen->has_table_edits = !job->tables().empty();
    }
    return m_answer;
  }

 private:
  sheet_seen* m_seen;
  int m_answer;
};

// Dialog 115 before the sheet: no owner, caption "Error"; answered with
// Continue.
class expect_continue : public wxExpectModalBase<dlg_error_continue, expect_continue> {
 public:
  explicit expect_continue(std::string text) : m_text(std::move(text)) {}

 protected:
  int OnInvoked(dlg_error_continue* dialog) const override {
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Error");
    EXPECT_EQ(dialog->GetParent(), nullptr);
    const auto* text = dynamic_cast<wxStaticText*>(dialog->FindWindow(kErrorText));
    EXPECT_NE(text, nullptr);
    if (text != nullptr) {
      // The dialog wraps the text at its own width.
      EXPECT_EQ(one_line(text->GetLabel().utf8_string()), one_line(m_text));
    }
    return dlg_error_continue::kContinue;
  }

 private:
  std::string m_text;
};

class WrenfeldStart : public convertor_test::settings_home {
 protected:
  // Settings stored as a previous run of the wizard left them.
  void store_settings(const std::string& host, const std::string& src) {
    wrenfeld_convertor job(wrenfeld_settings::full);
    job.host = host;
    job.src = tk_utf8_to_ucs2(src);
  }
  std::string profile(const std::string& name, const std::string& content) {
    const std::string path = scratch(name);
    write_file(path, content);
    return path;
  }
};

const long kErrorStyle = wxOK | wxICON_ERROR;

TEST_F(WrenfeldStart, NoProfileOpensTheWelcomePageAndCancelExitsZero) {
  sheet_seen seen;
  int code = -1;
  wxTEST_DIALOG(code = wrenfeld_main({}), expect_sheet(seen, wxID_CANCEL));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen.first_page, 103);
  EXPECT_EQ(seen.pages, kAllPages);
  // The job wrote its settings back.
  EXPECT_EQ(::access(settings_file().c_str(), F_OK), 0);
}

TEST_F(WrenfeldStart, AFinishedSheetExitsOneWithoutAnyRun) {
  sheet_seen seen;
  int code = -1;
  wxTEST_DIALOG(code = wrenfeld_main({}), expect_sheet(seen, wxID_OK));
  EXPECT_EQ(code, 1);
}

// A profile that cannot be taken: its box, then the interactive wizard
// with the settings the store held.
struct refused_profile {
  const char* what;
  std::string content;  // empty: no file
  std::string message;  // after "'<subject>': "
  std::string subject;  // empty: the profile
};

TEST_F(WrenfeldStart, ARefusedProfileLeavesTheStoredSettings) {
  const std::vector<refused_profile> cases = {
      {"missing", "", "Profile does not exist. Please verify the correct path/name was given.", ""},
      {"byte order mark", "\xEF\xBB\xBF[Generic settings]\r\nsrc=exp.dmp\r\n",
       "Profile cannot be loaded. Please verify its content.", ""},
      // Every key is taken before the malformed table edits are refused.
      {"half loaded",
       "[Generic settings]\r\nsrc=/other/x.dmp\r\n[MySQL settings]\r\nhost=other.example\r\n"
       "[Type Mappings]\r\ntables:\r\n  - name: EMP\r\n    fields:\r\n        type: INT\r\n",
       "Profile cannot be loaded. Please verify its content.", ""},
      // The refused log file throws after every other key was taken.
      {"refused log file",
       "[Generic settings]\r\nsrc=/other/x.dmp\r\nlogfile=/no/such/folder/x.log\r\n"
       "[MySQL settings]\r\nhost=other.example\r\n",
       "Logfile path does not exist. Please verify the correct path was given.",
       "/no/such/folder/x.log"},
      // A folder no one may write into, root included.
      {"log file in a read-only folder",
       "[Generic settings]\r\nsrc=/other/x.dmp\r\nlogfile=/proc/sys/x.log\r\n",
       "Cannot create log file. Make sure you have sufficient privileges to create files in the "
       "directory.",
       "/proc/sys/x.log"},
  };
  store_settings("stored.example", "/stored/a.dmp");
  for (const refused_profile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        c.content.empty() ? scratch("missing.zvt") : profile("p.zvt", c.content);
    sheet_seen seen;
    int code = -1;
    const std::string message = "'" + (c.subject.empty() ? path : c.subject) + "': " + c.message;
    testing::internal::CaptureStderr();
    wxTEST_DIALOG(code = wrenfeld_main({path}),
                  expect_exact_box(message, "Error", kErrorStyle, wxID_OK),
                  expect_sheet(seen, wxID_CANCEL));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(one_line(err).find(message), std::string::npos) << err;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen.first_page, 103);
    EXPECT_EQ(seen.pages, kAllPages);
    EXPECT_EQ(seen.host, L"stored.example");
    EXPECT_EQ(seen.src, L"/stored/a.dmp");
    EXPECT_FALSE(seen.has_table_edits);
  }
}

// The arguments are joined by single blanks into one path.
TEST_F(WrenfeldStart, TheArgumentsFormOnePath) {
  const std::string folder = scratch("two words");
  std::filesystem::create_directory(folder);
  const std::string dump = scratch("a.dmp");
  write_file(dump, "dump");
  const std::string path = profile(
      "two words/job.zvt", "[Generic settings]\r\nsrc=" + dump + "\r\ndest=" + scratch("out.sql") +
                               "\r\n[MySQL settings]\r\ndirect mode=0\r\n");
  const size_t blank = path.rfind("two words") + 3;
  sheet_seen seen;
  int code = -1;
  wxTEST_DIALOG(code = wrenfeld_main({path.substr(0, blank), path.substr(blank + 1)}),
                expect_sheet(seen, wxID_CANCEL));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen.first_page, 108);
}

TEST_F(WrenfeldStart, ALoadableProfileOpensTheUnattendedSheet) {
  const std::string dump = scratch("a.dmp");
  write_file(dump, "dump");
  const std::string dest = scratch("out.sql");
  write_file(dest, "old script");
  const std::string path =
      profile("job.zvt", "[Generic settings]\r\nsrc=" + dump + "\r\ndest=" + dest +
                             "\r\n[MySQL settings]\r\ndirect mode=0\r\n");
  sheet_seen seen;
  int code = -1;
  wxTEST_DIALOG(code = wrenfeld_main({path}), expect_sheet(seen, wxID_CANCEL));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen.first_page, 108);
  EXPECT_EQ(seen.pages, (std::vector<int>{108, 107, 116}));
  // The existing script is cleared only once the dump has been read.
  EXPECT_EQ(read_file(dest), "old script");
}

// A script destination the unattended checks refuse: the box, no sheet,
// 255, and nothing deleted.
TEST_F(WrenfeldStart, ARefusedScriptDestinationEndsBeforeTheSheet) {
  const std::string dump = scratch("a.dmp");
  write_file(dump, "dump");
  const std::string folder = scratch("folder");
  std::filesystem::create_directory(folder);
  write_file(folder + "/kept.txt", "kept");
  struct refused {
    const char* what;
    std::string dest;
    std::string message;
  };
  const std::vector<refused> cases = {
      {"a folder", folder, "Destination name should specify a file, not a folder."},
      {"the source itself", dump, "Destination name specifies the source file."},
  };
  for (const refused& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        profile("job.zvt", "[Generic settings]\r\nsrc=" + dump + "\r\ndest=" + c.dest +
                               "\r\n[MySQL settings]\r\ndirect mode=0\r\n");
    int code = -1;
    wxTEST_DIALOG(code = wrenfeld_main({path}),
                  expect_exact_box(c.message, "Error", kErrorStyle, wxID_OK));
    EXPECT_EQ(code, 255);
    EXPECT_EQ(read_file(dump), "dump");
    EXPECT_EQ(read_file(folder + "/kept.txt"), "kept");
  }
}

// A failure of an unattended start, before any sheet: one error box, the
// same text with its subject (host:port, user@host, port, path) on standard
// error and in the profile's log, the end on both, and 255.
struct start_failure {
  const char* what;
  std::string settings;  // the profile's [MySQL settings] and log file lines
  std::string reason;    // part of the box's text, with its subject
};

TEST_F(WrenfeldStart, EachFailedUnattendedStartNamesItsSubjectEverywhere) {
  const std::string dump = scratch("a.dmp");
  write_file(dump, "dump");
  const std::string log = scratch("job.log");
  const std::string port = std::to_string(test_support::unused_tcp_port());
  std::vector<start_failure> cases = {
      {"server down", "direct mode=1\r\nhost=127.0.0.1\r\nuser=nobody\r\nport=" + port,
       "Cannot connect to the MySQL server. Check to verify that MySQL server\nis launched and "
       "the correct host/port values were given.\n127.0.0.1:" +
           port + ": "},
      {"a port with a letter", "direct mode=1\r\nhost=127.0.0.1\r\nuser=nobody\r\nport=33951x",
       "The port '33951x' is not a number from 1 to 65535."},
      {"a port out of range", "direct mode=1\r\nhost=127.0.0.1\r\nuser=nobody\r\nport=65536",
       "The port '65536' is not a number from 1 to 65535."},
  };
  if (const auto server = test_support::mariadb_test_settings()) {
    cases.push_back({"access denied",
                     "direct mode=1\r\nhost=" + server->host + "\r\nuser=" + server->user +
                         "\r\npassword=wrong-" + server->password +
                         "\r\nport=" + std::to_string(server->port),
                     "Access denied for user '" + server->user + "'@'"});
  }
  for (const start_failure& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(log);
    const std::string path = profile(
        "job.zvt", "[Generic settings]\r\nsrc=" + dump + "\r\ndest=sales\r\nlogfile=" + log +
                       "\r\n[MySQL settings]\r\n" + c.settings + "\r\n");
    test_support::seen_box box;
    int code = -1;
    testing::internal::CaptureStderr();
    wxTEST_DIALOG(code = wrenfeld_main({path}), test_support::expect_box(wxID_OK, box));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 255);
    const std::string text = tk_ucs2_to_utf8(box.message);
    // The box lets its own width break the lines.
    EXPECT_NE(one_line(text).find(one_line(c.reason)), std::string::npos) << text;
    EXPECT_EQ(tk_ucs2_to_utf8(box.caption), "Error");
    EXPECT_TRUE(box.style & wxICON_ERROR);
    EXPECT_EQ(err.rfind("Error:\n", 0), 0u) << err;
    EXPECT_NE(err.find(one_line(c.reason)), std::string::npos) << err;
    EXPECT_NE(err.find("The conversion has failed.\n"), std::string::npos) << err;
    const std::string logged = read_file(log);
    // The log keeps the text's line breaks.
    std::istringstream lines(c.reason);
    for (std::string line; std::getline(lines, line);)
      EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
    EXPECT_NE(logged.find("The conversion has failed."), std::string::npos) << logged;
  }
}

struct exit_case {
  wizard_sheet::ending how;
  run_outcome outcome;
  bool errors_reported;
  bool work_failed;
  int code;
};

TEST(WrenfeldExitCodes, EachEndingHasItsCode) {
  using e = wizard_sheet::ending;
  const std::vector<exit_case> cases = {
      {e::cancelled, run_outcome::none, false, false, 0},
      {e::cancelled, run_outcome::completed, false, false, 0},
      {e::cancelled, run_outcome::failed, true, false, 0},
      {e::cancelled, run_outcome::none, true, true, 0},
      {e::finished, run_outcome::completed, false, false, 1},
      {e::finished, run_outcome::none, false, false, 1},
      {e::finished, run_outcome::completed, true, false, 2},
      {e::finished, run_outcome::completed_with_errors, false, false, 2},
      {e::finished, run_outcome::aborted, false, false, 2},
      {e::finished, run_outcome::failed, false, false, 255},
      {e::finished, run_outcome::failed, true, false, 255},
      // A failed read or a destination that could not be cleared: no run.
      {e::finished, run_outcome::none, true, true, 255},
      {e::failed, run_outcome::none, false, false, 255},
      {e::failed, run_outcome::completed, false, false, 255},
  };
  for (const exit_case& c : cases) {
    EXPECT_EQ(wrenfeld_exit_code(c.how, c.outcome, c.errors_reported, c.work_failed), c.code)
        << static_cast<int>(c.how) << ' ' << static_cast<int>(c.outcome) << ' ' << c.errors_reported
        << ' ' << c.work_failed;
  }
}

}  // namespace

namespace {

class WrenfeldEnd : public convertor_test::settings_home {};

// An exit request raised on the GUI thread while the sheet runs ends the
// body with 255 after its teardown: the sheet is gone, the settings are
// written.
TEST_F(WrenfeldEnd, AnExitRequestWhileTheSheetRunsEndsWith255AfterTeardown) {
  bool sheet_was_shown = false;
  wxTheApp->CallAfter([&sheet_was_shown] {
    wizard_sheet* sheet = wizard_sheet::get();
    sheet_was_shown = sheet != nullptr && sheet->IsShown();
    // As a button's handler would, through the sheet's own event handling.
    sheet->CallAfter([] { throw tk_process_exit{}; });
  });
  const int code = wrenfeld_main({});
  EXPECT_TRUE(sheet_was_shown);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(wizard_sheet::get(), nullptr);
  EXPECT_EQ(::access(settings_file().c_str(), F_OK), 0);
}

// An internal error reaching a worker while the sheet runs: whichever way
// the user leaves dialog 114, the body ends with 255 after its teardown,
// with the report on standard error and the settings written.
TEST_F(WrenfeldEnd, AnInternalErrorFromAWorkerEndsWith255WhicheverButton) {
  const test_support::recording_stub mail_program("xdg-email");
  for (const int button : {int{wxID_OK}, dlg_error_ex::kCopy, dlg_error_ex::kSendBug}) {
    SCOPED_TRACE(button);
    std::filesystem::remove(settings_file());
    test_support::dialog_driver<dlg_error_ex> driver(
        [button](dlg_error_ex& dialog) { test_support::click(dialog, button); });
    std::thread worker;
    wxTheApp->CallAfter([&worker] {
      worker = std::thread(
          [] { run_wizard_work([] { throw tk_exception("worker broke", tk_internal); }); });
    });
    testing::internal::CaptureStderr();
    const int code = wrenfeld_main({});
    const std::string err = testing::internal::GetCapturedStderr();
    if (worker.joinable()) worker.join();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(code, 255);
    EXPECT_NE(err.find("worker broke"), std::string::npos) << err;
    EXPECT_EQ(wizard_sheet::get(), nullptr);
    EXPECT_EQ(::access(settings_file().c_str(), F_OK), 0);
  }
}

// An internal error in the middle of an unattended run: dialog 114, then
// the teardown stops the run, whose script is closed on its way out; the
// body ends with 255 and the settings written.
TEST_F(WrenfeldEnd, AnInternalErrorDuringARunClosesItsScript) {
  const std::string dump = scratch("scott.dmp");
  write_file(dump, convertor_test::scott_dump_bytes());
  const std::string script = scratch("scott.sql");
  const std::string path = scratch("job.zvt");
  write_file(path, "[Generic settings]\r\nsrc=" + dump + "\r\ndest=" + script +
                       "\r\n[MySQL settings]\r\ndirect mode=0\r\n[Selected Tables]\r\n"
                       "DEPT\r\nEMP\r\n");
  // Set before the conversion page starts its worker, on the GUI thread.
  wxTheApp->CallAfter([] {
    wrenfeld_convertor* job = tk_singleton<wrenfeld_convertor>::get_if();
    ASSERT_NE(job, nullptr);
    job->after_row = [job](uint64_t records) {
      if (job->table_index == 1 && records == 3) throw tk_exception("run broke", tk_internal);
    };
  });
  test_support::dialog_driver<dlg_error_ex> driver(
      [](dlg_error_ex& dialog) { test_support::click(dialog, wxID_OK); });
  testing::internal::CaptureStderr();
  const int code = wrenfeld_main({path});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(code, 255);
  EXPECT_NE(err.find("run broke"), std::string::npos) << err;
  EXPECT_EQ(::access(settings_file().c_str(), F_OK), 0);
  // A run that failed leaves no script that could pass for whole.
  EXPECT_NE(::access(script.c_str(), F_OK), 0);
}

}  // namespace
