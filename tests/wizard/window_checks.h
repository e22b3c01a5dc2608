// Layout checks and screenshots of shown top-level windows.
//
// The checks walk the shown windows under a top-level one: every child
// lies inside its parent's client area, no two siblings overlap (a static
// box may hold its siblings whole: the controls of a wxStaticBoxSizer),
// and every label, button, check box and radio button has at least its
// best size. Native composite controls are not entered: their insides are
// the toolkit's.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace wizard_test {

// One line per fault, naming the windows; empty for a sound layout.
std::vector<std::string> layout_faults(wxWindow& top);

// Runs the event loop's pending work once and lets the X server catch up.
void pump_events();
// Pumps events until the shown window is on the screen and its tree's
// geometry has stopped changing.
void settle_layout(wxWindow& top);
// Shows and raises the window, then settles its layout.
void show_on_screen(wxWindow& window);

// The screen's pixels in the area, read through a wxScreenDC.
wxImage shoot_screen(const wxRect& area);
// Shoots the area until a shot is not a single colour and equals the ones
// just before it (drawing has settled), calling pump before each shot;
// gives up after a bounded number of shots and returns the last one.
wxImage shoot_when_drawn(const wxRect& area, const std::function<void()>& pump);
bool is_single_colour(const wxImage& image);

// Where screenshots go: the build's artifacts/wizard folder (created) and
// the file's name in it.
std::string artifact_path(const std::string& name);
// Saves the image as PNG; false when it cannot be written.
bool save_png(const wxImage& image, const std::string& path);

// Shows the window, reports its layout faults as test failures and saves
// its screenshot as png in the artifacts folder.
void check_and_shoot(wxWindow& window, const std::string& png);

}  // namespace wizard_test
