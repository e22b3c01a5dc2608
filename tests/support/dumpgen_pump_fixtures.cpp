// dumpgen: the Data Pump tables that the row tests read back and the fuzz
// target starts from.
#include "tests/support/dumpgen_pump_fixtures.h"

#include <cstdio>

namespace dumpgen {

namespace {

namespace marker = pump_marker;

// Every numeric cell in these tables is built here from decimal text, so the digits a test expects
// are the digits that went in.
std::string number(const std::string& decimal) { return pump_field(oracle_number(decimal)); }
std::string text(const char* charset, int length) {
  return "<LENGTH>" + std::to_string(length) + "</LENGTH><CHARSETID>" + charset + "</CHARSETID>";
}
const std::string kInt = "<PRECISION_NUM>9</PRECISION_NUM>";

// A double as the cell text shows it.
std::string double_text(double value) {
  // "%.16e" writes one digit before the point and 16 after it, the 17 that tell any two doubles
  // apart: -2.5 becomes -2.5000000000000000e+00. The longest finite value takes 24 characters, so
  // 40 is ample.
  char text[40];
  std::snprintf(text, sizeof text, "%.16e", value);
  return text;
}

/* Every scalar type; row n is NULL in column n (NULLs move along the row),
 * and a VARCHAR2(4000) column holds short and long values. */
pump_fixture_table scalars(bool compact) {
  pump_fixture_table t;
  t.table.name = "SCALARS";
  t.table.columns = {
      {"ID", 1, 2, kInt},
      {"AMOUNT", 2, 2, "<PRECISION_NUM>10</PRECISION_NUM><SCALE>2</SCALE>"},
      {"RATIO", 3, 2},
      {"NAME", 4, 1, text("873", 30)},
      {"NATIONAL", 5, 1, text("2000", 40)},
      {"CODE", 6, 96, text("873", 5)},
      {"BORN", 7, 12},
      {"STAMP", 8, 180, "<SCALE>6</SCALE>"},
      {"ZONED", 9, 181, "<SCALE>6</SCALE>"},
      {"SPAN", 10, 183},
      {"AGE", 11, 182},
      {"BF", 12, 100},
      {"BD", 13, 101},
      {"BYTES", 14, 23, "<LENGTH>16</LENGTH>"},
      {"NOTE", 15, 1, text("873", 4000)},
      {"TAIL", 16, 2, kInt},
  };
  // With 16 rows for 16 columns, each column is NULL in exactly one row. A new column needs one
  // more row in the loop below, or it is never NULL.
  const size_t columns = t.table.columns.size();
  std::string partition;
  for (int n = 0; n < 16; ++n) {
    const std::string tag = std::to_string(n);
    // Pads the day to two digits for the expected dates: n = 8 gives "09", n = 9 gives "10".
    const std::string day = (n < 9 ? "0" : "") + std::to_string(n + 1);
    // The long notes have 260 + n characters, so their length does not fit in one byte. They fall
    // on rows 0, 3, 6, 9, 12 and 15, or on rows 0 and 8 when compact; none is row 14, where NOTE
    // is NULL.
    const std::string note = n % (compact ? 8 : 3) == 0 ? std::string(260 + n, 'x') : "note " + tag;
    struct cell {
      std::string field, expected;
    };
    // One entry per column, in the order of t.table.columns, pairing the stored bytes with the
    // text they must read back as. CODE is zero-filled to its five characters (n = 7 gives
    // "C007Z"). The zoned timestamp is expected as the clock time passed in, without its zone. The
    // binary floats use fractions that are exact in binary, so a float widened to double prints
    // the same digits.
    std::vector<cell> cells = {
        {number(std::to_string(10 * n + 7)), std::to_string(10 * n + 7)},
        {number(tag + ".25"), tag + ".25"},
        {number("0.5"), "0.5"},
        {pump_text("name ü " + tag), "name ü " + tag},
        {pump_field(utf16be("ñandú " + tag)), "ñandú " + tag},
        {pump_field("C" + std::string(3 - tag.size(), '0') + tag + "Z"),
         "C" + std::string(3 - tag.size(), '0') + tag + "Z"},
        {pump_field(oracle_date(1999, 12, n + 1, 23, 59, 58)), "1999-12-" + day + " 23:59:58"},
        {pump_field(oracle_timestamp(2020, 5, n + 1, 1, 2, 3, 500000000)),
         "2020-05-" + day + " 01:02:03.500000"},
        {pump_field(oracle_timestamp(2021, 6, n + 1, 4, 5, 6, 250000000, true, "\x16\x3C")),
         "2021-06-" + day + " 04:05:06.250000"},
        {pump_field(oracle_interval_ds(n, 4, 5, 6, 700000000)), tag + " 04:05:06.700000"},
        {pump_field(oracle_interval_ym(n, 3)), tag + "-03"},
        {pump_field(oracle_binary_float(-2.5f)), double_text(-2.5)},
        {pump_field(oracle_binary_double(n + 0.125)), double_text(n + 0.125)},
        {pump_field(std::string("\x00\xFF", 2) + static_cast<char>(n)),
         hex(std::string("\x00\xFF", 2) + static_cast<char>(n))},
        {pump_text(note), note},
        {number(tag), tag},
    };
    // Replaces the finished cell, field and expected text together, so the two stay in step. In
    // row 0 this is the ID itself, so that row cannot be looked up by its ID.
    cells[n % columns] = {pump_null(), "NULL"};
    std::vector<std::string> fields;
    std::vector<std::string> expected;
    for (const cell& c : cells) {
      fields.push_back(c.field);
      expected.push_back(c.expected);
    }
    partition += pump_row(fields);
    t.expected.push_back(expected);
  }
  t.table.partitions = {partition};
  return t;
}

/* Two partitions, rows 1-6 and 7-14, the second also after another table. */
pump_fixture_table parted() {
  pump_fixture_table t;
  t.table.name = "PARTED";
  t.table.columns = {{"ID", 1, 2, kInt}, {"LABEL", 2, 1, text("873", 20)}};
  // Both partitions must exist before the loop appends to them by index.
  t.table.partitions.resize(2);
  for (int n = 1; n <= 14; ++n) {
    const std::string label = "row " + std::to_string(n);
    t.table.partitions[n <= 6 ? 0 : 1] += pump_row({number(std::to_string(n)), pump_text(label)});
    // The expected rows form one list over both partitions, so rows 7 to 14 must be read after
    // rows 1 to 6.
    t.expected.push_back({std::to_string(n), label});
  }
  return t;
}

/* LOB rows: BLOBs, CLOBs in UTF-16 (873) and in code page 1252 (178), every
 * header form, NULL runs, chunked values. */
pump_fixture_table lobs(bool compact) {
  pump_fixture_table t;
  t.table.name = "LOBS";
  t.table.columns = {{"ID", 1, 2, kInt},
                     {"PIC", 2, 113},
                     {"DOC", 3, 112, text("873", 4000)},
                     {"MEMO", 4, 112, text("178", 4000)},
                     {"X1", 5, 113},
                     {"X2", 6, 113},
                     {"X3", 7, 113}};
  std::string big;
  // The bytes run through 0 to 250 and repeat every 251. Neither 256 nor 8000 is a multiple of
  // 251, so neighbouring chunks differ and one that is lost, doubled or swapped with its neighbour
  // shows up in the comparison.
  for (int i = 0; i < (compact ? 600 : 20000); ++i) big += static_cast<char>(i * 7 % 251);
  std::string long_doc;
  // Gives 134 characters when compact and 710 otherwise, which is 268 and 1420 bytes in UTF-16:
  // both are more than a one-byte length can hold.
  for (int i = 0; i < (compact ? 12 : 60); ++i) long_doc += "zeile " + std::to_string(i) + " ü; ";
  // Only the ID is an inline field, hence the count of 1; the LOB values follow the row's fields.
  auto row = [](int id, const std::string& lobs) {
    return pump_lob_row(marker::lob08, 1, {number(std::to_string(id))}, lobs);
  };
  // Each row supplies six LOB values, one for each column after ID and in column order; one too
  // few or too many would shift all that follows. Row 2, for example, has three NULLs for PIC, DOC
  // and MEMO, then X1, a NULL for X2, and X3. Literals with a zero byte are given an explicit
  // length, since the string would otherwise end there.
  t.table.partitions = {row(1, pump_lob(std::string("pic\x00\x01", 5), lob_header::prefix_01) +
                                   pump_lob(utf16be("doc ü €"), lob_header::prefix_01) +
                                   pump_lob("caf\xE9 \x80", lob_header::prefix_01) + null_lobs(3)) +
                        row(2, null_lobs(3) + pump_lob("plain bytes", lob_header::plain) +
                                   null_lob() +
                                   pump_lob(std::string(600, 'L'), lob_header::last_04, 256)) +
                        row(3, pump_lob(big, lob_header::prefix_06, compact ? 256 : 8000) +
                                   pump_lob(utf16be(long_doc), lob_header::plain) + null_lob() +
                                   null_lobs(3, 0x04, 0x00)) +
                        row(4, null_lobs(6, 0x04))};
  // BLOBs are expected as hex and CLOBs as UTF-8, whatever their stored charset: bytes E9 and 80
  // of MEMO in row 1 come back as é and €.
  t.expected = {
      {"1", hex(std::string("pic\x00\x01", 5)), "doc ü €", "café €", "NULL", "NULL", "NULL"},
      {"2", "NULL", "NULL", "NULL", hex("plain bytes"), "NULL", hex(std::string(600, 'L'))},
      {"3", hex(big), long_doc, "NULL", "NULL", "NULL", "NULL"},
      {"4", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
  };
  return t;
}

/* Rows in pieces: continued with more fields after the header of a 09, 18,
 * 19 or 08 row, or with the rest of the last field (09, 08). */
pump_fixture_table split() {
  pump_fixture_table t;
  t.table.name = "SPLIT";
  t.table.columns = {{"ID", 1, 2, kInt},
                     {"A", 2, 1, text("873", 40)},
                     {"B", 3, 1, text("873", 40)},
                     {"C", 4, 2, kInt}};
  // The count given with each row covers only the fields before the continuation, and the count in
  // the continuation covers those after it. Row 1 has 2 (ID, A) and then 2 (B, C). It must be
  // passed by hand, because the list also holds the continuation header and so has five entries or
  // more. In row 2 "world" completes A and is not counted, while in row 7 "again" is, which makes
  // 3.
  t.table.partitions = {
      pump_lob_row(marker::split09, 2,
                   {number("1"), pump_text("first"), continue_09(2, std::string("\x00\x01\x02", 3)),
                    pump_text("second"), number("11")}) +
      pump_lob_row(marker::split09, 2,
                   {number("2"), pump_text("hello "), continue_09_last_field(2), pump_text("world"),
                    pump_text("third"), number("22")}) +
      pump_row({number("3"), pump_text("x"), pump_text("y"), number("33")}) +
      pump_row({number("4"), pump_text("p"), continue_18(2), pump_text("q"), number("44")}, 2,
               marker::more18) +
      pump_row(
          {number("5"), pump_text("r"), continue_18(2, 0x3C, 0x03), pump_text("s"), number("55")},
          2, marker::more19) +
      pump_lob_row(marker::lob08, 2,
                   {number("6"), pump_text("t"), continue_08(2), pump_text("u"), number("66")}) +
      // The continued piece counts as a field of the row.
      pump_lob_row(marker::lob08, 2,
                   {number("7"), pump_text("hello "), continue_08_last_field(3), pump_text("again"),
                    pump_text("v"), number("77")})};
  // A row in pieces still gives four cells. A split value is joined with nothing added: the space
  // in "hello world" comes from its first piece.
  t.expected = {{"1", "first", "second", "11"}, {"2", "hello world", "third", "22"},
                {"3", "x", "y", "33"},          {"4", "p", "q", "44"},
                {"5", "r", "s", "55"},          {"6", "t", "u", "66"},
                {"7", "hello again", "v", "77"}};
  return t;
}

/* SDO_GEOMETRY: a point in SDO_POINT, a polygon with a hole in its arrays. */
pump_fixture_table shapes() {
  pump_fixture_table t;
  t.table.name = "SHAPES";
  t.table.columns = {{"ID", 1, 2, kInt}};
  // The geometry is stored as several columns but read back as one, so each expected row below has
  // just three cells: ID, shape and name.
  for (const pump_column& c : geometry_columns("SHAPE", 2)) t.table.columns.push_back(c);
  t.table.columns.push_back({"NAME", 10, 1, text("873", 20)});
  // Builds a row from the ID, the inline geometry fields and the name, followed by the two LOB
  // values for the element and ordinate arrays. The field count is taken from the list and must
  // fit in one byte.
  auto row = [](const std::string& id, const pump_geometry& g, const std::string& name,
                const std::string& lobs, bool null = false) {
    std::vector<std::string> fields = {number(id)};
    for (const std::string& f : geometry_fields(g, null)) fields.push_back(f);
    fields.push_back(pump_text(name));
    return pump_lob_row(marker::lob08, static_cast<uint8_t>(fields.size()), fields, lobs);
  };
  // Triplets of 1-based start, ring type and interpretation. The outer ring starts at ordinate 1
  // and takes 10 numbers (5 points), so the hole starts at 11 and takes the remaining 8 (4
  // points). Changing the first ring's points means changing that 11 too.
  const std::vector<std::string> elem_info = {"1", "1003", "1", "11", "2003", "1"};
  const std::vector<std::string> ordinates = {"0", "0", "10", "0", "10", "10", "0", "10", "0",
                                              "0", "2", "2",  "4", "2",  "4",  "4", "2",  "2"};
  t.table.partitions = {
      row("1", {"2001", "", "1.5", "2.25", ""}, "point", null_lob() + null_lob()) +
      row("2", {"2003", "8307", "", "", ""}, "holed",
          pump_lob(geometry_image(elem_info), lob_header::prefix_01) +
              pump_lob(geometry_image(ordinates), lob_header::last_04)) +
      row("3", {}, "null shape", null_lob() + null_lob(), true) +
      row("4", {"2001", "", "-3", "4", ""}, "last", null_lobs(2, 0x04, 0x00))};
  // The space after the hole's opening parenthesis is part of the expected text.
  t.expected = {{"1", "POINT (1.5 2.25)", "point"},
                {"2", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), ( 2 2, 4 2, 4 4, 2 2))", "holed"},
                {"3", "NULL", "null shape"},
                {"4", "POINT (-3 4)", "last"}};
  return t;
}

/* XMLTYPE: text (873, UTF-16 in chunks) and binary (charset 0) values in
 * 0C rows, each after its row's inline fields. */
pump_fixture_table xml_docs(bool compact) {
  pump_fixture_table t;
  t.table.name = "XMLDOCS";
  t.table.columns = {{"ID", 1, 2, kInt},
                     {"DOC", 2, 58, "<CHARSETID>873</CHARSETID>"},
                     {"BIN", 3, 58, "<CHARSETID>0</CHARSETID>"}};
  std::string doc = "<doc>";
  // The document comes to 203 characters when compact and 1001 otherwise, so 406 or 2002 bytes in
  // UTF-16.
  for (int i = 0; i < (compact ? 8 : 40); ++i)
    doc += "<item n=\"" + std::to_string(i) + "\">grüße</item>";
  doc += "</doc>";
  const std::string wide = utf16be(doc);
  // The first chunk in the 2-byte form, then chunks after 03 00 and 06 00.
  const size_t chunk = compact ? 100 : 500;
  // The pieces are 100, 100 and 206 bytes when compact, else 500, 500 and 1002. The document must
  // stay longer than two chunks, or the last length wraps around; an even chunk size keeps each
  // UTF-16 unit whole.
  const std::string chunked = "\xFE" + be16(static_cast<uint16_t>(chunk)) + wide.substr(0, chunk) +
                              std::string("\x03\x00\xFE", 3) + be16(static_cast<uint16_t>(chunk)) +
                              wide.substr(chunk, chunk) + std::string("\x06\x00\xFE", 3) +
                              be16(static_cast<uint16_t>(wide.size() - 2 * chunk)) +
                              wide.substr(2 * chunk);
  // The value ends in FF, the byte that alone stands for NULL in the rows below, so a reader must
  // go by the length and not search for that byte.
  const std::string binary("\x9F\x01\x00\x42\xFF", 5);
  auto row = [](const std::string& id, const std::string& values) {
    // The count is 3 although one field is inline: unlike in the LOB rows above, the two XML
    // values are counted as well.
    return pump_lob_row(marker::lob0c, 3, {number(id)}, values);
  };
  const std::string short_doc = utf16be("<a/>");
  t.table.partitions = {row("1", pump_field(short_doc) + pump_field(binary)) +
                        row("2", chunked + "\xFF") + row("3", "\xFF" + pump_field(binary))};
  t.expected = {{"1", "<a/>", hex(binary)}, {"2", doc, "NULL"}, {"3", "NULL", hex(binary)}};
  return t;
}

}  // namespace

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "0x";
  // The unsigned type matters: a signed char of 0x80 or more would shift to a negative index. Byte
  // E9 gives "E9", and empty input gives just "0x".
  for (const unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// The order here is the order of the tables in the dump, so tests that pair tables by index depend
// on it.
std::vector<pump_fixture_table> pump_fixture_tables(bool compact) {
  return {scalars(compact), parted(), lobs(compact), split(), shapes(), xml_docs(compact)};
}

// Uses the full-length values, not the compact ones; a test comparing cells must take its expected
// rows from the same setting.
pump_dump pump_fixture_dump() {
  std::vector<pump_table> tables;
  for (const pump_fixture_table& t : pump_fixture_tables()) tables.push_back(t.table);
  return make_pump_dump(tables);
}

}  // namespace dumpgen
