// The key rule against the private MariaDB server: for each key at and
// just over the storage engine's limit, the rule's answer is the server's
// own, found by creating the table with that key as its primary key (the
// one kind of key the server neither shortens to a prefix nor turns into
// a hash when it is too long).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "SQL/sql_charset_width.h"
#include "SQL/sql_key_rule.h"
#include "platform/utf.h"
#include "tests/support/mariadb_test.h"

namespace {

struct key_column {
  const char* type;     // as a definition writes it
  const char* charset;  // for a character type, else empty
};

struct key_case {
  const char* what;
  const char* engine;
  std::vector<key_column> columns;
};

const key_case kCases[] = {
    {"utf8, one column at 3,072", "InnoDB", {{"VARCHAR(1024)", "utf8"}}},
    {"utf8, one column at 3,075", "InnoDB", {{"VARCHAR(1025)", "utf8"}}},
    {"utf8mb4, one column at 3,072", "InnoDB", {{"VARCHAR(768)", "utf8mb4"}}},
    {"utf8mb4, one column at 3,076", "InnoDB", {{"VARCHAR(769)", "utf8mb4"}}},
    {"latin1, one column at 3,072", "InnoDB", {{"VARCHAR(3072)", "latin1"}}},
    {"latin1, one column at 3,073", "InnoDB", {{"VARCHAR(3073)", "latin1"}}},
    {"utf8 text and a BIGINT at 3,068", "InnoDB", {{"VARCHAR(1020)", "utf8"}, {"BIGINT", ""}}},
    {"utf8 text and a BIGINT at 3,071", "InnoDB", {{"VARCHAR(1021)", "utf8"}, {"BIGINT", ""}}},
    {"utf8 text and a BIGINT at 3,074", "InnoDB", {{"VARCHAR(1022)", "utf8"}, {"BIGINT", ""}}},
    {"utf8mb4 text and an INT at 3,072", "InnoDB", {{"VARCHAR(767)", "utf8mb4"}, {"INT", ""}}},
    {"utf8mb4 text and a BIGINT at 3,076", "InnoDB", {{"VARCHAR(767)", "utf8mb4"}, {"BIGINT", ""}}},
    {"utf8mb4 fixed and varying text and two SMALLINTs at 3,072",
     "InnoDB",
     {{"CHAR(255)", "utf8mb4"}, {"VARCHAR(512)", "utf8mb4"}, {"SMALLINT", ""}, {"SMALLINT", ""}}},
    {"utf8mb4 fixed and varying text and two SMALLINTs at 3,076",
     "InnoDB",
     {{"CHAR(255)", "utf8mb4"}, {"VARCHAR(513)", "utf8mb4"}, {"SMALLINT", ""}, {"SMALLINT", ""}}},
    {"utf8 text and a DATE at 3,072", "InnoDB", {{"VARCHAR(1023)", "utf8"}, {"DATE", ""}}},
    {"utf8 text and a DATETIME at 3,071", "InnoDB", {{"VARCHAR(1022)", "utf8"}, {"DATETIME", ""}}},
    {"utf8 text and a DATETIME at 3,074", "InnoDB", {{"VARCHAR(1023)", "utf8"}, {"DATETIME", ""}}},
    {"utf8 text and a DATETIME(6) at 3,071",
     "InnoDB",
     {{"VARCHAR(1021)", "utf8"}, {"DATETIME(6)", ""}}},
    {"utf8 text and a DATETIME(6) at 3,074",
     "InnoDB",
     {{"VARCHAR(1022)", "utf8"}, {"DATETIME(6)", ""}}},
    {"utf8 text and a TIMESTAMP(3) at 3,072",
     "InnoDB",
     {{"VARCHAR(1022)", "utf8"}, {"TIMESTAMP(3)", ""}}},
    {"utf8 text and a DECIMAL(38,0) at 3,071",
     "InnoDB",
     {{"VARCHAR(1018)", "utf8"}, {"DECIMAL(38,0)", ""}}},
    {"utf8 text and a DECIMAL(38,0) at 3,074",
     "InnoDB",
     {{"VARCHAR(1019)", "utf8"}, {"DECIMAL(38,0)", ""}}},
    {"utf8 text and a DECIMAL(10,2) and a DOUBLE at 3,072",
     "InnoDB",
     {{"VARCHAR(1020)", "utf8"}, {"DECIMAL(10,2)", ""}, {"DOUBLE", ""}}},
    {"binary bytes at 3,072", "InnoDB", {{"VARBINARY(3000)", ""}, {"BINARY(72)", ""}}},
    {"binary bytes at 3,073", "InnoDB", {{"VARBINARY(3000)", ""}, {"BINARY(73)", ""}}},
    {"a TEXT column", "InnoDB", {{"TEXT", "utf8"}}},
    {"a BLOB column", "InnoDB", {{"BLOB", ""}}},
    {"MyISAM: utf8 at 999", "MyISAM", {{"VARCHAR(333)", "utf8"}}},
    {"MyISAM: utf8 at 1,002", "MyISAM", {{"VARCHAR(334)", "utf8"}}},
    {"MyISAM: utf8mb4 at 1,000", "MyISAM", {{"CHAR(250)", "utf8mb4"}}},
    {"MyISAM: utf8mb4 at 1,004", "MyISAM", {{"CHAR(251)", "utf8mb4"}}},
    {"MyISAM: latin1 and an INT at 1,000", "MyISAM", {{"VARCHAR(996)", "latin1"}, {"INT", ""}}},
    {"MyISAM: latin1 and an INT at 1,001", "MyISAM", {{"VARCHAR(997)", "latin1"}, {"INT", ""}}},
    {"MyISAM: utf8 text and a BIGINT at 1,001",
     "MyISAM",
     {{"VARCHAR(331)", "utf8"}, {"BIGINT", ""}}},
};

class KeyRuleServer : public test_support::mariadb_test {
 protected:
  void SetUp() override {
    mariadb_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_database = own_database("wf_key_rule");
    admin().exec("CREATE DATABASE " + m_database);
  }

  // Whether the server creates the table with the key as its primary key.
  bool server_takes(const key_case& c, const std::string& table) {
    std::string definitions;
    std::string key;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      const std::string name = "C" + std::to_string(i);
      definitions += name + " " + c.columns[i].type;
      if (*c.columns[i].charset != '\0')
        definitions += std::string(" CHARACTER SET ") + c.columns[i].charset;
      definitions += " NOT NULL, ";
      key += (i == 0 ? "" : ", ") + name;
    }
    try {
      admin().exec("CREATE TABLE " + m_database + "." + table + " (" + definitions +
                   "PRIMARY KEY (" + key + ")) ENGINE=" + c.engine);
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }

  std::string m_database;
};

TEST_F(KeyRuleServer, TheRuleAnswersAsTheServer) {
  int number = 0;
  for (const key_case& c : kCases) {
    SCOPED_TRACE(c.what);
    sql_key_rule rule(platform::utf8_to_wide(c.engine));
    std::vector<std::wstring> names;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      names.push_back(L"C" + std::to_wstring(i));
      const std::wstring charset = platform::utf8_to_wide(c.columns[i].charset);
      const auto per_character =
          static_cast<uint32_t>(charset.empty() ? 1 : sql_charset_max_bytes(charset));
      rule.add_column(names.back(), sql_key_part_of(platform::utf8_to_wide(c.columns[i].type),
                                                    per_character, true));
    }
    const sql_key_check check = rule.check(names);
    const bool takes = server_takes(c, "T" + std::to_string(number++));
    EXPECT_EQ(check.verdict == sql_key_verdict::fits, takes)
        << "the rule says: " << platform::wide_to_utf8(check.reason);
  }
}

}  // namespace
