// Running an action that must fail, and reading what its failure said.
//
//   const auto error = test_support::thrown_by<sql_exception>([&] { engine.connect(...); });
//   ASSERT_TRUE(error) << "connected";
//   EXPECT_EQ(error->get_code(), 0x4007D2);
//
// An exception of another type passes through and fails the test as an
// uncaught exception, so the type named is checked too.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "TK/tk_exception.h"

namespace test_support {

// The exception of type Exception that action throws; nullopt when it
// throws none.
template <typename Exception = tk_exception, typename Action>
std::optional<Exception> thrown_by(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const Exception& error) {
    return error;
  }
  return std::nullopt;
}

// The message and kind of a tk_exception.
struct failure {
  std::string message;
  int kind = -1;
};

// The message and kind of the Exception action throws; "" and -1 when it
// throws none.
template <typename Exception = tk_exception, typename Action>
failure failure_of(Action&& action) {
  const std::optional<Exception> error = thrown_by<Exception>(std::forward<Action>(action));
  if (!error) return {};
  return {error->what(), error->get_kind()};
}

}  // namespace test_support
