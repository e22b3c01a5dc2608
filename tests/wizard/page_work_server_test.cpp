// The wizard's work against the test server: an existing destination is
// only cleared once the dump has been read, row errors reach the finish
// page, and a script cut short by Cancel still replays.
#include <gtest/gtest.h>
#include <wx/radiobut.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "GUI2/error_dialogs.h"
#include "GUI2/overwrite_dialog.h"
#include "GUI2/wizard_error_handler.h"
#include "TK/tk_logger.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/convertor/scott_dump.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_box_expect.h"
#include "tests/support/wx_dialog_driver.h"
#include "tests/wizard/locale_counts.h"
#include "tests/wizard/test_server_login.h"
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

// Dialog 115 answered with a button.
class answer_row_error : public wxExpectModalBase<dlg_error_continue, answer_row_error> {
 public:
  explicit answer_row_error(int answer) : m_answer(answer) {}

 protected:
  // The value returned here becomes the dialog's result and the dialog itself is not shown. One
  // object stands for one expected dialog, so a run with three errors needs three of them.
  int OnInvoked(dlg_error_continue*) const override { return m_answer; }

 private:
  int m_answer;
};

class WorkServer : public test_support::mariadb_client_test {
 protected:
  void SetUp() override {
    mariadb_client_test::SetUp();
    // A skip or a fatal failure in the base's SetUp returns to this function and does not end it.
    // Without the check the lines below would go on to log in to a server that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    write_file(m_dump, convertor_test::scott_dump_bytes());
    make_wizard(m_dump);
    // As a loaded profile selects them: page 127 shows them selected.
    job().profile_tables = {{L"DEPT", L""}, {L"EMP", L""}, {L"BONUS", L""}};
  }
  // A fresh wizard whose job reads the dump and is connected to the server.
  void make_wizard(const std::string& dump) {
    // The job lives inside the wizard, so a reference taken from job() before this call is no
    // longer valid after it. The new job also has an empty profile: the selection made in SetUp
    // belongs to the first wizard alone.
    m_wizard.reset();
    m_wizard.emplace();
    wizard_test::log_in_to_test_server(m_wizard->job, settings());
    m_wizard->job.src = tk_utf8_to_ucs2(dump);
  }
  void TearDown() override {
    // The wizard goes first because its job is logged in to the server that the base class looks
    // after. On a skipped test there is no wizard and the reset does nothing.
    m_wizard.reset();
    mariadb_client_test::TearDown();
  }

  wrenfeld_convertor& job() { return m_wizard->job; }
  // A database of this test holding the table T with two rows.
  std::string existing_database(const std::string& name) {
    const std::string db = own_database(name);
    // What an earlier round or run left under this name is dropped first. The test that goes
    // through two modes relies on it: its second round must not find the EMP and DEPT tables of
    // the first.
    admin().exec("DROP DATABASE IF EXISTS `" + db + "`");
    admin().exec("CREATE DATABASE `" + db + "`");
    admin().exec("CREATE TABLE `" + db + "`.T (N INT)");
    admin().exec("INSERT INTO `" + db + "`.T VALUES (1), (2)");
    return db;
  }
  std::optional<std::string> rows_of(const std::string& db, const std::string& table) {
    const std::optional<std::string> exists =
        admin().value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" + db +
                      "' AND table_name = '" + table + "'");
    // A missing table gives nullopt and an empty one "0", so a test can tell a dropped table from
    // a cleared one. Asking for the table first also avoids counting rows in a table that does not
    // exist.
    if (exists != "1") return std::nullopt;
    return admin().value("SELECT COUNT(*) FROM `" + db + "`.`" + table + "`");
  }
  // Next on page 105 with dialog 133 answered with the mode's option.
  void next_choosing_mode(int mode) {
    // The driver has to exist before the click, because the click returns only after the modal
    // dialog has closed. The mode serves as an index into kModeIds and must be within its range.
    test_support::dialog_driver<overwrite_dialog> driver([mode](overwrite_dialog& dialog) {
      const int id = overwrite_dialog::kModeIds[static_cast<size_t>(mode)];
      dynamic_cast<wxRadioButton*>(dialog.FindWindow(id))->SetValue(true);
      click(dialog, wxID_OK);
    });
    click(m_wizard->sheet, wxID_FORWARD);
    EXPECT_TRUE(driver.done());
  }

  convertor_test::scoped_settings_home m_home;
  test_support::temp_dir m_files;
  const std::string m_dump = m_files.file("scott.dmp");
  // Off, as the program starts.
  tk_logger m_logger{nullptr, false, tk_log_user, false};
  wizard_error_handler m_handler;
  std::optional<wizard_test::work_wizard> m_wizard;
};

struct keep_case {
  int mode;
  bool old_table_stays;
};

// Whatever mode dialog 133 sets, the rows are there while the pages are
// walked and while the dump is read; only the conversion clears them (mode
// 0) or adds to them (mode 4).
TEST_F(WorkServer, AnExistingDatabaseIsClearedOnlyByTheConversion) {
  for (const keep_case& c : {keep_case{0, false}, keep_case{4, true}}) {
    SCOPED_TRACE(c.mode);
    const std::string db = existing_database("wz_work_keep");
    job().dest = tk_utf8_to_ucs2(db);
    m_wizard->show(kFilesPage);
    next_choosing_mode(c.mode);
    ASSERT_EQ(m_wizard->current_id(), kConversionSettingsPage);
    EXPECT_EQ(job().mode, c.mode);
    EXPECT_EQ(rows_of(db, "T"), "2");

    // The read is held so that the database can be looked at in the middle of it. The wait for
    // hold.read() makes sure that reading has really begun before the rows are counted.
    held_open hold(job());
    click(m_wizard->sheet, wxID_FORWARD);
    ASSERT_EQ(m_wizard->current_id(), kReadingPage);
    pump_until([&] { return hold.read(); });
    EXPECT_EQ(rows_of(db, "T"), "2");
    hold.release();
    // Waiting for the reading page to go, and not for page 127 to come, lets a failed read end in
    // the ASSERT below instead of an endless wait.
    pump_until([&] { return m_wizard->current_id() != kReadingPage; });
    ASSERT_EQ(m_wizard->current_id(), kTablesPage);
    EXPECT_EQ(rows_of(db, "T"), "2");

    click(m_wizard->sheet, wxID_FORWARD);
    pump_until([&] { return m_wizard->current_id() == kFinishPage; });
    EXPECT_TRUE(m_wizard->sheet.error_list().empty());
    // In mode 0 the table T is gone, not just empty, hence nullopt. In mode 4 it keeps its two
    // rows beside the new tables.
    EXPECT_EQ(rows_of(db, "T"), c.old_table_stays ? std::optional<std::string>("2") : std::nullopt);
    EXPECT_EQ(rows_of(db, "EMP"), "14");
    EXPECT_EQ(rows_of(db, "DEPT"), "4");
    // Both rounds use the same job, so its opener is left with no open_with before the next round
    // begins.
    job().opener.open_with = nullptr;
  }
}

TEST_F(WorkServer, CancelAfterTheModeQuestionLeavesTheDatabase) {
  const std::string db = existing_database("wz_work_cancel");
  job().dest = tk_utf8_to_ucs2(db);
  m_wizard->show(kFilesPage);
  // Mode 0 is the one that clears the database in a conversion, so the two rows counted at the end
  // show that choosing it has done nothing yet.
  next_choosing_mode(0);
  ASSERT_EQ(m_wizard->current_id(), kConversionSettingsPage);
  click(m_wizard->sheet, wxID_BACKWARD);
  ASSERT_EQ(m_wizard->current_id(), kFilesPage);
  seen_box question;
  wxTEST_DIALOG(click(m_wizard->sheet, wxID_CANCEL), expect_box(wxID_YES, question));
  EXPECT_TRUE(m_wizard->ended());
  EXPECT_EQ(rows_of(db, "T"), "2");
}

// Dialog 115 for each repeated key: Continue lists every one on the
// finish page; Abort ends the run at the first and lists that one.
TEST_F(WorkServer, RowErrorsReachTheFinishPage) {
  const std::string dump = m_files.file("dups.dmp");
  write_file(dump, work_dumps::duplicate_keys_dump({2, 5, 7}));
  const struct {
    int answer;
    size_t listed;
    run_outcome outcome;
  } cases[] = {{dlg_error_continue::kContinue, 3, run_outcome::completed_with_errors},
               {dlg_error_continue::kAbort, 1, run_outcome::aborted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    make_wizard(dump);
    wrenfeld_convertor& run = job();
    // The selection is set by hand because the fresh job has no profile. Both rounds fill the same
    // database, and mode 0 clears away what the first one left.
    run.selected_tables = {L"EMP"};
    const std::string db = own_database("wz_work_dups");
    run.dest = tk_utf8_to_ucs2(db);
    run.mode = 0;
    ASSERT_TRUE(m_wizard->read_dump());
    // The macro takes one expectation for each dialog and their number is fixed in the source, so
    // the two counts need a branch each. Abort must bring up a single dialog, Continue three.
    if (c.listed == 3) {
      wxTEST_DIALOG(m_wizard->convert(), answer_row_error(c.answer), answer_row_error(c.answer),
                    answer_row_error(c.answer));
    } else {
      wxTEST_DIALOG(m_wizard->convert(), answer_row_error(c.answer));
    }
    EXPECT_EQ(run.get_outcome(), c.outcome);
    const std::vector<std::string> errors = m_wizard->sheet.error_list();
    ASSERT_EQ(errors.size(), c.listed);
    // Each names the row whose key repeats, refused before the server sees
    // it: a dump holds each primary key once.
    for (size_t i = 0; i < errors.size(); ++i) {
      // rfind with position 0 tests for a prefix. Ten rows with distinct keys come first and the
      // repeats of 2, 5 and 7 follow as records 11, 12 and 13, which gives 11 + i.
      EXPECT_EQ(errors[i].rfind("EMP, record #" + std::to_string(11 + i) + ": The row at byte ", 0),
                0u)
          << errors[i];
      EXPECT_NE(errors[i].find("has the primary key of the row at byte"), std::string::npos)
          << errors[i];
    }
    wizard_page& finish = *m_wizard->sheet.current_page();
    const wxString listed = dynamic_cast<wxTextCtrl*>(finish.FindWindow(1016))->GetValue();
    // Each entry in the list ends with a blank line, so counting the double line breaks counts the
    // entries.
    EXPECT_EQ(work_dumps::count(listed.utf8_string(), "\n\n"), c.listed);
    EXPECT_FALSE(m_wizard->button_enabled(wxID_CANCEL));
    EXPECT_FALSE(m_wizard->button_enabled(wxID_HELP));
    // The exit code is the same for both rounds: an aborted run that has listed an error counts as
    // finished with errors too.
    EXPECT_EQ(wrenfeld_exit_code(wizard_sheet::ending::finished, run.get_outcome(), !errors.empty(),
                                 m_wizard->sheet.work_failed()),
              kExitFinishedWithErrors);
    const wxString title = finish.FindWindow(finish_page::kTitle)->GetLabel();
    const wxString text = finish.FindWindow(finish_page::kText)->GetLabel();
    if (c.listed == 1) {
      EXPECT_EQ(title, "Conversion is Aborted");
      EXPECT_NE(text.Find("The conversion was aborted."), wxNOT_FOUND) << text;
      EXPECT_NE(text.Find("Table 'EMP' has "), wxNOT_FOUND) << text;
      EXPECT_NE(text.Find("stay in the database"), wxNOT_FOUND) << text;
    } else {
      EXPECT_EQ(title, "Conversion is Completed with Errors");
      EXPECT_NE(text.Find("Converted 1 table: 10 rows written, 3 rows failed."), wxNOT_FOUND)
          << text;
    }
  }
}

// Cancel once the first table is done: the script the run closed on its
// way out replays, with every row it holds.
TEST_F(WorkServer, AScriptCutShortByCancelReplays) {
  const std::string dump = m_files.file("big.dmp");
  write_file(dump, work_dumps::two_tables_dump(3, 200000));
  const std::string script = m_files.file("big.sql");
  wrenfeld_convertor& run = job();
  run.direct = false;
  run.src = tk_utf8_to_ucs2(dump);
  run.dest = tk_utf8_to_ucs2(script);
  // SetUp has put DEPT, EMP and BONUS into the profile, and this dump does not hold them.
  run.profile_tables.clear();
  run.selected_tables = {L"SMALL", L"BIG"};
  std::atomic<bool> first_done{false};
  run.after_row = [&](uint64_t) {
    // table_index is 0 while SMALL is written, so the flag is first set by a row of BIG, when
    // SMALL is complete. It is atomic because the test polls it while the run is going on.
    if (run.table_index >= 1) first_done = true;
  };
  ASSERT_TRUE(m_wizard->read_dump());
  m_wizard->show(kConversionPage);
  // The finish page ends the wait as well, so a run that is over too early is reported by the
  // ASSERT below and does not leave the loop waiting for good.
  pump_until([&] { return first_done.load() || m_wizard->current_id() == kFinishPage; });
  ASSERT_EQ(m_wizard->current_id(), kConversionPage) << "the run ended before Cancel";
  seen_box question;
  wxTEST_DIALOG(click(m_wizard->sheet, wxID_CANCEL), expect_box(wxID_YES, question));
  pump_until([&] { return m_wizard->current_id() == kFinishPage; });
  EXPECT_EQ(run.get_outcome(), run_outcome::aborted);

  // The added statement prints the setting with which the script leaves its session. The output
  // must be 1 and nothing else, which shows that the cut script still ends by putting the foreign
  // key checks back.
  const std::string text = read_file(script) + "SELECT @@FOREIGN_KEY_CHECKS AS checks;\n";
  write_file(script, text);
  // How many rows of BIG get written depends on when the Cancel arrives, so the number is taken
  // from the script itself. The two bounds prove that the run was stopped inside that table.
  const size_t written = work_dumps::rows_inserted(text, "BIG");
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, 200000u);
  const std::string db = own_database("wz_work_replay");
  admin().exec("CREATE DATABASE `" + db + "`");
  std::string output;
  ASSERT_EQ(test_support::replay_script(client(), settings(), script, db, output), 0) << output;
  EXPECT_EQ(output, "checks\n1\n");
  EXPECT_EQ(rows_of(db, "SMALL"), "3");
  EXPECT_EQ(rows_of(db, "BIG"), std::to_string(written));
}

// Cancel in a live run's table: the server keeps what was written, to the
// row, and the finish page says so.
TEST_F(WorkServer, CancelInALiveTableLeavesItsRowsAndSaysSo) {
  const std::string dump = m_files.file("big.dmp");
  write_file(dump, work_dumps::two_tables_dump(3, 200000));
  make_wizard(dump);
  wrenfeld_convertor& run = job();
  const std::string db = own_database("wz_work_live_cancel");
  run.dest = tk_utf8_to_ucs2(db);
  run.mode = 0;
  run.selected_tables = {L"SMALL", L"BIG"};
  std::atomic<bool> at_row{false};
  // Held as the question holds it, at BIG's row 1,000.
  run.after_row = [&](uint64_t done) {
    if (run.table_index == 1 && done == 1000) {
      // The hold comes before the flag: once the test sees at_row, the run is already standing
      // still at row 1,000. That makes the later count exact, where the test above could give only
      // bounds.
      run.hold(true);
      at_row = true;
    }
  };
  ASSERT_TRUE(m_wizard->read_dump());
  m_wizard->show(kConversionPage);
  pump_until([&] { return at_row.load() || m_wizard->current_id() == kFinishPage; });
  ASSERT_EQ(m_wizard->current_id(), kConversionPage) << "the run ended before Cancel";
  seen_box question;
  wxTEST_DIALOG(click(m_wizard->sheet, wxID_CANCEL), expect_box(wxID_YES, question));
  pump_until([&] { return m_wizard->current_id() == kFinishPage; });
  EXPECT_EQ(run.get_outcome(), run_outcome::aborted);
  EXPECT_EQ(rows_of(db, "SMALL"), "3");
  EXPECT_EQ(rows_of(db, "BIG"), "1000");
  wizard_page& finish = *m_wizard->sheet.current_page();
  // The outcome is aborted, just as after Abort in dialog 115, but the title differs: a run
  // stopped by the user's Cancel is called cancelled.
  EXPECT_EQ(finish.FindWindow(finish_page::kTitle)->GetLabel(), "Conversion is Cancelled");
  wxString text = finish.FindWindow(finish_page::kText)->GetLabel();
  // The label is broken into lines to fit the page. With the breaks turned into spaces a sentence
  // is found wherever it was wrapped.
  text.Replace("\n", " ");
  EXPECT_NE(text.Find(wizard_test::in_locale("Table 'BIG' has 1,000 rows and may lack more.")),
            wxNOT_FOUND)
      << text;
  EXPECT_NE(text.Find("The rows written stay in the database, which is incomplete."), wxNOT_FOUND)
      << text;
  EXPECT_NE(
      text.Find(wizard_test::in_locale("Converted 1 table: 1,003 rows written, 0 rows failed.")),
      wxNOT_FOUND)
      << text;
}

}  // namespace
