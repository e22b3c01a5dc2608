// The engine without a server: its initial state, settings, refused calls,
// a connection that fails, and the built-in lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "SQL/sql_engine.h"
#include "SQL/sql_exception.h"
#include "UDB/udb_properties.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"

namespace {

TEST(SqlEngineOffline, StartsUnconnectedAsTheSingleton) {
  test_support::log_capture log(1);
  {
    sql_engine engine;
    EXPECT_EQ(sql_engine::ptr(), &engine);
    EXPECT_FALSE(engine.is_connected());
    EXPECT_EQ(engine.server_version, 0u);
    EXPECT_TRUE(engine.is_old_version());
    EXPECT_EQ(engine.charset, L"utf8");
    EXPECT_EQ(engine.storage_engine, L"InnoDB");
    EXPECT_TRUE(engine.fast_insert);
    EXPECT_FALSE(engine.tables_locked || engine.case_sensitive || engine.is_blob_to_text());
    EXPECT_EQ(engine.get_max_allowed_packet(), 0);
  }
  EXPECT_FALSE(sql_engine::has());
  EXPECT_TRUE(log.has_line("sql_engine::initialize - END"));
  EXPECT_TRUE(log.has_line("sql_engine::dtor - END"));
}

TEST(SqlEngineOffline, VersionGateOfOldServers) {
  sql_engine engine;
  engine.server_version = 0x400FF;
  EXPECT_TRUE(engine.is_old_version());
  engine.server_version = 0x40100;
  EXPECT_FALSE(engine.is_old_version());
}

TEST(SqlEngineOffline, UnconnectedCallsFailCleanly) {
  sql_engine engine;
  EXPECT_THROW(engine.create_db(L"db"), sql_exception);
  EXPECT_THROW(engine.open_db(L"db", 0xA4, L""), sql_exception);
  EXPECT_THROW(engine.db_delete(L"db"), sql_exception);
  EXPECT_FALSE(engine.is_db_exist(L"db"));
  EXPECT_EQ(engine.get_max_allowed_packet(), 0);
}

TEST(SqlEngineOffline, BadCharsetIsRefusedBeforeTheServer) {
  sql_engine engine;
  engine.charset = L"utf8; DROP DATABASE mysql";
  try {
    engine.create_db(L"db");
    FAIL() << "no exception";
  } catch (const sql_exception&) {
    FAIL() << "reached the server";
  } catch (const tk_exception& e) {
    EXPECT_EQ(e.get_kind(), tk_error);
    EXPECT_NE(std::string(e.what()).find("utf8; DROP DATABASE mysql"), std::string::npos);
  }
}

TEST(SqlEngineOffline, PropertiesSetEngineAndCharset) {
  const struct {
    const char* what;
    std::map<std::wstring, std::wstring> properties;
    bool null;
    const wchar_t* engine;
    const wchar_t* charset;
  } cases[] = {
      {"no properties", {}, true, L"InnoDB", L"koi8r"},
      {"none set", {}, false, L"InnoDB", L"koi8r"},
      {"engine", {{L"engine", L"MyISAM"}}, false, L"MyISAM", L"koi8r"},
      {"charset", {{L"character set", L"latin1"}}, false, L"InnoDB", L"latin1"},
      {"keys compare exactly", {{L"Engine", L"MyISAM"}}, false, L"InnoDB", L"koi8r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sql_engine engine;
    engine.storage_engine = L"ARCHIVE";
    engine.charset = L"koi8r";
    udb_properties properties;
    properties.get_properties() = c.properties;
    engine.set_properties(c.null ? nullptr : &properties);
    EXPECT_EQ(engine.get_properties(), c.null ? nullptr : &properties);
    EXPECT_EQ(engine.storage_engine, c.engine);
    EXPECT_EQ(engine.charset, c.charset);
    EXPECT_EQ(properties.get_properties().size(), c.properties.size());  // nothing added
  }
}

TEST(SqlEngineOffline, RefusedConnectionLeavesTheEngineUsable) {
  test_support::log_capture log(1);
  sql_engine engine;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto e = test_support::thrown_by<sql_exception>(
        [&] { engine.connect("127.0.0.1", "nobody", "s3cret-word", 1); });
    ASSERT_TRUE(e) << "connected to port 1";
    // MariaDB's client library reports every failed connect as 2002 (MySQL's
    // reports a TCP one as 2003); the text names the host either way.
    EXPECT_EQ(e->get_code(), 0x4007D2);
    EXPECT_EQ(std::string(e->what()).rfind("127.0.0.1:1: Can't connect", 0), 0u) << e->what();
    EXPECT_EQ(e->get_kind(), tk_continuable);
    EXPECT_FALSE(engine.is_connected());
  }
  EXPECT_TRUE(log.has_line("sql_engine::connect(127.0.0.1,nobody,***,1)"));
  EXPECT_EQ(log.text().find("s3cret-word"), std::string::npos);
}

// The lists are filled once per process, so each case runs in a child.
void expect_builtin_lists() {
  sql_engine engine;
  const auto& charsets = engine.get_charsets();
  const auto& engines = engine.get_storage_engines();
  const bool ok = charsets.size() == 37 && charsets.front() == L"big5 - Big5 Traditional Chinese" &&
                  charsets[22] == L"utf8mb4 - UTF-8 Unicode" &&
                  charsets.back() == L"eucjpms - UJIS for Windows Japanese" &&
                  engines == std::vector<std::wstring>{L"MyISAM",     L"MEMORY",     L"InnoDB",
                                                       L"BerkeleyDB", L"BLACKHOLE",  L"EXAMPLE",
                                                       L"ARCHIVE",    L"CSV",        L"ndbcluster",
                                                       L"FEDERATED",  L"MRG_MYISAM", L"ISAM"} &&
                  &engine.get_charsets() == &charsets;
  if (!ok) std::cerr << "unexpected built-in lists (" << charsets.size() << " charsets)";
  std::exit(ok ? 0 : 1);
}

TEST(SqlEngineOfflineDeathTest, BuiltinListsWhenNeverConnected) {
  EXPECT_EXIT(expect_builtin_lists(), testing::ExitedWithCode(0), "");
}

}  // namespace
