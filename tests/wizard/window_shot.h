// Screenshots of another process's window on the private X server.
#pragma once

#include <string>

namespace wizard_test {

// Shoots the window (an xdotool id) once its drawing has settled and saves
// it as artifacts/wizard/<png>; false when the shot is blank or not saved.
bool shoot_window(const std::string& window, const std::string& png);

}  // namespace wizard_test
