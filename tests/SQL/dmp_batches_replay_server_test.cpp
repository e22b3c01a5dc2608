// Multi-row statements and per-table transactions of a script, replayed by
// the mariadb client: every row arrives at the statements' bounds, and a
// client killed in the middle leaves each table whole or without the rows
// of its unfinished transaction.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"
#include "tests/SQL/dmp_test_support.h"
#include "tests/SQL/script_replay_fixture.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace {

using dmp_test::row;
using dmp_test::table;

constexpr size_t kStatementLimit = size_t{1} << 20;
const std::wstring kNarrow(1000, L'x');

// The INSERT statements of a script, each without its ";" and line break.
std::vector<std::string> inserts_of(const std::string& script) {
  std::vector<std::string> found;
  for (size_t at = script.find("INSERT INTO "); at != std::string::npos;
       at = script.find("INSERT INTO ", at + 1)) {
    const size_t end = script.find(";\r\n", at);
    found.push_back(script.substr(at, end - at));
  }
  return found;
}

class ScriptBatches : public dmp_test::script_replay_test {
 protected:
  void SetUp() override {
    script_replay_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_engine->fast_insert = true;
  }

  // A script of the tables, each with an integer key and a text per row.
  std::string write_script(
      const std::string& db,
      const std::vector<std::pair<std::wstring, std::vector<std::wstring>>>& tables) {
    const std::string path = m_dir.file(db + ".sql");
    std::unique_ptr<dmp_database> script = open_script(path, db);
    for (const auto& [name, texts] : tables) {
      table t;
      t.add(L"ID", VT_I4, 0, true);
      t.add(L"C", VT_BSTR, 0);
      t.primary(L"PK_" + name, {L"ID"});
      std::unique_ptr<udb_recordset> rows = script->create_table(name, t.columns, t.indexes);
      for (size_t i = 0; i < texts.size(); ++i) {
        row r;
        r.add(L"ID", ole_variant(static_cast<int>(100000 + i))).add(L"C", ole_variant(texts[i]));
        rows->append_record(r.record);
      }
    }
    script->close();
    return path;
  }

  // The rows and characters of a table, as "rows/characters".
  std::string contents(const std::string& db, const std::string& name) {
    return admin()
        .value("SELECT CONCAT(COUNT(*), '/', COALESCE(SUM(CHAR_LENGTH(C)), 0)) FROM `" + db +
               "`.`" + name + "`")
        .value_or("NULL");
  }

  test_support::temp_dir m_dir;
};

TEST_F(ScriptBatches, EveryRowArrivesAtTheStatementBounds) {
  // How many narrow rows one statement takes.
  const std::string probe = test_support::read_file(
      write_script("wf_probe", {{L"T", std::vector<std::wstring>(1100, kNarrow)}}));
  const std::vector<std::string> probed = inserts_of(probe);
  ASSERT_GT(probed.size(), 1u);
  size_t per_statement = 0;
  for (size_t at = probed[0].find("(1"); at != std::string::npos; at = probed[0].find("(1", at + 1))
    ++per_statement;
  for (const std::string& statement : probed) EXPECT_LE(statement.size(), kStatementLimit);
  EXPECT_GT(probed[0].size() + kNarrow.size() + 12, kStatementLimit) << "the statement ended early";

  // Above the limit as UTF-8, yet below the size a row goes alone for.
  const std::wstring wide(600000, L'\u00E9');
  struct bounds_case {
    const char* name;
    std::vector<std::wstring> texts;
    size_t statements;
  };
  const bounds_case cases[] = {
      {"no rows", {}, 0},
      {"one statement's rows", std::vector<std::wstring>(per_statement, kNarrow), 1},
      {"one row more", std::vector<std::wstring>(per_statement + 1, kNarrow), 2},
      {"a row above the limit", {L"a", wide, L"b"}, 3},
  };
  for (const bounds_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string db = own_database("wf_batches");
    const std::string path = write_script(db, {{L"T", c.texts}});
    const std::vector<std::string> statements = inserts_of(test_support::read_file(path));
    EXPECT_EQ(statements.size(), c.statements);
    std::string messages;
    ASSERT_EQ(test_support::replay_script(client(), settings(), path, "", messages), 0) << messages;
    size_t characters = 0;
    for (const std::wstring& text : c.texts) characters += text.size();
    EXPECT_EQ(contents(db, "T"), std::to_string(c.texts.size()) + "/" + std::to_string(characters));
  }
}

// The client, fed the script through a pipe, is killed once the server has
// run the first two statements of the second table: the first table stays
// whole, the second gets none of its rows.
TEST_F(ScriptBatches, KilledReplayLeavesNoUnfinishedTransaction) {
  const std::string db = own_database("wf_killed");
  const std::string script =
      test_support::read_file(write_script(db, {{L"A", std::vector<std::wstring>(1500, kNarrow)},
                                                {L"B", std::vector<std::wstring>(2200, kNarrow)}}));
  const size_t second_table = script.find("INSERT INTO `B`");
  ASSERT_NE(second_table, std::string::npos);
  const size_t third_statement =
      script.find("INSERT INTO `B`", script.find("INSERT INTO `B`", second_table + 1) + 1);
  ASSERT_NE(third_statement, std::string::npos);
  // Up to the middle of the third statement.
  const std::string fed = script.substr(0, third_statement + 5000);

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const std::vector<std::string> args = {client(),
                                         "--no-defaults",
                                         "-h",
                                         "127.0.0.1",
                                         "-P",
                                         std::to_string(settings().port),
                                         "-u",
                                         settings().user,
                                         "-p" + settings().password};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipe_ends[0], 0);
    const int quiet = ::open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    close(pipe_ends[1]);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_ends[0]);
  ASSERT_EQ(write(pipe_ends[1], fed.data(), fed.size()), static_cast<ssize_t>(fed.size()));

  // Wait until the open transaction holds the two statements' rows.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string modified =
      "SELECT COALESCE(MAX(trx_rows_modified), 0) FROM information_schema.INNODB_TRX";
  size_t sent_rows = 0;
  for (size_t at = script.find("(1", second_table); at < third_statement;
       at = script.find("(1", at + 1))
    ++sent_rows;
  while (std::stoul(admin().value(modified).value_or("0")) < sent_rows &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GE(std::stoul(admin().value(modified).value_or("0")), sent_rows);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipe_ends[1]);
  // The server rolls the transaction back once it sees the connection gone.
  while (admin().value("SELECT COUNT(*) FROM information_schema.INNODB_TRX").value_or("0") != "0" &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

  EXPECT_EQ(contents(db, "A"), "1500/1500000");
  EXPECT_EQ(contents(db, "B"), "0/0");
}

}  // namespace
