// What the page tests share: the interactive sheet with every page, shown
// one page at a time, and a few rounds of the event loop.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "GUI2/wizard_sheet.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/wizard_pages.h"

namespace wizard_test {

// Runs the GUI thread's pending calls and the toolkit's events a few times.
inline void pump_pending_events() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// The job is built before the sheet and never writes settings.
class interactive_sheet : public ::testing::Test {
 protected:
  interactive_sheet() {
    for (auto& page : make_wizard_pages(wizard_mode::interactive))
      m_sheet.add_page(std::move(page));
  }
  // Activates the page as the user's moves would; throws when it is not
  // the one shown then.
  wizard_page& show(int id) {
    m_sheet.show_page(id);
    wizard_page* page = m_sheet.current_page();
    if (page == nullptr || page->frame().id != id)
      throw std::runtime_error("page " + std::to_string(id) + " not shown");
    return *page;
  }

  wrenfeld_convertor m_job{wrenfeld_settings::agent};
  wizard_sheet m_sheet{wrenfeld_convertor::get_title()};
};

}  // namespace wizard_test
