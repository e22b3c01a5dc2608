// The engine names a script accepts.
#include "SQL/script_engines.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptEngines, MatchesListedNamesInAnyCaseOnly) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"InnoDB", true},      {"innodb", true},      {"ARIA", true},
      {"myisam", true},      {"Columnstore", true}, {"NoSuchEngine", false},
      {"", false},           {"InnoDB ", false},    {"Inno", false},
      {"BerkeleyDB", false}, {"ISAM", false},       {"EXAMPLE", false},
      {"ndbcluster", false}, {"SEQUENCE", false},   {"PERFORMANCE_SCHEMA", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_script_engine(c.name), c.accepted) << c.name;
  }
  // Every listed name matches itself: the wizard offers these spellings.
  for (const std::string& name : script_engine_names()) EXPECT_TRUE(is_script_engine(name)) << name;
  EXPECT_EQ(script_engine_names().front(), "InnoDB");
}

}  // namespace
