// The port of a MySQL server as the user or a profile gives it.
#include "wizard/port_text.h"

#include "TK/tk_exception.h"

bool is_port_text(const std::string& port) {
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

void check_port_text(const std::string& port) {
  if (!is_port_text(port))
    throw tk_exception("The port '" + port + "' is not a number from 1 to 65535.", tk_error);
}
