// The row data of a synthetic classic dump.
#include "tests/support/dumpgen_rows.h"

#include <stdexcept>

namespace dumpgen {

namespace {

// The length is given because the last byte is 00, which would otherwise end the literal after
// three bytes.
const std::string kCharForm("\x69\x03\x01\x00", 4);  // character set 873, form 1

bool is_character(uint16_t type) { return type == desc_type::varchar2 || type == desc_type::char_; }

bool is_object(uint16_t type) { return type == 58 || type == 121 || type == 122 || type == 123; }

bool is_lob(uint16_t type) {
  return type == desc_type::clob || type == desc_type::blob || type == desc_type::bfile;
}

bool has_extra(export_form form, uint16_t type) {
  // Type v10 adds BFILE and the object types 58, 122 and 123 to the set below. descriptor_block
  // asks only for v9 and v10, so the last line serves v9.
  if (form == export_form::v10) return is_lob(type) || is_object(type);
  return type == desc_type::clob || type == desc_type::blob || type == desc_type::named;
}

std::string pairs(export_form form, const std::vector<column_descriptor>& columns) {
  std::string out = le16(static_cast<uint16_t>(columns.size()));
  for (const column_descriptor& column : columns) {
    out += le16(column.type) + le16(column.size);
    // One VARCHAR2 of size 10 gives 01 00, 01 00 0A 00 in version 7; the later forms append 69 03
    // 01 00 to the pair.
    if (form != export_form::v7 && is_character(column.type)) out += kCharForm;
    if ((form == export_form::v9 || form == export_form::v10) && column.type == desc_type::clob)
      out += le16(column.charset) + std::string("\x01\x00", 2);
  }
  return out;
}

std::string extra_descriptions(const std::vector<column_descriptor>& columns) {
  std::string out = le16(static_cast<uint16_t>(columns.size()));
  for (const column_descriptor& column : columns) {
    if (is_object(column.type)) {
      // Each text follows its own length byte, so the last one is written as 01 01.
      for (const char* text : {"MDSYS", "SDO_GEOMETRY", "\x01"}) {
        const std::string bytes(text);
        out += static_cast<char>(bytes.size()) + bytes;
      }
    } else if (is_lob(column.type)) {
      out += std::string("\x00\x01", 2) + "\x04" + "LOB1";
    } else {
      // A column without a description still gets an entry, because entries are matched to columns
      // by position alone.
      out += std::string("\x00\x00\x00", 3);
    }
  }
  return out;
}

}  // namespace

std::string version_word(export_form form) {
  switch (form) {
    case export_form::v7:
      return "EXPORT:V07.03.04";
    case export_form::v8_0_5:
      return "EXPORT:V08.00.05";
    case export_form::v8_0_6:
      return "EXPORT:V08.00.06";
    case export_form::v8_1:
      return "EXPORT:V08.01.07";
    case export_form::v9:
      return "EXPORT:V09.02.00";
    case export_form::v10:
      return "EXPORT:V10.02.01";
  }
  return std::string();
}

classic_header header_for(export_form form) {
  classic_header header;
  header.version_word = version_word(form);
  header.has_charsets = form != export_form::v7;
  header.part_flag = 32;
  return header;
}

const std::vector<classic_version>& damage_case_versions() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The v12 and v19 entries share the framing of v10 and differ only in their version word.
  static const std::vector<classic_version> versions = {
      {"v8", export_form::v8_1, "EXPORT:V08.01.07"},
      {"v10", export_form::v10, "EXPORT:V10.02.01"},
      {"v12", export_form::v10, "EXPORT:V12.01.00"},
      {"v19", export_form::v10, "EXPORT:V19.00.00"},
  };
  return versions;
}

classic_header header_for(const classic_version& version) {
  classic_header header = header_for(version.form);
  // Must come after the call above, which fills in the word of the form: for v19 that would be the
  // one of version 10.
  header.version_word = version.word;
  return header;
}

bool has_lob_section(export_form form) {
  // v8_0_5 rows have the section and v8_0_6 rows do not, although descriptor_block writes the same
  // block for both.
  return form != export_form::v7 && form != export_form::v8_0_6;
}

std::string descriptor_block(export_form form, const std::vector<column_descriptor>& columns,
                             uint16_t skip_flag) {
  std::string out = pairs(form, columns);
  switch (form) {
    case export_form::v7:
      for (const column_descriptor& column : columns) {
        // Returns at the first match, so the 16 bytes are written once, however many columns have
        // this type.
        if (column.type == 871) return out + std::string(16, '\x07');
      }
      return out;
    case export_form::v8_0_5:
    case export_form::v8_0_6:
    case export_form::v8_1: {
      uint16_t lobs = 0;
      for (const column_descriptor& column : columns) lobs += is_lob(column.type) ? 1 : 0;
      out += le16(lobs);
      if (form == export_form::v8_1) out += le16(skip_flag);
      // Each entry is the length 3, three name bytes and two more, 6 in all. The literal is split
      // because "\x03ABC" would read A, B and C as further hex digits of the escape.
      for (uint16_t i = 0; i < lobs; ++i)
        out += std::string(
            "\x03"
            "ABC\x00\x00",
            6);
      return out;
    }
    case export_form::v9:
    case export_form::v10:
      for (const column_descriptor& column : columns) {
        // A single such column switches the whole block to the extra form, and skip_flag is then
        // not written at all.
        if (has_extra(form, column.type)) return out + extra_descriptions(columns);
      }
      return out + le16(0) + le16(skip_flag);
  }
  return out;
}

std::string cell(const std::string& bytes) {
  // Length words from 8000 up are taken: 80nn starts a two-chunk cell, and FA FF, FD FF and FE FF
  // read as little-endian words are FFFA, FFFD and FFFE.
  if (bytes.size() >= 0x8000) throw std::invalid_argument("cell too long for a length word");
  return le16(static_cast<uint16_t>(bytes.size())) + bytes;
}

std::string null_cell() { return std::string("\xFE\xFF", 2); }

std::string long_length_cell(const std::string& bytes) {
  return long_length_cell(bytes, static_cast<uint32_t>(bytes.size()));
}

std::string long_length_cell(const std::string& bytes, uint32_t declared) {
  // The declared length is not compared with the bytes, so a cell can claim more than it holds: 10
  // declared for 3 bytes gives FA FF 0A 00 00 00 and the 3 bytes.
  return std::string("\xFA\xFF", 2) + le32(declared) + bytes;
}

std::string two_chunk_cell(const std::string& first, const std::string& second) {
  if (first.size() > 0xFF || second.size() > 0xFFFF) throw std::invalid_argument("chunks too long");
  // The first size shares its word with the 80 mark and so has only the low byte. "AB" and "C"
  // give 02 80 41 42 01 00 43.
  return le16(static_cast<uint16_t>(0x8000 | first.size())) + first +
         le16(static_cast<uint16_t>(second.size())) + second;
}

std::string chunked_long_cell(const std::string& bytes, uint16_t chunk) {
  return std::string("\xFD\xFF", 2) + equal_size_list(bytes, chunk);
}

std::string xmltype_value(const std::string& text) {
  return std::string("\x00\x01\x02\x03\x04\x05\x06\x07", 8) + text;
}

std::string utf16(const std::u16string& text, bool little) {
  std::string out;
  // Works on code units, so a surrogate pair becomes two units in their order, each with its own
  // bytes arranged. No byte order mark is added; "A" is 00 41, or 41 00 when little.
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += little ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

std::string row(export_form form, const std::vector<std::string>& cells,
                const std::vector<std::string>& lobs, bool end_marker) {
  std::string out;
  for (const std::string& value : cells) out += value;
  // The 00 00 is written even when there are no LOB values. For a form without the section, lobs
  // passed in are ignored.
  if (has_lob_section(form)) {
    out += std::string(2, '\0');
    for (const std::string& lob : lobs) out += lob;
  }
  if (end_marker) out += std::string(2, '\0');
  return out;
}

block_offsets insert_block(statement_writer& writer, const std::string& table,
                           const std::string& columns, const std::string& descriptor,
                           const std::vector<std::string>& rows) {
  block_offsets at;
  // Each offset is where the writer stands at that moment, so these writes must stay in the order
  // of the block.
  at.insert = writer.insert(table, columns);
  at.descriptor = writer.raw(descriptor).start;
  for (const std::string& bytes : rows) at.rows.push_back(writer.raw(bytes).start);
  at.end_marker = writer.raw(std::string("\xFF\xFF\n", 3)).start;
  at.end = writer.size();
  return at;
}

}  // namespace dumpgen
