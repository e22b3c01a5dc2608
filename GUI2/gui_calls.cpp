// Calls into the window toolkit from any thread, through its event queue.
#include "GUI2/gui_calls.h"

#include <wx/app.h>

#include "TK/tk_assert.h"

gui_calls::gui_calls() : m_gui_thread(std::this_thread::get_id()) {
  TK_ASSERT(wxTheApp != nullptr, "g_calls", 11);
}

gui_calls::~gui_calls() { close(); }

void gui_calls::post(std::function<void()> call) {
  if (is_closing()) return;
  enqueue(std::move(call));
}

void gui_calls::close() { m_state->closing = true; }

void gui_calls::enqueue(std::function<void()> call) {
  const std::weak_ptr<state> token = m_state;
  // A call whose owner closed or is gone is dropped, not run: its windows
  // may no longer exist.
  wxTheApp->CallAfter([token, call = std::move(call)] {
    const std::shared_ptr<state> alive = token.lock();
    if (alive && !alive->closing) call();
  });
}
