// The window's area read from the X server, shot through a wxScreenDC of
// this process, which shares the server.
#include "tests/wizard/window_shot.h"

#include <stdio.h>

#include <cstdlib>
#include <map>

#include "tests/wizard/window_checks.h"
#include "tests/wizard/wrenfeld_runner.h"

namespace wizard_test {

namespace {

// The shell splits the arguments, so callers pass plain words. Error output is dropped, and a
// failed start gives an empty string.
std::string x_output(const std::string& arguments) {
  const std::string command =
      "DISPLAY=" + private_display() + " xdotool " + arguments + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

// Reads the KEY=value lines into a map. A key that is not there reads as 0, so a failed query ends
// as an empty rectangle.
wxRect window_area(const std::string& window) {
  std::map<std::string, int> values;
  const std::string shell = x_output("getwindowgeometry --shell " + window);
  size_t start = 0;
  while (start < shell.size()) {
    size_t end = shell.find('\n', start);
    // The last line may come without a line break.
    if (end == std::string::npos) end = shell.size();
    const std::string line = shell.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    start = end + 1;
  }
  return wxRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

}  // namespace

bool shoot_window(const std::string& window, const std::string& png) {
  const wxRect area = window_area(window);
  // No size means no window to shoot, so the wait for a settled picture is not begun.
  if (area.IsEmpty()) return false;
  const wxImage shot = shoot_when_drawn(area, [&window] {
    // The picture is taken from the screen, so a window lying on top would be in it. Raising comes
    // before each shot for that reason.
    x_output("windowraise " + window);
    pump_events();
  });
  return !is_single_colour(shot) && save_png(shot, artifact_path(png));
}

}  // namespace wizard_test
