// Layout checks and screenshots of shown top-level windows.
#include "tests/wizard/window_checks.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>
#include <wx/imagpng.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

namespace wizard_test {

namespace {

// Shots taken before shoot_when_drawn gives up on a settled picture.
constexpr int kMaxShots = 200;
// Equal shots in a row that make a picture settled: a page change is
// drawn on the toolkit's next frame, a few pumps after the change.
constexpr int kSettledShots = 3;

std::string describe(const wxWindow& window) {
  std::ostringstream text;
  text << wxString(window.GetClassInfo()->GetClassName()).utf8_string() << " #" << window.GetId();
  const wxString label = window.GetLabel();
  if (!label.empty()) text << " \"" << label.utf8_string() << '"';
  return text.str();
}

std::string describe(const wxRect& rect) {
  std::ostringstream text;
  text << '(' << rect.x << ',' << rect.y << ' ' << rect.width << 'x' << rect.height << ')';
  return text.str();
}

// Whether the walk goes on into the window's children: containers yes,
// controls (the toolkit's composites) no, except boxes and books.
bool is_container(const wxWindow& window) {
  if (dynamic_cast<const wxControl*>(&window) == nullptr) return true;
  return dynamic_cast<const wxStaticBox*>(&window) != nullptr ||
         dynamic_cast<const wxBookCtrlBase*>(&window) != nullptr;
}

bool has_text_size(const wxWindow& window) {
  return dynamic_cast<const wxStaticText*>(&window) != nullptr ||
         dynamic_cast<const wxAnyButton*>(&window) != nullptr ||
         dynamic_cast<const wxCheckBox*>(&window) != nullptr ||
         dynamic_cast<const wxRadioButton*>(&window) != nullptr;
}

// The area children may take, in the parent's client coordinates.
wxRect child_area(wxWindow& parent) {
  if (auto* scrolled = dynamic_cast<wxScrollHelper*>(&parent))
    return wxRect(scrolled->CalcScrolledPosition(wxPoint(0, 0)), parent.GetVirtualSize());
  return wxRect(parent.GetClientSize());
}

// A static box may overlap a sibling only by holding it whole.
bool overlap_allowed(const wxWindow& a, const wxWindow& b) {
  const auto holds = [](const wxWindow& box, const wxWindow& other) {
    return dynamic_cast<const wxStaticBox*>(&box) != nullptr &&
           box.GetRect().Contains(other.GetRect());
  };
  return holds(a, b) || holds(b, a);
}

std::vector<wxWindow*> shown_children(const wxWindow& parent) {
  std::vector<wxWindow*> children;
  for (wxWindow* child : parent.GetChildren())
    if (child->IsShown() && !child->IsTopLevel()) children.push_back(child);
  return children;
}

void check_children(wxWindow& parent, std::vector<std::string>& faults) {
  const std::vector<wxWindow*> children = shown_children(parent);
  const wxRect area = child_area(parent);
  for (size_t i = 0; i < children.size(); ++i) {
    wxWindow& child = *children[i];
    const wxRect rect = child.GetRect();
    if (!area.Contains(rect))
      faults.push_back(describe(child) + " " + describe(rect) + " leaves its parent " +
                       describe(parent) + " " + describe(area));
    for (size_t j = i + 1; j < children.size(); ++j) {
      const wxWindow& other = *children[j];
      if (rect.Intersects(other.GetRect()) && !overlap_allowed(child, other))
        faults.push_back(describe(child) + " " + describe(rect) + " overlaps " + describe(other) +
                         " " + describe(other.GetRect()));
    }
    if (has_text_size(child)) {
      const wxSize size = child.GetSize();
      const wxSize best = child.GetBestSize();
      if (size.x < best.x || size.y < best.y)
        faults.push_back(describe(child) + " is " + std::to_string(size.x) + "x" +
                         std::to_string(size.y) + ", smaller than its best size " +
                         std::to_string(best.x) + "x" + std::to_string(best.y));
    }
    if (is_container(child)) check_children(child, faults);
  }
}

bool same_pixels(const wxImage& a, const wxImage& b) {
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
  return std::memcmp(a.GetData(), b.GetData(), 3 * size_t(a.GetWidth()) * a.GetHeight()) == 0;
}

// GDK keeps one cairo surface for the root window, and cairo keeps the
// image it read from it the first time and hands it out again: every
// later shot would show the screen as it was then. Marking the surface
// dirty drops that image. cairo is in the process through the toolkit;
// its headers are not among the build's, hence the lookup.
void forget_earlier_reads(wxScreenDC& screen) {
  using target_fn = void* (*)(void*);
  using mark_dirty_fn = void (*)(void*);
  static const auto target = reinterpret_cast<target_fn>(::dlsym(RTLD_DEFAULT, "cairo_get_target"));
  static const auto mark_dirty =
      reinterpret_cast<mark_dirty_fn>(::dlsym(RTLD_DEFAULT, "cairo_surface_mark_dirty"));
  wxGraphicsContext* context = screen.GetGraphicsContext();
  if (target == nullptr || mark_dirty == nullptr || context == nullptr) return;
  if (void* cairo = context->GetNativeContext()) mark_dirty(target(cairo));
}

}  // namespace

std::vector<std::string> layout_faults(wxWindow& top) {
  std::vector<std::string> faults;
  check_children(top, faults);
  return faults;
}

void pump_events() {
  wxYield();
  wxTheApp->ProcessPendingEvents();
  // Lets the X server and the toolkit's frame clock move on.
  wxMilliSleep(10);
}

namespace {

// Where every window of the tree lies, in tree order.
void collect_geometry(const wxWindow& window, std::vector<wxRect>& rects) {
  rects.push_back(window.GetRect());
  rects.emplace_back(wxPoint(), window.GetClientSize());
  for (const wxWindow* child : window.GetChildren()) collect_geometry(*child, rects);
}

}  // namespace

void settle_layout(wxWindow& top) {
  while (!top.IsShownOnScreen()) pump_events();
  // The toolkit allocates sizes asynchronously, later on a busy machine:
  // the layout is final once a few rounds in a row change nothing.
  std::vector<wxRect> before;
  collect_geometry(top, before);
  for (int unchanged = 0; unchanged < 3;) {
    pump_events();
    std::vector<wxRect> now;
    collect_geometry(top, now);
    unchanged = now == before ? unchanged + 1 : 0;
    before = std::move(now);
  }
}

void show_on_screen(wxWindow& window) {
  window.Show();
  window.Raise();
  window.Update();
  settle_layout(window);
}

wxImage shoot_screen(const wxRect& area) {
  wxBitmap bitmap(area.GetSize(), 24);
  {
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    forget_earlier_reads(screen);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
  }
  return bitmap.ConvertToImage();
}

wxImage shoot_when_drawn(const wxRect& area, const std::function<void()>& pump) {
  wxImage previous;
  int equal = 0;
  for (int shot = 0; shot < kMaxShots; ++shot) {
    pump();
    wxImage image = shoot_screen(area);
    equal = same_pixels(image, previous) ? equal + 1 : 0;
    if (equal + 1 >= kSettledShots && !is_single_colour(image)) return image;
    previous = std::move(image);
  }
  return previous;
}

bool is_single_colour(const wxImage& image) {
  if (!image.IsOk()) return true;
  const unsigned char* pixels = image.GetData();
  const size_t count = size_t(image.GetWidth()) * image.GetHeight();
  for (size_t i = 1; i < count; ++i)
    if (std::memcmp(pixels, pixels + 3 * i, 3) != 0) return false;
  return true;
}

std::string artifact_path(const std::string& name) {
  const std::filesystem::path folder(WIZARD_ARTIFACTS_DIR);
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

bool save_png(const wxImage& image, const std::string& path) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

void check_and_shoot(wxWindow& window, const std::string& png) {
  SCOPED_TRACE(png);
  show_on_screen(window);
  for (const std::string& fault : layout_faults(window)) ADD_FAILURE() << fault;
  // Raised before every shot: other test programs show windows meanwhile.
  const wxImage shot = shoot_when_drawn(window.GetScreenRect(), [&window] {
    window.Raise();
    pump_events();
  });
  EXPECT_FALSE(is_single_colour(shot)) << "blank screenshot";
  EXPECT_TRUE(save_png(shot, artifact_path(png)));
}

}  // namespace wizard_test
