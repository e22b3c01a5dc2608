// The main of every GUI test program.
//
// Listing the tests (--gtest_list_tests) needs no display. Running
// them starts the toolkit on the private X server of this test run, whose
// display number the server's start wrote into XVFB_DISPLAY_FILE: the
// developer's own display is never used. A wxApp instance exists before
// the toolkit starts, as a program's would. A failed toolkit assertion
// fails the running test: its default, a modal dialog that nobody answers
// on the private X server, would hang the test until its timeout.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

bool only_listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

// ":N" from the server's file, or empty when there is none.
std::string private_display() {
  std::ifstream file(XVFB_DISPLAY_FILE);
  std::string number;
  if (!(file >> number)) return {};
  return ":" + number;
}

void fail_the_test(const wxString& file, int line, const wxString& function,
                   const wxString& condition, const wxString& message) {
  ADD_FAILURE_AT(file.utf8_string().c_str(), line)
      << "Toolkit assertion failed in " << function.utf8_string()
      << "(): " << condition.utf8_string() << " " << message.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
  const bool listing = only_listing(argc, argv);  // before gtest takes its flags
  ::testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();

  const std::string display = private_display();
  if (display.empty()) {
    std::cerr << "No private X server: " << XVFB_DISPLAY_FILE
              << " is missing (run the tests through ctest)\n";
    return 1;
  }
  // Settings written by the code under test go to a folder of this run.
  test_support::temp_dir config;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);

  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::cerr << "Failed to start the window toolkit on " << display << '\n';
    return 1;
  }
  wxSetAssertHandler(fail_the_test);
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
