// wrenfeld: the conversion wizard. Starts the window toolkit, then runs the
// program's body with the command-line arguments.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/uilocale.h>

#include <iostream>
#include <string>
#include <vector>

#include "wizard/wrenfeld_main.h"

int main(int argc, char** argv) {
  // The toolkit sees only the program's name: the whole command line is
  // the profile's path, for the body to read, not options for the toolkit.
  int toolkit_argc = 1;
  char* toolkit_argv[] = {argv[0], nullptr};
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(toolkit_argc, toolkit_argv)) {
    // No display: nothing else has started, so no settings are written.
    std::cerr << "Failed to initialize GUI library" << std::endl;
    return kExitFailed;
  }
  // The counts the pages show are grouped the user's way. The engine's own
  // number text does not depend on the locale.
  wxUILocale::UseDefault();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int exit_code = wrenfeld_main(args);
  wxEntryCleanup();
  return exit_code;
}
