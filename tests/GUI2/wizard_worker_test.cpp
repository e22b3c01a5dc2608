// What escapes a worker's work: a reported failure reaches the error
// handler without a stop, an exit request ends the running wizard as
// failed, an escaped Abort ends the work quietly.
#include "GUI2/wizard_worker.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GUI2/wizard_sheet.h"
#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_process_exit.h"

namespace {

// Records what it is handed; asked to, it answers as dialog 114 would, with
// an exit request.
class recording_handler : public error_handler {
 public:
  void handle(const tk_exception& failure, bool no_stop) override {
    handled.push_back(failure.what());
    stops_allowed.push_back(!no_stop);
    if (exit_on_report) throw tk_process_exit{};
  }
  std::vector<std::string> handled;
  std::vector<bool> stops_allowed;
  bool exit_on_report = false;
};

class empty_page : public wizard_page {
 public:
  empty_page() : wizard_page(page_frame{103, wizard_buttons::next, L"", L"", kNoHelp}) {}
};

struct escape_case {
  const char* name;
  std::function<void()> work;
  bool exit_on_report;
  wizard_sheet::ending expected;  // of a sheet ended by the worker or else cancelled
  size_t reports;
};

TEST(WizardWorker, WhatEscapesTheWorkEndsWhereItBelongs) {
  const escape_case cases[] = {
      {"work done", [] {}, false, wizard_sheet::ending::cancelled, 0},
      {"reported failure", [] { throw tk_exception("row lost", tk_continuable); }, false,
       wizard_sheet::ending::cancelled, 1},
      {"exit request", [] { throw tk_process_exit{}; }, false, wizard_sheet::ending::failed, 0},
      {"internal error answered", [] { throw tk_mail_assertion("g_wiz_sh", 281); }, true,
       wizard_sheet::ending::failed, 1},
      {"escaped Abort", [] { throw tk_final_exception(); }, false, wizard_sheet::ending::cancelled,
       0},
  };
  for (const escape_case& row : cases) {
    SCOPED_TRACE(row.name);
    recording_handler handler;
    handler.exit_on_report = row.exit_on_report;
    auto sheet = std::make_unique<wizard_sheet>(L"Tessolan to MySQL 8.5");
    sheet->add_page(std::make_unique<empty_page>());
    std::thread worker;
    wizard_sheet* shown = sheet.get();
    // The worker runs while the sheet shows; a sheet the worker did not
    // end is cancelled once the worker is done.
    wxTheApp->CallAfter([&worker, &row, shown] {
      worker = std::thread([&row, shown] {
        run_wizard_work(row.work);
        shown->calls().post([shown] {
          if (shown->IsShown()) shown->end(wizard_sheet::ending::cancelled);
        });
      });
    });
    const wizard_sheet::ending how = sheet->run();
    worker.join();
    EXPECT_EQ(static_cast<int>(how), static_cast<int>(row.expected));
    EXPECT_EQ(handler.handled.size(), row.reports);
    for (bool stop_allowed : handler.stops_allowed) EXPECT_FALSE(stop_allowed);
  }
}

}  // namespace
