// The port of a MySQL server as the user or a profile gives it.
#pragma once

#include <string>

// Whether the text is a whole number from 1 to 65535, digits only.
bool is_port_text(const std::string& port);
// Throws tk_exception (kind 1) naming the text unless is_port_text.
void check_port_text(const std::string& port);
