// What the tests of the reading and conversion pages share: a sheet whose
// pages run their work for real, a way to hold the reader's open, and
// event loops that run until a condition holds.
#pragma once

#include <wx/textctrl.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "GUI2/wizard_sheet.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/wizard/sheet_fixture.h"
#include "wizard/wizard_pages.h"

namespace wizard_test {

// Runs the event loop until the condition holds; a hang is the test
// timeout's to catch.
inline void pump_until(const std::function<bool()>& done) {
  while (!done()) {
    pump_pending_events();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Holds the reader's open after the dump is read, until released.
class held_open {
 public:
  explicit held_open(wrenfeld_convertor& job) {
    job.opener.open_with = [this](ora_dump_reader& reader, const std::wstring& path) {
      auto dump = reader.open(std::filesystem::path(tk_ucs2_to_utf8(path)));
      std::unique_lock<std::mutex> lock(m_mutex);
      m_read = true;
      m_wake.wait(lock, [this] { return m_released; });
      return dump;
    };
  }
  bool read() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_read;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_released = true;
    }
    m_wake.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_read = false;
  bool m_released = false;
};

// The job (never writing settings) and the sheet of a mode, on the screen.
// The error handler is the test's own, made before and gone after.
class work_wizard {
 public:
  explicit work_wizard(wizard_mode mode = wizard_mode::interactive) {
    for (auto& page : make_wizard_pages(mode)) sheet.add_page(std::move(page));
    sheet.Show();
  }
  ~work_wizard() {
    // Ends the workers' waits on the GUI thread; the pages join them.
    sheet.end(wizard_sheet::ending::cancelled);
    sheet.Hide();
  }

  wizard_page& show(int id) {
    sheet.show_page(id);
    return *sheet.current_page();
  }
  int current_id() const { return sheet.current_page()->frame().id; }
  bool button_enabled(int id) { return sheet.FindWindow(id)->IsEnabled(); }
  bool ended() const { return sheet.GetReturnCode() != 0; }
  std::wstring log_text(int page_id) {
    auto* box = dynamic_cast<wxTextCtrl*>(sheet.find_page(page_id)->FindWindow(1016));
    return box->GetValue().ToStdWstring();
  }
  // Reads the dump through page 108 as the wizard does; true when it
  // moved on with the dump stored.
  bool read_dump() {
    show(kReadingPage);
    pump_until([&] { return current_id() != kReadingPage; });
    return job.opener.dump != nullptr;
  }
  // Runs page 107 until the finish page shows.
  void convert() {
    show(kConversionPage);
    pump_until([&] { return current_id() == kFinishPage; });
  }

  wrenfeld_convertor job{wrenfeld_settings::agent};
  wizard_sheet sheet{wrenfeld_convertor::get_title()};
};

}  // namespace wizard_test
