// The positioned file: opening modes, block reads and writes, range checks
// against damaged positions, 64-bit lengths and little-endian values.
#include "TK/tk_stdio_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "TK/tk_exception.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::read_file;
using test_support::write_file;

// Held through the base, as its users hold it.
std::unique_ptr<tk_file> open_file(const std::string& path, int mode) {
  return std::make_unique<tk_stdio_file>(path, mode);
}

using test_support::failure;
using test_support::failure_of;

class TkStdioFile : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return m_dir.file(name); }

  test_support::temp_dir m_dir;
};

TEST_F(TkStdioFile, OpeningFailuresHaveTheirMessages) {
  std::filesystem::create_directory(path("folder"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    int mode;
    const char* message;
  } cases[] = {
      {"missing", tk_file_mode_read, "Bad path or busy with another process"},
      {"folder", tk_file_mode_read, "Bad path or busy with another process"},
      {"missing", tk_file_mode_write, "Error opening file"},
      {"folder", tk_file_mode_write, "Error opening file"},
      {"folder", tk_file_mode_write | tk_file_mode_create, "Error opening file"},
      {"missing/child", tk_file_mode_write | tk_file_mode_create, "Error opening file"},
      // A FIFO would block the open until a writer came.
      {"fifo", tk_file_mode_read, "Error opening file"},
      {"fifo", tk_file_mode_write, "Error opening file"},
      {"fifo", tk_file_mode_write | tk_file_mode_create, "Error opening file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    const failure f = failure_of([&] { open_file(path(c.name), c.mode); });
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(f.kind, tk_error);
  }
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
  // Devices have no length to check positions against.
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    if (!std::filesystem::exists(device)) continue;
    SCOPED_TRACE(device);
    EXPECT_EQ(failure_of([&] { open_file(device, tk_file_mode_read); }).message,
              "Error opening file");
  }
}

TEST_F(TkStdioFile, EmptyPathIsAnInternalError) {
  const auto e =
      test_support::thrown_by<tk_mail_assertion>([&] { open_file("", tk_file_mode_read); });
  ASSERT_TRUE(e) << "no exception";
  EXPECT_EQ(std::string(e->what()), make_err_meggase("tk_file", 20));
  EXPECT_EQ(e->get_kind(), tk_internal);
}

TEST_F(TkStdioFile, CreateModeMakesOrEmptiesTheFile) {
  write_file(path("old.bin"), "old content");
  for (const char* name : {"new.bin", "old.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open_file(path(name), tk_file_mode_write | tk_file_mode_create)->get_length(), 0u);
    EXPECT_EQ(read_file(path(name)), "");
  }
}

TEST_F(TkStdioFile, WriteModeKeepsTheContent) {
  write_file(path("data.bin"), "abcdef");
  {
    const auto file = open_file(path("data.bin"), tk_file_mode_write);
    EXPECT_TRUE(file->put_at(2, "XY", 2));
    char buffer[6] = {};
    file->get_at(0, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abXYef");
  }
  EXPECT_EQ(read_file(path("data.bin")), "abXYef");
}

TEST_F(TkStdioFile, ReadModeRefusesWrites) {
  write_file(path("data.bin"), "abcdef");
  const auto file = open_file(path("data.bin"), tk_file_mode_read);
  const failure f = failure_of([&] { file->put_at(0, "X", 1); });
  EXPECT_EQ(f.message, "Cannot write into file");
  EXPECT_EQ(f.kind, tk_error);
  EXPECT_EQ(file->get_byte(0), 'a');
  EXPECT_EQ(read_file(path("data.bin")), "abcdef");
}

TEST_F(TkStdioFile, RelativePathIsStoredAbsolute) {
  std::filesystem::create_directory(path("sub"));
  write_file(path("data.bin"), "x");
  const test_support::scoped_cwd cwd(m_dir.path());
  const test_support::log_capture log;
  const auto file = open_file("sub/../data.bin", tk_file_mode_read);
  const std::string absolute = std::filesystem::canonical(path("data.bin")).string();
  EXPECT_EQ(file->get_path(), absolute);
  EXPECT_TRUE(log.has_line("Canonized file name: " + absolute)) << log.text();
}

TEST_F(TkStdioFile, WritingBeyondTheEndPadsWithZeros) {
  const test_support::log_capture log;
  {
    const auto file = open_file(path("data.bin"), tk_file_mode_write | tk_file_mode_create);
    EXPECT_TRUE(file->put_at(10, "AB", 2));
    EXPECT_EQ(file->get_length(), 12u);
  }
  EXPECT_EQ(read_file(path("data.bin")), std::string(10, '\0') + "AB");
  EXPECT_TRUE(log.has_line("offset > file_size, padding with nulls")) << log.text();
}

TEST_F(TkStdioFile, WriteOfNothingIsRefused) {
  write_file(path("data.bin"), "abc");
  {
    const auto file = open_file(path("data.bin"), tk_file_mode_write);
    for (const uint64_t position : {0ull, 3ull, 100ull}) {
      SCOPED_TRACE(position);
      const failure f = failure_of([&] { file->put_at(position, "X", 0); });
      EXPECT_EQ(f.message, "Cannot write into file");
      EXPECT_EQ(f.kind, tk_error);
    }
  }
  EXPECT_EQ(read_file(path("data.bin")), "abc");
}

// Positions and lengths as a damaged position cache could hold them.
TEST_F(TkStdioFile, ReadsOutsideTheFileFailWithoutReading) {
  write_file(path("data.bin"), "012345");
  const auto file = open_file(path("data.bin"), tk_file_mode_read);
  const struct {
    uint64_t position;
    size_t length;
    bool out_of_range;  // refused before any seek, with a trace
  } cases[] = {
      {4, 4, true},   // two bytes short
      {0, 7, true},   // one byte past the end
      {6, 1, true},   // at the end
      {7, 0, true},   // beyond the end, nothing asked
      {0, 0, false},  // nothing asked
      {3, 0, false},  // nothing asked
      {0xFFFFFFF0u, 0x20, true},
      {0xFFFFFFFCu, 8, true},  // 32-bit sum 4
      {2, 0xFFFFFFFFu, true},  // 32-bit sum 1
      {UINT64_MAX, 2, true},   // 64-bit sum 1
      {1, SIZE_MAX, true},     // 64-bit sum 0
  };
  for (const auto& c : cases) {
    const std::string numbers = std::to_string(c.position) + ", length=" + std::to_string(c.length);
    SCOPED_TRACE(numbers);
    const test_support::log_capture log;
    char buffer[8];
    std::memset(buffer, '?', sizeof buffer);
    // The length is checked, never trusted: the buffer holds only 8 bytes.
    const failure f = failure_of([&] { file->get_at(c.position, buffer, c.length); });
    EXPECT_EQ(f.message, "Error reading from file");
    EXPECT_EQ(f.kind, tk_error);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "????????");
    EXPECT_EQ(log.has_line("Reading out of range: offset=" + numbers + ", file size=6"),
              c.out_of_range)
        << log.text();
    // Still usable afterwards.
    file->get_at(0, buffer, 6);
    EXPECT_EQ(std::string(buffer, 6), "012345");
  }
}

TEST_F(TkStdioFile, ValuesAreLittleEndianAndZeroExtended) {
  write_file(path("data.bin"), std::string("\x34\x12\x78\x56\x34\x12\xFF\x80", 8));
  const auto file = open_file(path("data.bin"), tk_file_mode_read);
  const struct {
    const char* what;
    std::function<uint64_t()> read;
    uint64_t expected;
  } cases[] = {
      {"word at 0", [&] { return file->get_word(0); }, 0x1234},
      {"word at 6", [&] { return file->get_word(6); }, 0x80FF},
      {"dword at 2", [&] { return file->get_dword(2); }, 0x12345678},
      {"dword at 4", [&] { return file->get_dword(4); }, 0x80FF1234},
      {"byte at 6", [&] { return file->get_byte(6); }, 0xFF},
      {"byte at 7", [&] { return file->get_byte(7); }, 0x80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.read(), c.expected);
  }
  const int widened = file->get_byte(6);
  EXPECT_EQ(widened, 255);
}

TEST_F(TkStdioFile, ValuesPastTheEndFail) {
  write_file(path("data.bin"), "abc");
  const auto file = open_file(path("data.bin"), tk_file_mode_read);
  const std::function<void()> reads[] = {
      [&] { file->get_byte(3); },
      [&] { file->get_word(2); },
      [&] { file->get_dword(0); },
  };
  for (const auto& read : reads) EXPECT_EQ(failure_of(read).message, "Error reading from file");
  EXPECT_EQ(file->get_word(1), 'b' | 'c' << 8);
}

// Lengths and positions at and above 4 GiB, in a sparse file.
TEST_F(TkStdioFile, FilesOfFourGibibytesAndMore) {
  const uint64_t four_gib = 0x100000000ull;
  write_file(path("big.bin"), "");
  std::error_code error;
  std::filesystem::resize_file(path("big.bin"), four_gib + 16, error);
  if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
  const auto file = open_file(path("big.bin"), tk_file_mode_write);
  EXPECT_EQ(file->get_length(), four_gib + 16);
  EXPECT_TRUE(file->put_at(four_gib + 2, "\x34\x12", 2));
  EXPECT_EQ(file->get_word(four_gib + 2), 0x1234);
  EXPECT_EQ(file->get_dword(four_gib + 12), 0u);
  char buffer[4];
  EXPECT_EQ(failure_of([&] { file->get_at(four_gib + 14, buffer, 4); }).message,
            "Error reading from file");
  EXPECT_EQ(failure_of([&] { file->get_at(16, buffer, SIZE_MAX - 8); }).message,
            "Error reading from file");
}

// A file size limit makes the system refuse the bytes past it, as a full
// disk would.
TEST_F(TkStdioFile, RefusedBytesFailTheWrite) {
  struct limit_file_size {
    limit_file_size() {
      old_handler = std::signal(SIGXFSZ, SIG_IGN);
      ::getrlimit(RLIMIT_FSIZE, &old_limit);
      rlimit limit = old_limit;
      limit.rlim_cur = 16;
      ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~limit_file_size() {
      ::setrlimit(RLIMIT_FSIZE, &old_limit);
      std::signal(SIGXFSZ, old_handler);
    }
    rlimit old_limit{};
    void (*old_handler)(int) = nullptr;
    bool ok = false;
  };
  const auto file = open_file(path("data.bin"), tk_file_mode_write | tk_file_mode_create);
  const std::string block(32, 'x');
  failure written;
  failure padded;
  {
    const limit_file_size limit;
    if (!limit.ok) GTEST_SKIP() << "no file size limit here";
    written = failure_of([&] { file->put_at(0, block.data(), block.size()); });
    padded = failure_of([&] { file->put_at(100, "AB", 2); });
  }
  for (const failure& f : {written, padded}) {
    EXPECT_EQ(f.message, "Cannot write into file");
    EXPECT_EQ(f.kind, tk_error);
  }
}

}  // namespace
