// The script options page (102) and the conversion settings page (110):
// their texts, the controls filled from the job on activation and stored
// back on leaving, the CREATE TABLE / CREATE DATABASE rule, and the choice
// lists of character sets and storage engines. The engine is never
// connected here, so the lists are the built-in ones.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "GUI2/wizard_sheet.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/support/mariadb_test.h"
#include "tests/wizard/sheet_fixture.h"
#include "tests/wizard/test_server_login.h"
#include "wizard/wizard_pages.h"

namespace {

// The labels of the page's static texts and box titles, at any depth.
void collect_fixed_texts(wxWindow& window, std::set<std::string>& texts) {
  for (wxWindow* child : window.GetChildren()) {
    if (dynamic_cast<wxStaticText*>(child) != nullptr ||
        dynamic_cast<wxStaticBox*>(child) != nullptr)
      texts.insert(child->GetLabel().utf8_string());
    collect_fixed_texts(*child, texts);
  }
}

struct label_case {
  int id;
  const char* label;
};

template <typename Control>
Control& control(wxWindow& page, int id) {
  auto* found = dynamic_cast<Control*>(page.FindWindow(id));
  if (found == nullptr) throw std::runtime_error("no control " + std::to_string(id));
  return *found;
}

bool checked(wxWindow& page, int id) {
  wxWindow* found = page.FindWindow(id);
  if (auto* box = dynamic_cast<wxCheckBox*>(found)) return box->GetValue();
  return control<wxRadioButton>(page, id).GetValue();
}

// A click on a check box as the toolkit reports it: the new state, then
// the event.
void click_box(wxWindow& page, int id) {
  auto& box = control<wxCheckBox>(page, id);
  box.SetValue(!box.GetValue());
  wxCommandEvent event(wxEVT_CHECKBOX, id);
  event.SetEventObject(&box);
  event.SetInt(box.GetValue() ? 1 : 0);
  box.ProcessWindowEvent(event);
}

void click_radio(wxWindow& page, int id) {
  auto& radio = control<wxRadioButton>(page, id);
  radio.SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, id);
  event.SetEventObject(&radio);
  event.SetInt(1);
  radio.ProcessWindowEvent(event);
}

void expect_labels(wxWindow& page, const std::vector<label_case>& labels,
                   const std::vector<std::string>& fixed) {
  for (const label_case& c : labels) {
    wxWindow* found = page.FindWindow(c.id);
    ASSERT_NE(found, nullptr) << c.id;
    EXPECT_EQ(found->GetLabel().utf8_string(), c.label) << c.id;
  }
  std::set<std::string> texts;
  collect_fixed_texts(page, texts);
  for (const std::string& text : fixed) EXPECT_EQ(texts.count(text), 1u) << "'" << text << "'";
}

class SettingsPage : public wizard_test::interactive_sheet {};

/* ---- 102 ---- */

constexpr int kNewVersion = mysql_dump_page::kNewVersion;
constexpr int kOldVersion = mysql_dump_page::kOldVersion;
constexpr int kWindowsBreaks = mysql_dump_page::kWindowsBreaks;
constexpr int kUnixBreaks = mysql_dump_page::kUnixBreaks;
constexpr int kLockWrite = mysql_dump_page::kLockWrite;
constexpr int kCreateDatabase = mysql_dump_page::kCreateDatabase;
constexpr int kCreateTables = mysql_dump_page::kCreateTables;
constexpr int kComments = mysql_dump_page::kComments;

using ScriptOptionsPage = SettingsPage;

TEST_F(ScriptOptionsPage, ShowsItsTexts) {
  expect_labels(show(kScriptOptionsPage),
                {
                    {kNewVersion, "n&ew (4.1 or higher)"},
                    {kOldVersion, "&old (before 4.1)"},
                    {kWindowsBreaks, "MS &Windows style (\\r\\n)"},
                    {kUnixBreaks, "Uni&x style (\\n)"},
                    {kLockWrite, "&Add lock for write around 'INSERT' statements"},
                    {kCreateDatabase, "Insert 'CREATE &DATABASE' statement"},
                    {kCreateTables, "Insert 'CREATE &TABLE' statements"},
                    {kComments, "Insert &comments"},
                },
                {"On this page you can specify how to format output MySQL dump file.",
                 " MySQL server version: ", " Line breaks: "});
}

// Unticking CREATE TABLE disables CREATE DATABASE without touching its
// check, and the stored option keeps that check; ticking it again enables
// the box.
TEST_F(ScriptOptionsPage, CreateTablesGatesCreateDatabase) {
  m_job.options.b_ins_tab = true;
  m_job.options.b_ins_db = true;
  wizard_page& page = show(kScriptOptionsPage);
  EXPECT_TRUE(page.FindWindow(kCreateDatabase)->IsEnabled());

  click_box(page, kCreateTables);
  EXPECT_FALSE(page.FindWindow(kCreateDatabase)->IsEnabled());
  EXPECT_TRUE(checked(page, kCreateDatabase));
  EXPECT_EQ(page.on_back(), kWelcomePage);
  EXPECT_FALSE(m_job.options.b_ins_tab);
  EXPECT_TRUE(m_job.options.b_ins_db);

  // Shown again from the stored options: still disabled and checked.
  show(kScriptOptionsPage);
  EXPECT_FALSE(page.FindWindow(kCreateDatabase)->IsEnabled());
  EXPECT_TRUE(checked(page, kCreateDatabase));
  click_box(page, kCreateTables);
  EXPECT_TRUE(page.FindWindow(kCreateDatabase)->IsEnabled());
  EXPECT_TRUE(checked(page, kCreateDatabase));
}

// The version radios give the dialect and the server version the script
// is written for.
TEST_F(ScriptOptionsPage, VersionRadiosSetTheDialectAndServerVersion) {
  const struct {
    bool stored;
    int clicked;
    bool new_dialect;
    uint32_t server_version;
  } cases[] = {
      {false, kNewVersion, true, 0x40100},
      {true, kOldVersion, false, 0x31401},
      {true, kNewVersion, true, 0x40100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clicked);
    m_job.options.b_new_ver = c.stored;
    m_job.engine.server_version = 0;
    wizard_page& page = show(kScriptOptionsPage);
    EXPECT_TRUE(checked(page, c.stored ? kNewVersion : kOldVersion));
    EXPECT_FALSE(checked(page, c.stored ? kOldVersion : kNewVersion));
    click_radio(page, c.clicked);
    EXPECT_EQ(page.on_next(), kFilesPage);
    EXPECT_EQ(m_job.options.b_new_ver, c.new_dialect);
    EXPECT_EQ(m_job.engine.server_version, c.server_version);
  }
}

// Each state of the options is shown as stored, and a click on every
// control comes back as the opposite state.
TEST_F(ScriptOptionsPage, OptionsRoundTripThroughTheControls) {
  struct state {
    int32_t line_br;
    bool lock_write;
    bool create_database;
    bool create_tables;
    bool comments;
  };
  const state cases[] = {
      {0, true, false, true, true},
      {1, false, true, false, false},
      {1, true, true, true, false},
  };
  for (const state& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line_br << c.lock_write << c.create_database
                                    << c.create_tables << c.comments);
    dump_options& options = m_job.options;
    options.line_br = c.line_br;
    options.b_loc_wri = c.lock_write;
    options.b_ins_db = c.create_database;
    options.b_ins_tab = c.create_tables;
    options.b_ins_com = c.comments;
    wizard_page& page = show(kScriptOptionsPage);
    EXPECT_EQ(checked(page, kWindowsBreaks), c.line_br == 0);
    EXPECT_EQ(checked(page, kUnixBreaks), c.line_br != 0);
    EXPECT_EQ(checked(page, kLockWrite), c.lock_write);
    EXPECT_EQ(checked(page, kCreateDatabase), c.create_database);
    EXPECT_EQ(checked(page, kCreateTables), c.create_tables);
    EXPECT_EQ(checked(page, kComments), c.comments);

    click_radio(page, c.line_br == 0 ? kUnixBreaks : kWindowsBreaks);
    for (const int id : {kLockWrite, kCreateDatabase, kCreateTables, kComments})
      click_box(page, id);
    EXPECT_EQ(page.on_back(), kWelcomePage);
    EXPECT_EQ(options.line_br, c.line_br == 0 ? 1 : 0);
    EXPECT_EQ(options.b_loc_wri, !c.lock_write);
    EXPECT_EQ(options.b_ins_db, !c.create_database);
    EXPECT_EQ(options.b_ins_tab, !c.create_tables);
    EXPECT_EQ(options.b_ins_com, !c.comments);
  }
}

/* ---- 110 ---- */

constexpr int kCharset = conversion_settings::kCharset;
constexpr int kStorageEngine = conversion_settings::kStorageEngine;
constexpr int kNoData = conversion_settings::kNoData;
constexpr int kSkipIndexes = conversion_settings::kSkipIndexes;
constexpr int kCaseSensitive = conversion_settings::kCaseSensitive;
constexpr int kMergeSchema = conversion_settings::kMergeSchema;
constexpr int kBigint = conversion_settings::kBigint;

std::vector<std::string> entries_of(wxChoice& list) {
  std::vector<std::string> entries;
  for (unsigned i = 0; i < list.GetCount(); ++i) entries.push_back(list.GetString(i).utf8_string());
  return entries;
}

using ConversionSettingsPage = SettingsPage;

TEST_F(ConversionSettingsPage, ShowsItsTexts) {
  wizard_page& page = show(kConversionSettingsPage);
  expect_labels(page,
                {
                    {kNoData, "&Do not migrate the data"},
                    {kSkipIndexes, "S&kip converting indexes"},
                    {kCaseSensitive, "&Make all strings case sensitive"},
                    {kMergeSchema, "M&erge schema and table names"},
                    {kBigint, "NUMBER w/o &precision -> bigint"},
                },
                {"On this wizard page you can specify conversion settings.",
                 "&MySQL character set:", "MySQL &engine type:"});
  EXPECT_NE(dynamic_cast<wxChoice*>(page.FindWindow(kCharset)), nullptr);
  EXPECT_NE(dynamic_cast<wxChoice*>(page.FindWindow(kStorageEngine)), nullptr);
}

// Never connected: the built-in lists, filled once for each scenario and kept.
TEST_F(ConversionSettingsPage, OffersTheBuiltInListsWhenNotConnected) {
  ASSERT_FALSE(m_job.engine.is_connected());
  wizard_page& page = show(kConversionSettingsPage);
  const std::vector<std::string> charsets = entries_of(control<wxChoice>(page, kCharset));
  ASSERT_EQ(charsets.size(), 37u);
  EXPECT_EQ(charsets.front(), "big5 - Big5 Traditional Chinese");
  EXPECT_EQ(charsets.back(), "eucjpms - UJIS for Windows Japanese");
  const std::vector<std::string> engines = entries_of(control<wxChoice>(page, kStorageEngine));
  EXPECT_EQ(engines, (std::vector<std::string>{"MyISAM", "MEMORY", "InnoDB", "BerkeleyDB",
                                               "BLACKHOLE", "EXAMPLE", "ARCHIVE", "CSV",
                                               "ndbcluster", "FEDERATED", "MRG_MYISAM", "ISAM"}));
  show(kConversionSettingsPage);
  EXPECT_EQ(entries_of(control<wxChoice>(page, kCharset)), charsets);
  EXPECT_EQ(entries_of(control<wxChoice>(page, kStorageEngine)), engines);
  // A script offers the engines the run accepts for it, whatever server
  // replays it.
  m_job.direct = false;
  show(kConversionSettingsPage);
  EXPECT_EQ(entries_of(control<wxChoice>(page, kStorageEngine)),
            (std::vector<std::string>{"InnoDB", "MyISAM", "Aria", "MEMORY", "ARCHIVE", "CSV",
                                      "BLACKHOLE", "ROCKSDB", "Mroonga", "Columnstore"}));
  EXPECT_EQ(entries_of(control<wxChoice>(page, kCharset)), charsets);
}

// On every activation the lists select an entry that begins with the
// engine's setting, without regard to case: the first such entry after
// the first one, the first entry only when no later one matches. The
// character set box is never left empty while the engine has one: utf8mb3
// (kept from a server that lists it so) selects utf8, and a set the list
// lacks is shown by its name.
TEST_F(ConversionSettingsPage, SelectsTheEntryThatBeginsWithTheSetting) {
  const struct {
    const wchar_t* charset;
    const char* charset_shown;  // "": nothing selected
    const wchar_t* engine;
    const char* engine_shown;
  } cases[] = {
      {L"utf8", "utf8 - UTF-8 Unicode", L"InnoDB", "InnoDB"},
      {L"UTF8MB4", "utf8mb4 - UTF-8 Unicode", L"innodb", "InnoDB"},
      {L"latin", "latin1 - cp1252 West European", L"M", "MEMORY"},
      {L"big5", "big5 - Big5 Traditional Chinese", L"myisam", "MyISAM"},
      {L"cp12", "cp1250 - Windows Central European", L"mrg", "MRG_MYISAM"},
      {L"utf8mb3", "utf8 - UTF-8 Unicode", L"InnoDB", "InnoDB"},
      {L"klingon", "klingon", L"nosuch", ""},
      {L"", "", L"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.charset_shown << " / " << c.engine_shown);
    m_job.engine.charset = c.charset;
    m_job.engine.storage_engine = c.engine;
    wizard_page& page = show(kConversionSettingsPage);
    EXPECT_EQ(control<wxChoice>(page, kCharset).GetStringSelection().utf8_string(),
              c.charset_shown);
    EXPECT_EQ(control<wxChoice>(page, kStorageEngine).GetStringSelection().utf8_string(),
              c.engine_shown);
  }
}

// The store takes the name part of the chosen character set and the chosen
// engine; with nothing chosen the settings stay.
TEST_F(ConversionSettingsPage, StoresTheChosenCharsetNameAndEngine) {
  const struct {
    const wchar_t* charset_before;
    const char* chosen_charset;  // "": none chosen
    const wchar_t* charset_after;
    const wchar_t* engine_before;
    const char* chosen_engine;
    const wchar_t* engine_after;
  } cases[] = {
      {L"utf8", "utf8mb4 - UTF-8 Unicode", L"utf8mb4", L"InnoDB", "MyISAM", L"MyISAM"},
      {L"latin1", "koi8r - KOI8-R Relcom Russian", L"koi8r", L"MyISAM", "InnoDB", L"InnoDB"},
      {L"klingon", "", L"klingon", L"nosuch", "", L"nosuch"},
      // Kept from a live run on a server that lists utf8mb3: the script
      // gets the set the box shows.
      {L"utf8mb3", "", L"utf8", L"InnoDB", "", L"InnoDB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen_charset);
    m_job.engine.charset = c.charset_before;
    m_job.engine.storage_engine = c.engine_before;
    wizard_page& page = show(kConversionSettingsPage);
    if (*c.chosen_charset != '\0') {
      ASSERT_TRUE(control<wxChoice>(page, kCharset).SetStringSelection(c.chosen_charset));
    }
    if (*c.chosen_engine != '\0') {
      ASSERT_TRUE(control<wxChoice>(page, kStorageEngine).SetStringSelection(c.chosen_engine));
    }
    EXPECT_EQ(page.on_next(), 0);
    EXPECT_EQ(m_job.engine.charset, c.charset_after);
    EXPECT_EQ(m_job.engine.storage_engine, c.engine_after);
  }
}

// Each state of the switches is shown as stored, and a click on every box
// comes back as the opposite state; merging schema and table names also
// tells the reader to keep the owner in the names it reads.
TEST_F(ConversionSettingsPage, SwitchesRoundTripThroughTheControls) {
  struct state {
    bool tab_def;
    bool skip_idx;
    bool case_sensitive;
    bool use_schema;
    bool num2bigint;
  };
  const state cases[] = {
      {false, false, false, false, false},
      {true, true, true, true, true},
      {true, false, true, false, true},
      {false, true, false, true, false},
  };
  for (const state& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.tab_def << c.skip_idx << c.case_sensitive << c.use_schema << c.num2bigint);
    m_job.tab_def = c.tab_def;
    m_job.skip_idx = c.skip_idx;
    m_job.case_sensitive = c.case_sensitive;
    m_job.use_schema = c.use_schema;
    m_job.num2bigint = c.num2bigint;
    m_job.opener.reader.set_keep_owner(c.use_schema);
    wizard_page& page = show(kConversionSettingsPage);
    EXPECT_EQ(checked(page, kNoData), c.tab_def);
    EXPECT_EQ(checked(page, kSkipIndexes), c.skip_idx);
    EXPECT_EQ(checked(page, kCaseSensitive), c.case_sensitive);
    EXPECT_EQ(checked(page, kMergeSchema), c.use_schema);
    EXPECT_EQ(checked(page, kBigint), c.num2bigint);

    for (const int id : {kNoData, kSkipIndexes, kCaseSensitive, kMergeSchema, kBigint})
      click_box(page, id);
    EXPECT_EQ(page.on_back(), 0);
    EXPECT_EQ(m_job.tab_def, !c.tab_def);
    EXPECT_EQ(m_job.skip_idx, !c.skip_idx);
    EXPECT_EQ(m_job.case_sensitive, !c.case_sensitive);
    EXPECT_EQ(m_job.use_schema, !c.use_schema);
    EXPECT_EQ(m_job.opener.reader.get_keep_owner(), !c.use_schema);
    EXPECT_EQ(m_job.num2bigint, !c.num2bigint);
  }
}

/* ---- 110 against the test server ---- */

class ConversionSettingsServer : public test_support::mariadb_test {
 protected:
  wrenfeld_convertor m_job{wrenfeld_settings::agent};
  wizard_sheet m_sheet{wrenfeld_convertor::get_title()};
};

// A live run offers the server's engines that hold tables: those of
// sequences and of the server's own statistics are left out.
TEST_F(ConversionSettingsServer, OffersTheServersEnginesThatHoldTables) {
  wizard_test::log_in_to_test_server(m_job, settings());
  for (auto& page : make_wizard_pages(wizard_mode::interactive)) m_sheet.add_page(std::move(page));
  m_job.direct = true;
  m_sheet.show_page(kConversionSettingsPage);
  const std::vector<std::string> engines =
      entries_of(*dynamic_cast<wxChoice*>(m_sheet.current_page()->FindWindow(kStorageEngine)));
  const std::set<std::string> offered(engines.begin(), engines.end());
  EXPECT_TRUE(offered.count("InnoDB")) << testing::PrintToString(engines);
  for (const char* engine : {"SEQUENCE", "PERFORMANCE_SCHEMA"})
    EXPECT_FALSE(offered.count(engine)) << engine;
}

}  // namespace
