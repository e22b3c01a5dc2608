// The token handler chosen for each kind of dump.
#include <gtest/gtest.h>

#include <string>

#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_reader_th_10.h"
#include "oracle_dump/ora_dump_reader_th_7.h"
#include "oracle_dump/ora_dump_reader_th_8.h"
#include "oracle_dump/ora_dump_reader_th_9.h"
#include "oracle_dump/ora_dump_reader_th_factory.h"
#include "tests/support/log_capture.h"

namespace {

// A dynamic_cast also succeeds for a class derived from the one asked for, so the first match
// decides the name. Keep a base class below the classes that derive from it, or it would hide
// them.
std::string class_of(const ora_dump_reader_th& handler) {
  if (dynamic_cast<const ora_dump_pump_reader_th*>(&handler)) return "pump";
  if (dynamic_cast<const ora_dump_reader_th_10*>(&handler)) return "th_10";
  if (dynamic_cast<const ora_dump_reader_th_9*>(&handler)) return "th_9";
  if (dynamic_cast<const ora_dump_reader_th_8*>(&handler)) return "th_8";
  if (dynamic_cast<const ora_dump_reader_th_7*>(&handler)) return "th_7";
  return "other";
}

TEST(TokenHandlerFactory, ChoosesByKind) {
  ora_dump_reader reader;
  struct kind_case {
    uint32_t kind;
    const char* handler;
  };
  // Kinds 1 and 2 share the pump handler, and 7, 8 and 9 each get their own. The other kinds
  // listed, from 0 up to 0xFFFFFFFF, fall back to th_10 instead of failing.
  const kind_case cases[] = {
      {0, "th_10"},  {1, "pump"},   {2, "pump"},   {3, "th_10"},  {6, "th_10"},
      {7, "th_7"},   {8, "th_8"},   {9, "th_9"},   {10, "th_10"}, {11, "th_10"},
      {12, "th_10"}, {13, "th_10"}, {19, "th_10"}, {21, "th_10"}, {0xFFFFFFFF, "th_10"},
  };
  for (const auto& c : cases) {
    const auto handler = ora_dump_reader_th_factory::create_token_handler(reader, 4, c.kind, "");
    // Fatal, because the next line dereferences the handler.
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(class_of(*handler), c.handler) << c.kind;
  }
}

TEST(TokenHandlerFactory, ClassesDifferInLobFlagAndByteOrder) {
  ora_dump_reader reader;
  struct class_case {
    uint32_t kind;
    // The flag's starting value and its value after a reset are held apart because they can
    // differ: kind 2 starts at 1 but resets to 0, while kind 7 returns to 1.
    int16_t initial_skip_flag;
    int16_t skip_flag_after_reset;
    bool byte_swap;
  };
  const class_case cases[] = {
      {7, 1, 1, true}, {8, 0, 0, true}, {9, 0, 0, false}, {10, 0, 0, true}, {2, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto handler = ora_dump_reader_th_factory::create_token_handler(reader, 5, c.kind, "");
    EXPECT_EQ(handler->m_skip_blob_flag, c.initial_skip_flag);
    EXPECT_TRUE(handler->m_arr_fields.empty());
    EXPECT_TRUE(handler->has_lob_prefix());
    EXPECT_EQ(handler->needs_byte_swap(), c.byte_swap);
    // 7 is neither expected value, so a reset that does nothing is noticed. Kinds 8, 9 and 10
    // start at 0 and reset to 0, and would pass without this.
    handler->m_skip_blob_flag = 7;
    handler->reset_skip_blob_flag();
    EXPECT_EQ(handler->m_skip_blob_flag, c.skip_flag_after_reset);
  }
}

TEST(TokenHandlerFactory, DataPumpHandlerKeepsItsVersion) {
  ora_dump_reader reader;
  // Set up before the handler is created, since the lines checked below are logged during
  // creation.
  test_support::log_capture log;
  const auto handler = ora_dump_reader_th_factory::create_token_handler(reader, 5, 1, "");
  // The reference form of the cast throws on a handler of another class, which fails the test.
  EXPECT_EQ(dynamic_cast<const ora_dump_pump_reader_th&>(*handler).m_version, 5);
  EXPECT_TRUE(log.has_line("ora_dump_reader_th_factory::create_token_handler(1)"));
  EXPECT_TRUE(log.has_line("ora_dump_pump_reader_th::ctor(version=5)"));
}

TEST(TokenHandlerFactory, ExportVersionFromTheHeaderText) {
  ora_dump_reader reader;
  struct text_case {
    const char* text;
    ora_dump_reader_th_8::export_version expected;
  };
  // Missing parts count as 0 and a trailing letter is ignored, so 06F gives 6. V123.4.5 gives 12,
  // 0, 0: two digits make the major number, and nothing after the stray 3 is used. Without the
  // EXPORT prefix all parts stay 0.
  const text_case cases[] = {
      {"EXPORT:V08.01.07", {8, 1, 7}},
      {"EXPORT:V08.00.06", {8, 0, 6}},
      {"EXPORT:V08.01.06F", {8, 1, 6}},
      {"EXPORT:V8.1", {8, 1, 0}},
      {"EXPORT:V08", {8, 0, 0}},
      {"EXPORT:V123.4.5", {12, 0, 0}},
      {"", {0, 0, 0}},
      {"IMPORT:V08.01.07", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto handler = ora_dump_reader_th_factory::create_token_handler(reader, 0, 8, c.text);
    EXPECT_EQ(dynamic_cast<const ora_dump_reader_th_8&>(*handler).m_export_version, c.expected)
        << c.text;
  }
}

}  // namespace
