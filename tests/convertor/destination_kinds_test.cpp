// The check both front ends make of a script path before anything is
// written: what is no regular file (nor a link to one) is refused with its
// path and its kind, and left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DestinationKinds, OnlyARegularFileOrALinkToOneIsAccepted) {
  const test_support::temp_dir dir;
  const test_support::special_targets made = test_support::make_special_targets(dir.path());
  if (!made.devices_made) std::cout << "[   NOTE   ] no device node: mknod not permitted\n";
  for (const test_support::special_target& target : made.targets) {
    SCOPED_TRACE(target.name);
    const std::string path = dir.file(target.name);
    const std::string before = test_support::path_state(path);
    const std::string expected =
        target.name == "folder"
            ? "Destination name should specify a file, not a folder."
            : "Destination '" + path + "' is " + target.description + ", not a regular file.";
    try {
      common_check_dest(tk_utf8_to_ucs2(path));
      ADD_FAILURE() << "accepted";
    } catch (const tk_exception& refusal) {
      EXPECT_EQ(refusal.get_kind(), tk_error);
      EXPECT_EQ(refusal.what(), expected);
    }
    EXPECT_EQ(test_support::path_state(path), before);
  }
  test_support::write_file(dir.file("script.sql"), "old");
  std::filesystem::create_symlink("script.sql", dir.file("link.sql"));
  for (const char* name : {"script.sql", "link.sql", "new.sql"})
    EXPECT_NO_THROW(common_check_dest(tk_utf8_to_ucs2(dir.file(name)))) << name;
}

}  // namespace
