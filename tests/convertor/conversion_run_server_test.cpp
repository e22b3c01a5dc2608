// Conversion runs into real script files, replayed by the mariadb client
// into the test server: the rows and the retyped columns as the server
// sees them, also after Abort and a stop.
#include <gtest/gtest.h>

#include <thread>

#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/conversion_fakes.h"
#include "tests/convertor/job_fixture.h"
#include "tests/convertor/scott_dump.h"
#include "tests/support/log_capture.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace convertor_test {
namespace {

class ConversionReplay : public test_support::mariadb_test {
 protected:
  void SetUp() override {
    mariadb_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_client = test_support::find_mariadb_client();
    if (m_client.empty()) GTEST_SKIP() << "no mariadb or mysql client on the PATH";
    m_database = own_database("h19_conversion_replay");
    admin().exec("CREATE DATABASE " + m_database);
    job.direct = false;
    job.src = L"/nonexistent/SCOTT.dmp";
    job.dest = tk_utf8_to_ucs2(script());
  }

  std::string script() const { return m_scratch.file("out.sql"); }

  // Runs the dump into the script and replays it; false when the client
  // refused it.
  void run_and_replay(std::vector<source_table> tables) {
    job.run_source = std::make_unique<fake_source>(std::move(tables));
    job();
    std::string messages;
    EXPECT_EQ(test_support::replay_script(m_client, settings(), script(), m_database, messages), 0)
        << messages;
  }
  std::string count(const std::string& table) {
    return admin().value("SELECT COUNT(*) FROM " + m_database + "." + table).value_or("?");
  }
  std::string column_type(const std::string& table, const std::string& column) {
    return admin()
        .value("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
               m_database + "' AND TABLE_NAME='" + table + "' AND COLUMN_NAME='" + column + "'")
        .value_or("none");
  }

  scoped_settings_home m_home;
  test_support::temp_dir m_scratch;
  test_support::log_capture log{3};
  recording_handler handler;
  wrenfeld_convertor job{wrenfeld_settings::agent};
  std::string m_client;
  std::string m_database;
};

TEST_F(ConversionReplay, TheScriptRecreatesEveryTableWithDatesRetyped) {
  job.selected_tables = {L"DEPT", L"EMP", L"BONUS"};
  run_and_replay({dept(), emp(), bonus()});
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
  EXPECT_EQ(count("DEPT"), "4");
  EXPECT_EQ(count("EMP"), "14");
  EXPECT_EQ(count("BONUS"), "0");
  EXPECT_EQ(column_type("EMP", "HIREDATE"), "date");
  EXPECT_EQ(admin().value("SELECT HIREDATE FROM " + m_database + ".EMP LIMIT 1"), "1981-02-20");
}

TEST_F(ConversionReplay, AbortAndStopLeaveAScriptThatReplaysWithTheRowsWritten) {
  for (const bool by_stop : {false, true}) {
    SCOPED_TRACE(by_stop ? "stop" : "abort");
    job.clear_stop();
    job.profile_tables.clear();
    job.selected_tables = {L"EMP", L"DEPT"};
    // A script takes every row; the first row error is a value the edits
    // cannot convert.
    source_table e = emp();
    if (!by_stop) e.rows[6][1] = ole_variant(L"not a number");
    for (int i = 0; i < 14 && !by_stop; ++i)
      if (i != 6) e.rows[i][1] = ole_variant(std::to_wstring(i));
    sql_native_type number;
    number.type_name = L"DECIMAL";
    number.precision = 10;
    job.reset();
    if (!by_stop) job.get_table_mutator2(L"EMP", L"EMP")->update_field(L"ENAME", L"ENAME", number);
    handler.abort = !by_stop;
    job.after_row = [&](uint64_t done) {
      if (by_stop && done == 5) std::thread([&] { job.request_stop(); }).join();
    };
    admin().exec("DROP TABLE IF EXISTS " + m_database + ".EMP");
    run_and_replay({e, dept()});
    EXPECT_EQ(job.get_outcome(), run_outcome::aborted);
    // The closing text commits EMP's rows and releases their lock; the last
    // line says that the script is incomplete.
    const std::string written = test_support::read_file(script());
    const std::string closing = "COMMIT;\r\nUNLOCK TABLES;\r\nSET autocommit=1;\r\n";
    const size_t note = written.rfind("# This script is incomplete");
    ASSERT_NE(note, std::string::npos);
    ASSERT_GE(note, closing.size());
    EXPECT_EQ(written.substr(note - closing.size(), closing.size()), closing);
    EXPECT_EQ(written.find("\r\n", note), written.size() - 2);
    EXPECT_EQ(count("EMP"), by_stop ? "5" : "6");
    EXPECT_EQ(column_type("DEPT", "DEPTNO"), "none");
  }
}

// The whole road from a dump file: the agent's run reads it, writes the
// script and the log, and the script replays into the server.
TEST_F(ConversionReplay, ADumpFileBecomesAScriptThatRecreatesItsTables) {
  const std::string dump = m_scratch.file("SCOTT.dmp");
  test_support::write_file(dump, scott_dump_bytes());
  job.src = tk_utf8_to_ucs2(dump);
  recording_services agent(true);
  agent.opens_dump = true;
  job.selected_tables = {L"DEPT", L"EMP", L"BONUS"};
  job();
  for (const auto& r : handler.reports) ADD_FAILURE() << r.context << ": " << r.message;
  std::string messages;
  ASSERT_EQ(test_support::replay_script(m_client, settings(), script(), m_database, messages), 0)
      << messages;
  const std::string text = log.text();
  size_t at = 0;
  const std::vector<std::string> lines{"Conversion started on ",
                                       "Converting file '" + dump + "' (3 tables)",
                                       "Restore fast_insert=1",
                                       "Converting table DEPT",
                                       "Table 'DEPT' (4 records) is converted",
                                       "Column HIREDATE is created as DATE",
                                       "Table 'EMP' (14 records) is converted",
                                       "Table 'BONUS' (0 records) is converted",
                                       "Conversion ended on "};
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << text;
    at = found + line.size();
  }
  const std::string written = test_support::read_file(script());
  // No table is rebuilt after its rows.
  EXPECT_EQ(written.find(" MODIFY "), std::string::npos);
  EXPECT_EQ(count("DEPT"), "4");
  EXPECT_EQ(count("EMP"), "14");
  EXPECT_EQ(count("BONUS"), "0");
  EXPECT_EQ(column_type("EMP", "HIREDATE"), "date");
  EXPECT_EQ(job.tables_total, 0u);
  EXPECT_EQ(job.table_index, 0u);
  EXPECT_TRUE(job.finished);
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
}

// T (A date only, B text, C date only): A deleted, C renamed BORN.
TEST_F(ConversionReplay, RetypingAfterEditsLeavesTheOtherColumnsAlone) {
  edit_abc(job);
  job.selected_tables = {L"T"};
  run_and_replay({abc()});
  EXPECT_EQ(test_support::read_file(script()).find(" MODIFY "), std::string::npos);
  EXPECT_EQ(column_type("T", "B"), "varchar");
  EXPECT_EQ(column_type("T", "BORN"), "date");
  EXPECT_EQ(column_type("T", "A"), "none");
  EXPECT_EQ(admin().value("SELECT GROUP_CONCAT(B ORDER BY B) FROM " + m_database + ".T"), "x,y");
}

// The destination holds EMP (7369 with other values, 9999 not in the
// dump) and OTHER; the dump holds EMP (7369, 7370).
class ConversionLive : public test_support::mariadb_test {
 protected:
  void SetUp() override {
    mariadb_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_database = own_database("h19_conversion_live");
    job.store_mysql_settings(settings().host, settings().user, settings().password,
                             std::to_string(settings().port));
    job.connect_mysql_server();
    job.dest = tk_utf8_to_ucs2(m_database);
    job.src = L"/nonexistent/SCOTT.dmp";
  }
  void prepare_destination() {
    admin().exec("DROP DATABASE IF EXISTS " + m_database);
    admin().exec("CREATE DATABASE " + m_database);
    admin().exec("CREATE TABLE " + m_database +
                 ".EMP (EMPNO INT PRIMARY KEY, ENAME VARCHAR(40), HIREDATE DATETIME)");
    admin().exec("INSERT INTO " + m_database +
                 ".EMP VALUES (7369, 'OLD', NULL), (9999, 'GHOST', NULL)");
    admin().exec("CREATE TABLE " + m_database + ".OTHER (A INT)");
  }
  std::string emp_rows() {
    std::string out;
    for (const auto& row :
         admin().rows("SELECT EMPNO, ENAME FROM " + m_database + ".EMP ORDER BY EMPNO"))
      out += row.at(0).value_or("") + " " + row.at(1).value_or("") + ";";
    return out;
  }
  bool has_table(const std::string& table) {
    return admin()
               .value("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                      m_database + "' AND TABLE_NAME='" + table + "'")
               .value_or("0") == "1";
  }

  scoped_settings_home m_home;
  test_support::log_capture log{3};
  recording_handler handler;
  wrenfeld_convertor job{wrenfeld_settings::agent};
  std::string m_database;
};

TEST_F(ConversionLive, OverwriteModesAgainstTheServer) {
  struct mode_case {
    int mode;
    const char* emp;
    bool other_kept;
    const char* hiredate_type;
  };
  const mode_case cases[] = {
      {0, "7369 E0;7370 E1;", false, "date"},
      {1, "7369 E0;7370 E1;", true, "date"},
      {2, "7369 OLD;9999 GHOST;", true, "datetime"},
      {3, "7369 OLD;7370 E1;9999 GHOST;", true, "datetime"},
      {4, "7369 E0;7370 E1;9999 GHOST;", true, "datetime"},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(c.mode);
    prepare_destination();
    job.queries.clear();
    job.profile_tables.clear();
    handler.reports.clear();
    source_table two = emp();
    two.rows.resize(2);
    job.run_source = std::make_unique<fake_source>(std::vector<source_table>{two});
    job.mode = c.mode;
    job.selected_tables = {L"EMP"};
    job.check_dest();
    job();
    for (const auto& r : handler.reports) ADD_FAILURE() << r.context << ": " << r.message;
    EXPECT_EQ(emp_rows(), c.emp);
    EXPECT_EQ(has_table("OTHER"), c.other_kept);
    EXPECT_EQ(
        admin().value("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                      m_database + "' AND TABLE_NAME='EMP' AND COLUMN_NAME='HIREDATE'"),
        c.hiredate_type);
    EXPECT_EQ(job.get_outcome(), run_outcome::completed);
  }
}

// Mode 0 without the destination check keeps the existing EMP, whose
// HIREDATE is text and holds a value that no date column takes: the server
// refuses the retyping after EMP, and it is not tried again after DEPT.
TEST_F(ConversionLive, ARetypingTheServerRefusesIsLoggedAndTheRunGoesOn) {
  admin().exec("DROP DATABASE IF EXISTS " + m_database);
  admin().exec("CREATE DATABASE " + m_database);
  admin().exec("CREATE TABLE " + m_database +
               ".EMP (EMPNO INT PRIMARY KEY, ENAME VARCHAR(40), HIREDATE VARCHAR(40))");
  admin().exec("INSERT INTO " + m_database + ".EMP VALUES (9999, 'GHOST', 'not a date')");
  source_table two = emp();
  two.rows.resize(2);
  job.run_source = std::make_unique<fake_source>(std::vector<source_table>{two, dept()});
  job.selected_tables = {L"EMP", L"DEPT"};
  job();
  EXPECT_TRUE(handler.reports.empty());
  const std::string text = log.text();
  const std::string refused = "Got exception: Incorrect datetime value: 'not a date'";
  const size_t first = text.find(refused);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(refused, text.find("Table 'DEPT' (4 records) is converted")),
            std::string::npos);
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM " + m_database + ".EMP"), "3");
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM " + m_database + ".DEPT"), "4");
  EXPECT_EQ(
      admin().value("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                    m_database + "' AND TABLE_NAME='EMP' AND COLUMN_NAME='HIREDATE'"),
      "varchar");
  EXPECT_EQ(job.get_outcome(), run_outcome::completed);
}

TEST_F(ConversionLive, ADuplicateKeyIsReportedWithItsRecordAndTheRunGoesOn) {
  admin().exec("DROP DATABASE IF EXISTS " + m_database);
  source_table e = emp();
  e.rows[6][0] = ole_variant(7369 + 5);
  job.run_source = std::make_unique<fake_source>(std::vector<source_table>{e, dept()});
  job.selected_tables = {L"EMP", L"DEPT"};
  job.check_dest();
  job();
  ASSERT_EQ(handler.reports.size(), 1u);
  EXPECT_EQ(handler.reports[0].context, "EMP, record #7");
  EXPECT_EQ(handler.reports[0].code, 0x400426);
  EXPECT_FALSE(handler.reports[0].no_stop);
  EXPECT_TRUE(log.has_line("Table 'EMP' (14 records) is converted"));
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM " + m_database + ".EMP"), "13");
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM " + m_database + ".DEPT"), "4");
  EXPECT_EQ(job.get_outcome(), run_outcome::completed_with_errors);
}

}  // namespace
}  // namespace convertor_test
