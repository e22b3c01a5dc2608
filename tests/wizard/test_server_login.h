// A wizard job logged in to the test server, as page 123 leaves it.
#pragma once

#include <string>

#include "convertor/wrenfeld_convertor.h"
#include "tests/support/mariadb_test.h"

namespace wizard_test {

inline void log_in_to_test_server(wrenfeld_convertor& job,
                                  const test_support::mariadb_settings& settings) {
  job.direct = true;
  job.host = settings.host;
  job.port = std::to_string(settings.port);
  job.user = settings.user;
  job.password = settings.password;
  job.connect_mysql_server();
}

}  // namespace wizard_test
