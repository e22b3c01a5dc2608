// Presses a key on a window the way wxGTK hands a key press to the window
// that has the focus, without the X server's input.
#pragma once

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/window.h>

namespace wizard_test {

// The char hook first (it travels up to the top-level window); then the
// accelerator tables of the window and its parents up to the top-level
// window, whose command goes out as a menu event and, unhandled, as a
// button click; then the key-down event. Whether a handler took the key.
inline bool press_key(wxWindow* target, int key_code) {
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = key_code;
  key.SetId(target->GetId());
  key.SetEventObject(target);

  wxKeyEvent hook(wxEVT_CHAR_HOOK, key);
  if (target->HandleWindowEvent(hook)) return true;

  for (wxWindow* window = target; window != nullptr; window = window->GetParent()) {
    const int command = window->GetAcceleratorTable()->GetCommand(key);
    if (command != -1) {
      wxCommandEvent menu(wxEVT_MENU, command);
      menu.SetEventObject(window);
      if (window->HandleWindowEvent(menu)) return true;
      wxCommandEvent click(wxEVT_BUTTON, command);
      click.SetEventObject(window);
      return window->HandleWindowEvent(click);
    }
    if (window->IsTopLevel()) break;
  }
  return target->HandleWindowEvent(key);
}

}  // namespace wizard_test
