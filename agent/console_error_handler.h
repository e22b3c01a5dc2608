// The console agent's error handler: reports on standard error and ends
// the process for serious failures.
//
// Kind 0 is printed and the call returns, so the caller goes on. Kind 1
// and kind 2 (an internal error) are printed and then end the process with exit code 255 through
// tk_process_exit, so the objects on the way out are still destroyed. Every report is printed,
// --silent or not: it silences progress only. Known MySQL error codes
// are shown with the agent's own texts instead of the server's message.
#pragma once

#include <ostream>

#include "TK/error_handler.h"
#include "TK/tk_error_converter.h"

class console_error_handler : public error_handler {
 public:
  // Reports go to out (standard error in the program).
  explicit console_error_handler(std::ostream& out);
  ~console_error_handler() override;

  // Prints "Error:" and the message ("Internal error: " and the text for
  // kind 2); line feeds inside the message become blanks. no_stop is not
  // used: nothing is asked on the console.
  void handle(const tk_exception& failure, bool no_stop) override;

  tk_error_converter texts;  // the agent's texts for known error codes

 private:
  std::ostream& m_out;
};
