// The reading (108) and conversion (107) pages with their workers: the way
// on once the work has ended, a failed read, a destination that cannot be
// cleared, and Cancel while the work runs.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GUI2/wizard_error_handler.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/convertor/scott_dump.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_parts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/work_dumps.h"
#include "tests/wizard/work_wizard.h"
#include "wizard/wizard_pages.h"
#include "wizard/wrenfeld_main.h"

namespace {

using test_support::click;
using test_support::expect_box;
using test_support::read_file;
using test_support::seen_box;
using test_support::write_file;
using wizard_test::held_open;
using wizard_test::pump_until;

// Reports recorded instead of shown.
class recording_handler : public error_handler {
 public:
  void handle(const tk_exception& failure, bool) override { handled.push_back(failure.what()); }
  std::vector<std::string> handled;
};

// The scott dump as the source and a script as the destination.
class work_sheet : public convertor_test::settings_home {
 protected:
  explicit work_sheet(wizard_mode mode = wizard_mode::interactive) : m_wizard(mode) {
    m_dump = scratch("scott.dmp");
    write_file(m_dump, convertor_test::scott_dump_bytes());
    m_script = scratch("scott.sql");
    m_job.src = tk_utf8_to_ucs2(m_dump);
    m_job.dest = tk_utf8_to_ucs2(m_script);
    m_job.direct = false;
    m_job.selected_tables = {L"DEPT", L"EMP", L"BONUS"};
  }

  wizard_page& show(int id) { return m_wizard.show(id); }
  int current_id() const { return m_wizard.current_id(); }
  bool button_enabled(int id) { return m_wizard.button_enabled(id); }
  bool sheet_ended() const { return m_wizard.ended(); }

  wizard_test::work_wizard m_wizard;
  wrenfeld_convertor& m_job = m_wizard.job;
  wizard_sheet& m_sheet = m_wizard.sheet;
  std::string m_dump;
  std::string m_script;
};

/* ---- 108 ---- */

class ReadingPage : public work_sheet {};

// A Data Pump dump reaches 100 before the opener has stored it: the page
// moves on only with the dump in the job, and leaves the position cache
// beside the dump.
TEST_F(ReadingPage, MovesOnOnlyOnceTheDumpIsStored) {
  recording_handler handler;
  held_open hold(m_job);
  wizard_page& page = show(kReadingPage);
  EXPECT_FALSE(button_enabled(wxID_BACKWARD));
  EXPECT_FALSE(button_enabled(wxID_FORWARD));
  EXPECT_TRUE(button_enabled(wxID_CANCEL));
  pump_until([&] { return hold.read(); });
  ASSERT_EQ(m_job.opener.reader.get_progress(), 100);
  page.on_timer();
  wizard_test::pump_pending_events();
  EXPECT_EQ(current_id(), kReadingPage);
  EXPECT_EQ(static_cast<wxGauge*>(page.FindWindow(1321))->GetValue(), 100);
  EXPECT_EQ(m_job.opener.dump, nullptr);

  hold.release();
  pump_until([&] { return current_id() != kReadingPage; });
  EXPECT_EQ(current_id(), kTablesPage);
  EXPECT_NE(m_job.opener.dump, nullptr);
  EXPECT_TRUE(std::filesystem::exists(scratch("scott.wpc")));
  EXPECT_FALSE(m_sheet.work_failed());
  EXPECT_TRUE(handler.handled.empty());
}

TEST_F(ReadingPage, ASecondStartWhileReadingIsAnInternalError) {
  recording_handler handler;
  held_open hold(m_job);
  wizard_page& page = show(kReadingPage);
  pump_until([&] { return hold.read(); });
  page.page_init();
  ASSERT_EQ(handler.handled.size(), 1u);
  EXPECT_EQ(handler.handled[0].rfind("Internal error", 0), 0u) << handler.handled[0];
  hold.release();
  pump_until([&] { return current_id() != kReadingPage; });
  EXPECT_EQ(current_id(), kTablesPage);
}

// The read cannot be stopped: Yes waits for it, then the wizard closes.
TEST_F(ReadingPage, CancelWaitsForTheReadThenCloses) {
  recording_handler handler;
  held_open hold(m_job);
  show(kReadingPage);
  pump_until([&] { return hold.read(); });
  seen_box question;
  wxTEST_DIALOG(click(m_sheet, wxID_CANCEL), expect_box(wxID_YES, question));
  EXPECT_EQ(question.message, L"Are you sure you want to exit the wizard?");
  wizard_test::pump_pending_events();
  EXPECT_FALSE(sheet_ended());
  hold.release();
  pump_until([&] { return sheet_ended(); });
  EXPECT_EQ(m_sheet.GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(current_id(), kReadingPage);
}

// A later part of a multi-file dump is refused in a box; the settings page
// follows, and Next reads again from an emptied log.
TEST_F(ReadingPage, AFailedReadReturnsToTheSettingsAndNextReadsAgain) {
  wizard_error_handler handler;
  const std::string part = scratch("part2.dmp");
  write_file(part, dumpgen::classic_later_part(2, 0, std::string(4096, 'x')));
  m_job.src = tk_utf8_to_ucs2(part);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    seen_box refusal;
    wxTEST_DIALOG(
        {
          if (pass == 0) {
            show(kReadingPage);
          } else {
            ASSERT_EQ(current_id(), kConversionSettingsPage);
            click(m_sheet, wxID_FORWARD);
          }
          pump_until([&] { return current_id() == kConversionSettingsPage; });
        },
        expect_box(wxID_OK, refusal));
    EXPECT_NE(refusal.message.find(L"non-leading part of multifile dump"), std::wstring::npos);
    EXPECT_TRUE(m_sheet.work_failed());
    EXPECT_EQ(m_job.opener.dump, nullptr);
    const std::wstring line = L"Reading file '" + m_job.src + L"'\n";
    const std::wstring log = m_wizard.log_text(kReadingPage);
    EXPECT_EQ(log.find(line), 0u) << log;
    EXPECT_EQ(log.find(line, 1), std::wstring::npos) << log;
  }
}

class UnattendedReading : public work_sheet {
 protected:
  UnattendedReading() : work_sheet(wizard_mode::unattended) {}
};

// The unattended sheet has no settings page: the finish page lists the
// refusal, and Finish gives 255.
TEST_F(UnattendedReading, AFailedReadEndsOnTheFinishPageListingIt) {
  wizard_error_handler handler;
  const std::string part = scratch("part2.dmp");
  write_file(part, dumpgen::classic_later_part(2, 0, std::string(4096, 'x')));
  m_job.src = tk_utf8_to_ucs2(part);
  write_file(m_script, "kept");
  seen_box refusal;
  wxTEST_DIALOG(
      {
        show(kReadingPage);
        pump_until([&] { return current_id() == kFinishPage; });
      },
      expect_box(wxID_OK, refusal));
  const std::vector<std::string> errors = m_sheet.error_list();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("non-leading part of multifile dump"), std::string::npos);
  EXPECT_EQ(wrenfeld_exit_code(wizard_sheet::ending::finished, m_job.get_outcome(), !errors.empty(),
                               m_sheet.work_failed()),
            kExitFailed);
  EXPECT_EQ(read_file(m_script), "kept");
}

/* ---- 107 ---- */

class ConversionPage : public work_sheet {
 protected:
  void read_dump() { ASSERT_TRUE(m_wizard.read_dump()); }
};

// The old script stays until the conversion starts, then the run replaces
// it; the finish page follows once the worker has ended.
TEST_F(ConversionPage, ConvertsAfterTheReadAndEndsOnTheFinishPage) {
  wizard_error_handler handler;
  write_file(m_script, "the old script");
  read_dump();
  EXPECT_EQ(read_file(m_script), "the old script");
  show(kConversionPage);
  EXPECT_FALSE(button_enabled(wxID_BACKWARD));
  EXPECT_FALSE(button_enabled(wxID_FORWARD));
  EXPECT_TRUE(button_enabled(wxID_CANCEL));
  pump_until([&] { return current_id() == kFinishPage; });
  EXPECT_EQ(m_job.get_outcome(), run_outcome::completed);
  EXPECT_TRUE(m_sheet.error_list().empty());
  EXPECT_FALSE(m_sheet.work_failed());
  const std::string script = read_file(m_script);
  EXPECT_NE(script.find("CREATE TABLE `EMP`"), std::string::npos);
  EXPECT_TRUE(work_dumps::has_closing_text(script)) << script.substr(script.size() - 200);
}

// A destination that became a folder after page 105: listed on the finish
// page, nothing converted, and the wizard's exit code is 255.
TEST_F(ConversionPage, ADestinationThatCannotBeClearedIsAFailedRun) {
  wizard_error_handler handler;
  read_dump();
  std::filesystem::create_directory(m_script);
  seen_box refusal;
  wxTEST_DIALOG(
      {
        show(kConversionPage);
        pump_until([&] { return current_id() == kFinishPage; });
      },
      expect_box(wxID_OK, refusal));
  EXPECT_NE(refusal.message.find(L"not folder"), std::wstring::npos);
  const std::vector<std::string> errors = m_sheet.error_list();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Destination name should specify a file, not folder."),
            std::string::npos)
      << errors[0];
  EXPECT_EQ(m_job.get_outcome(), run_outcome::none);
  EXPECT_TRUE(m_sheet.work_failed());
  EXPECT_EQ(wrenfeld_exit_code(wizard_sheet::ending::finished, m_job.get_outcome(), true,
                               m_sheet.work_failed()),
            kExitFailed);
  EXPECT_TRUE(std::filesystem::is_empty(m_script));
}

// Cancel once the first table is done: the run stops by its Abort path, the
// script keeps its closing text, and the wizard closes after the worker.
TEST_F(ConversionPage, CancelStopsTheRunAndClosesAfterIt) {
  wizard_error_handler handler;
  write_file(m_dump, work_dumps::two_tables_dump(3, 200000));
  m_job.selected_tables = {L"SMALL", L"BIG"};
  std::atomic<bool> first_done{false};
  m_job.after_row = [&](uint64_t) {
    if (m_job.table_index >= 1) first_done = true;
  };
  read_dump();
  show(kConversionPage);
  pump_until([&] { return first_done.load() || current_id() == kFinishPage; });
  ASSERT_EQ(current_id(), kConversionPage) << "the run ended before Cancel";
  seen_box question;
  wxTEST_DIALOG(click(m_sheet, wxID_CANCEL), expect_box(wxID_YES, question));
  pump_until([&] { return sheet_ended(); });
  EXPECT_EQ(m_sheet.GetReturnCode(), wxID_CANCEL);
  EXPECT_EQ(m_job.get_outcome(), run_outcome::aborted);
  const std::string script = read_file(m_script);
  EXPECT_TRUE(work_dumps::has_closing_text(script)) << script.substr(script.size() - 200);
  EXPECT_LT(work_dumps::count(script, "INSERT INTO `BIG`"), 200000u);
}

}  // namespace
