// An environment variable set (or unset) for one scope of a test, and put
// back as it was at the scope's end.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class scoped_env {
 public:
  // Sets name to value; without a value, unsets it.
  scoped_env(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_saved = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~scoped_env() {
    if (m_saved)
      setenv(m_name, m_saved->c_str(), 1);
    else
      unsetenv(m_name);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_saved;
};

}  // namespace test_support
