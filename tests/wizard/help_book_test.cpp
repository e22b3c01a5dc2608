// The help book: every help id the wizard asks for opens its topic inside
// the zipped book, the named articles exist, the book is found beside the
// program or in the installed share folder, and without it every request
// shows the error box and returns.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/html/helpctrl.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include <filesystem>
#include <string>

#include "GUI2/wizard_help.h"
#include "GUI2/wizard_page.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wx_box_expect.h"
#include "tests/wizard/help_topics.h"

namespace {

namespace fs = std::filesystem;

using wizard_test::built_help_book;
using wizard_test::help_topic;
using wizard_test::kHelpTopics;

class HelpBook : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_regular_file(built_help_book()))
        << built_help_book() << " is missing: build the wrenfeld target first";
    wizard_help_set_book(built_help_book());
  }
  void TearDown() override {
    wizard_help_set_book(std::nullopt);  // closes the help window
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
    }
  }
};

TEST_F(HelpBook, EveryHelpIdOpensItsTopicInsideTheZip) {
  for (const help_topic& topic : kHelpTopics) {
    SCOPED_TRACE(topic.id);
    wizard_display_help(topic.id);
    const std::string page = wizard_help_opened_page();
    EXPECT_NE(page.find("wrenfeld.htb#zip:"), std::string::npos) << page;
    EXPECT_NE(page.find(topic.file), std::string::npos) << page;
    EXPECT_FALSE(wizard_help_topic_text(topic.id).empty());
  }
}

TEST_F(HelpBook, TheArticlesTheMessagesCiteExist) {
  wizard_display_help(kDefaultHelpTopic);
  wxHtmlHelpController* controller = wizard_help_controller();
  ASSERT_NE(controller, nullptr);
  const struct {
    const char* title;
    const char* file;
  } articles[] = {{"Troubleshooting", "#zip:troubleshooting.html"},
                  {"Command Line", "#zip:command_line.html"}};
  for (const auto& article : articles) {
    SCOPED_TRACE(article.title);
    EXPECT_TRUE(controller->Display(wxString(article.title)));
    EXPECT_NE(wizard_help_opened_page().find(article.file), std::string::npos)
        << wizard_help_opened_page();
  }
}

TEST_F(HelpBook, TopicTextIsTheWordsOfTheTopicForAnId) {
  const std::string existing = wizard_help_topic_text(1016);
  for (const char* choice : {"Overwrite the entire database", "Overwrite existing tables only",
                             "Skip existing tables", "Merge", "Synchronize"})
    EXPECT_NE(existing.find(choice), std::string::npos) << choice;
  EXPECT_EQ(existing.find('<'), std::string::npos) << "tags are removed";

  // Entities decoded, tags inside a label joined, lines of the source one text.
  const std::string settings = wizard_help_topic_text(1013);
  EXPECT_NE(settings.find("NUMBER w/o precision -> bigint"), std::string::npos);
  EXPECT_NE(settings.find("On this wizard page you can specify conversion settings."),
            std::string::npos);
  EXPECT_NE(wizard_help_topic_text(1022).find("MS Windows style (\\r\\n)"), std::string::npos);

  EXPECT_EQ(wizard_help_topic_text(4242), "");  // no such id
}

// Where the program finds its book: beside itself, else the share folder.
TEST(HelpBookLookup, BesideTheProgramThenTheInstalledShareFolder) {
  const struct {
    bool beside;
    bool shared;
    const char* found;  // relative to the temporary prefix
  } cases[] = {
      {true, true, "bin/wrenfeld.htb"},
      {true, false, "bin/wrenfeld.htb"},
      {false, true, "share/wrenfeld/wrenfeld.htb"},
      {false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found);
    test_support::temp_dir prefix;
    const fs::path root = prefix.path();
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share" / "wrenfeld");
    test_support::write_file((root / "bin" / "wrenfeld").string(), "program");
    if (c.beside) test_support::write_file((root / "bin" / "wrenfeld.htb").string(), "book");
    if (c.shared)
      test_support::write_file((root / "share" / "wrenfeld" / "wrenfeld.htb").string(), "book");
    const fs::path found = wizard_help_find_book(root / "bin" / "wrenfeld");
    EXPECT_EQ(found, *c.found ? (root / c.found).lexically_normal() : fs::path());
  }
}

TEST(HelpBookMissing, EveryRequestShowsTheErrorBoxAndReturns) {
  test_support::temp_dir nowhere;
  wizard_help_set_book(fs::path(nowhere.file("wrenfeld.htb")));
  for (const help_topic& topic : kHelpTopics) {
    SCOPED_TRACE(topic.id);
    test_support::seen_box seen;
    wxTEST_DIALOG(wizard_display_help(topic.id), test_support::expect_box(wxID_OK, seen));
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.message, L"Help file does not exist. Reinstall the program.");
    EXPECT_EQ(seen.caption, L"Error");  // no sheet yet: no owner, plain caption
    EXPECT_NE(seen.style & wxICON_ERROR, 0);
    EXPECT_EQ(wizard_help_controller(), nullptr);
    EXPECT_EQ(wizard_help_topic_text(topic.id), "");
  }
  wizard_help_set_book(std::nullopt);
}

}  // namespace
