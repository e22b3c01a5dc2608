// Driving our own dialogs in tests: they run modally for real, and a timer
// acts on them from inside their modal loop as the user would.
#pragma once

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <utility>

namespace test_support {

// Acts on the next dialog of type D shown modally: a timer finds it among
// the top-level windows.
template <typename D>
class dialog_driver : public wxTimer {
 public:
  explicit dialog_driver(std::function<void(D&)> act) : m_act(std::move(act)) { Start(10); }
  bool done() const { return m_done; }

  void Notify() override {
    for (auto node = wxTopLevelWindows.GetFirst(); node != nullptr; node = node->GetNext()) {
      auto* dialog = dynamic_cast<D*>(node->GetData());
      if (dialog == nullptr || !dialog->IsModal()) continue;
      Stop();
      m_done = true;
      m_act(*dialog);
      return;
    }
  }

 private:
  std::function<void(D&)> m_act;
  bool m_done = false;
};

// A button press as the user's click sends it; it reaches the window's
// handlers.
inline void click(wxWindow& window, int id) {
  wxWindow* button = window.FindWindow(id);
  ASSERT_NE(dynamic_cast<wxButton*>(button), nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

inline void press_escape(wxWindow& window) {
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = WXK_ESCAPE;
  key.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(key);
}

}  // namespace test_support
