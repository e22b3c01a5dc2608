// The texts of known MySQL errors.
#include "common/mysql_error_texts.h"

namespace {

constexpr int kMySqlBase = 0x400000;

constexpr const char* kConnectText =
    "Cannot connect to the MySQL server. Check to verify that MySQL server\n"
    "is launched and the correct host/port values were given.";
constexpr const char* kAuthText =
    "The program does not support authentication protocol requested by server.\n"
    "See 'Troubleshooting' article of the product documentation.";

// MySQL error numbers and the texts the user sees for them.
constexpr tk_error_row kMySqlTexts[] = {
    {kMySqlBase + 1044,
     "Access denied. Ask your system administrator to grant you\n"
     "the necessary privileges to write into the database."},
    {kMySqlBase + 1045,
     "Access denied. Verify the user name and password are correct, and you have\n"
     "the necessary privileges to connect to the target MySQL server."},
    {kMySqlBase + 1062,
     "Duplicate field values being used for an unique index were found.\n"
     "See 'Troubleshooting' article of the product documentation\n"
     "for solution."},
    {kMySqlBase + 1071,
     "Primary key in the original database is too long.\n"
     "Restart the program with \"Skip converting indexes\"\n"
     "checkbox selected in order to resolve the conflict.\n"},
    {kMySqlBase + 1130,
     "You are not allowed to connect to the destination MySQL server.\n"
     "Ask your system administrator to grant you necessary privileges\n"
     "to create new databases on target MySQL server."},
    {kMySqlBase + 1051,
     "Failed to overwrite MySQL database. It is being used by\n"
     "another application. Specify a different destination name."},
    // The MariaDB client library reports a refused TCP connection as 2002
    // where the MySQL one says 2003.
    {kMySqlBase + 2002, kConnectText},
    {kMySqlBase + 2003, kConnectText},
    {kMySqlBase + 2005, kConnectText},
    {kMySqlBase + 2006,
     "Transferred value is too big. Increase MySQL max packet size and try\n"
     "again. See 'Troubleshooting' article of the product documentation."},
    {kMySqlBase + 1249, kAuthText},
    {kMySqlBase + 1250, kAuthText},
    {kMySqlBase + 1251, kAuthText},
};


}  // namespace

std::span<const tk_error_row> mysql_error_texts() { return kMySqlTexts; }

bool mysql_error_text_wants_reason(int32_t code) {
  return code == kMySqlBase + 2002 || code == kMySqlBase + 2003 || code == kMySqlBase + 2005;
}
