// plumvane's refusals, run as a black box: the exact text, exit code 255,
// and no destination left behind (an existing one unchanged).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/merge/merge_fixtures.h"
#include "tests/merge/plumvane_runner.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_parts.h"
#include "tests/support/temp_dir.h"

namespace {

using merge_test::classic_part;
using merge_test::pump_part;

// Runs the program on inputs it must refuse and compares what it prints and leaves behind. Tables
// of cases name the inputs to create, the arguments and the expected text; expect_refusal()
// creates the inputs in a fresh folder, runs the program there, and checks the streams, the exit
// code and the folder's content. The first table turns on arguments, files and headers, the second
// on whether the parts continue one another. The tests for help and for a second run call the
// program directly, as they expect a success too.
enum class kind { file, folder, socket, link, fifo };

// Created under `name` in the test's folder. `bytes` is the content of a file but the target path
// of a link; the other types leave it empty.
struct input {
  std::string name;
  kind type = kind::file;
  std::string bytes;
};

struct error_case {
  const char* title;
  std::vector<input> inputs;
  std::vector<std::string> args;
  // Standard output followed by standard error; must not be empty. A final line feed may be left
  // off, as expect_streams() adds it.
  std::string expected;
};

const char kUsage[] = "Usage:\n\tplumvane <file1> <file2> ... <destination file>\n";

input file(const std::string& name, const std::string& bytes) { return {name, kind::file, bytes}; }
input folder(const std::string& name) { return {name, kind::folder, {}}; }
// A socket exists and is no folder, yet no one can open it as a file, not
// even root.
input socket_file(const std::string& name) { return {name, kind::socket, {}}; }
// A named pipe: opening it for reading waits for a writer.
input fifo(const std::string& name) { return {name, kind::fifo, {}}; }
// A symbolic link to `target`, which need not exist.
input link(const std::string& name, const std::string& target) {
  return {name, kind::link, target};
}

// Without a line feed, so it can stand alone or behind the unfinished line "Merging file p1 ";
// expect_streams() supplies the end.
std::string not_a_dump(const std::string& name) {
  return "File " + name + " does not comply with Oracle dump format";
}

// Leaves a socket file at `path`: bind() creates the entry in the folder and close() does not
// remove it, so it outlasts the descriptor.
void make_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because the terminating zero is copied too: a path of size() bytes needs size()
  // + 1 in sun_path.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// Returns void because the ASSERT macros leave a function by a plain return. Entries are made in
// the order listed, so a folder has to precede anything placed in it.
void make_inputs(const test_support::temp_dir& dir, const std::vector<input>& inputs) {
  for (const auto& in : inputs) {
    const std::string path = dir.file(in.name);
    switch (in.type) {
      case kind::file:
        test_support::write_file(path, in.bytes);
        break;
      case kind::folder:
        std::filesystem::create_directory(path);
        break;
      case kind::socket:
        make_socket(path);
        break;
      case kind::link:
        // The target comes first, the new link second. It is stored as given, so a relative target
        // is looked up from the link's own folder and may be missing.
        std::filesystem::create_symlink(in.bytes, path);
        break;
      case kind::fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    }
  }
}

// Progress goes to standard output, the report to standard error, with a
// line end of its own: `expected` is the two in that order.
void expect_streams(const merge_test::run_result& result, const std::string& expected) {
  // The usage text already ends in a line feed and stays as it is; not_a_dump() does not and gets
  // one. back() needs a non-empty text.
  const std::string with_end = expected.back() == '\n' ? expected : expected + "\n";
  EXPECT_EQ(result.output + result.errors, with_end);
  // The joined text alone would also match if everything went to one stream, so the next checks
  // fix the border: a report on standard error, free of progress, and nothing but progress lines
  // on standard output.
  EXPECT_FALSE(result.errors.empty());
  EXPECT_EQ(result.errors.find("Merging file"), std::string::npos) << result.errors;
  size_t line = 0;
  while (line < result.output.size()) {
    // 13 is the length of "Merging file " with its trailing space; each line of the output is
    // compared from its first byte.
    EXPECT_EQ(result.output.compare(line, 13, "Merging file "), 0) << result.output;
    const size_t end = result.output.find('\n', line);
    // A refusal in the middle of a part leaves its progress line open, as "Merging file p1 "
    // without a line feed; the search then finds none and the loop ends at the size.
    line = end == std::string::npos ? result.output.size() : end + 1;
  }
}

// Runs one refusal and checks that the folder holds exactly its inputs,
// unchanged.
void expect_refusal(const std::vector<input>& inputs, const std::vector<std::string>& args,
                    const std::string& expected) {
  test_support::temp_dir dir;
  make_inputs(dir, inputs);
  const auto result = merge_test::run_plumvane(dir.path(), args);
  expect_streams(result, expected);
  EXPECT_EQ(result.exit_code, 255);
  // Built from the inputs alone: a destination left behind, whole or partial, would be an extra
  // name. A destination that existed before is itself an input and so stays in the list.
  std::vector<std::string> names;
  for (const auto& in : inputs) names.push_back(in.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(merge_test::folder_names(dir.path()), names);
  for (const auto& in : inputs) {
    if (in.type == kind::file) {
      // A flag, not EXPECT_EQ, so that a mismatch prints the name and not up to 64 MiB of content.
      EXPECT_TRUE(test_support::read_file(dir.file(in.name)) == in.bytes) << in.name;
    }
    if (in.type == kind::link) {
      // Reads the link itself, which works although its target does not exist. Had anything been
      // written through it, the target would show up in the names compared above.
      EXPECT_EQ(std::filesystem::read_symlink(dir.file(in.name)), in.bytes) << in.name;
    }
  }
}

// A classic header whose version tag starts at offset 8, behind a stray word.
dumpgen::classic_header tag_at_8() {
  auto header = merge_test::first_part_header();
  // ABCD and its line feed take 5 bytes and push the tag from offset 3 to 8, out of the accepted
  // offsets 2 to 6.
  header.stray_lines = {"ABCD"};
  return header;
}

// A classic header with a 300-byte line between two of its line feeds.
dumpgen::classic_header long_line() {
  auto header = merge_test::first_part_header();
  // The 300 nines exceed the 256 bytes within which the next line feed has to come; the lines
  // around them are short, so this one alone is the cause.
  header.more_lines = {"2048", std::string(300, '9'), "20", "0"};
  return header;
}

// 300 bytes: the tag line, three more line feeds, and the last line feed
// so far from the end that a further search would need bytes past 300.
std::string three_line_feeds() {
  // The length 3 is given because the literal holds a zero byte, where a plain C string would end.
  std::string bytes = std::string("\x03\x00\x01", 3) + "EXPORT:V10.02.01\nDSCOTT\nRUSERS\n";
  bytes += std::string(60, 'x') + "\n";
  // The fourth line feed, counting the tag line's, is at offset 94: 3 + 17 + 7 + 7 + 60. The 256
  // bytes after it would reach to 351, beyond the 300 that exist.
  bytes.resize(300, 'y');
  return bytes;
}

std::string classic_of_size(size_t size) {
  auto header = merge_test::first_part_header();
  // Sets the length of the generated header: 255 is one short of the 256 bytes a classic part must
  // at least have.
  header.buffer_size = size;
  return dumpgen::classic_header_bytes(header);
}

// How far the program got shows in the expected text. No progress line means the refusal came
// before the first part was started; "Merging file p1 " without a line feed, while that part was
// in work; with one, after it was appended. Thus a missing p3 is reported before p1 is merged, and
// a p1 that is no dump is reported before a missing p2.
const std::vector<error_case>& cases() {
  static const std::vector<error_case> table = {
      {"no argument", {}, {}, kUsage},
      {"one argument", {file("p1", classic_part())}, {"p1"}, kUsage},
      {"first part missing",
       {file("p2", classic_part())},
       {"p1", "p2", "out"},
       "File 'p1' cannot be read: No such file or directory.\n"},
      {"second part missing",
       {file("p1", classic_part())},
       {"p1", "p2", "out"},
       "File 'p2' cannot be read: No such file or directory.\n"},
      {"second part a folder",
       {file("p1", classic_part()), folder("p2")},
       {"p1", "p2", "out"},
       "File 'p2' cannot be read: Is a directory.\n"},
      {"third part missing",
       {file("p1", pump_part()), file("p2", pump_part())},
       {"p1", "p2", "p3", "out"},
       "File 'p3' cannot be read: No such file or directory.\n"},
      {"first part neither kind, later parts missing",
       {file("p1", "XYZ classic? no")},
       {"p1", "p2", "p3", "out"},
       not_a_dump("p1")},
      {"first part neither kind, bad second byte",
       {file("p1", std::string("\x05\x04", 2))},
       {"p1", "out"},
       not_a_dump("p1")},
      {"destination an existing file",
       {file("p1", classic_part()), file("out", "keep me")},
       {"p1", "out"},
       "Destination file already exists: out\n"},
      {"destination an existing empty file",
       {file("p1", pump_part()), file("out", "")},
       {"p1", "out"},
       "Destination file already exists: out\n"},
      // The existence test sees no file behind a dangling link, as when a
      // file appears just after it: the exclusive creation still refuses,
      // and nothing is written through the link.
      {"destination a dangling link",
       {file("p1", pump_part()), link("out", "target")},
       {"p1", "out"},
       "Destination file already exists: out\n"},
      {"destination a folder",
       {file("p1", classic_part()), folder("out")},
       {"p1", "out"},
       "Destination file 'out' cannot be written: Is a directory.\n"},
      {"destination in a missing folder",
       {file("p1", classic_part())},
       {"p1", "no/out"},
       "Destination file 'no/out' cannot be written: No such file or directory.\n"},
      {"classic part one byte shorter than its header",
       {file("p1", classic_of_size(255))},
       {"p1", "out"},
       not_a_dump("p1")},
      {"Data Pump part one byte shorter than its header",
       {file("p1", pump_part().substr(0, 4095))},
       {"p1", "out"},
       not_a_dump("p1")},
      {"empty first part", {file("p1", "")}, {"p1", "out"}, not_a_dump("p1")},
      {"later classic part shorter than its header",
       {file("p1", classic_part()), file("p2", classic_of_size(255))},
       {"p1", "p2", "out"},
       "Merging file p1 \n" + not_a_dump("p2")},
      {"later Data Pump part shorter than its header",
       {file("p1", pump_part()), file("p2", std::string(4095, '\x01'))},
       {"p1", "p2", "out"},
       "Merging file p1 \n" + not_a_dump("p2")},
      {"classic tag not at offsets 2 to 6",
       {file("p1", classic_part("data", tag_at_8()))},
       {"p1", "out"},
       "Merging file p1 " + not_a_dump("p1")},
      {"classic tag not at offsets 2 to 6, two more parts",
       {file("p1", classic_part("data", tag_at_8())), file("p2", classic_part()),
        file("p3", classic_part())},
       {"p1", "p2", "p3", "out"},
       "Merging file p1 " + not_a_dump("p1")},
      {"classic line feed more than 256 bytes on",
       {file("p1", classic_part("data", long_line()))},
       {"p1", "out"},
       "Merging file p1 " + not_a_dump("p1")},
      {"classic line feed more than 256 bytes on, two more parts",
       {file("p1", classic_part("data", long_line())), file("p2", classic_part()),
        file("p3", classic_part())},
       {"p1", "p2", "p3", "out"},
       "Merging file p1 " + not_a_dump("p1")},
      {"300-byte part with three line feeds after the tag line",
       {file("p1", three_line_feeds())},
       {"p1", "out"},
       "Merging file p1 " + not_a_dump("p1")},
      {"300-byte part with three line feeds after the tag line, two more parts",
       {file("p1", three_line_feeds()), file("p2", classic_part()), file("p3", classic_part())},
       {"p1", "p2", "p3", "out"},
       "Merging file p1 " + not_a_dump("p1")},
      {"first part cannot be opened",
       {socket_file("p1"), file("p2", pump_part())},
       {"p1", "p2", "out"},
       "File 'p1' cannot be read: it is a socket, not a dump part.\n"},
      {"second part cannot be opened",
       {file("p1", pump_part()), socket_file("p2")},
       {"p1", "p2", "out"},
       "File 'p2' cannot be read: it is a socket, not a dump part.\n"},
      {"Data Pump part after a classic one",
       {file("p1", classic_part()), file("p2", pump_part())},
       {"p1", "p2", "out"},
       "Merging file p1 \npart 2 (p2) is part of a Data Pump export, where part 1 (p1) is part "
       "of a classic export: the parts of one dump are all of one kind.\n"},
      {"classic part after a Data Pump one",
       {file("p1", pump_part()), file("p2", classic_part())},
       {"p1", "p2", "out"},
       "Merging file p1 \npart 2 (p2) is part of a classic export, where part 1 (p1) is part "
       "of a Data Pump export: the parts of one dump are all of one kind.\n"},
  };
  return table;
}

TEST(PlumvaneErrors, EachRefusalPrintsItsTextAndLeavesNoDestination) {
  for (const auto& c : cases()) {
    // Names the case in each failure below, which would otherwise point only into the shared
    // helper.
    SCOPED_TRACE(c.title);
    expect_refusal(c.inputs, c.args, c.expected);
  }
}

// The first part of an export made by the same user a day later.
dumpgen::classic_header another_date() {
  auto header = merge_test::first_part_header();
  // Only the date differs, so neither version, user, mode nor character set can be named as the
  // difference; the expected text says instead that the part is a part 1 with another header.
  header.date = "Tue Jan 2 0:00:00 2024";
  return header;
}

// Headers of other exports than the one of merge_test::classic_part().
dumpgen::classic_header other_classic(void (*change)(dumpgen::classic_header&)) {
  // Starts from the default header, which agrees with part 1 in the compared fields, and lets
  // `change` alter one of them; the expected text then names just that field.
  dumpgen::classic_header header;
  change(header);
  return header;
}

std::string classic_p2_of(void (*change)(dumpgen::classic_header&)) {
  // Number 2 is the one due after the first part, so only the altered header can cause the
  // refusal. The 100 zero bytes of filler lie between header and data.
  return dumpgen::classic_later_part(other_classic(change), 2, 100, "second part");
}

std::string pump_p2_of(void (*change)(dumpgen::datapump_header&)) {
  dumpgen::datapump_header header;
  change(header);
  return dumpgen::datapump_later_part(header, 2, 100, "second part");
}

// The job's GUID sits at offset 15: a rerun of the same job differs only
// there.
std::string pump_p2_of_another_run() {
  std::string bytes = dumpgen::datapump_later_part(2, 100, "second part");
  // Sixteen bytes replace sixteen, so nothing behind them moves. The report shows them in
  // hexadecimal, from '0' as 30 to 'f' as 66.
  bytes.replace(15, 16, "0123456789abcdef");
  return bytes;
}

// Adds whole lines of 28 bytes until `size` is reached, so 1000 gives 36 lines or 1008 bytes and
// 5000 gives 179 lines or 5012. Both exceed the header length of the export they are tried with,
// 256 and 4096, so the refusal cannot be due to a short part.
std::string text_file(size_t size) {
  std::string text;
  while (text.size() < size) text += "This is a note, not a dump.\n";
  return text;
}

// Data begins at 266, the 256-byte header plus 10 bytes of filler; the start passed to
// merging_line() for p2 in the table relies on it.
std::string classic_p(uint16_t number) {
  return dumpgen::classic_later_part(number, 10, "part " + std::to_string(number));
}

// Likewise with a 4096-byte header, so the data begins at 4106.
std::string pump_p(uint16_t number) {
  return dumpgen::datapump_later_part(number, 10, "part " + std::to_string(number));
}

// The text is fixed to part 2, so it suits only cases whose second argument is the stranger.
// `says` and `first_says` hold field and value together, as in "user HR" and "user SCOTT".
std::string another_export(const std::string& name, const std::string& says,
                           const std::string& first_says) {
  return "part 2 (" + name + ") belongs to another export than part 1: its header says " + says +
         " where part 1 says " + first_says + "\n";
}

// Parts that do not continue the first part's export, and parts that no
// merge could read: each is refused before it is appended.
const std::vector<error_case>& part_cases() {
  // Stands at the front of a text when part 1 was appended before the refusal. Cases without it
  // are refused earlier: a wrong number in first place, a named pipe or device among the parts, or
  // a destination that exists. It has to be initialised before the table, whose entries use it.
  static const std::string p1 = "Merging file p1 \n";
  // The number and header of a part decide which text is due. With part 2 expected, p1 given again
  // has number 1 and the same header, so it is a repeat; p3 has a number too high, so it is out of
  // turn; a part 1 with another header is neither and counts as another export.
  static const std::vector<error_case> table = {
      {"classic: later part a text file",
       {file("p1", classic_part()), file("notes.txt", text_file(1000))},
       {"p1", "notes.txt", "out"},
       p1 + not_a_dump("notes.txt")},
      {"Data Pump: later part a text file",
       {file("p1", pump_part()), file("notes.txt", text_file(5000))},
       {"p1", "notes.txt", "out"},
       p1 + not_a_dump("notes.txt")},
      {"classic: later part a Data Pump part",
       {file("p1", classic_part()), file("p2", pump_p(2))},
       {"p1", "p2", "out"},
       p1 + "part 2 (p2) is part of a Data Pump export, where part 1 (p1) is part of a classic "
            "export: the parts of one dump are all of one kind.\n"},
      {"Data Pump: later part a classic part",
       {file("p1", pump_part()), file("p2", dumpgen::classic_later_part(2, 5000, "data"))},
       {"p1", "p2", "out"},
       p1 + "part 2 (p2) is part of a classic export, where part 1 (p1) is part of a Data Pump "
            "export: the parts of one dump are all of one kind.\n"},
      {"classic: another version",
       {file("p1", classic_part()),
        file("p2", classic_p2_of([](auto& h) { h.version_word = "EXPORT:V11.02.00"; }))},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "version EXPORT:V11.02.00", "version EXPORT:V10.02.01")},
      {"classic: another user",
       {file("p1", classic_part()),
        file("p2", classic_p2_of([](auto& h) { h.user_line = "DHR"; }))},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "user HR", "user SCOTT")},
      {"classic: another mode",
       {file("p1", classic_part()),
        file("p2", classic_p2_of([](auto& h) { h.mode_line = "RTABLES"; }))},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "mode TABLES", "mode USERS")},
      {"classic: another session character set",
       {file("p1", classic_part()),
        file("p2", classic_p2_of([](auto& h) { h.session_charset = 873; }))},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "character set 873, 178, 2000", "character set 178, 178, 2000")},
      {"classic: another NCHAR character set",
       {file("p1", classic_part()),
        file("p2", classic_p2_of([](auto& h) { h.nchar_charset = 2002; }))},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "character set 178, 178, 2002", "character set 178, 178, 2000")},
      {"Data Pump: another version",
       {file("p1", pump_part()), file("p2", pump_p2_of([](auto& h) { h.version_major = 5; }))},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "version 5.1", "version 4.1")},
      {"Data Pump: another job",
       {file("p1", pump_part()),
        file("p2", pump_p2_of([](auto& h) { h.job_name = "\"HR\".\"SYS_EXPORT_SCHEMA_01\""; }))},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "job name \"HR\".\"SYS_EXPORT_SCHEMA_01\"",
                           "job name \"SYS\".\"SYS_EXPORT_SCHEMA_01\"")},
      {"Data Pump: another run of the same job",
       {file("p1", pump_part()), file("p2", pump_p2_of_another_run())},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "job identifier 30313233343536373839616263646566",
                           "job identifier " + std::string(32, '0'))},
      {"Data Pump: another character set",
       {file("p1", pump_part()), file("p2", pump_p2_of([](auto& h) { h.charset = 178; }))},
       {"p1", "p2", "out"},
       p1 + another_export("p2", "character set 178", "character set 873")},
      {"classic: the first part twice",
       {file("p1", classic_part())},
       {"p1", "p1", "out"},
       p1 + "File p1 repeats part 1 of the export, already merged from p1.\n"},
      {"classic: the second part twice",
       {file("p1", classic_part()), file("p2", classic_p(2))},
       {"p1", "p2", "p2", "out"},
       p1 + merge_test::merging_line("p2", 266, classic_p(2).size()) +
           "File p2 repeats part 2 of the export, already merged from p2.\n"},
      {"classic: the first part of another export",
       {file("p1", classic_part()), file("q1", classic_part("data", another_date()))},
       {"p1", "q1", "out"},
       p1 + "part 2 (q1) belongs to another export than part 1: its header says it is part 1 "
            "of an export, where part 1 (p1) has another header\n"},
      {"Data Pump: a copy of the first part",
       {file("p1", pump_part()), file("copy", pump_part())},
       {"p1", "copy", "out"},
       p1 + "File copy repeats part 1 of the export, already merged from p1.\n"},
      {"classic: third part before the second",
       {file("p1", classic_part()), file("p2", classic_p(2)), file("p3", classic_p(3))},
       {"p1", "p3", "p2", "out"},
       p1 + "File p3 is part 3 of the export, but part 2 is due next.\n"},
      {"classic: second part missing",
       {file("p1", classic_part()), file("p3", classic_p(3))},
       {"p1", "p3", "out"},
       p1 + "File p3 is part 3 of the export, but part 2 is due next.\n"},
      {"Data Pump: second part first",
       {file("p1", pump_part()), file("p2", pump_p(2))},
       {"p2", "p1", "out"},
       "File p2 is part 2 of the export, but part 1 is due next.\n"},
      {"classic: second part first",
       {file("p1", classic_part()), file("p2", classic_p(2))},
       {"p2", "p1", "out"},
       "File p2 is part 2 of the export, but part 1 is due next.\n"},
      {"Data Pump: third part after the first",
       {file("p1", pump_part()), file("p2", pump_p(2)), file("p3", pump_p(3))},
       {"p1", "p3", "p2", "out"},
       p1 + "File p3 is part 3 of the export, but part 2 is due next.\n"},
      {"names shown as typed, in UTF-8",
       {file("p1", classic_part()),
        file("часть 2", classic_p2_of([](auto& h) { h.user_line = "DHR"; }))},
       {"p1", "часть 2", "out"},
       p1 + another_export("часть 2", "user HR", "user SCOTT")},
      {"first part a named pipe",
       {fifo("p1"), file("p2", pump_p(2))},
       {"p1", "p2", "out"},
       "File 'p1' cannot be read: it is a named pipe, not a dump part.\n"},
      {"later part a named pipe",
       {file("p1", pump_part()), fifo("p2")},
       {"p1", "p2", "out"},
       "File 'p2' cannot be read: it is a named pipe, not a dump part.\n"},
      {"later part a device",
       {file("p1", pump_part())},
       {"p1", "/dev/null", "out"},
       "File '/dev/null' cannot be read: it is a device, not a dump part.\n"},
      {"destination a named pipe",
       {file("p1", pump_part()), fifo("out")},
       {"p1", "out"},
       "Destination file already exists: out\n"},
  };
  return table;
}

TEST(PlumvaneErrors, EachPartThatDoesNotContinueTheExportIsRefused) {
  for (const auto& c : part_cases()) {
    SCOPED_TRACE(c.title);
    expect_refusal(c.inputs, c.args, c.expected);
  }
}

TEST(PlumvaneErrors, HelpGoesToStandardOutput) {
  // In the last one the option stands between two names that do not exist: help still wins over
  // the missing part.
  const std::vector<std::vector<std::string>> asked = {{"--help"}, {"-h"}, {"p1", "--help", "out"}};
  for (const auto& args : asked) {
    test_support::temp_dir dir;
    const auto result = merge_test::run_plumvane(dir.path(), args);
    // The text is the same as for too few arguments, but here it goes to standard output with exit
    // code 0.
    EXPECT_EQ(result.output, kUsage) << args[0];
    EXPECT_EQ(result.errors, "") << args[0];
    EXPECT_EQ(result.exit_code, 0) << args[0];
    EXPECT_TRUE(merge_test::folder_names(dir.path()).empty());
  }
}

// The expected text is the one for a small file of neither kind, without a progress line, so the
// refusal has to come before any copying starts.
TEST(PlumvaneErrors, HugeFirstPartWithoutBlanksIsRefused) {
  // 64 MiB of one word: the kind test must give up on its own bounds.
  expect_refusal({file("p1", std::string(64u << 20, 'A'))}, {"p1", "out"}, not_a_dump("p1"));
}

TEST(PlumvaneErrors, SecondRunDoesNotOverwriteTheFirstResult) {
  test_support::temp_dir dir;
  const std::string part = merge_test::pump_part("first");
  test_support::write_file(dir.file("p1"), part);
  ASSERT_EQ(merge_test::run_plumvane(dir.path(), {"p1", "out"}).exit_code, 0);
  // The part is changed between the runs, as an overwrite with equal bytes would go unnoticed by
  // the last check.
  test_support::write_file(dir.file("p1"), merge_test::pump_part("second"));
  const auto again = merge_test::run_plumvane(dir.path(), {"p1", "out"});
  EXPECT_EQ(again.errors, "Destination file already exists: out\n");
  EXPECT_EQ(again.exit_code, 255);
  EXPECT_EQ(test_support::read_file(dir.file("out")), part);
}

}  // namespace
