// Every help context id the wizard asks for, with the topic file of the
// book it must open, and where the tests find the book the build zips.
#pragma once

#include <filesystem>
#include <string>

#include "GUI2/wizard_page.h"

namespace wizard_test {

struct help_topic {
  int id;
  const char* file;
};

inline constexpr help_topic kHelpTopics[] = {
    {kDefaultHelpTopic, "index.html"},  {1011, "connection.html"},
    {1013, "conversion_settings.html"}, {1014, "welcome.html"},
    {1016, "existing_database.html"},   {1017, "tables.html"},
    {1018, "authentication.html"},      {1019, "add_query.html"},
    {1022, "script_options.html"},      {1023, "files.html"},
    {1024, "edit_table.html"},
};

// The topic file of a help id, or empty for an id the book does not know.
inline std::string help_topic_file(int id) {
  for (const help_topic& topic : kHelpTopics)
    if (topic.id == id) return topic.file;
  return {};
}

// The book built beside the wrenfeld program (the test programs depend on
// its target).
inline std::filesystem::path built_help_book() {
  namespace fs = std::filesystem;
  const fs::path tests = fs::read_symlink("/proc/self/exe").parent_path();  // <build>/tests/wizard
  return (tests / ".." / ".." / "wizard" / "wrenfeld.htb").lexically_normal();
}

}  // namespace wizard_test
