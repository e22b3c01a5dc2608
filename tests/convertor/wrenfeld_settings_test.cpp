// The job's settings in the user's settings file: the full exchange of the
// wizard and the read-only exchange of the console agent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/settings_store.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::settings_map;
using platform::settings_value;
using test_support::read_file;
using test_support::write_file;

settings_value dword(uint32_t number) { return {settings_value::kind::dword, number, {}}; }
settings_value text(const std::string& value) { return {settings_value::kind::text, 0, value}; }

// One stored value: its default, a value that differs, how the job takes
// the other value and how a job shows what it holds.
struct setting_case {
  const char* name;
  settings_value fallback;
  settings_value changed;
  std::function<void(wrenfeld_convertor&)> change;
  std::function<settings_value(wrenfeld_convertor&)> held;
  bool script_option;
};

settings_value flag(bool value) { return dword(value ? 1 : 0); }
settings_value wide(const std::wstring& value) { return text(tk_ucs2_to_utf8(value)); }

const std::vector<setting_case>& cases() {
  using job = wrenfeld_convertor;
  static const std::vector<setting_case> all = {
      {"dmp_line_br", dword(1), dword(0), [](job& j) { j.options.line_br = 0; },
       [](job& j) { return dword(static_cast<uint32_t>(j.options.line_br)); }, true},
      {"dmp_new_ver", dword(1), dword(0), [](job& j) { j.options.b_new_ver = false; },
       [](job& j) { return flag(j.options.b_new_ver); }, true},
      {"dmp_loc_wri", dword(1), dword(0), [](job& j) { j.options.b_loc_wri = false; },
       [](job& j) { return flag(j.options.b_loc_wri); }, true},
      {"dmp_ins_com", dword(1), dword(0), [](job& j) { j.options.b_ins_com = false; },
       [](job& j) { return flag(j.options.b_ins_com); }, true},
      {"dmp_ins_db", dword(0), dword(1), [](job& j) { j.options.b_ins_db = true; },
       [](job& j) { return flag(j.options.b_ins_db); }, true},
      {"dmp_ins_tab", dword(1), dword(0), [](job& j) { j.options.b_ins_tab = false; },
       [](job& j) { return flag(j.options.b_ins_tab); }, true},
      {"case sensitive", dword(0), dword(1), [](job& j) { j.case_sensitive = true; },
       [](job& j) { return flag(j.case_sensitive); }, false},
      {"char_set", text("utf8"), text("łatin2"), [](job& j) { j.engine.charset = L"łatin2"; },
       [](job& j) { return wide(j.engine.charset); }, false},
      {"dest", text(""), text("/tmp/ü.sql"), [](job& j) { j.dest = L"/tmp/ü.sql"; },
       [](job& j) { return wide(j.dest); }, false},
      {"host", text(""), text("db.example.org"), [](job& j) { j.host = "db.example.org"; },
       [](job& j) { return text(j.host); }, false},
      {"log_file", text(""), text("/var/log/ü.log"), [](job& j) { j.log_file = "/var/log/ü.log"; },
       [](job& j) { return text(j.log_file); }, false},
      {"mysql direct", dword(1), dword(0), [](job& j) { j.direct = false; },
       [](job& j) { return flag(j.direct); }, false},
      {"num2bigint", dword(0), dword(1), [](job& j) { j.num2bigint = true; },
       [](job& j) { return flag(j.num2bigint); }, false},
      {"port", text("3306"), text("3307"), [](job& j) { j.port = "3307"; },
       [](job& j) { return text(j.port); }, false},
      {"pswd", text(""), text("s3cr=t ü"), [](job& j) { j.password = "s3cr=t ü"; },
       [](job& j) { return text(j.password); }, false},
      {"skip_idx", dword(0), dword(1), [](job& j) { j.skip_idx = true; },
       [](job& j) { return flag(j.skip_idx); }, false},
      {"src", text(""), text("/data/日本.dmp"), [](job& j) { j.src = L"/data/日本.dmp"; },
       [](job& j) { return wide(j.src); }, false},
      {"tab_def", dword(0), dword(1), [](job& j) { j.tab_def = true; },
       [](job& j) { return flag(j.tab_def); }, false},
      {"tab_type", text("InnoDB"), text("MyISAM"),
       [](job& j) { j.engine.storage_engine = L"MyISAM"; },
       [](job& j) { return wide(j.engine.storage_engine); }, false},
      {"use_schema", dword(0), dword(1), [](job& j) { j.use_schema = true; },
       [](job& j) { return flag(j.use_schema); }, false},
      {"user", text(""), text("scott"), [](job& j) { j.user = "scott"; },
       [](job& j) { return text(j.user); }, false},
  };
  return all;
}

std::string describe(const settings_value& value) {
  return value.type == settings_value::kind::dword ? "dword " + std::to_string(value.number)
                                                   : "text '" + value.text + "'";
}

settings_map stored_values(const std::string& path) {
  settings_map values;
  platform::settings_store::parse(read_file(path), values);
  return values;
}

// Every value at its changed form, as another program left them.
std::string all_changed() {
  settings_map values;
  for (const setting_case& c : cases()) values[c.name] = c.changed;
  return platform::settings_store::format(values);
}

size_t entries_in(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

class JobSettings : public convertor_test::settings_home {};

TEST_F(JobSettings, AFreshJobWritesTheTwentyOneDefaults) {
  { wrenfeld_convertor job(wrenfeld_settings::full); }
  struct stat status {};
  ASSERT_EQ(::stat(settings_file().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(entries_in(key_folder()), 1u) << "a temporary file was left";
  const settings_map values = stored_values(settings_file());
  EXPECT_EQ(values.size(), cases().size());
  EXPECT_EQ(cases().size(), 21u);
  for (const setting_case& c : cases()) {
    SCOPED_TRACE(c.name);
    const auto found = values.find(c.name);
    ASSERT_NE(found, values.end());
    EXPECT_EQ(describe(found->second), describe(c.fallback));
  }
}

TEST_F(JobSettings, ASecondJobReadsBackEveryChangedValue) {
  {
    wrenfeld_convertor job(wrenfeld_settings::full);
    for (const setting_case& c : cases()) {
      ASSERT_EQ(describe(c.held(job)), describe(c.fallback)) << c.name;
      c.change(job);
    }
  }
  wrenfeld_convertor job(wrenfeld_settings::full);
  for (const setting_case& c : cases())
    EXPECT_EQ(describe(c.held(job)), describe(c.changed)) << c.name;
  EXPECT_TRUE(job.serialize(false));
}

TEST_F(JobSettings, AnyNonZeroNumberIsTrueAndAValueOfAnotherTypeKeepsItsDefault) {
  std::filesystem::create_directories(key_folder());
  settings_map values;
  values["use_schema"] = dword(7);
  values["dmp_new_ver"] = text("0");
  values["case sensitive"] = text("1");
  values["dmp_line_br"] = text("\x01");
  values["port"] = dword(3307);
  values["src"] = dword(1);
  values["user"] = dword(0x41);
  write_file(settings_file(), platform::settings_store::format(values));
  wrenfeld_convertor job(wrenfeld_settings::full);
  EXPECT_TRUE(job.use_schema);
  EXPECT_TRUE(job.options.b_new_ver);
  EXPECT_FALSE(job.case_sensitive);
  EXPECT_EQ(job.options.line_br, 1);
  EXPECT_EQ(job.port, "3306");
  EXPECT_EQ(job.src, L"");
  EXPECT_EQ(job.user, "");
  EXPECT_FALSE(job.serialize(false));
}

TEST_F(JobSettings, ThePasswordIsStoredAsPlainText) {
  {
    wrenfeld_convertor job(wrenfeld_settings::full);
    job.password = "s3cr=t ü";
  }
  EXPECT_NE(read_file(settings_file()).find("pswd=sz:s3cr=t ü"), std::string::npos);
  EXPECT_EQ(stored_values(settings_file()).at("pswd").text, "s3cr=t ü");
}

TEST_F(JobSettings, TheAgentTakesOnlyTheScriptOptionsAndNeverWrites) {
  std::filesystem::create_directories(key_folder());
  write_file(settings_file(), all_changed());
  struct stat before {};
  ASSERT_EQ(::stat(settings_file().c_str(), &before), 0);
  const std::string bytes = read_file(settings_file());
  {
    wrenfeld_convertor job(wrenfeld_settings::agent);
    for (const setting_case& c : cases()) {
      EXPECT_EQ(describe(c.held(job)), describe(c.script_option ? c.changed : c.fallback))
          << c.name;
    }
    // Changes of this run stay in this run.
    for (const setting_case& c : cases()) c.change(job);
  }
  struct stat after {};
  ASSERT_EQ(::stat(settings_file().c_str(), &after), 0);
  EXPECT_EQ(read_file(settings_file()), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(entries_in(key_folder()), 1u);
}

TEST_F(JobSettings, TheAgentCreatesNoSettingsFile) {
  {
    wrenfeld_convertor job(wrenfeld_settings::agent);
    EXPECT_TRUE(job.direct);
    EXPECT_EQ(job.port, "3306");
    EXPECT_FALSE(job.serialize(true));
  }
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_FALSE(std::filesystem::exists(home() + "/Harrowmede"));
}

TEST_F(JobSettings, AKeyThatCannotBeOpenedLeavesTheDefaultsAndWritesNothing) {
  // A file where the key's folder should be.
  write_file(home() + "/Harrowmede", "not a folder");
  {
    wrenfeld_convertor job(wrenfeld_settings::full);
    for (const setting_case& c : cases())
      EXPECT_EQ(describe(c.held(job)), describe(c.fallback)) << c.name;
    EXPECT_FALSE(job.serialize(false));
    job.user = "scott";
    EXPECT_FALSE(job.serialize(true));
  }
  EXPECT_EQ(read_file(home() + "/Harrowmede"), "not a folder");
}

TEST_F(JobSettings, TheJobIsTheRegisteredInstanceWithItsOpenerAndReader) {
  wrenfeld_convertor job(wrenfeld_settings::agent);
  EXPECT_EQ(tk_singleton<wrenfeld_convertor>::get_if(), &job);
  EXPECT_EQ(tk_singleton<ora_dump_opener_t<wrenfeld_convertor>>::get_if(), &job.opener);
  EXPECT_EQ(tk_singleton<ora_dump_reader>::get_if(), &job.opener.reader);
  EXPECT_EQ(tk_singleton<sql_engine>::get_if(), &job.engine);
  EXPECT_EQ(job.opener.dump, nullptr);
  EXPECT_EQ(job.run_source, nullptr);
}

TEST_F(JobSettings, TheWorkerSideWaitsThroughTheSeamAndTakesEveryQuery) {
  static std::vector<int> waits;
  waits.clear();
  wrenfeld_convertor::sleep_ms = [](int milliseconds) { waits.push_back(milliseconds); };
  wrenfeld_convertor job(wrenfeld_settings::agent);
  job.step();
  wrenfeld_convertor::sleep_ms = nullptr;
  EXPECT_EQ(waits, std::vector<int>{100});
  EXPECT_FALSE(job.is_done());
  for (const wchar_t* query : {L"", L"SELECT 1", L"not sql at all ;;"})
    EXPECT_TRUE(job.check_query(query));
}

}  // namespace
