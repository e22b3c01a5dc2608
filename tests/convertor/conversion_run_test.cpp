// The conversion run over in-memory ends: the road of one conversion, the
// overwrite modes, errors of rows and tables by kind, Abort and stop, the
// entry list, retyping after table edits, the options, and the order of
// the destructive steps.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include "TK/tk_process_exit.h"
#include "TK/tk_unicode.h"
#include "TK/wizard_shell.h"
#include "UDB/udb_index.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/conversion_fakes.h"
#include "tests/convertor/job_fixture.h"
#include "tests/convertor/scott_dump.h"
#include "tests/support/log_capture.h"
#include "values/ole_date.h"

namespace convertor_test {
namespace {

// Drives wrenfeld_convertor through whole conversions and checks what reached the destination, the
// log, the error handler and the job's outcome. Rows come from a fake_source placed in run_source
// or from a dump file read by the opener; output goes to fake_links, or to a real script file
// where links is null. A test arranges source, destination, selected tables and options, calls
// job(), and reads the recorded state afterwards; what exists only during the run is caught in the
// after_row hook. Loops reuse one job, so a round resets what it would otherwise inherit from the
// round before.
const std::wstring times_alter = L"ALTER TABLE `TIMES` MODIFY `D` TIME";

class ConversionRun : public settings_home {
 protected:
  // The source path need not exist, because tests that use use_dump take their rows from
  // run_source; the path still shows up in the "Converting file" log line. The clock is a static
  // of the class, so it is shared by every job and not just this one.
  ConversionRun() : job(wrenfeld_settings::agent) {
    job.links = &links;
    job.src = L"/nonexistent/SCOTT.dmp";
    job.dest = L"SCOTT";
    // What connecting to a live server would have read.
    job.engine.server_version = 0x50000;
    wrenfeld_convertor::local_clock = fixed_clock;
  }
  // The clock is static and outlives the job, so it is put back to null here; otherwise later
  // tests in the process would go on reading the fixed time.
  ~ConversionRun() override { wrenfeld_convertor::local_clock = nullptr; }

  // The reference is taken before the pointer moves into the job, which owns the source from then
  // on. Tests use it to add faults or to read counters after the run; the next use_dump replaces
  // run_source, so the reference should not be kept beyond that.
  fake_source& use_dump(std::vector<source_table> tables) {
    auto source = std::make_unique<fake_source>(std::move(tables));
    fake_source& held = *source;
    job.run_source = std::move(source);
    return held;
  }
  // Switches the job from a live database to a script file: dest is then a path in the scratch
  // folder instead of a database name. Nothing switches back, so a loop that mixes both kinds has
  // to set direct and dest again for its live rounds.
  void use_script(const std::string& name = "out.sql") {
    job.direct = false;
    job.dest = tk_utf8_to_ucs2(scratch(name));
  }
  // The new object is built before the assignment destroys the one held so far. A caller that
  // needs the old one gone first resets services itself, as the loop over the two front ends does.
  recording_services& use_services(bool agent) {
    services = std::make_unique<recording_services>(agent);
    return *services;
  }
  // Keys and names of a stored table, "7369 E0", sorted.
  static std::vector<std::wstring> keys(const stored_table& table) {
    // Sorting makes the comparison independent of the order in which rows were inserted or
    // updated. at() throws for a row of fewer than two columns, so this suits only tables that
    // kept both key and name.
    std::vector<std::wstring> out;
    for (const auto& row : table.rows) out.push_back(row.at(0) + L" " + row.at(1));
    std::sort(out.begin(), out.end());
    return out;
  }
  // The type text a column of a stored table was created with; empty for
  // the type of its own.
  static std::wstring created_type(const stored_table& table, const std::wstring& column) {
    // Both sizes bound the loop because a table prepared by hand has no column types at all. For
    // such a table even an existing column gives "no such column", which differs both from "DATE"
    // and from the empty text of a column created with its own type.
    for (size_t i = 0; i < table.columns.size() && i < table.column_types.size(); ++i)
      if (table.columns[i] == column) return table.column_types[i];
    return L"no such column";
  }
  // Whether the lines come in this order in the log (other lines between).
  bool log_in_order(const std::vector<std::string>& lines) const {
    // The line end is part of the search text, so a line cannot match the beginning of a longer
    // one. After a hit the search goes on behind the line's text, so a list that names the same
    // line twice needs it twice in the log.
    const std::string text = log.text();
    size_t at = 0;
    for (const std::string& line : lines) {
      const size_t found = text.find(line + "\r\n", at);
      if (found == std::string::npos) {
        ADD_FAILURE() << "missing or out of order: " << line;
        return false;
      }
      at = found + line.size();
    }
    return true;
  }

  // Members are destroyed in reverse order, so job goes first, while links, to which it holds a
  // plain pointer, and the handler and log are still there. Keep job last when adding members.
  test_support::log_capture log{1};
  fake_links links;
  recording_handler handler;
  std::unique_ptr<recording_services> services;
  wrenfeld_convertor job;
};

// The three tables cover the usual cases: one without dates, one with a date column and one
// without rows. The empty table must still be created and logged with 0 records.
TEST_F(ConversionRun, AScriptRunConvertsEveryTableWithItsDateTypes) {
  use_dump({dept(), emp(), bonus()});
  use_script();
  job.selected_tables = {L"DEPT", L"EMP", L"BONUS"};
  job();

  // The result is not used because log_in_order records the failure itself. HIREDATE's line stands
  // before "Converting table EMP": the date values are examined first, since their outcome decides
  // the type with which the table is created.
  log_in_order({"Conversion started on 2026-12-14 at 07:08:09",
                "Converting file '/nonexistent/SCOTT.dmp' (3 tables)", "Restore fast_insert=1",
                "Converting table DEPT", "Table 'DEPT' (4 records) is converted",
                "Column HIREDATE is created as DATE", "Converting table EMP",
                "Table 'EMP' (14 records) is converted", "Converting table BONUS",
                "Table 'BONUS' (0 records) is converted",
                "Conversion ended on 2026-12-14 at 07:08:09"});
  const destination_state& script = links.script;
  // No table is rebuilt after its rows.
  EXPECT_TRUE(script.statements.empty());
  // The type is part of the table's creation, which is why the list of later statements can stay
  // empty although a date column was given another type.
  EXPECT_EQ(created_type(script.tables.at(L"EMP"), L"HIREDATE"), L"DATE");
  EXPECT_EQ(script.events, (std::vector<std::wstring>{L"open script", L"create DEPT", L"create EMP",
                                                      L"create BONUS", L"close", L"release"}));
  EXPECT_EQ(script.tables.at(L"DEPT").rows.size(), 4u);
  EXPECT_EQ(script.tables.at(L"EMP").rows.size(), 14u);
  EXPECT_EQ(script.tables.at(L"BONUS").rows.size(), 0u);
  // The fixture set 0x50000 as a live server's version; a script run has no server to ask and puts
  // the version of its dialect in its place.
  EXPECT_EQ(job.engine.server_version, 0x40100u);
  // A new table's rows go in multi-row statements.
  EXPECT_TRUE(job.engine.fast_insert);
  // A completed run sets the total back to 0, while the name of the last table stays readable. An
  // aborted run keeps its total, as the abort test checks.
  EXPECT_EQ(job.tables_total, 0u);
  EXPECT_EQ(job.table_index, 0u);
  EXPECT_EQ(job.get_table_name(), L"BONUS");
  EXPECT_TRUE(job.finished);
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
  EXPECT_TRUE(handler.reports.empty());
  // The selected names were added to profile_tables, which was empty before the run. Tests that
  // run several conversions with one job therefore clear the list between rounds.
  EXPECT_EQ(job.profile_tables.size(), 3u);
}

// Nothing is selected and the dump has no tables, yet job() completes: the script is opened,
// closed and released with no create between. Only the dialect differs from the default run, so
// the version changes from 0x40100 to 0x31401.
TEST_F(ConversionRun, TheOldScriptDialectSetsTheTargetVersion) {
  use_dump({});
  use_script();
  job.options.b_new_ver = false;
  job();
  EXPECT_EQ(job.engine.server_version, 0x31401u);
  EXPECT_TRUE(log.has_line("Converting file '/nonexistent/SCOTT.dmp' (0 tables)"));
  EXPECT_EQ(links.script.events, (std::vector<std::wstring>{L"open script", L"close", L"release"}));
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
}

// The destination holds EMP (7369 with other values, 9999 not in the dump)
// and OTHER; the dump holds EMP (7369, 7370) and DEPT.
TEST_F(ConversionRun, OverwriteModesTreatExistingTablesAsTheyPromise) {
  // One overwrite mode with what it must leave behind: the calls the engine saw, EMP's keys and
  // names in sorted order, whether OTHER survived, whether EMP was created with type DATE, and how
  // many EMP rows were read. DEPT's rows are not in that last figure.
  struct mode_case {
    int mode;
    std::vector<std::wstring> engine_events;
    std::vector<std::wstring> emp;
    bool other_kept;
    bool emp_retyped;
    int emp_rows_read;
  };
  const std::vector<std::wstring> dump_rows{L"7369 E0", L"7370 E1"};
  // Row 7369 tells the modes apart. Modes 0 and 1 end with the dump's two rows only; mode 2 leaves
  // EMP alone and reads none of its rows; mode 3 keeps OLD and adds 7370; mode 4 turns OLD into E0
  // and adds 7370. GHOST, which the dump lacks, stays in modes 2, 3 and 4.
  const mode_case cases[] = {
      // A table the run creates has its dates read first, then its rows.
      {0, {L"drop SCOTT", L"create SCOTT"}, dump_rows, false, true, 4},
      {1, {L"open SCOTT 000000A8"}, dump_rows, true, true, 4},
      {2, {L"open SCOTT 000000A8"}, {L"7369 OLD", L"9999 GHOST"}, true, false, 0},
      {3, {L"open SCOTT 000000A8"}, {L"7369 OLD", L"7370 E1", L"9999 GHOST"}, true, false, 2},
      {4, {L"open SCOTT 000001A0"}, {L"7369 E0", L"7370 E1", L"9999 GHOST"}, true, false, 2},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(c.mode);
    fake_links fresh;
    job.links = &fresh;
    job.queries.clear();
    destination_state& existing = fresh.engine.databases[L"SCOTT"];
    // The type list is left empty, so a table that survives the run can be told from one the run
    // created: created_type finds no DATE in it.
    existing.tables[L"EMP"] = stored_table{
        {L"EMPNO", L"ENAME", L"HIREDATE"}, {}, {{L"7369", L"OLD", L""}, {L"9999", L"GHOST", L""}}};
    existing.tables[L"OTHER"] = stored_table{{L"A"}, {}, {{L"1"}}};
    source_table two = emp();
    // Two rows are enough: 7369 collides with a stored key and 7370 is new. The small number also
    // keeps the count of rows read easy to follow.
    two.rows.resize(2);
    fake_source& source = use_dump({two, dept()});
    job.mode = c.mode;
    job.profile_tables.clear();
    job.selected_tables = {L"EMP", L"DEPT"};
    // 99 is no index this run can reach, so the check below also fails if DEPT never gets a row.
    // The index is caught inside the hook because it has to be seen while DEPT is being converted.
    uint32_t index_at_dept = 99;
    job.after_row = [&](uint64_t) {
      if (job.get_table_name() == L"DEPT") index_at_dept = job.table_index;
    };
    handler.reports.clear();

    // The check comes first and the run second, and together they may leave no more than the
    // listed events. A second opening of the database, or a drop made by the check as well as the
    // run, would break the comparison.
    job.check_dest();
    job();

    EXPECT_EQ(fresh.engine.events, c.engine_events);
    const destination_state& after = fresh.engine.databases.at(L"SCOTT");
    EXPECT_EQ(keys(after.tables.at(L"EMP")), c.emp);
    EXPECT_EQ(after.tables.count(L"OTHER") != 0, c.other_kept);
    EXPECT_TRUE(after.statements.empty());
    EXPECT_EQ(created_type(after.tables.at(L"EMP"), L"HIREDATE") == L"DATE", c.emp_retyped);
    // DEPT has no date column, so its 4 rows are read once in each mode. Mode 0 gives 2 × 2 + 4 =
    // 8 because EMP is read for its dates and again for its rows; mode 3 gives 2 + 4 = 6 and mode
    // 2 gives 0 + 4 = 4.
    EXPECT_EQ(source.rows_read, c.emp_rows_read + 4);
    EXPECT_EQ(index_at_dept, 1u);
    EXPECT_TRUE(handler.reports.empty());
    EXPECT_EQ(job.get_outcome(), run_outcome::completed);
  }
}

// What keeps a run from its work is known before the destination changes:
// overwrite mode 0 drops nothing and a script run starts no file.
TEST_F(ConversionRun, ARunThatCannotStartChangesNoDestination) {
  const std::string left = "the destination is left as it was";
  // Each case changes one thing in an otherwise good job, and that change alone must cause the
  // refusal. The text is compared as a beginning, which lets the storage engine case stop before
  // the end of its list of names.
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string text;  // how the refusal begins
  } cases[] = {
      {"a dump cut before its first table",
       [&] { use_dump({}).add_read_fault("The dump file ends at byte 9 before its end."); },
       "The dump holds no table to convert, so " + left +
           ". The dump file ends at byte 9 before its end."},
      {"a dump without tables", [&] { use_dump({}); },
       "The dump holds no table to convert, so " + left + ". It defines no table."},
      {"a list naming no table of the dump", [&] { job.selected_tables = {L"STORES", L"NOPE"}; },
       "None of the tables to convert is in the dump: 'STORES', 'NOPE'. The destination is left "
       "as it was."},
      {"no table chosen", [&] { job.selected_tables.clear(); },
       "No table is chosen for conversion, so " + left + "."},
      {"an unknown engine", [&] { job.engine.storage_engine = L"NoSuchEngine"; },
       "Unknown storage engine 'NoSuchEngine'. A script can name one of: InnoDB, "},
      {"an unknown character set", [&] { job.engine.charset = L"nosuchset"; },
       "Unknown character set 'nosuchset'."},
  };
  for (const auto& c : cases) {
    // Each case runs against a live database and against a script, because both have something to
    // lose: mode 0 would drop SCOTT, and a script run would start a file.
    for (const bool live : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (live ? ", live" : ", script"));
      fake_links fresh;
      job.links = &fresh;
      fresh.engine.databases[L"SCOTT"].tables[L"OTHER"] = stored_table{{L"A"}, {}, {{L"1"}}};
      use_dump({dept()});
      job.selected_tables = {L"DEPT"};
      job.profile_tables.clear();
      job.engine.storage_engine = L"InnoDB";
      job.engine.charset = L"utf8";
      job.mode = 0;
      if (live) {
        job.direct = true;
        job.dest = L"SCOTT";
      } else {
        use_script();
      }
      // Must come after the defaults above, since it overrides one of them. Two of the cases put
      // another source in the place of the good one with DEPT.
      c.arrange();
      try {
        job.check_dest();
        ADD_FAILURE() << "no refusal";
      } catch (const tk_exception& refusal) {
        EXPECT_EQ(refusal.get_kind(), 1);
        // rfind with position 0 can match only at the very start, so this asks whether the message
        // begins with the text without searching the rest of it.
        EXPECT_EQ(std::string(refusal.what()).rfind(c.text, 0), 0u) << refusal.what();
      }
      // No event at all is allowed, not even an opening, so the refusal has to come before the
      // destination is approached.
      EXPECT_TRUE(fresh.engine.events.empty());
      EXPECT_EQ(fresh.scripts_created, 0);
    }
  }
  // The job still points at the links of the last round, which ended with the loop; it gets the
  // fixture's own again before it is destroyed.
  job.links = &links;
}

// Five tables take five ways: a refused row, a value that does not convert, a read that breaks
// off, a table without columns and a good one. AFTER comes last, so its row proves that none of
// the others ended the run.
TEST_F(ConversionRun, RowAndTableErrorsAreReportedAndTheRunGoesOn) {
  source_table e = emp();
  // Index 6 is record #7, as reports count from 1. The key becomes 7374, which record #6 has
  // already stored.
  e.rows[6][0] = ole_variant(7369 + 5);  // record #7 repeats record #6's key
  source_table d = dept();
  d.rows[2][1] = ole_variant(L"SALES");  // the edits make DNAME a number
  // The other three names become digits, so they pass as numbers and record #3 alone is refused.
  for (int i : {0, 1, 3}) d.rows[i][1] = ole_variant(std::to_wstring(i));
  source_table damaged = bonus();
  for (int i = 0; i < 5; ++i)
    damaged.rows.push_back({ole_variant(L"B" + std::to_wstring(i)), ole_variant(i)});
  // The read breaks off after two of the five rows. Those two stay in the table, but the line
  // saying that the table is converted must not appear.
  damaged.damaged_at = 2;
  source_table empty{L"NOCOLS"};
  source_table after = bonus();
  after.name = L"AFTER";
  after.rows.push_back({ole_variant(L"A"), ole_variant(1)});
  use_dump({e, d, damaged, empty, after});
  sql_native_type integer;
  integer.type_name = L"DECIMAL";
  integer.precision = 10;
  job.get_table_mutator2(L"DEPT", L"DEPT")->update_field(L"DNAME", L"DNAME", integer);
  job.selected_tables = {L"EMP", L"DEPT", L"BONUS", L"NOCOLS", L"AFTER"};
  job();

  // Three reports for five tables: NOCOLS is passed over without a report and is not created, and
  // AFTER has nothing to report.
  ASSERT_EQ(handler.reports.size(), 3u);
  EXPECT_EQ(handler.reports[0].context, "EMP, record #7");
  // 0x400426 is 0x400000 + 1062, the same form in which the synchronise test writes the code of
  // its failed update.
  EXPECT_EQ(handler.reports[0].code, 0x400426);
  EXPECT_EQ(handler.reports[0].kind, 0);
  EXPECT_FALSE(handler.reports[0].no_stop);
  EXPECT_EQ(handler.reports[1].context, "DEPT, record #3");
  EXPECT_EQ(handler.reports[1].message, "Data conversion is not supported for given type mapping");
  EXPECT_FALSE(handler.reports[1].no_stop);
  // A row error names its record, while a read that breaks off concerns the rest of the table and
  // carries the table's name alone.
  EXPECT_EQ(handler.reports[2].context, "BONUS");
  EXPECT_EQ(handler.reports[2].message, "Unexpected end of row data");
  EXPECT_FALSE(handler.reports[2].no_stop);

  const destination_state& db = links.engine.databases.at(L"SCOTT");
  // The line counts the records taken from the source, 14, while the table holds 13, because the
  // refused row is counted here too. The rows actually written have to be read from the totals.
  EXPECT_TRUE(log.has_line("Table 'EMP' (14 records) is converted"));
  EXPECT_EQ(db.tables.at(L"EMP").rows.size(), 13u);
  EXPECT_EQ(keys(db.tables.at(L"DEPT")), (std::vector<std::wstring>{L"10 0", L"20 1", L"40 3"}));
  EXPECT_EQ(db.tables.at(L"BONUS").rows.size(), 2u);
  EXPECT_FALSE(log.has_line("Table 'BONUS' (2 records) is converted"));
  EXPECT_EQ(db.tables.count(L"NOCOLS"), 0u);
  EXPECT_EQ(db.tables.at(L"AFTER").rows.size(), 1u);
  // EMP's refused row changes nothing of its dates: created as DATE.
  EXPECT_TRUE(db.statements.empty());
  EXPECT_EQ(created_type(db.tables.at(L"EMP"), L"HIREDATE"), L"DATE");
  EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
}

// Damage the reader found outside the rows is reported once after the
// opening; damage it read past inside a table is reported with the record
// and the rows after it still arrive. Either way the run is not complete.
TEST_F(ConversionRun, DamageTheReaderReadPastIsReportedAndTheRowsAfterItFollow) {
  source_table e = emp();
  // Unlike damaged_at, this damage does not end the reading: four rows come, the damaged one is
  // reported as record #5, and the remaining ones follow. It stands beside the 14 good rows, so
  // all 14 still arrive.
  e.damaged_after = 4;
  fake_source& source = use_dump({e, dept()});
  // This fault belongs to no table. It is reported first, without a context and with no_stop set,
  // whereas the row's report leaves no_stop unset.
  source.add_read_fault("The dump file ends at byte 9 before its end.");
  job.selected_tables = {L"EMP", L"DEPT"};
  job();

  ASSERT_EQ(handler.reports.size(), 2u);
  EXPECT_EQ(handler.reports[0].message, "The dump file ends at byte 9 before its end.");
  EXPECT_EQ(handler.reports[0].kind, 0);
  EXPECT_TRUE(handler.reports[0].no_stop);
  EXPECT_EQ(handler.reports[1].context, "EMP, record #5");
  EXPECT_EQ(handler.reports[1].message, "Damaged row skipped");
  const destination_state& db = links.engine.databases.at(L"SCOTT");
  EXPECT_EQ(db.tables.at(L"EMP").rows.size(), 14u);
  EXPECT_EQ(db.tables.at(L"DEPT").rows.size(), 4u);
  EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
  // 14 rows of EMP and 4 of DEPT; the damaged record does not count as written.
  EXPECT_EQ(job.get_totals().rows_written, 18u);
}

// A dump whose last EMP row is damaged: EMP ends with the rows read before
// it, reported with the table's name, and the next table follows.
TEST_F(ConversionRun, ADamagedDumpTableEndsAfterItsGoodRowsAndTheNextTableFollows) {
  const std::string dump = scratch("SCOTT.dmp");
  test_support::write_file(dump, scott_dump_bytes(true));
  job.src = tk_utf8_to_ucs2(dump);
  // No run_source is given here, so the rows come through the opener from the file just written
  // and the real reader meets the damage.
  use_services(true).opens_dump = true;
  job.selected_tables = {L"EMP", L"DEPT"};
  job();
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].context, "EMP");
  EXPECT_FALSE(handler.reports[0].no_stop);
  const destination_state& db = links.engine.databases.at(L"SCOTT");
  EXPECT_EQ(db.tables.at(L"EMP").rows.size(), 13u);
  EXPECT_FALSE(log.has_line("Table 'EMP' (13 records) is converted"));
  EXPECT_EQ(db.tables.at(L"DEPT").rows.size(), 4u);
  EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
}

TEST_F(ConversionRun, SynchroniseUpdatesRepeatedKeysWithTheEditedRowAndReportsAFailedUpdate) {
  source_table e = emp();
  e.rows.resize(4);
  // The four records carry the keys 7369, 7370, 7369 and 7370. The first two are inserted and the
  // last two become updates, one refused and one carried out, so two rows are left.
  e.rows[2][0] = ole_variant(7369);  // record #3 repeats 7369: its update fails
  e.rows[3][0] = ole_variant(7370);  // record #4 repeats 7370: updated
  use_dump({e, dept()});
  links.engine.databases.clear();
  job.mode = 4;
  // Deleting ENAME shows which row the update receives.
  job.get_table_mutator2(L"EMP", L"EMP")
      ->update_field(L"ENAME", L"ENAME", sql_native_type())
      ->status = udb_mutator_deleted;
  links.engine.events.clear();
  job.selected_tables = {L"EMP", L"DEPT"};
  // The run creates the database, so rows go in with plain INSERT.
  destination_state* db = nullptr;
  // The database does not exist until the run creates it, so the failing key can be set only from
  // inside the run. The first row is early enough, because the update that has to fail comes with
  // record #3.
  job.after_row = [&](uint64_t) {
    if (db == nullptr && links.engine.databases.count(L"SCOTT")) {
      db = &links.engine.databases.at(L"SCOTT");
      db->failing_updates = {L"7369"};
    }
  };
  job();

  EXPECT_EQ(links.engine.events, (std::vector<std::wstring>{L"create SCOTT"}));
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].context, "EMP, record #3");
  EXPECT_EQ(handler.reports[0].code, 0x400000 + 1205);
  ASSERT_NE(db, nullptr);
  // Two rows show that the repeated keys were not stored again. The second is 7370 after its
  // update by record #4: it has two values, so the update received the row without the deleted
  // ENAME and not the source's three columns.
  const auto& rows = db->tables.at(L"EMP").rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].size(), 2u);  // the edited row: EMPNO, HIREDATE
  EXPECT_EQ(db->tables.at(L"DEPT").rows.size(), 4u);
  EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
}

// The rows were accepted and only the close fails, yet the outcome is failed and not
// completed_with_errors, because the script as a whole is not there. The release must still come
// last.
TEST_F(ConversionRun, AFailedScriptCloseFailsTheRunWithOneReport) {
  use_dump({dept()});
  use_script();
  links.fail_close = true;
  job.selected_tables = {L"DEPT"};
  job();
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].message, "Cannot write script file '" + scratch("out.sql") + "'");
  EXPECT_TRUE(handler.reports[0].no_stop);
  EXPECT_EQ(links.script.events.back(), L"release");
  EXPECT_EQ(job.get_outcome(), run_outcome::failed);
  EXPECT_TRUE(job.finished);
}

TEST_F(ConversionRun, AScriptWhoseOwnLastWriteFailsFailsTheRunWithOneReport) {
  use_dump({dept()});
  use_script();
  // Takes the place of the fixture's links and keeps the bytes it is handed, so the test can see
  // how far the script got before the disk was full.
  full_disk_links full(job.engine);
  job.links = &full;
  job.selected_tables = {L"DEPT"};
  job();
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].message,
            "Cannot write script file '" + scratch("out.sql") + "': No space left on device");
  EXPECT_EQ(handler.reports[0].kind, 1);
  EXPECT_TRUE(handler.reports[0].no_stop);
  // Releasing the script after the failed close adds no second message.
  EXPECT_EQ(log.text().find("Cannot write script file"), std::string::npos);
  const std::string closing = "COMMIT;\r\nUNLOCK TABLES;\r\nSET autocommit=1;\r\n";
  // Without this check a shorter text would make the subtraction in the next line wrap around. The
  // closing text ends its lines with CR LF here; the tests that set line_br to 1 expect a bare
  // line feed.
  ASSERT_GE(full.bytes.size(), closing.size());
  EXPECT_EQ(full.bytes.substr(full.bytes.size() - closing.size()), closing);
  EXPECT_EQ(job.get_outcome(), run_outcome::failed);
  EXPECT_TRUE(job.finished);
}

// Two ways to end a run early: the handler answers a reported error with abort, or another thread
// asks for a stop. Both must give the same outcome and the same kind of closing text, and both
// must release the script.
TEST_F(ConversionRun, AbortAndStopEndTheRunAndStillReleaseTheDestination) {
  for (const bool by_stop : {false, true}) {
    SCOPED_TRACE(by_stop ? "stop" : "abort");
    fake_links fresh;
    job.links = &fresh;
    job.clear_stop();
    job.profile_tables.clear();
    handler.reports.clear();
    source_table e = emp();
    // Only the abort round needs an error. Record #7 repeats a key, so six rows are stored when
    // the handler is asked; in the stop round five are stored when the request comes.
    if (!by_stop) e.rows[6][0] = ole_variant(7369 + 5);
    use_dump({e, dept()});
    use_script();
    handler.abort = !by_stop;
    job.after_row = [&](uint64_t done) {
      // The request comes from a second thread, as it would from a front end. Joining at once
      // makes sure it is in place before the next row is taken, so the count of 5 is exact.
      if (by_stop && done == 5) std::thread([&] { job.request_stop(); }).join();
    };
    job.selected_tables = {L"EMP", L"DEPT"};
    job();

    EXPECT_EQ(job.get_outcome(), run_outcome::aborted);
    EXPECT_TRUE(job.finished);
    const std::string text = log.text();
    // The last occurrence has to start exactly one line's length before the end of the log, which
    // means nothing may be logged after the closing line.
    EXPECT_EQ(text.rfind("Conversion ended on 2026-12-14 at 07:08:09\r\n"),
              text.size() - std::string("Conversion ended on 2026-12-14 at 07:08:09\r\n").size());
    EXPECT_EQ(fresh.script.tables.at(L"EMP").rows.size(), by_stop ? 5u : 6u);
    EXPECT_EQ(fresh.script.tables.count(L"DEPT"), 0u);
    EXPECT_EQ(fresh.script.events.back(), L"release");
    // A stopped script must not be closed like a finished one. The event just before the release
    // carries the text that says what the script lacks.
    EXPECT_EQ(std::count(fresh.script.events.begin(), fresh.script.events.end(), L"close"), 0);
    // The script ends saying what it lacks; the row figures are exact.
    const std::string missing = std::string(by_stop ? "cancelled" : "aborted") +
                                ". Table 'EMP' has " + (by_stop ? "5" : "6") +
                                " of 14 rows; 1 table was not converted.";
    EXPECT_EQ(tk_ucs2_to_utf8(fresh.script.events.end()[-2]),
              "close stopped: This script is incomplete: the conversion was " + missing);
    EXPECT_NE(text.find("The conversion was " + missing + " The script is incomplete.\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(job.get_stop_point().table, L"EMP");
    EXPECT_EQ(job.get_stop_point().table_rows, by_stop ? 5u : 6u);
    EXPECT_EQ(job.get_stop_point().table_source, 14u);
    EXPECT_EQ(job.get_stop_point().tables_left, 1u);
    // A stop asked for by the user is no error and brings no report; the abort round has the one
    // report that the handler answered.
    EXPECT_EQ(handler.reports.size(), by_stop ? 0u : 1u);
    EXPECT_EQ(job.tables_total, 2u);  // progress keeps its values
  }
}

// A table whose dump states no count (a classic dump) is summed up by the
// rows the run wrote, never by the reader's row counter.
TEST_F(ConversionRun, AStopInATableWithoutAStatedCountSaysItMayLackMore) {
  source_table e = emp();
  e.states_count = false;
  use_dump({e, dept()});
  use_script();
  job.after_row = [&](uint64_t done) {
    // Stopping after a single row also covers the singular wording, "1 row" and "1 table was".
    if (done == 1) std::thread([&] { job.request_stop(); }).join();
  };
  job.selected_tables = {L"EMP", L"DEPT"};
  job();
  EXPECT_EQ(job.get_outcome(), run_outcome::aborted);
  // With no stated count there is no "of 14" to print, so the text says that the table may lack
  // more. The figure of 1 comes from the row the run wrote.
  EXPECT_FALSE(job.get_stop_point().table_source);
  EXPECT_EQ(tk_ucs2_to_utf8(run_incomplete_text(job.get_stop_point())),
            "Table 'EMP' has 1 row and may lack more; 1 table was not converted.");
}

TEST_F(ConversionRun, EachNameIsVisitedOnceAndMissingEntriesFollowTheFrontEnd) {
  for (const bool agent : {true, false}) {
    SCOPED_TRACE(agent ? "agent" : "wizard");
    fake_links fresh;
    job.links = &fresh;
    handler.reports.clear();
    recording_services& front = use_services(agent);
    fake_source& source = use_dump({emp(), dept()});
    // EMP stands in both lists and must be converted once, which makes 3 + 1 = 4 entries. NOPE is
    // a name the dump lacks, and Q1 carries a query that the dump cannot answer.
    job.profile_tables = {{L"EMP", L""}, {L"NOPE", L""}, {L"Q1", L"select 1"}};
    job.selected_tables = {L"EMP", L"DEPT"};
    uint32_t total = 0;
    // The total is taken while the run is working, since the value left behind afterwards need not
    // be the one it worked with.
    job.after_row = [&](uint64_t) { total = job.tables_total; };
    job();

    EXPECT_EQ(total, 4u);
    const auto& tables = fresh.engine.databases.at(L"SCOTT").tables;
    EXPECT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.at(L"EMP").rows.size(), 14u);
    EXPECT_EQ(tables.at(L"DEPT").rows.size(), 4u);
    // Entries already in the profile keep their order and their queries; only the selected name
    // that was not there, DEPT, is added at the end.
    const udb_converter::entry_list expected{
        {L"EMP", L""}, {L"NOPE", L""}, {L"Q1", L"select 1"}, {L"DEPT", L""}};
    EXPECT_EQ(job.profile_tables, expected);
    // The agent writes missing entries as notes, while the wizard sends them to the error handler
    // with the entry's name as context. The outcome is the same for both.
    if (agent) {
      EXPECT_EQ(source.opened, (std::vector<std::wstring>{L"EMP", L"DEPT"}));
      EXPECT_NE(std::find(front.notes.begin(), front.notes.end(), "missing NOPE"),
                front.notes.end());
      EXPECT_NE(std::find(front.notes.begin(), front.notes.end(), "missing Q1"), front.notes.end());
      EXPECT_TRUE(handler.reports.empty());
      // Entries asked for and not converted: the run is not complete.
      EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
    } else {
      ASSERT_EQ(handler.reports.size(), 2u);
      EXPECT_EQ(handler.reports[0].context, "NOPE");
      EXPECT_EQ(handler.reports[0].message, "Table \"NOPE\" doesn't exist in the database");
      EXPECT_EQ(handler.reports[1].context, "Q1");
      EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
    }
    services.reset();
  }
}

// Both lists are empty, so the entries have to come from the dump itself. Without the agent's
// services, check_dest refuses an empty selection instead.
TEST_F(ConversionRun, TheAgentTakesEveryTableWhenNothingIsSelected) {
  use_services(true);
  use_dump({dept(), bonus()});
  job();
  EXPECT_EQ(links.engine.databases.at(L"SCOTT").tables.size(), 2u);
  EXPECT_TRUE(log.has_line("Converting file '/nonexistent/SCOTT.dmp' (2 tables)"));
}

// One table T (K, D a date column) through a whole run, with D's values
// and definition as each case gives them.
TEST_F(ConversionRun, DateColumnsAreRetypedByTheValuesTheyHold) {
  // The values decide the type, and type holds the definition expected for column D. Text that
  // begins with DATE means the column is created so; any other text means one statement after the
  // rows; null means the column keeps its own type.
  struct date_case {
    const char* what;
    std::vector<ole_variant> values;
    const wchar_t* type;  // null: no statement
    bool not_null;
    ole_variant fallback;
    std::wstring table;
  };
  const ole_variant none;
  // Dates mixed with bare times of day fit no date type, so the column becomes text; 19 characters
  // hold a full value such as 2001-02-03 04:05:06 (10 + 1 + 8). Dates of which some have a time
  // keep the declared type, and a column holding only NULL gives nothing to decide by.
  const date_case cases[] = {
      {"dates only", {day("2001-02-03"), none, day("1999-12-31")}, L"DATE", false, none, L"T"},
      {"times only", {day("10:00:00"), day("23:59:59")}, L"TIME", false, none, L"T"},
      {"dates and times of day",
       {day("2001-02-03"), day("10:00:00")},
       L"CHAR(19) CHARACTER SET utf8",
       false,
       none,
       L"T"},
      {"dates with and without time",
       {day("2001-02-03"), day("2001-02-03 04:05:06")},
       nullptr,
       false,
       none,
       L"T"},
      {"all NULL", {none, none}, nullptr, false, none, L"T"},
      {"first value not a date",
       {ole_variant(L"soon"), day("2001-02-03")},
       L"CHAR(19) CHARACTER SET utf8",
       false,
       none,
       L"T"},
      {"not null with a default",
       {day("2001-02-03")},
       L"DATE NOT NULL DEFAULT '2001-02-03'",
       true,
       day("2001-02-03"),
       L"T"},
      {"a long table name", {day("10:00:00")}, L"TIME", false, none, std::wstring(70, L'X')},
  };
  for (const date_case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_links fresh;
    job.links = &fresh;
    job.queries.clear();
    job.profile_tables.clear();
    source_table t{c.table, {column(L"K", VT_I4), column(L"D", VT_DATE, c.not_null)}};
    t.columns[1].default_value = c.fallback;
    for (size_t i = 0; i < c.values.size(); ++i)
      t.rows.push_back({ole_variant(static_cast<int>(i)), c.values[i]});
    use_dump({t});
    job.selected_tables = {c.table};
    job();
    const destination_state& db = fresh.engine.databases.at(L"SCOTT");
    ASSERT_EQ(db.tables.size(), 1u);
    // The statement names the table the run created (a long name is cut
    // to 63 characters either way).
    const std::wstring created = db.tables.begin()->first;
    EXPECT_LE(created.size(), 63u);
    // Calendar dates only: the column is created as DATE, and its other
    // attributes come with it as for any column.
    const bool created_as_date = c.type != nullptr && std::wstring(c.type).rfind(L"DATE", 0) == 0;
    EXPECT_EQ(created_type(db.tables.begin()->second, L"D"), created_as_date ? L"DATE" : L"");
    // "TIME" therefore expects one ALTER TABLE on the created table, while a type beginning with
    // DATE expects an empty list, because the column had it from the start.
    const std::vector<std::wstring> expected =
        c.type == nullptr || created_as_date
            ? std::vector<std::wstring>{}
            : std::vector<std::wstring>{L"ALTER TABLE `" + created + L"` MODIFY `D` " + c.type};
    EXPECT_EQ(db.statements, expected) << tk_ucs2_to_utf8(created);
    EXPECT_EQ(job.get_outcome(), run_outcome::completed);
  }
}

// Each table's date columns get their types when it is created; a column
// of times of day is retyped right after its own rows, and never again
// after the tables that follow.
TEST_F(ConversionRun, EachTableIsCreatedWithItsDateTypes) {
  source_table times{L"TIMES", {column(L"K", VT_I4), column(L"D", VT_DATE)}};
  times.rows.push_back({ole_variant(1), day("10:00:00")});
  use_dump({emp(), times, abc(), dept()});
  job.selected_tables = {L"EMP", L"TIMES", L"T", L"DEPT"};
  const destination_state* db = nullptr;
  std::map<std::wstring, size_t> ran_at_first_row;
  // Notes how many statements had run when each table got its first row. The ALTER for TIMES must
  // fall between its last row and T's first, which gives 0 for EMP and TIMES and 1 for T and DEPT.
  job.after_row = [&](uint64_t done) {
    if (done != 1) return;
    if (db == nullptr) db = &links.engine.databases.at(L"SCOTT");
    ran_at_first_row[job.get_table_name()] = db->statements.size();
  };
  job();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(created_type(db->tables.at(L"EMP"), L"HIREDATE"), L"DATE");
  EXPECT_EQ(created_type(db->tables.at(L"T"), L"A"), L"DATE");
  EXPECT_EQ(created_type(db->tables.at(L"T"), L"B"), L"");
  EXPECT_EQ(created_type(db->tables.at(L"T"), L"C"), L"DATE");
  EXPECT_EQ(created_type(db->tables.at(L"TIMES"), L"D"), L"");
  // Exactly one statement for the whole run: had the retyping been repeated after T or DEPT, the
  // same text would stand here again.
  EXPECT_EQ(db->statements, (std::vector<std::wstring>{times_alter}));
  const std::map<std::wstring, size_t> ran{{L"EMP", 0}, {L"TIMES", 0}, {L"T", 1}, {L"DEPT", 1}};
  EXPECT_EQ(ran_at_first_row, ran);
  EXPECT_TRUE(job.queries.empty());
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
}

// The first pass cannot read the rows to their end: the table keeps its
// declared types, as it did when the failed read ended the entry before
// any retyping.
TEST_F(ConversionRun, ADateTableWhoseRowsCannotAllBeReadKeepsItsTypes) {
  source_table d{L"D", {column(L"K", VT_I4), column(L"D", VT_DATE)}};
  for (int i = 0; i < 4; ++i) d.rows.push_back({ole_variant(i), day("2001-02-03")});
  // The first pass over the dates meets the damage after two rows. Both are plain dates, but what
  // was seen is only part of the column, so it must not be created as DATE.
  d.damaged_at = 2;
  use_dump({d});
  job.selected_tables = {L"D"};
  job();
  const destination_state& db = links.engine.databases.at(L"SCOTT");
  EXPECT_EQ(created_type(db.tables.at(L"D"), L"D"), L"");
  EXPECT_EQ(db.tables.at(L"D").rows.size(), 2u);
  EXPECT_TRUE(db.statements.empty());
  // The rows are read twice and the damage is met both times, yet it is reported only once.
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].message, "Unexpected end of row data");
}

// T (A date only, B text, C date only): A deleted, C renamed BORN.
TEST_F(ConversionRun, RetypingFindsTheColumnByItsEditedName) {
  use_dump({abc()});
  edit_abc(job);
  job.selected_tables = {L"T"};
  job();
  const destination_state& db = links.engine.databases.at(L"SCOTT");
  // BORN is the third column of the source but the second of the created table, so a search by the
  // source's position would miss it. Its type must also not land on B.
  EXPECT_EQ(db.tables.at(L"T").columns, (std::vector<std::wstring>{L"B", L"BORN"}));
  EXPECT_EQ(created_type(db.tables.at(L"T"), L"BORN"), L"DATE");
  EXPECT_EQ(created_type(db.tables.at(L"T"), L"B"), L"");
  EXPECT_TRUE(db.statements.empty());
  EXPECT_TRUE(job.queries.empty());
}

TEST_F(ConversionRun, MergeSynchroniseAndDefinitionsOnlyStoreNoStatement) {
  struct option_case {
    int mode;
    bool tab_def;
  };
  // EMP's dates would allow a DATE column, but none of the three settings may leave a statement
  // behind. The database is new each time, so even modes 3 and 4 create the table and fill it with
  // all 14 rows.
  for (const option_case& c :
       {option_case{3, false}, option_case{4, false}, option_case{0, true}}) {
    SCOPED_TRACE(c.mode);
    fake_links fresh;
    job.links = &fresh;
    job.queries.clear();
    use_dump({emp()});
    job.mode = c.mode;
    job.tab_def = c.tab_def;
    job.selected_tables = {L"EMP"};
    job();
    EXPECT_TRUE(job.queries.empty());
    EXPECT_TRUE(fresh.engine.databases.at(L"SCOTT").statements.empty());
    // With definitions only, the table comes without rows but still with its index.
    EXPECT_EQ(fresh.engine.databases.at(L"SCOTT").tables.at(L"EMP").rows.size(),
              c.tab_def ? 0u : 14u);
    EXPECT_EQ(fresh.engine.databases.at(L"SCOTT").tables.at(L"EMP").index_count, 1u);
  }
}

TEST_F(ConversionRun, SkippedIndexesAndRefusedStatementsLeaveTheRunGoing) {
  // Set before the run, which therefore finds SCOTT existing; mode 1 opens the database instead of
  // dropping it, so the refusal is still in force when TIMES is retyped.
  links.engine.databases[L"SCOTT"].refused = {times_alter};
  source_table times{L"TIMES", {column(L"K", VT_I4), column(L"D", VT_DATE)}};
  times.rows.push_back({ole_variant(1), day("10:00:00")});
  use_dump({emp(), times, dept()});
  job.mode = 1;
  job.skip_idx = true;
  job.selected_tables = {L"EMP", L"TIMES", L"DEPT"};
  job();
  const destination_state& db = links.engine.databases.at(L"SCOTT");
  EXPECT_EQ(db.tables.at(L"EMP").index_count, 0u);
  EXPECT_EQ(db.tables.at(L"DEPT").rows.size(), 4u);
  // A refused statement is not tried again after DEPT.
  EXPECT_EQ(db.statements, (std::vector<std::wstring>{times_alter}));
  EXPECT_TRUE(log.has_line("Got exception: Incorrect date value"));
  // A failed retyping is only logged. The rows are already stored under the column's own type, so
  // the run still counts as completed.
  EXPECT_TRUE(handler.reports.empty());
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
}

// A file that is no dump: the reader reports it and ends at progress -1, so
// the run stops before the destination is checked or touched.
TEST_F(ConversionRun, AFailedReadEndsTheRunBeforeTheDestinationIsTouched) {
  const std::string not_a_dump = scratch("notes.txt");
  test_support::write_file(not_a_dump, "these are not the bytes of an export\n");
  job.src = tk_utf8_to_ucs2(not_a_dump);
  use_services(true).opens_dump = true;
  for (const bool script : {false, true}) {
    SCOPED_TRACE(script ? "script" : "live");
    fake_links fresh;
    job.links = &fresh;
    handler.reports.clear();
    fresh.engine.databases[L"SCOTT"].tables[L"EMP"] = stored_table{{L"EMPNO"}, {}, {{L"1"}}};
    // Set again in each round, because use_script changes both. Each kind of destination holds
    // something beforehand, a table or an old script, that has to be found unchanged afterwards.
    job.direct = true;
    job.dest = L"SCOTT";
    if (script) {
      use_script("old.sql");
      test_support::write_file(scratch("old.sql"), "old script");
    }
    // The reader reports what it cannot read and gives no dump.
    job();
    ASSERT_FALSE(handler.reports.empty());
    EXPECT_EQ(handler.reports[0].message,
              "The file '" + not_a_dump +
                  "' is not an Oracle export dump: it begins with neither the header of an "
                  "export nor that of a Data Pump export.");
    EXPECT_TRUE(fresh.engine.events.empty());
    EXPECT_EQ(fresh.engine.databases.at(L"SCOTT").tables.at(L"EMP").rows.size(), 1u);
    EXPECT_EQ(fresh.scripts_created, 0);
    if (script) {
      EXPECT_EQ(test_support::read_file(scratch("old.sql")), "old script");
    }
    EXPECT_EQ(test_support::read_file(not_a_dump), "these are not the bytes of an export\n");
    EXPECT_TRUE(job.finished);
    EXPECT_EQ(job.get_outcome(), run_outcome::failed);
  }
}

TEST_F(ConversionRun, AScriptOrLogOverTheSourceIsRefusedAndNothingIsTruncated) {
  const std::string dump = scratch("SCOTT.dmp");
  test_support::write_file(dump, "dump bytes");
  const std::string link = scratch("link.sql");
  // The link is a third way to name the dump, beside its full path and the relative one. A
  // comparison of texts would let two of the three through, so the check has to find the file
  // behind the name.
  ASSERT_EQ(::symlink(dump.c_str(), link.c_str()), 0);
  job.src = tk_utf8_to_ucs2(dump);
  use_dump({dept()});
  const std::string folder = std::filesystem::path(dump).parent_path().string();
  // Makes "./SCOTT.dmp" lead to the dump for as long as the object lives.
  test_support::scoped_cwd here(folder);
  for (const std::string& spelling : {dump, std::string("./SCOTT.dmp"), link}) {
    SCOPED_TRACE(spelling);
    job.direct = false;
    job.dest = tk_utf8_to_ucs2(spelling);
    try {
      job.check_dest();
      ADD_FAILURE() << "no refusal";
    } catch (const tk_exception& refusal) {
      EXPECT_EQ(refusal.get_kind(), 1);
      EXPECT_STREQ(refusal.what(), "Destination name specifies the source file.");
    }
    try {
      job.set_logfile(spelling);
      ADD_FAILURE() << "no refusal of the log file";
    } catch (const tk_exception& refusal) {
      EXPECT_EQ(refusal.get_kind(), 1);
      EXPECT_STREQ(refusal.what(), "Logfile name specifies the source file.");
    }
    handler.reports.clear();
    // The run makes the check itself and does not rely on the caller having called check_dest
    // first. Here the refusal becomes a report and a failed outcome instead of an exception.
    job();
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0].message, "Destination name specifies the source file.");
    EXPECT_EQ(links.scripts_created, 0);
    EXPECT_EQ(test_support::read_file(dump), "dump bytes");
    EXPECT_EQ(job.get_outcome(), run_outcome::failed);
  }
}

TEST_F(ConversionRun, DestinationChecksRefuseWithExactTextsAndDeleteNothing) {
  use_dump({dept()});
  job.selected_tables = {L"DEPT"};
  const std::string folder = scratch("folder");
  std::filesystem::create_directory(folder);
  const std::string read_only = scratch("ro.sql");
  test_support::write_file(read_only, "keep");
  ::chmod(read_only.c_str(), 0444);
  struct check_case {
    std::string path;
    std::string text;
  };
  // Each path fails for one reason: it is a folder, a read-only file, or lies in a folder that
  // does not exist. The whole text is compared, line break included, since users read it as it is.
  const check_case cases[] = {
      {folder, "Destination name should specify a file, not a folder."},
      {read_only, "Destination name specifies an existing read-only file."},
      {scratch("missing/out.sql"), "Destination path does not exist: there is no folder '" +
                                       scratch("missing") +
                                       "'.\nPlease verify the correct path was given."},
  };
  job.direct = false;
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.path);
    job.dest = tk_utf8_to_ucs2(c.path);
    try {
      job.check_dest();
      ADD_FAILURE() << "no refusal";
    } catch (const tk_exception& refusal) {
      EXPECT_EQ(refusal.get_kind(), 1);
      EXPECT_EQ(refusal.what(), c.text);
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(test_support::read_file(read_only), "keep");

  const std::string old_script = scratch("old.sql");
  test_support::write_file(old_script, "old");
  job.dest = tk_utf8_to_ucs2(old_script);
  // An existing writable file is no ground for refusal, and checking it must not empty it.
  job.check_dest();
  // It stays until the new script replaces it whole.
  EXPECT_EQ(test_support::read_file(old_script), "old");
}

// Root may write anywhere, so as root the check runs in a child process
// that has given up root's rights first.
TEST_F(ConversionRun, AnUnwritableFolderIsRefused) {
  const std::string folder = scratch("locked");
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0555);
  const std::wstring path = tk_utf8_to_ucs2(folder + "/out.sql");
  const std::string expected = "Cannot create or write into the destination file '" + folder +
                               "/out.sql': Permission denied.\nCheck the permissions of the "
                               "folder '" +
                               folder + "', or choose another folder.";
  // 0 the expected refusal, 1 another text, 2 no refusal, 3 the rights
  // could not be dropped, 4 the folder is out of the user's reach.
  const auto check = [&]() -> int {
    // Returns a code instead of asserting, because the check may run in a forked child whose exit
    // status is all the parent gets to see.
    try {
      common_check_dest(path);
      return 2;
    } catch (const tk_exception& refusal) {
      return refusal.what() == expected ? 0 : 1;
    }
  };
  if (!test_support::running_as_root()) {
    EXPECT_EQ(check(), 0);
  } else {
    ::chmod(std::filesystem::path(folder).parent_path().c_str(), 0711);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      const uid_t nobody = 65534;
      int code = 3;
      // The order matters: groups first, then the group id, then the user id, because without
      // root's user id the process may no longer change its groups. setresuid also sets the real
      // id, which is the one access() tests by.
      if (::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0 &&
          ::setresuid(nobody, nobody, nobody) == 0)
        code = ::access(folder.c_str(), X_OK) == 0 ? check() : 4;
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Codes 3 and 4 say that the environment did not allow the test, not that the check was wrong,
    // so they skip it. Codes 1 and 2 go on to the comparison and fail there.
    if (WEXITSTATUS(status) >= 3) GTEST_SKIP() << "no unprivileged user can reach the folder";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  ::chmod(folder.c_str(), 0755);
}

TEST_F(ConversionRun, AReaderFailureOfAnotherKindFailsTheRunAndTouchesNothing) {
  recording_services& agent = use_services(true);
  agent.opens_dump = true;
  // Throws a plain runtime_error, which is not a tk_exception. Such a failure goes to the agent as
  // an error note and leaves the error handler without a report.
  job.opener.open_with = [](ora_dump_reader& reader,
                            const std::wstring&) -> std::unique_ptr<ora_dump_file> {
    // Progress stands at 40 of 100 before the failure, so the -1 checked at the end must have been
    // set because of it.
    reader.set_progress(40, 100);  // part of the dump read already
    throw std::runtime_error("reader out of memory");
  };
  links.engine.databases[L"SCOTT"].tables[L"EMP"] = stored_table{{L"EMPNO"}, {}, {{L"1"}}};
  job.selected_tables = {L"EMP"};
  job();
  EXPECT_EQ(job.get_outcome(), run_outcome::failed);
  EXPECT_NE(std::find(agent.notes.begin(), agent.notes.end(), "error reader out of memory"),
            agent.notes.end());
  EXPECT_TRUE(links.engine.events.empty());
  EXPECT_EQ(links.scripts_created, 0);
  EXPECT_TRUE(handler.reports.empty());
  EXPECT_TRUE(job.finished);
  // A front end polling the reading sees it failed.
  EXPECT_EQ(job.opener.reader.get_progress(), -1);
}

TEST_F(ConversionRun, AReadErrorReportedByTheReaderEndsTheProcessRequestAfterRelease) {
  use_services(true).opens_dump = true;
  job.opener.open_with = [](ora_dump_reader&,
                            const std::wstring&) -> std::unique_ptr<ora_dump_file> {
    throw tk_exception("The program cannot read Oracle dump file.", tk_error);
  };
  // A reader's tk_error is reported, and then job() throws the request to end the process. By then
  // the run must already be finished: the outcome is set and the closing line is in the log.
  EXPECT_THROW(job(), tk_process_exit);
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_TRUE(handler.reports[0].no_stop);
  EXPECT_TRUE(links.engine.events.empty());
  EXPECT_TRUE(job.finished);
  EXPECT_EQ(job.get_outcome(), run_outcome::failed);
  EXPECT_TRUE(log.has_line("Conversion ended on 2026-12-14 at 07:08:09"));
}

// How many of the process's descriptors are open on the file.
int descriptors_on(const std::string& path) {
  // The entries under /proc/self/fd are links to the open files, so the path must be given
  // absolute and free of links to match. If the folder cannot be opened the loop has no entries
  // and the result is 0; a link that cannot be read is passed over.
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code unreadable;
    const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
    if (!unreadable && target == path) ++count;
  }
  return count;
}

// The reading itself leaves the position cache, whether or not a run
// follows.
TEST(DumpOpener, ASecondReadReplacesTheFirstAndEachScanLeavesTheCache) {
  scoped_settings_home home;
  test_support::temp_dir folder;
  const std::string dump = folder.file("SCOTT.dmp");
  test_support::write_file(dump, scott_dump_bytes());
  const std::string cache = folder.file("SCOTT.wpc");
  {
    recording_handler handler;
    wrenfeld_convertor job(wrenfeld_settings::agent);
    job.src = tk_utf8_to_ucs2(dump);
    job.opener();
    ASSERT_NE(job.opener.dump, nullptr);
    EXPECT_TRUE(std::filesystem::exists(cache));
    // With the first cache gone, finding one after the next call proves that the second reading
    // wrote it anew.
    std::filesystem::remove(cache);
    job.opener();
    ASSERT_NE(job.opener.dump, nullptr);
    EXPECT_TRUE(std::filesystem::exists(cache));
    // One open descriptor means the second reading closed the first dump's file. After the block
    // has destroyed the job, none may be left.
    EXPECT_EQ(descriptors_on(dump), 1);
    EXPECT_TRUE(handler.reports.empty());
  }
  EXPECT_EQ(descriptors_on(dump), 0);
}

// The road into a real script file, through the job's own links.
TEST_F(ConversionRun, AScriptFileGetsEveryTableItsDateTypesAndItsClosingText) {
  use_dump({dept(), emp(), bonus()});
  use_script();
  // With no links given the job uses its own and writes a real file, which is read back below.
  job.links = nullptr;
  job.options.line_br = 1;
  job.selected_tables = {L"DEPT", L"EMP", L"BONUS"};
  job();
  ASSERT_EQ(job.get_outcome(), run_outcome::completed)
      << (handler.reports.empty() ? "" : handler.reports[0].message);
  const std::string script = test_support::read_file(scratch("out.sql"));
  // EMP is created with its final date type and never rebuilt.
  const size_t emp_table = script.find("CREATE TABLE `EMP`");
  ASSERT_NE(emp_table, std::string::npos) << script;
  // The search starts at EMP's CREATE TABLE, so a match in an earlier table does not count.
  EXPECT_NE(script.find("  `HIREDATE` DATE", emp_table), std::string::npos) << script;
  EXPECT_EQ(script.find("ALTER TABLE"), std::string::npos);
  EXPECT_NE(script.find("# Created by Tessolan to MySQL 8.5"), std::string::npos);
  const std::string closing =
      "LOCK TABLES `BONUS` WRITE;\nSET autocommit=0;\nCOMMIT;\nUNLOCK TABLES;\nSET autocommit=1;\n";
  // The smaller of the two sizes keeps the start from wrapping below zero, so a script that is too
  // short fails the comparison and does not throw. BONUS has no rows, hence nothing between the
  // lock and the commit.
  EXPECT_EQ(script.substr(script.size() - std::min(script.size(), closing.size())), closing);
}

// A script whose last table holds no date column ends by releasing that
// table's lock; when retyping statements follow the last rows, the lock
// ended before them and nothing is left to close.
TEST_F(ConversionRun, AScriptWithoutRetypingEndsByReleasingItsLastLock) {
  // Neither table has a date column, so no statement can follow the last rows and the lock on
  // BONUS stays open until the script is closed.
  use_dump({dept(), bonus()});
  use_script();
  job.links = nullptr;
  job.options.line_br = 1;
  job.selected_tables = {L"DEPT", L"BONUS"};
  job();
  ASSERT_EQ(job.get_outcome(), run_outcome::completed);
  const std::string script = test_support::read_file(scratch("out.sql"));
  const std::string closing =
      "LOCK TABLES `BONUS` WRITE;\nSET autocommit=0;\nCOMMIT;\nUNLOCK TABLES;\nSET autocommit=1;\n";
  ASSERT_GE(script.size(), closing.size());
  EXPECT_EQ(script.substr(script.size() - closing.size()), closing);
}

// What the table pages see: the dump a reading left, then the same dump
// once a run has taken it over.
TEST_F(ConversionRun, TheTablePagesSeeTheOpenedDumpsTablesAndColumns) {
  // Turns the result of a call into text: the message of an internal error, "kind" and a number
  // for another kind, or "no error". A wrong kind or a missing exception thus shows up in the
  // comparison.
  const auto internal_error = [](const std::function<void()>& call) -> std::string {
    try {
      call();
    } catch (const tk_exception& failure) {
      return failure.get_kind() == tk_internal ? failure.what()
                                               : "kind " + std::to_string(failure.get_kind());
    }
    return "no error";
  };
  // The leftover name shows whether get_all_tables replaces the list or adds to it. It is put in
  // again for each round below.
  std::vector<std::wstring> names{L"stale"};
  EXPECT_EQ(internal_error([&] { job.get_all_tables(names); }), make_err_meggase("qzu_conv", 276));
  EXPECT_EQ(internal_error([&] { job.get_schema(L"EMP"); }), make_err_meggase("qzu_conv", 291));

  const std::string dump = scratch("SCOTT.dmp");
  test_support::write_file(dump, scott_dump_bytes());
  job.src = tk_utf8_to_ucs2(dump);
  job.opener();
  // In the first round the opener holds the dump; in the second the run has taken it and the
  // opener's pointer is null. The same calls must give the same answers from either place.
  for (const bool after_run : {false, true}) {
    SCOPED_TRACE(after_run ? "after a run" : "after reading");
    if (after_run) {
      job.selected_tables = {L"DEPT"};
      job();
      ASSERT_EQ(job.get_outcome(), run_outcome::completed);
      ASSERT_EQ(job.opener.dump, nullptr);
    }
    names = {L"stale"};
    job.get_all_tables(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"BONUS", L"DEPT", L"EMP"}));  // catalogue order
    // copies owns the column definitions, and columns only refers into it, so copies has to live
    // as long as columns is used.
    udb_owned_schema copies = job.get_schema(L"EMP");
    const udb_schema& columns = copies.schema();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0]->name, L"EMPNO");
    EXPECT_EQ(columns[2]->name, L"HIREDATE");
    EXPECT_EQ(columns[2]->vartype, VT_DATE);
    EXPECT_EQ(columns[2]->dw_reserved, t_ftd_trusted_date);
    // The copy is the caller's to edit; the dump's definitions stay.
    columns[2]->name = L"EDITED";
    EXPECT_EQ(job.get_schema(L"EMP").schema()[2]->name, L"HIREDATE");
    // A name the dump lacks gives the same error as asking before a dump was read.
    EXPECT_EQ(internal_error([&] { job.get_schema(L"NOPE"); }), make_err_meggase("qzu_conv", 291));
  }
}

struct recording_shell : wizard_shell {
  // Stores each call as an entry of its own, so a line handed over in two pieces would show as an
  // entry without its line end.
  void append_log(const std::wstring& text) override { lines.push_back(tk_ucs2_to_utf8(text)); }
  std::vector<std::string> lines;
};

// The reader's lines, the opener's and the run's reach the wizard's log
// window, each a whole line.
TEST_F(ConversionRun, ReadingAndConvertingWriteTheirLinesToTheWizardsLogWindow) {
  // Building the shell is all the test does to connect it to the job. It must exist before the
  // opener runs, or the reader's first lines would be lost.
  recording_shell shell;
  const std::string dump = scratch("SCOTT.dmp");
  test_support::write_file(dump, scott_dump_bytes());
  job.src = tk_utf8_to_ucs2(dump);
  job.opener();
  job.selected_tables = {L"DEPT"};
  job();
  ASSERT_EQ(job.get_outcome(), run_outcome::completed);
  const std::vector<std::string> expected{
      "Reading file '" + dump + "'\r\n", "Dump file version: 10 (exp)\r\n",
      "Converting file '" + dump + "' (1 tables)\r\n", "Table 'DEPT' (4 records) is converted\r\n"};
  auto at = shell.lines.begin();
  for (const std::string& line : expected) {
    // Each search starts from the last match, so the lines must come in this order; other lines
    // may stand between them.
    at = std::find(at, shell.lines.end(), line);
    ASSERT_NE(at, shell.lines.end()) << "missing or out of order: " << line;
  }
  for (const std::string& line : shell.lines) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;
  }
}

}  // namespace
}  // namespace convertor_test
