// dumpgen: the rows of Data Pump dumps.
#include "tests/support/dumpgen_pump_rows.h"

#include <algorithm>
#include <stdexcept>

namespace dumpgen {

namespace {

// Keeps the low 8 bits, so a larger value wraps instead of failing: 256 gives 00. Sizes that must
// not wrap are checked by the callers before they get here.
char byte(unsigned value) { return static_cast<char>(value & 0xFF); }

// A size byte, or FE and a big-endian 16-bit size from 254 on.
std::string size_bytes(size_t size) {
  if (size > 0xFFFF) throw std::invalid_argument("a chunk holds at most 65535 bytes");
  // The one-byte form stops at 253 because FE announces the long form: 253 is written as FD, 254
  // as FE 00 FE.
  return size < 0xFE ? std::string(1, byte(static_cast<unsigned>(size)))
                     : "\xFE" + be16(static_cast<uint16_t>(size));
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += part;
  return out;
}

}  // namespace

/* Inline fields. */

std::string pump_field(const std::string& bytes) {
  // FE and FF in the place of a length byte mean a long text and NULL, so 253 is the largest
  // length a field can state.
  if (bytes.empty() || bytes.size() > 0xFD)
    throw std::invalid_argument("an inline field holds 1 to 253 bytes");
  return byte(static_cast<unsigned>(bytes.size())) + bytes;
}

std::string pump_null() { return "\xFF"; }

std::string pump_text(const std::string& text) {
  // Empty text goes to pump_field too and throws there; a NULL has to be asked for with pump_null.
  return text.size() <= 0xFD ? pump_field(text) : clob_chunks({text});
}

/* Rows. */

std::string pump_row(const std::vector<std::string>& fields, int count, uint8_t marker) {
  const std::string body = joined(fields);
  // The 4 covers the marker, the two length bytes and the count. One field "AB" gives a body of 3
  // bytes and the record 3C 00 07 01 02 41 42.
  const size_t length = 4 + body.size();
  if (length > 0xFFFF) throw std::invalid_argument("an ordinary row holds at most 65535 bytes");
  // A continuation header passed among the fields is an element like any other and would be
  // counted. A row given as field, header, field therefore needs an explicit count of 1, not the
  // default 3.
  const unsigned stored = count < 0 ? static_cast<unsigned>(fields.size()) : unsigned(count);
  return byte(marker) + be16(static_cast<uint16_t>(length)) + byte(stored) + body;
}

std::string pump_lob_row(uint8_t marker, uint8_t count, const std::vector<std::string>& fields,
                         const std::string& lobs) {
  // The count is written as given and not compared with the fields, since a row can continue past
  // its count.
  return std::string{byte(marker), byte(count)} + joined(fields) + lobs;
}

/* Continuation headers. */

std::string continue_18(uint8_t added, uint8_t d0, uint8_t d1, uint8_t d2) {
  return {byte(d0), byte(d1), byte(d2), byte(added)};
}

std::string continue_09(uint8_t added, const std::string& skipped) {
  // The field count is stored one higher here, unlike in rows 08 and 18. Two added fields after
  // skipped bytes "AB" give 02 03 02 41 42.
  return std::string{'\x02', byte(added + 1u), byte(static_cast<unsigned>(skipped.size()))} +
         skipped;
}

std::string continue_09_last_field(uint8_t added) { return {'\x06', byte(added + 1u)}; }

std::string continue_08(uint8_t added, bool limit_lobs) {
  // Built from a list of characters, so a leading 00 stays in the string; a C string literal would
  // end at it.
  return {limit_lobs ? '\x01' : '\x00', byte(added)};
}

std::string continue_08_last_field(uint8_t added) { return {'\x06', byte(added)}; }

/* The LOB section. */

std::string lob_chunks(const std::string& bytes, size_t chunk) {
  if (bytes.empty()) throw std::invalid_argument("a LOB value in chunks has bytes");
  // A chunk of 0 would keep the loop from advancing, and one above FFFF would not fit the 16-bit
  // size.
  chunk = std::clamp<size_t>(chunk, 1, 0xFFFF);
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    const std::string piece = bytes.substr(at, chunk);
    // The first chunk has no marker of its own. Ten bytes in chunks of 4 become 04 and 4 bytes, 03
    // 01 04 and 4 bytes, then 02 01 02 and the last 2.
    if (at > 0) out += at + chunk >= bytes.size() ? "\x02\x01" : "\x03\x01";
    out += size_bytes(piece.size()) + piece;
  }
  return out;
}

std::string pump_lob(const std::string& bytes, lob_header header, size_t chunk) {
  const std::string value = lob_chunks(bytes, chunk);
  switch (header) {
    case lob_header::plain: {
      const auto first = static_cast<unsigned char>(value[0]);
      // This tests the size byte of the first chunk, not the length of the value: ten bytes in
      // chunks of 4 start with 04 and are refused as well.
      if (first == 0x00 || first == 0x01 || first == 0x04 || first == 0x06 || first == 0xFF)
        throw std::invalid_argument("this size reads as a LOB header");
      return value;
    }
    case lob_header::prefix_01:
      return "\x01\x01" + value;
    case lob_header::last_04:
      return "\x04\x01" + value;
    case lob_header::prefix_06:
      return "\x06\x02" + value;
  }
  return value;
}

std::string null_lobs(uint8_t count, uint8_t first, uint8_t marker) {
  if (count == 0) throw std::invalid_argument("a NULL run has at least one LOB");
  // The parentheses of the second string repeat the marker, while the braces of the first list two
  // bytes. A count of 2 with the defaults gives 00 02 FF FF.
  return std::string{byte(first), byte(count)} + std::string(count, byte(marker));
}

std::string null_lob() { return "\xFF"; }

/* SDO_GEOMETRY. */

std::vector<std::string> geometry_fields(const pump_geometry& g, bool null) {
  // The explicit length keeps the zero byte. A NULL geometry replaces only this element; the five
  // numbers still follow, so the result has six elements either way.
  std::vector<std::string> out = {null ? std::string("\xFF") : std::string("\x01\x00", 2)};
  for (const std::string* number : {&g.gtype, &g.srid, &g.x, &g.y, &g.z})
    out.push_back(number->empty() ? pump_null() : pump_field(oracle_number(*number)));
  return out;
}

std::string geometry_image(const std::vector<std::string>& numbers) {
  std::string out("\x01\x01\x00\x00\x00", 5);
  // The long count has 32 bits, so size_bytes with its 16 does not fit here: 254 elements are
  // written as FE 00 00 00 FE.
  out += numbers.size() < 0xFE ? std::string(1, byte(static_cast<unsigned>(numbers.size())))
                               : "\xFE" + be32(static_cast<uint32_t>(numbers.size()));
  for (const std::string& number : numbers)
    out += number.empty() ? pump_null() : pump_field(oracle_number(number));
  return out;
}

std::vector<pump_column> geometry_columns(const std::string& name, int col_num) {
  std::vector<pump_column> out = {
      {name, col_num, 121,
       "<TYPEMD><SCHEMA_OBJ><OWNER_NAME>MDSYS</OWNER_NAME><NAME>SDO_GEOMETRY</NAME>"
       "</SCHEMA_OBJ></TYPEMD>"}};
  const struct {
    const char* name;
    int type_num;
  } parts[] = {{"SDO_GTYPE", 2}, {"SDO_SRID", 2},        {"SDO_POINT", 121},    {"X", 2},
               {"Y", 2},         {"SDO_ELEM_INFO", 123}, {"SDO_ORDINATES", 123}};
  // The increment comes before the use, so the column keeps col_num and the attributes follow it.
  // With col_num 3 they get 4 to 10, and the next column of the table must start at 11.
  for (const auto& part : parts) out.push_back({name + "." + part.name, ++col_num, part.type_num});
  return out;
}

/* Whole dumps. */

std::string pump_foreign_key(const std::string& name, const std::string& owner,
                             const std::string& table, const std::string& column) {
  const auto key_column = [&](const std::string& tag) {
    return "<" + tag + "><COL><COL_NUM>1</COL_NUM><NAME>" + column + "</NAME></COL></" + tag + ">";
  };
  // The names go into the XML unescaped, so they must not hold characters such as < or &.
  return "<CON2_LIST><CON2_LIST_ITEM><NAME>" + name +
         "</NAME><CONTYPE>4</CONTYPE><ENABLED>1</ENABLED><SCHEMA_OBJ><OWNER_NAME>" + owner +
         "</OWNER_NAME><NAME>" + table + "</NAME></SCHEMA_OBJ><SRC_COL_LIST>" +
         key_column("SRC_COL_LIST_ITEM") + "</SRC_COL_LIST><TGT_COL_LIST>" +
         key_column("TGT_COL_LIST_ITEM") + "</TGT_COL_LIST></CON2_LIST_ITEM></CON2_LIST>";
}

pump_dump make_pump_dump(const std::vector<pump_table>& tables, const datapump_header& header) {
  datapump_writer w(header);
  pump_dump dump;
  // One list per table, in the order of the input, must exist before the loops index it; a table
  // without partitions keeps an empty one.
  dump.partitions.resize(tables.size());
  size_t partitions = 0;
  for (const pump_table& t : tables) partitions = std::max(partitions, t.partitions.size());
  // Partitions are the outer loop, so the tables interleave: with two partitions in A and one in B
  // the order is A, B, A.
  for (size_t p = 0; p < partitions; ++p) {
    for (size_t i = 0; i < tables.size(); ++i) {
      const pump_table& t = tables[i];
      if (p >= t.partitions.size()) continue;
      pump_partition_offsets at;
      w.align(4096, 2);
      at.block = w.add_block(pump_block(strmtable_document(t.owner, t.name, t.columns),
                                        pump_form::eight_bit))
                     .start;
      w.align(8);
      at.rows = w.add_bytes(t.partitions[p]);
      // Taken before the next block is aligned, so the padding after the rows is not counted in.
      at.end = w.bytes().size();
      dump.partitions[i].push_back(at);
    }
  }
  // These blocks come after all row data, one per table, even for a table that has no partitions.
  for (const pump_table& t : tables) {
    w.align(4096, 2);
    w.add_block(pump_block(table_document(t.owner, t.name, t.columns, t.constraints),
                           pump_form::eight_bit_chunks, 873, 8132, 8132, 3));
  }
  dump.bytes = w.bytes();
  return dump;
}

}  // namespace dumpgen
