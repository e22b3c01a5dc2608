// The user's Abort, the end of the process and exhausted memory end a run
// wherever a Data Pump dump is being read: while its blocks are searched,
// while a table is opened, and while its metadata is parsed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oracle_dump/dump_stream.h"
#include "oracle_dump/dump_stream_buffer.h"
#include "oracle_dump/ora_dump_parser.h"
#include "tests/oracle_dump/catalogue_fixture.h"
#include "tests/oracle_dump/run_endings.h"
#include "tests/support/dumpgen_datapump.h"
#include "tests/support/dumpgen_pump_rows.h"

namespace {

using endings_test::failing_after_header;
using endings_test::failing_source;
using endings_test::run_ending;
using endings_test::run_endings;

// Table NOTES with rows over three read windows; its TABLE_T block comes
// after them, at the dump's end.
std::string pump_dump_larger_than_a_window() {
  dumpgen::pump_table notes;
  notes.name = "NOTES";
  notes.columns = {{"NOTE", 1, 1, "<LENGTH>4000</LENGTH><CHARSETID>873</CHARSETID>"}};
  std::string rows;
  const std::string row = dumpgen::pump_row({dumpgen::pump_text(std::string(250, 'n'))});
  while (rows.size() < 3 * dump_stream_buffer::default_window) rows += row;
  notes.partitions = {rows};
  return dumpgen::make_pump_dump({notes}).bytes;
}

using PumpDumpFile = endings_test::endings_fixture;

TEST_F(PumpDumpFile, EndingsOfTheRunPassThroughTheBlockSearch) {
  expect_endings_pass_the_scan(pump_dump_larger_than_a_window());
}

TEST_F(PumpDumpFile, EndingsOfTheRunPassThroughTableInitialisation) {
  const std::string bytes = pump_dump_larger_than_a_window();
  for (const run_ending& end : run_endings()) {
    SCOPED_TRACE(end.name);
    const std::function<void()>* failure = nullptr;
    auto file = reader.open(std::make_unique<failing_source>(bytes, failure), next_path());
    ASSERT_NE(file, nullptr);
    // Rows read since the opening leave the window far from the metadata,
    // so opening the table reads its block from the source again.
    file->get_stream()->clear();
    file->get_stream()->seekg(0);
    file->get_stream()->get();
    failure = &end.raise;
    EXPECT_TRUE(end.leaves([&] { file->get_table(L"NOTES", 0); }));
    failure = nullptr;
    // The dump stays usable for the next run.
    auto notes = file->get_table(L"NOTES", 0);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->get_schema().size(), 1u);
  }
}

// A parser that meets the ending at the document's first element.
class ending_parser : public ora_dump_parser {
 public:
  explicit ending_parser(const std::function<void()>& ending)
      : ora_dump_parser(false, false), m_ending(ending) {}
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override {
    ora_dump_parser::startElement(name, attributes);
    m_ending();
  }

 private:
  const std::function<void()>& m_ending;
};

TEST(PumpMetadata, EndingsOfTheRunPassThroughTheParse) {
  struct entry_point {
    const char* name;
    std::function<void(ora_dump_parser&, const std::string&)> parse;
  };
  const std::vector<entry_point> entry_points = {
      {"the catalogue pass",
       [](ora_dump_parser& parser, const std::string& xml) {
         parser.parse_database_objects(xml.data(), xml.size());
       }},
      {"a table description",
       [](ora_dump_parser& parser, const std::string& xml) {
         parser.parse_table_description(xml.data(), xml.size(), nullptr, nullptr);
       }},
  };
  const std::string xml = dumpgen::table_document("SCOTT", "EMP", {{"ID", 1, 2}});
  xml_platform platform;
  for (const entry_point& entry : entry_points) {
    for (const run_ending& end : run_endings()) {
      SCOPED_TRACE(std::string(entry.name) + ", " + end.name);
      ending_parser parser(end.raise);
      EXPECT_TRUE(end.leaves([&] { entry.parse(parser, xml); }));
    }
  }
}

}  // namespace
