// The console error handler: what each kind prints, with and without a
// context, the agent's texts for known MySQL errors, and which kinds end
// the process.
#include "agent/console_error_handler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_process_exit.h"

namespace {

struct handler_case {
  const char* name;
  tk_exception_kind kind;
  int code;  // a MySQL error number, or 0
  std::string context;
  std::string out;
  bool ends;
};

// An exception of the kind with the code 0x400000 + number.
class coded_exception : public tk_exception {
 public:
  coded_exception(tk_exception_kind kind, int number)
      : tk_exception("server text\nline two", kind) {
    if (number != 0) set_code(0x400000 + number);
  }
};

TEST(ConsoleErrorHandler, PrintsByKindAndEndsForSeriousOnes) {
  const std::string duplicate =
      "Duplicate field values being used for an unique index were found. See 'Troubleshooting' "
      "article of the product documentation for solution.";
  const std::vector<handler_case> cases = {
      {"continuable returns", tk_continuable, 0, "", "Error:\nserver text line two\n", false},
      {"row context", tk_continuable, 1062, "EMP, record #7",
       "Error:\nEMP, record #7: " + duplicate + "\n", false},
      {"table context", tk_continuable, 0, "EMP", "Error:\nEMP: server text line two\n", false},
      {"the 1071 text ends in a blank", tk_continuable, 1071, "",
       "Error:\nPrimary key in the original database is too long. Restart the program with "
       "\"Skip converting indexes\" checkbox selected in order to resolve the conflict. \n",
       false},
      {"unknown code keeps the message", tk_continuable, 1146, "", "Error:\nserver text line two\n",
       false},
      {"connection refused", tk_continuable, 2003, "",
       "Error:\nCannot connect to the MySQL server. Check to verify that MySQL server is "
       "launched and the correct host/port values were given. server text line two\n",
       false},
      {"2002 as 2003", tk_continuable, 2002, "",
       "Error:\nCannot connect to the MySQL server. Check to verify that MySQL server is "
       "launched and the correct host/port values were given. server text line two\n",
       false},
      {"2005 as 2003", tk_continuable, 2005, "",
       "Error:\nCannot connect to the MySQL server. Check to verify that MySQL server is "
       "launched and the correct host/port values were given. server text line two\n",
       false},
      {"1251 as 1249", tk_error, 1251, "",
       "Error:\nThe program does not support authentication protocol requested by server. See "
       "'Troubleshooting' article of the product documentation.\n",
       true},
      {"error ends", tk_error, 0, "", "Error:\nserver text line two\n", true},
      {"internal", tk_internal, 0, "EMP", "Internal error: server text\nline two\n", true},
  };
  for (const handler_case& c : cases) {
    std::ostringstream out;
    console_error_handler handler(out);
    handler.context = c.context;
    bool ended = false;
    try {
      handler.handle(coded_exception(c.kind, c.code), true);
    } catch (const tk_process_exit& request) {
      ended = true;
      EXPECT_EQ(request.exit_code, 255) << c.name;
    }
    EXPECT_EQ(out.str(), c.out) << c.name;
    EXPECT_EQ(ended, c.ends) << c.name;
    EXPECT_EQ(handler.context, c.context) << c.name;
  }
}

TEST(ConsoleErrorHandler, EveryAgentTextHasItsCode) {
  std::ostringstream out;
  console_error_handler handler(out);
  for (int number : {1044, 1045, 1062, 1071, 1130, 1051, 2002, 2003, 2005, 2006, 1249, 1250, 1251})
    EXPECT_FALSE(handler.texts.convert(0x400000 + number).empty()) << number;
  EXPECT_EQ(handler.texts.convert(0x400000 + 1044),
            "Access denied. Ask your system administrator to grant you\n"
            "the necessary privileges to write into the database.");
  EXPECT_EQ(handler.texts.convert(0x400000 + 1045),
            "Access denied. Verify the user name and password are correct, and you have\n"
            "the necessary privileges to connect to the target MySQL server.");
}

}  // namespace
