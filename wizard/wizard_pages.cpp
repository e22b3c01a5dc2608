// The wizard's nine pages, as frames.
#include "wizard/wizard_pages.h"

#include <utility>

#include "GUI2/wizard_boxes.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "convertor/wrenfeld_convertor.h"
#include "wizard/wizard_job.h"

namespace {

// Keeps the page frames in one table, says where Back and Next lead for several pages, and builds
// the page list of a run. Constructors fetch their frame by page id through wizard_page_frame. An
// on_back or on_next answer is a page id to jump to, 0 to follow the order in which
// make_wizard_pages adds the pages, or -1 to stay, so that order is part of the navigation.
constexpr int kConnectionHelp = 1011;
constexpr int kConversionSettingsHelp = 1013;
constexpr int kWelcomeHelp = 1014;
constexpr int kTablesHelp = 1017;
constexpr int kScriptOptionsHelp = 1022;
constexpr int kFilesHelp = 1023;

struct frame_row {
  int id;
  wizard_buttons buttons;
  const wchar_t* title;
  const wchar_t* subtitle;
  int help_id;
};

// Rows are found by id, so their order here does not steer navigation. Both 102 and 123 say step 1
// because each scenario passes through only one of them.
const frame_row kFrames[] = {
    {kWelcomePage, wizard_buttons::next, L"", L"", kWelcomeHelp},
    {kScriptOptionsPage, wizard_buttons::back_next, L"Step 1 of 5", L"MySQL dump file settings",
     kScriptOptionsHelp},
    {kMySqlSettingsPage, wizard_buttons::back_next, L"Step 1 of 5", L"Connect to MySQL server",
     kConnectionHelp},
    {kFilesPage, wizard_buttons::back_next, L"Step 2 of 5", L"Select source and destination",
     kFilesHelp},
    {kConversionSettingsPage, wizard_buttons::back_next, L"Step 3 of 5", L"Conversion settings",
     kConversionSettingsHelp},
    {kReadingPage, wizard_buttons::back_next, L"Reading dump file",
     L"Reading dump file is in progress", kDefaultHelpTopic},
    {kTablesPage, wizard_buttons::back_next, L"Step 4 of 5", L"Select tables to convert",
     kTablesHelp},
    {kConversionPage, wizard_buttons::back_next, L"Step 5 of 5", L"Data conversion is in progress",
     kDefaultHelpTopic},
    {kFinishPage, wizard_buttons::finish, L"", L"", kNoHelp},
};

}  // namespace

page_frame wizard_page_frame(int id) {
  for (const frame_row& row : kFrames) {
    // For 105 the first three rows are skipped and the fourth is copied. An id without a row falls
    // out of the loop and throws.
    if (row.id != id) continue;
    page_frame frame;
    frame.id = row.id;
    frame.buttons = row.buttons;
    frame.title = row.title;
    frame.subtitle = row.subtitle;
    frame.help_id = row.help_id;
    return frame;
  }
  throw tk_mail_assertion("wizard_pages", __LINE__);
}

/* ---- 103 ---- */

welcome_page::welcome_page(std::wstring profile_extension)
    : wizard_page(wizard_page_frame(kWelcomePage)), m_extension(std::move(profile_extension)) {}

/* ---- 102 and 123: Back stores, then the welcome page ---- */

mysql_dump_page::mysql_dump_page() : storing_page(wizard_page_frame(kScriptOptionsPage)) {}

int mysql_dump_page::on_back() {
  store_page();
  return kWelcomePage;
}

mysql_settings_page::mysql_settings_page() : storing_page(wizard_page_frame(kMySqlSettingsPage)) {}

int mysql_settings_page::on_back() {
  store_page();
  // Named outright: in the sheet's order the page before 123 is 102, which belongs to the other
  // scenario.
  return kWelcomePage;
}

/* ---- 105 ---- */

sel_file_page::sel_file_page() : storing_page(wizard_page_frame(kFilesPage)) {
  tk_log_message(tk_log_detail, "sel_file_page::ctor");
}

int sel_file_page::on_back() {
  try {
    store_page();
  } catch (const tk_exception& refused) {
    wizard_error(std::string(refused.what()));
    return -1;
  }
  // The order alone would give 123 for both scenarios, so the flag set by welcome_page::on_next
  // decides.
  return wizard_job().direct ? kMySqlSettingsPage : kScriptOptionsPage;
}

/* ---- 110 ---- */

conversion_settings::conversion_settings()
    : storing_page(wizard_page_frame(kConversionSettingsPage)) {}

int conversion_settings::on_back() {
  store_page();
  // 0 follows the sheet's order: from 110 back to 105, and in on_next forward to 108.
  return 0;
}

int conversion_settings::on_next() {
  store_page();
  return 0;
}

/* ---- 127, 116 ---- */

qzu_sel_tables_page::qzu_sel_tables_page(std::wstring empty_question)
    : wizard_page(wizard_page_frame(kTablesPage)), m_empty_question(std::move(empty_question)) {}

// Jumps over 108, the page before this one in the order, because its page_init starts a new read
// of the dump.
int qzu_sel_tables_page::on_back() { return kConversionSettingsPage; }

finish_page::finish_page(std::wstring profile_extension)
    : wizard_page(wizard_page_frame(kFinishPage)), m_extension(std::move(profile_extension)) {
  tk_log_message(tk_log_trace, "gui_finish_page::ctor");
}

/* ---- The sheet's pages ---- */

std::vector<std::unique_ptr<wizard_page>> make_wizard_pages(wizard_mode mode) {
  const bool unattended = mode == wizard_mode::unattended;
  std::vector<std::unique_ptr<wizard_page>> pages;
  if (!unattended) {
    pages.push_back(std::make_unique<welcome_page>(kProfileExtension));
    pages.push_back(std::make_unique<mysql_dump_page>());
    pages.push_back(std::make_unique<mysql_settings_page>());
    pages.push_back(std::make_unique<sel_file_page>());
    pages.push_back(std::make_unique<conversion_settings>());
  }
  // Both targets have to be pages of the same sheet. An unattended one has no 127 or 110, so a
  // good read goes straight to 107 and a failed one to 116.
  pages.push_back(
      std::make_unique<ora_dump_progress_page>(unattended ? kConversionPage : kTablesPage,
                                               unattended ? kFinishPage : kConversionSettingsPage));
  if (!unattended) {
    pages.push_back(
        std::make_unique<qzu_sel_tables_page>(L"There are no tables selected. Continue anyway?"));
  }
  pages.push_back(std::make_unique<progress_page>());
  pages.push_back(std::make_unique<finish_page>(kProfileExtension));
  return pages;
}
