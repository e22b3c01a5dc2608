// Whole tarnbeck runs over one generated dump with keys, keys.dmp in a
// folder of its own: live into a database of this process, or as a script
// keys.sql replayed by the command-line client into one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"

namespace agent_test {

class keyed_dump_runs : public test_support::mariadb_client_test {
 protected:
  // The database (named after name and this process) after a live run
  // (script false) or after replaying the script, and what the run
  // printed; args go before the destination's.
  std::string convert(const std::string& name, bool script, std::vector<std::string> args,
                      run_result& result) {
    const std::string database = own_database(name + "_" + std::to_string(getpid()));
    args.insert(args.begin(), "--src=keys.dmp");
    if (script) {
      args.insert(args.end(), {"--dump", "--dest=keys.sql"});
    } else {
      args.insert(args.end(), {"--dest=" + database, "--mysqlh=" + settings().host,
                               "--port=" + std::to_string(settings().port),
                               "--mysqlu=" + settings().user, "--mysqlp=" + settings().password});
    }
    result = run_tarnbeck(m_dir.path(), args, m_config.path());
    if (script) {
      admin().exec("CREATE DATABASE `" + database + "`");
      std::string output;
      EXPECT_EQ(test_support::replay_script(client(), settings(), m_dir.file("keys.sql"), database,
                                            output),
                0)
          << output;
    }
    return database;
  }

  test_support::temp_dir m_dir;
  test_support::temp_dir m_config;
};

}  // namespace agent_test
