// The option parser in-process: what each option sets in the job, the
// order in which options and profiles override each other, and the trace
// of the arguments.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_process_exit.h"
#include "TK/tk_unicode.h"
#include "agent/agent_options.h"
#include "agent/console_error_handler.h"
#include "agent/console_services.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/convertor/job_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using check = std::function<void(const wrenfeld_convertor&, const console_error_handler&)>;

struct option_case {
  const char* name;
  std::vector<std::string> args;  // after "--src=<dump>"
  check expect;
};

class ParseCommandLine : public convertor_test::settings_home {
 protected:
  ParseCommandLine() { test_support::write_file(scratch("exp.dmp"), "dump"); }

  // Parses "tarnbeck --src=<dump> args..." into a fresh job.
  bool parse(const std::vector<std::string>& args, const check& expect) {
    std::ostringstream out;
    std::ostringstream err;
    console_error_handler handler(out);
    wrenfeld_convertor job(wrenfeld_settings::agent);
    console_services console(job, out, err);
    std::vector<std::string> words{"tarnbeck", "--src=" + scratch("exp.dmp")};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const bool ready = parse_cmd_line(static_cast<unsigned>(words.size()), argv.data());
    expect(job, handler);
    return ready;
  }
};

TEST_F(ParseCommandLine, EachOptionSetsItsSetting) {
  const std::string profile = scratch("live.zvt");
  test_support::write_file(profile,
                           "[Generic settings]\r\ndest=from_profile\r\nmode=2\r\n"
                           "[MySQL settings]\r\ndirect mode=1\r\nhost=ph\r\nuser=pu\r\n"
                           "password=pp\r\nport=3307\r\n");
  const std::vector<option_case> cases = {
      {"defaults",
       {"--dest=db"},
       [](const wrenfeld_convertor& j, const console_error_handler&) {
         EXPECT_TRUE(j.direct);
         EXPECT_FALSE(j.case_sensitive || j.num2bigint || j.use_schema || j.skip_idx || j.tab_def ||
                      j.silent);
         EXPECT_EQ(j.mode, 0);
         EXPECT_EQ(j.dest, L"db");
         EXPECT_EQ(j.host + "|" + j.user + "|" + j.password + "|" + j.port, "|||3306");
         EXPECT_EQ(j.engine.storage_engine, L"InnoDB");
       }},
      {"flags",
       {"--dump", "--dest=x.sql", "--case_sense", "--num2bigint", "--ora_schema", "--skip_idx",
        "--tab_def", "--charset=latin1", "--engine=MyISAM", "--silent"},
       [](const wrenfeld_convertor& j, const console_error_handler&) {
         EXPECT_FALSE(j.direct);
         EXPECT_TRUE(j.case_sensitive && j.num2bigint && j.use_schema && j.skip_idx && j.tab_def &&
                     j.silent);
         EXPECT_TRUE(j.opener.reader.get_keep_owner());
         EXPECT_EQ(j.mode, 0);
         EXPECT_EQ(j.engine.storage_engine, L"MyISAM");
         EXPECT_EQ(j.engine.charset, L"latin1");
       }},
      {"MySQL texts trimmed, empty port",
       {"--dest=db", "--mysqlh= h ", "--mysqlu=u", "--mysqlp= p w "},
       [](const wrenfeld_convertor& j, const console_error_handler&) {
         EXPECT_EQ(j.host + "|" + j.user + "|" + j.password + "|" + j.port, "h|u|p w|3306");
       }},
      {"later options win",
       {"--dest=a", "--mode=1", "--dest=b", "--mode=2", "--port=1", "--port=2"},
       [](const wrenfeld_convertor& j, const console_error_handler&) {
         EXPECT_EQ(j.dest, L"b");
         EXPECT_EQ(j.mode, 2);
         EXPECT_EQ(j.port, "2");
       }},
      {"a profile overrides earlier options and MySQL options",
       {"--dest=early", "--mode=4", "--mysqlh=x", "--profile=" + profile, "--port=1"},
       [](const wrenfeld_convertor& j, const console_error_handler&) {
         EXPECT_EQ(j.dest, L"from_profile");
         EXPECT_EQ(j.mode, 2);
         EXPECT_EQ(j.host + "|" + j.user + "|" + j.password + "|" + j.port, "ph|pu|pp|3307");
       }},
      {"later options override a profile",
       {"--profile=" + profile, "--dest=late", "--mode=0"},
       [](const wrenfeld_convertor& j, const console_error_handler&) {
         EXPECT_EQ(j.dest, L"late");
         EXPECT_EQ(j.mode, 0);
       }},
      {"non-ASCII destination",
       {"--dest=\xC3\x84rger"},
       [](const wrenfeld_convertor& j, const console_error_handler&) {
         EXPECT_EQ(j.dest, L"\u00C4rger");
       }},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(parse(c.args, c.expect));
  }
}

TEST_F(ParseCommandLine, APositionalArgumentIsRefused) {
  EXPECT_THROW(parse({"--dest=db", "x"}, [](const wrenfeld_convertor&,
                                            const console_error_handler&) {}),
               tk_process_exit);
}

TEST_F(ParseCommandLine, ThePasswordNeverReachesTheTrace) {
  test_support::log_capture log(1);
  ASSERT_TRUE(parse({"--dest=db", "--mysqlp=secret"},
                    [](const wrenfeld_convertor& j, const console_error_handler&) {
                      EXPECT_EQ(j.password, "secret");
                    }));
  EXPECT_TRUE(log.has_line("parameter #0: tarnbeck")) << log.text();
  EXPECT_TRUE(log.has_line("parameter #3: --mysqlp=***")) << log.text();
  EXPECT_EQ(log.text().find("secret"), std::string::npos) << log.text();
}

}  // namespace
