// Damaged rows and statements of classic dump tables: each fault gives its
// exact message, for that table, and nothing is read beyond the table.
// Also XMLTYPE and geometry values inside classic rows.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "oracle_dump/ora_dump_reader_th_factory.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/log_capture.h"

namespace {

namespace desc = dumpgen::desc_type;
using dumpgen::export_form;
using rows_test::failure_of;
using rows_test::read_rows;


// Table T (ID NUMBER, NAME VARCHAR2(20)) of a version 10 dump; the INSERT
// block and what follows it are the case's.
std::string dump_with(const std::function<void(dumpgen::statement_writer&)>& rows) {
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.table_marker("T");
  w.create_table("T", "\"ID\" NUMBER, \"NAME\" VARCHAR2(20)");
  rows(w);
  return w.bytes();
}

std::string descriptor() {
  return dumpgen::descriptor_block(export_form::v10, {{desc::number, 22}, {desc::varchar2, 20}});
}

std::string good_row(int n) {
  return dumpgen::row(export_form::v10, {dumpgen::cell(dumpgen::oracle_number(std::to_string(n))),
                                         dumpgen::cell("row " + std::to_string(n))});
}

void finish(dumpgen::statement_writer& w) {
  w.end_table();
  w.exit_trailer();
}

// A table whose rows are read until the first error: the rows read and
// that error.
struct read_result {
  size_t rows = 0;
  rows_test::failure error;
};

class RowErrors : public rows_test::rows_fixture {
 protected:
  read_result read_table(const std::string& bytes) {
    auto table = open_table(bytes, L"T");
    read_result result;
    result.error = failure_of([&] {
      for (table->reset(); !table->is_eof(); table->next()) {
        if (table->get_item1() == nullptr) throw tk_exception(std::string("null record"), 9);
        ++result.rows;
      }
    });
    return result;
  }

  rows_test::failure open_failure(const std::string& bytes) {
    return failure_of([&] { open_table(bytes, L"T"); });
  }
};

TEST_F(RowErrors, UnknownInsertColumn) {
  const read_result result = read_table(dump_with([](dumpgen::statement_writer& w) {
    dumpgen::insert_block(w, "T", "\"ID\", \"NOTE\"", descriptor(), {good_row(1)});
    finish(w);
  }));
  EXPECT_EQ(result.rows, 0u);
  EXPECT_EQ(result.error.message, "Unknown field name has been found in INSERT statement: NOTE");
  EXPECT_EQ(result.error.kind, tk_error);
}

// A table exported in blocks (one per partition) whose blocks hold no row
// at the start, between others or at the end: every row of the other
// blocks is still read, and an empty block is no row.
TEST_F(RowErrors, EmptyBlocksKeepTheRowsOfTheOthers) {
  const std::vector<std::vector<std::vector<std::string>>> cases = {
      {{}, {good_row(1), good_row(2)}},
      {{}, {}, {good_row(1)}, {}, {good_row(2)}},
      {{good_row(1)}, {}, {good_row(2)}, {}},
  };
  for (const auto& blocks : cases) {
    SCOPED_TRACE(blocks.size());
    const read_result result = read_table(dump_with([&](dumpgen::statement_writer& w) {
      for (const auto& rows : blocks) dumpgen::insert_block(w, "T", "\"ID\", \"NAME\"", descriptor(), rows);
      finish(w);
    }));
    EXPECT_EQ(result.error.message, "");
    EXPECT_EQ(result.rows, 2u);
  }
}

TEST_F(RowErrors, ValuesPastTheEnd) {
  struct end_case {
    const char* name;
    std::string last_row;  // the dump ends with it
  };
  const end_case cases[] = {
      {"length word", dumpgen::cell(dumpgen::oracle_number("2")) + dumpgen::le16(15) + "short"},
      {"4-byte length",
       dumpgen::cell(dumpgen::oracle_number("2")) + dumpgen::long_length_cell("abc", 0xFFFFFFF0u)},
      {"cut length word", dumpgen::cell(dumpgen::oracle_number("2")) + "\x05"},
  };
  for (const end_case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::allocation_scope memory;
    const std::string bytes = dump_with([&](dumpgen::statement_writer& w) {
      w.insert("T", "\"ID\", \"NAME\"");
      w.raw(descriptor() + good_row(1) + c.last_row);
    });
    const read_result result = read_table(bytes);
    EXPECT_EQ(result.rows, 1u);
    EXPECT_EQ(result.error.message,
              "The row at byte " + std::to_string(bytes.size() - c.last_row.size()) +
                  " runs past the end of the dump file at byte " + std::to_string(bytes.size()) +
                  ": the dump was cut short or the row is damaged, and the rows after it are "
                  "lost.");
    EXPECT_EQ(result.error.kind, tk_continuable);
    EXPECT_LT(memory.largest(), size_t{1} << 20);
  }
}

TEST_F(RowErrors, RowsRunningIntoTheNextStatement) {
  // The end marker FF FF is missing: the next statement's text follows the
  // last row, and is never read as a row.
  uint64_t third = 0;
  uint64_t next = 0;
  const read_result result = read_table(dump_with([&](dumpgen::statement_writer& w) {
    w.insert("T", "\"ID\", \"NAME\"");
    third = w.raw(descriptor() + good_row(1) + good_row(2)).end;
    w.raw("\n");
    next = w.create_table("NEXT", "\"X\" NUMBER").line;
    finish(w);
  }));
  EXPECT_EQ(result.rows, 2u);
  EXPECT_EQ(result.error.message, "The row at byte " + std::to_string(third) +
                                      " is damaged: it runs past the end of its table's rows at "
                                      "byte " +
                                      std::to_string(next) +
                                      ", and the rows after it cannot be read.");
  EXPECT_EQ(result.error.kind, tk_continuable);
}

TEST_F(RowErrors, EmptyColumnListOfTheFirstInsert) {
  test_support::log_capture log(3);
  const rows_test::failure failure = open_failure(dump_with([](dumpgen::statement_writer& w) {
    w.line("INSERT INTO \"T\" () VALUES ()");
    w.raw(descriptor() + good_row(1) + "\xFF\xFF\n");
    finish(w);
  }));
  EXPECT_EQ(failure.message, "Cannot parse the list of fields in the INSERT statement");
  EXPECT_NE(log.text().find("The exception occured during a tableinitialization.\n"),
            std::string::npos);
}

TEST_F(RowErrors, TablesThatCannotOpen) {
  struct open_case {
    const char* name;
    std::function<void(dumpgen::statement_writer&)> rows;
    std::string message;
    int kind;
  };
  uint64_t descriptor_at = 0;
  const open_case cases[] = {
      {"INSERT without VALUES (",
       [](dumpgen::statement_writer& w) {
         w.line("INSERT INTO \"T\" (\"ID\", \"NAME\") VALUS (:1, :2)");
         w.raw(descriptor() + good_row(1) + "\xFF\xFF\n");
       },
       "Failed to initialize table", tk_error},
      {"descriptor count mismatch",
       [&](dumpgen::statement_writer& w) {
         // Two columns, an extra description that claims three.
         std::string descriptor =
             dumpgen::descriptor_block(export_form::v10, {{desc::number, 22}, {desc::blob, 4000}});
         descriptor[10] = 3;
         w.insert("T", "\"ID\", \"NAME\"");
         descriptor_at = w.raw(descriptor + good_row(1) + "\xFF\xFF\n").start;
       },
       "The column descriptions at byte {at} are damaged: they count 3 columns where the block "
       "has 2, so the rows that follow cannot be read.",
       tk_continuable},
  };
  for (const open_case& c : cases) {
    SCOPED_TRACE(c.name);
    const rows_test::failure failure = open_failure(dump_with([&](dumpgen::statement_writer& w) {
      c.rows(w);
      finish(w);
    }));
    std::string message = c.message;
    const size_t at = message.find("{at}");
    if (at != std::string::npos) message.replace(at, 4, std::to_string(descriptor_at + 10));
    EXPECT_EQ(failure.message, message);
    EXPECT_EQ(failure.kind, c.kind);
  }
}

TEST_F(RowErrors, ColumnsOfTheSameNameInAnotherCase) {
  // "ID" and "id" are two columns; each gets its own values.
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.create_table("T", "\"ID\" NUMBER, \"id\" VARCHAR2(20)");
  dumpgen::insert_block(
      w, "T", "\"id\", \"ID\"",
      dumpgen::descriptor_block(export_form::v10, {{desc::varchar2, 20}, {desc::number, 22}}),
      {dumpgen::row(export_form::v10,
                    {dumpgen::cell("lower"), dumpgen::cell(dumpgen::oracle_number("5"))})});
  finish(w);
  auto table = open_table(w.bytes(), L"T");
  EXPECT_EQ(read_rows(*table), (std::vector<std::vector<std::string>>{{"5", "lower"}}));
}

// A column named twice in the INSERT statement (another name damaged into
// it) keeps its first value; the others are read past, whatever they hold,
// and the rows read on. The table reports it once, with the columns left
// empty, as a loss.
TEST_F(RowErrors, AColumnNamedTwiceKeepsItsFirstValue) {
  using cells = std::vector<std::string>;
  using rows = std::vector<std::vector<std::string>>;
  const auto number = [](int n) { return dumpgen::cell(dumpgen::oracle_number(std::to_string(n))); };
  const auto text = [](int n) { return dumpgen::cell("row " + std::to_string(n)); };
  const char* const two_columns = "\"ID\" NUMBER, \"NAME\" VARCHAR2(20)";
  struct twice_case {
    const char* table;
    const char* names;
    std::vector<dumpgen::column_descriptor> types;
    std::function<cells(int)> row;
    rows read;
    const char* report;
  };
  const twice_case cases[] = {
      {two_columns, "\"ID\", \"NAME\", \"NAME\"",
       {{desc::number, 22}, {desc::varchar2, 20}, {desc::varchar2, 20}},
       [&](int n) { return cells{number(n), text(n), dumpgen::cell("again")}; },
       {{"1", "row 1"}, {"2", "row 2"}},
       "Table 'T': its INSERT statement names column 'NAME' more than once, and in every row "
       "the values after the first are dropped."},
      {two_columns, "\"ID\", \"ID\", \"NAME\"",
       {{desc::number, 22}, {desc::number, 22}, {desc::varchar2, 20}},
       [&](int n) { return cells{number(n), number(n + 7), text(n)}; },
       {{"1", "row 1"}, {"2", "row 2"}},
       "Table 'T': its INSERT statement names column 'ID' more than once, and in every row "
       "the values after the first are dropped."},
      {two_columns, "\"ID\", \"NAME\", \"id\"",
       {{desc::number, 22}, {desc::varchar2, 20}, {desc::number, 22}},
       [&](int n) { return cells{number(n), text(n), dumpgen::null_cell()}; },
       {{"1", "row 1"}, {"2", "row 2"}},
       "Table 'T': its INSERT statement names column 'id' more than once, and in every row "
       "the values after the first are dropped."},
      {"\"ID\" NUMBER, \"NAME\" VARCHAR2(20), \"NOTE\" VARCHAR2(9), \"CODE\" NUMBER",
       "\"ID\", \"ID\", \"ID\", \"NAME\", \"NAME\"",
       {{desc::number, 22}, {desc::number, 22}, {desc::number, 22}, {desc::varchar2, 20},
        {desc::varchar2, 20}},
       [&](int n) { return cells{number(n), number(8), number(9), text(n), text(n + 5)}; },
       {{"1", "row 1", "NULL", "NULL"}, {"2", "row 2", "NULL", "NULL"}},
       "Table 'T': its INSERT statement names columns 'ID' and 'NAME' more than once, and in "
       "every row the values after the first are dropped; columns 'NOTE' and 'CODE', which it "
       "does not name, are left empty."},
  };
  for (const twice_case& c : cases) {
    SCOPED_TRACE(c.names);
    dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
    w.create_table("T", c.table);
    dumpgen::insert_block(w, "T", c.names, dumpgen::descriptor_block(export_form::v10, c.types),
                          {dumpgen::row(export_form::v10, c.row(1)),
                           dumpgen::row(export_form::v10, c.row(2))});
    finish(w);
    auto table = open_table(w.bytes(), L"T");
    std::vector<std::string> reports;
    table->on_read_report = [&](const tk_exception& report, bool of_row) {
      reports.push_back(std::string(of_row ? "row: " : "") + report.what());
    };
    EXPECT_EQ(read_rows(*table), c.read);
    EXPECT_EQ(reports, std::vector<std::string>{c.report});
  }
}

TEST_F(RowErrors, XmlTypeValues) {
  read_bytes(dumpgen::classic_header_bytes(dumpgen::header_for(export_form::v10)));
  auto handler = ora_dump_reader_th_factory::create_token_handler(reader, 0, 10, "");
  std::istringstream four(std::string("\x00\x01\x02\x03", 4));
  EXPECT_EQ(rows_test::describe(handler->get_xmltype_value(four, 4, 873)), "");
  std::istringstream xml(dumpgen::xmltype_value("<a/>") + std::string(1, '\0') + "tail");
  EXPECT_EQ(rows_test::describe(handler->get_xmltype_value(xml, 17, 873)), "<a/>");
}

TEST_F(RowErrors, XmlTypeAndGeometryInRows) {
  // A geometry value of W bytes is passed over (read as NULL) and the next
  // column is read from just after it.
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.create_table("T",
                 "\"ID\" NUMBER, \"SHAPE\" \"MDSYS\".\"SDO_GEOMETRY\", \"DOC\" XMLTYPE, "
                 "\"NAME\" VARCHAR2(20)");
  const std::string geometry(37, '\x11');
  dumpgen::insert_block(
      w, "T", "\"ID\", \"SHAPE\", \"DOC\", \"NAME\"",
      dumpgen::descriptor_block(
          export_form::v10,
          {{desc::number, 22}, {desc::named, 1}, {58, 4000}, {desc::varchar2, 20}}),
      {dumpgen::row(export_form::v10,
                    {dumpgen::cell(dumpgen::oracle_number("1")), dumpgen::cell(geometry),
                     dumpgen::cell(dumpgen::xmltype_value("<a/>")), dumpgen::cell("after")})});
  finish(w);
  auto table = open_table(w.bytes(), L"T");
  EXPECT_EQ(read_rows(*table),
            (std::vector<std::vector<std::string>>{{"1", "NULL", "<a/>", "after"}}));
}

}  // namespace
