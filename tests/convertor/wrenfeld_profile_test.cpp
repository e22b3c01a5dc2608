// Profiles of the job: the golden round trip and the rules by which each
// key is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_profile.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// A column type given by its name alone.
sql_native_type named(const wchar_t* name) {
  sql_native_type type;
  type.type_name = name;
  return type;
}

using test_support::read_file;

const std::string kFixture = FIXTURES_DIR "/profiles/full.zvt";

class JobProfile : public convertor_test::settings_home {};

TEST_F(JobProfile, TheFullProfileReadsAndWritesBackByteForByte) {
  wrenfeld_convertor job(wrenfeld_settings::agent);
  ASSERT_TRUE(job.load_profile_file(tk_utf8_to_ucs2(kFixture)));
  // A few settings from each part, to show the load reached them.
  EXPECT_EQ(job.mode, 3);
  EXPECT_FALSE(job.direct);
  EXPECT_TRUE(job.case_sensitive);
  EXPECT_EQ(job.engine.charset, L"latin1");
  EXPECT_EQ(job.password, "tiger secret");
  EXPECT_EQ(job.options.line_br, 1);
  ASSERT_EQ(job.profile_tables.size(), 2u);
  EXPECT_EQ(job.profile_tables[1].second, L"SELECT * FROM DEPT WHERE DEPTNO > 10");
  const sql_table_mutator* emp = job.get_table_mutator(L"EMP");
  ASSERT_NE(emp, nullptr);
  EXPECT_EQ(emp->get_field_mutator(L"NOTE")->native_type.default_value, L"'a=b'");
  EXPECT_EQ(emp->get_field_mutator(L"NOTE")->native_type.length, -1);
  EXPECT_EQ(emp->get_field_mutator(L"HIREDATE")->native_type.default_value, L"12:00:00");
  EXPECT_EQ(emp->get_field_mutator(L"COMM")->status, udb_mutator_deleted);

  const std::string written = scratch("written.zvt");
  ASSERT_TRUE(job.store_profile_file(tk_utf8_to_ucs2(written)));
  EXPECT_EQ(read_file(written), read_file(kFixture));
}

// The base of every row: settings that differ from a fresh job's.
void base_profile(udb_profile& profile) {
  profile.add_value(udb_generic_settings, L"src", L"/data/a.dmp");
  profile.add_value(L"MySQL settings", L"host", L"db.example.org");
  profile.add_value(L"MySQL settings", L"port", L"3307");
}

enum class outcome { loads, refuses, throws };

struct read_rule {
  const char* what;
  std::function<void(udb_profile&)> keys;  // added to the base profile
  std::function<void(wrenfeld_convertor&)> before;
  outcome result;
  std::function<void(const wrenfeld_convertor&)> check;
  const char* message = "";  // of a tk_exception of kind 1
  bool missing_file = false;
};

void key(udb_profile& profile, const wchar_t* section, const wchar_t* name, const wchar_t* value) {
  profile.add_value(section, name, value);
}
void line(udb_profile& profile, const wchar_t* text) { profile.add_line(L"Type Mappings", text); }

const wchar_t* const kMySql = L"MySQL settings";
const wchar_t* const kGeneric = udb_generic_settings;

const std::vector<std::wstring> kDumpKeys = {L"dump line break",         L"dump new version",
                                             L"dump add lock to insert", L"dump insert comments",
                                             L"dump create database",    L"dump create table"};

bool options_are(const dump_options& o, int line_br, bool v) {
  return o.line_br == line_br && o.b_new_ver == v && o.b_loc_wri == v && o.b_ins_com == v &&
         o.b_ins_db == v && o.b_ins_tab == v;
}

void set_options(wrenfeld_convertor& job, int line_br, bool v) {
  job.options.line_br = line_br;
  job.options.b_new_ver = job.options.b_loc_wri = job.options.b_ins_com = v;
  job.options.b_ins_db = job.options.b_ins_tab = v;
}

void an_edit(wrenfeld_convertor& job) {
  job.get_table_mutator2(L"OLD", L"OLD2")->update_field(L"A", L"B", named(L"INT"));
}

const std::vector<read_rule>& rules() {
  using job_t = wrenfeld_convertor;
  static const std::vector<read_rule> all = {
      {"direct mode empty", [](udb_profile& p) { key(p, kMySql, L"direct mode", L""); },
       [](job_t& j) { j.direct = false; }, outcome::loads,
       [](const job_t& j) { EXPECT_FALSE(j.direct); }},
      {"direct mode 1", [](udb_profile& p) { key(p, kMySql, L"direct mode", L"1"); },
       [](job_t& j) { j.direct = false; }, outcome::loads,
       [](const job_t& j) { EXPECT_TRUE(j.direct); }},
      {"direct mode yes", [](udb_profile& p) { key(p, kMySql, L"direct mode", L"yes"); },
       [](job_t& j) { j.direct = true; }, outcome::loads,
       [](const job_t& j) { EXPECT_FALSE(j.direct); }},
      {"case sensitive empty", [](udb_profile& p) { key(p, kMySql, L"case sensitive", L""); },
       [](job_t& j) { j.case_sensitive = true; }, outcome::loads,
       [](const job_t& j) { EXPECT_TRUE(j.case_sensitive); }},
      {"case sensitive 1", [](udb_profile& p) { key(p, kMySql, L"case sensitive", L"1"); },
       [](job_t& j) { j.case_sensitive = false; }, outcome::loads,
       [](const job_t& j) { EXPECT_TRUE(j.case_sensitive); }},
      {"case sensitive yes", [](udb_profile& p) { key(p, kMySql, L"case sensitive", L"yes"); },
       [](job_t& j) { j.case_sensitive = true; }, outcome::loads,
       [](const job_t& j) { EXPECT_FALSE(j.case_sensitive); }},
      {"mode 3", [](udb_profile& p) { key(p, kGeneric, L"mode", L"3"); },
       [](job_t& j) { j.mode = 1; }, outcome::loads, [](const job_t& j) { EXPECT_EQ(j.mode, 3); }},
      {"mode 9", [](udb_profile& p) { key(p, kGeneric, L"mode", L"9"); },
       [](job_t& j) { j.mode = 2; }, outcome::loads, [](const job_t& j) { EXPECT_EQ(j.mode, 2); }},
      {"mode x", [](udb_profile& p) { key(p, kGeneric, L"mode", L"x"); },
       [](job_t& j) { j.mode = 2; }, outcome::loads, [](const job_t& j) { EXPECT_EQ(j.mode, 2); }},
      {"mode 12", [](udb_profile& p) { key(p, kGeneric, L"mode", L"12"); },
       [](job_t& j) { j.mode = 2; }, outcome::loads, [](const job_t& j) { EXPECT_EQ(j.mode, 2); }},
      {"character set whole",
       [](udb_profile& p) { key(p, kGeneric, L"character set", L"utf8mb4 - UTF-8 Unicode"); },
       [](job_t&) {}, outcome::loads,
       [](const job_t& j) { EXPECT_EQ(j.engine.charset, L"utf8mb4 - UTF-8 Unicode"); }},
      {"storage engine", [](udb_profile& p) { key(p, kGeneric, L"storage engine", L"Aria"); },
       [](job_t&) {}, outcome::loads,
       [](const job_t& j) { EXPECT_EQ(j.engine.storage_engine, L"Aria"); }},
      {"no port key empties the port",
       [](udb_profile& p) {
         p = udb_profile();
         key(p, kMySql, L"host", L"h");
       },
       [](job_t& j) { j.port = "3306"; }, outcome::loads,
       [](const job_t& j) { EXPECT_EQ(j.port, ""); }},
      {"empty dump keys leave the options",
       [](udb_profile& p) {
         for (const auto& k : kDumpKeys) key(p, kMySql, k.c_str(), L"");
       },
       [](job_t& j) { set_options(j, 1, true); }, outcome::loads,
       [](const job_t& j) { EXPECT_TRUE(options_are(j.options, 1, true)); }},
      {"dump keys 0",
       [](udb_profile& p) {
         for (const auto& k : kDumpKeys) key(p, kMySql, k.c_str(), L"0");
       },
       [](job_t& j) { set_options(j, 1, true); }, outcome::loads,
       [](const job_t& j) { EXPECT_TRUE(options_are(j.options, 0, false)); }},
      {"dump keys 1",
       [](udb_profile& p) {
         for (const auto& k : kDumpKeys) key(p, kMySql, k.c_str(), L"1");
       },
       [](job_t& j) { set_options(j, 0, false); }, outcome::loads,
       [](const job_t& j) { EXPECT_TRUE(options_are(j.options, 1, true)); }},
      {"missing file", [](udb_profile&) {}, [](job_t&) {}, outcome::throws,
       [](const job_t& j) { EXPECT_EQ(j.src, L""); },
       "Profile does not exist. Please verify the correct path/name was given.", true},
      {"attribute line before a field name",
       [](udb_profile& p) {
         key(p, kMySql, L"direct mode", L"0");
         for (const wchar_t* l :
              {L"tables:", L"  - name: EMP", L"    fields:", L"        type: INT"})
           line(p, l);
       },
       an_edit, outcome::refuses,
       [](const job_t& j) {
         EXPECT_EQ(j.src, L"/data/a.dmp");
         EXPECT_EQ(j.host, "db.example.org");
         EXPECT_FALSE(j.direct);
         EXPECT_TRUE(j.tables().empty());
       }},
      {"first line neither database nor tables",
       [](udb_profile& p) {
         for (const wchar_t* l : {L"tablez:", L"  - name: EMP", L"    new_name: E"}) line(p, l);
       },
       an_edit, outcome::loads, [](const job_t& j) { EXPECT_TRUE(j.tables().empty()); }},
      {"log file in a missing folder",
       [](udb_profile& p) {
         key(p, kGeneric, L"logfile", L"/nonexistent-h18-folder/run.log");
         key(p, kGeneric, L"mode", L"4");
         key(p, kGeneric, L"skip indexes", L"1");
         key(p, kMySql, L"direct mode", L"0");
         key(p, kMySql, L"case sensitive", L"1");
         key(p, kMySql, L"dump create database", L"1");
         key(p, kGeneric, L"character set", L"latin1");
         key(p, kGeneric, L"storage engine", L"MyISAM");
         p.add_value(udb_selected_tables, L"EMP", L"");
         for (const wchar_t* l : {L"tables:", L"  - name: EMP", L"    new_name: EMPLOYEES"})
           line(p, l);
       },
       [](job_t&) {}, outcome::throws,
       [](const job_t& j) {
         EXPECT_EQ(j.src, L"/data/a.dmp");
         EXPECT_EQ(j.mode, 4);
         EXPECT_TRUE(j.skip_idx);
         EXPECT_EQ(j.host, "db.example.org");
         EXPECT_EQ(j.port, "3307");
         EXPECT_FALSE(j.direct);
         EXPECT_TRUE(j.case_sensitive);
         EXPECT_TRUE(j.options.b_ins_db);
         EXPECT_EQ(j.engine.charset, L"latin1");
         EXPECT_EQ(j.engine.storage_engine, L"MyISAM");
         ASSERT_EQ(j.profile_tables.size(), 1u);
         ASSERT_NE(j.get_table_mutator(L"EMP"), nullptr);
         EXPECT_EQ(j.get_table_mutator(L"EMP")->new_name, L"EMPLOYEES");
       },
       "Logfile path does not exist.\nPlease verify the correct path was given."},
  };
  return all;
}

TEST_F(JobProfile, EachKeyIsReadByItsRule) {
  // The log file is only checked while a logger exists.
  test_support::log_capture log;
  for (const read_rule& rule : rules()) {
    SCOPED_TRACE(rule.what);
    udb_profile profile;
    base_profile(profile);
    rule.keys(profile);
    const std::string path = scratch("rule.zvt");
    std::remove(path.c_str());
    if (!rule.missing_file) {
      ASSERT_TRUE(profile.store(tk_utf8_to_ucs2(path)));
    }
    wrenfeld_convertor job(wrenfeld_settings::agent);
    rule.before(job);
    switch (rule.result) {
      case outcome::loads:
        EXPECT_TRUE(job.load_profile_file(tk_utf8_to_ucs2(path)));
        break;
      case outcome::refuses:
        EXPECT_FALSE(job.load_profile_file(tk_utf8_to_ucs2(path)));
        break;
      case outcome::throws:
        try {
          job.load_profile_file(tk_utf8_to_ucs2(path));
          ADD_FAILURE() << "no exception";
        } catch (const tk_exception& error) {
          EXPECT_EQ(error.get_kind(), tk_error);
          EXPECT_STREQ(error.what(), rule.message);
        }
        break;
    }
    rule.check(job);
  }
}

TEST_F(JobProfile, SettingsGoIntoTheirSectionsInOrder) {
  wrenfeld_convertor job(wrenfeld_settings::agent);
  job.direct = false;
  job.case_sensitive = true;
  udb_profile profile;
  ASSERT_TRUE(job.store_profile(profile));
  EXPECT_EQ(profile.get_value(L"MySQL settings", L"direct mode"), L"0");
  EXPECT_EQ(profile.get_value(L"MySQL settings", L"case sensitive"), L"1");
  EXPECT_EQ(profile.get_value(udb_generic_settings, L"character set"), L"utf8");
  EXPECT_EQ(profile.get_value(udb_generic_settings, L"storage engine"), L"InnoDB");
  EXPECT_EQ(profile.get_value(L"MySQL settings", L"port"), L"3306");
}

// Every option the wizard's pages show: set away from a fresh job's value,
// saved, and loaded into another fresh job, it comes back.
TEST_F(JobProfile, EveryOptionOfThePagesSurvivesTheRoundTrip) {
  using job_t = wrenfeld_convertor;
  const struct {
    const char* option;
    std::function<void(job_t&)> set;
    std::function<bool(const job_t&)> kept;
  } cases[] = {
      {"script, not live", [](job_t& j) { j.direct = false; },
       [](const job_t& j) { return !j.direct; }},
      {"server version", [](job_t& j) { j.options.b_new_ver = false; },
       [](const job_t& j) { return !j.options.b_new_ver; }},
      {"line breaks", [](job_t& j) { j.options.line_br = 1; },
       [](const job_t& j) { return j.options.line_br == 1; }},
      {"lock for write", [](job_t& j) { j.options.b_loc_wri = false; },
       [](const job_t& j) { return !j.options.b_loc_wri; }},
      {"CREATE DATABASE", [](job_t& j) { j.options.b_ins_db = true; },
       [](const job_t& j) { return j.options.b_ins_db; }},
      {"CREATE TABLE", [](job_t& j) { j.options.b_ins_tab = false; },
       [](const job_t& j) { return !j.options.b_ins_tab; }},
      {"comments", [](job_t& j) { j.options.b_ins_com = false; },
       [](const job_t& j) { return !j.options.b_ins_com; }},
      {"user", [](job_t& j) { j.user = "scott"; },
       [](const job_t& j) { return j.user == "scott"; }},
      {"password", [](job_t& j) { j.password = "tiger"; },
       [](const job_t& j) { return j.password == "tiger"; }},
      {"remote host", [](job_t& j) { j.host = "db.example.org"; },
       [](const job_t& j) { return j.host == "db.example.org"; }},
      {"port", [](job_t& j) { j.port = "3307"; }, [](const job_t& j) { return j.port == "3307"; }},
      {"source", [](job_t& j) { j.src = L"/data/b.dmp"; },
       [](const job_t& j) { return j.src == L"/data/b.dmp"; }},
      {"destination", [](job_t& j) { j.dest = L"sales"; },
       [](const job_t& j) { return j.dest == L"sales"; }},
      {"existing database mode", [](job_t& j) { j.mode = 4; },
       [](const job_t& j) { return j.mode == 4; }},
      {"character set", [](job_t& j) { j.engine.charset = L"latin1"; },
       [](const job_t& j) { return j.engine.charset == L"latin1"; }},
      {"storage engine", [](job_t& j) { j.engine.storage_engine = L"MyISAM"; },
       [](const job_t& j) { return j.engine.storage_engine == L"MyISAM"; }},
      {"do not migrate the data", [](job_t& j) { j.tab_def = true; },
       [](const job_t& j) { return j.tab_def; }},
      {"skip indexes", [](job_t& j) { j.skip_idx = true; },
       [](const job_t& j) { return j.skip_idx; }},
      {"case sensitive", [](job_t& j) { j.case_sensitive = true; },
       [](const job_t& j) { return j.case_sensitive; }},
      {"merge schema and table names", [](job_t& j) { j.use_schema = true; },
       [](const job_t& j) { return j.use_schema && j.opener.reader.get_keep_owner(); }},
      {"NUMBER w/o precision -> bigint", [](job_t& j) { j.num2bigint = true; },
       [](const job_t& j) { return j.num2bigint; }},
      {"selected tables",
       [](job_t& j) {
         j.profile_tables = {{L"EMP", L""}};
       },
       [](const job_t& j) {
         return j.profile_tables.size() == 1 && j.profile_tables[0].first == L"EMP";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const std::wstring path = tk_utf8_to_ucs2(scratch("round.zvt"));
    {
      wrenfeld_convertor saved(wrenfeld_settings::agent);
      c.set(saved);
      ASSERT_TRUE(saved.store_profile_file(path));
    }
    wrenfeld_convertor loaded(wrenfeld_settings::agent);
    ASSERT_FALSE(c.kept(loaded)) << "the fresh job has the value already";
    ASSERT_TRUE(loaded.load_profile_file(path));
    EXPECT_TRUE(c.kept(loaded));
  }
}

TEST_F(JobProfile, AnUnwritableProfileIsRefused) {
  wrenfeld_convertor job(wrenfeld_settings::agent);
  // A folder where the file should be.
  EXPECT_FALSE(job.store_profile_file(tk_utf8_to_ucs2(home())));
}

}  // namespace
