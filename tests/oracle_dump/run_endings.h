// What ends a run and must leave every site of the reader untouched (the
// user's Abort, the end of the process, exhausted memory), and dump sources
// that raise one of them in the middle of a read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_process_exit.h"
#include "oracle_dump/dump_memory_source.h"
#include "tests/oracle_dump/catalogue_fixture.h"

namespace endings_test {

// Whether run leaves with an exception of type E.
template <class E>
bool leaves_with(const std::function<void()>& run) {
  try {
    run();
  } catch (const E&) {
    return true;
  } catch (const std::exception& other) {
    ADD_FAILURE() << "ended by \"" << other.what() << "\" instead";
  }
  return false;
}

struct run_ending {
  const char* name;
  std::function<void()> raise;
  bool (*leaves)(const std::function<void()>&);
};

inline const std::vector<run_ending>& run_endings() {
  static const std::vector<run_ending> endings = {
      {"the user's Abort", [] { throw tk_final_exception(); }, leaves_with<tk_final_exception>},
      {"the end of the process", [] { throw tk_process_exit(); }, leaves_with<tk_process_exit>},
      {"exhausted memory", [] { throw std::bad_alloc(); }, leaves_with<std::bad_alloc>},
  };
  return endings;
}

// Dump bytes whose reads fail with a chosen exception once armed: a stand-in
// for whatever ends a run while a table is being opened. Only reads that
// reach the offset `from` fail.
class failing_source : public dump_source {
 public:
  failing_source(std::string bytes, const std::function<void()>*& failure, uint64_t from = 0)
      : m_bytes(std::move(bytes)), m_failure(failure), m_from(from) {}
  uint64_t size() const override { return m_bytes.size(); }
  size_t read_at(uint64_t offset, char* buffer, size_t count) override {
    if (m_failure != nullptr && offset + count > m_from) (*m_failure)();
    return m_bytes.read_at(offset, buffer, count);
  }

 private:
  dump_memory_source m_bytes;
  const std::function<void()>*& m_failure;
  uint64_t m_from;
};

// Dump bytes whose reads after the first (the header's) fail with a chosen
// exception: a stand-in for whatever ends a run while the catalogue is read.
class failing_after_header : public dump_source {
 public:
  failing_after_header(std::string bytes, const std::function<void()>& failure)
      : m_bytes(std::move(bytes)), m_failure(failure) {}
  uint64_t size() const override { return m_bytes.size(); }
  size_t read_at(uint64_t offset, char* buffer, size_t count) override {
    if (m_reads++ > 0) m_failure();
    return m_bytes.read_at(offset, buffer, count);
  }

 private:
  dump_memory_source m_bytes;
  const std::function<void()>& m_failure;
  int m_reads = 0;
};

// A reader whose scans can be ended in the middle.
class endings_fixture : public catalogue_test::catalogue_fixture {
 protected:
  // Opens the bytes with every read after the header's raising each ending
  // in turn: each leaves the opening as it came, and nothing is reported to
  // the user as a damaged dump.
  void expect_endings_pass_the_scan(const std::string& bytes) {
    for (const run_ending& end : run_endings()) {
      SCOPED_TRACE(end.name);
      errors.reports.clear();
      EXPECT_TRUE(end.leaves([&] {
        reader.open(std::make_unique<failing_after_header>(bytes, end.raise), next_path());
      }));
      EXPECT_TRUE(errors.reports.empty());
    }
  }
};

}  // namespace endings_test
