// The text a message box shows: the friendly texts' own line breaks give
// way to the box's wrapping, paragraphs stay.
#include "GUI2/wizard_boxes.h"

#include <gtest/gtest.h>

#include "TK/tk_unicode.h"

namespace {

TEST(WizardBoxes, SingleLineBreaksFlowAndParagraphsStay) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Access denied. Verify the user name and password are correct, and you have\nthe "
       "necessary privileges to connect to the target MySQL server.",
       "Access denied. Verify the user name and password are correct, and you have the "
       "necessary privileges to connect to the target MySQL server."},
      {"one\r\ntwo", "one two"},
      {"Cannot find sql.map.\n\nCustom type mapping is not available.",
       "Cannot find sql.map.\n\nCustom type mapping is not available."},
      {"first\r\n\r\nsecond\nthird", "first\n\nsecond third"},
      {"ends with a break\n", "ends with a break "},
      {"no breaks", "no breaks"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tk_ucs2_to_utf8(flowing_text(tk_utf8_to_ucs2(c.text))), c.shown) << c.text;
}

}  // namespace
