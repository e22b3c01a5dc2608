// A small classic dump of West European names for the character-set
// tests of the agent, written with dumpgen.
#pragma once

#include <string>
#include <vector>

namespace agent_test {

// One row of table PEOPLE (ID NUMBER, NAME VARCHAR2(40), CITY
// VARCHAR2(40)), its text in UTF-8.
struct person {
  int id;
  std::string name;
  std::string city;
};

// Rows whose text every Latin-1 set holds: accents, an apostrophe and a
// backslash.
std::vector<person> latin_people();
// A row with Polish letters, which latin1 lacks.
person polish_person();

// PEOPLE with the rows given, in an AL32UTF8 dump.
std::string people_dump(const std::vector<person>& rows);

}  // namespace agent_test
