// dumpgen: Data Pump metadata documents, blocks and dumps.
#include "tests/support/dumpgen_datapump.h"

#include <algorithm>
#include <stdexcept>

namespace dumpgen {

std::string pump_document(const std::string& row) {
  return "<?xml version=\"1.0\"?><ROWSET><ROW>" + row + "</ROW></ROWSET>";
}

std::string pump_col_list(const std::vector<pump_column>& columns) {
  std::string out = "<COL_LIST>";
  for (const pump_column& c : columns) {
    const std::string number = std::to_string(c.col_num);
    out += "<COL_LIST_ITEM><COL_NUM>" + number + "</COL_NUM><SEGCOL_NUM>" + number +
           "</SEGCOL_NUM><NAME>" + c.name + "</NAME><TYPE_NUM>" + std::to_string(c.type_num) +
           "</TYPE_NUM>" + c.extra + "</COL_LIST_ITEM>";
  }
  return out + "</COL_LIST>";
}

std::string strmtable_document(const std::string& owner, const std::string& name,
                               const std::vector<pump_column>& columns) {
  return pump_document("<STRMTABLE_T><VERS_MAJOR>1</VERS_MAJOR><OWNER_NAME>" + owner +
                       "</OWNER_NAME><NAME>" + name + "</NAME>" + pump_col_list(columns) +
                       "</STRMTABLE_T>");
}

std::string table_document(const std::string& owner, const std::string& name,
                           const std::vector<pump_column>& columns,
                           const std::string& constraints) {
  return pump_document("<TABLE_T><VERS_MAJOR>2</VERS_MAJOR><SCHEMA_OBJ><OWNER_NAME>" + owner +
                       "</OWNER_NAME><NAME>" + name + "</NAME></SCHEMA_OBJ>" +
                       pump_col_list(columns) + constraints + "</TABLE_T>");
}

namespace {

std::string key_columns(const std::string& list, const std::string& item,
                        const std::vector<std::pair<std::string, int>>& columns) {
  // Each item carries its place in the key, as Oracle writes it.
  std::string out = "<" + list + ">";
  int place = 1;
  for (const auto& [name, number] : columns)
    out += "<" + item + "><POS_NUM>" + std::to_string(place++) + "</POS_NUM><COL><COL_NUM>" +
           std::to_string(number) + "</COL_NUM><NAME>" + name + "</NAME></COL></" + item + ">";
  return out + "</" + list + ">";
}

}  // namespace

std::string constraint_item(const pump_constraint& c, const std::string& tag) {
  std::string out = "<" + tag + "><NAME>" + c.name + "</NAME><CONTYPE>" +
                    std::to_string(c.contype) + "</CONTYPE>";
  if (c.contype == 4) {
    if (c.refact != 0) out += "<REFACT>" + std::to_string(c.refact) + "</REFACT>";
    if (c.enabled) out += "<ENABLED>1</ENABLED>";
    out += "<SCHEMA_OBJ><NAME>" + c.referenced_table + "</NAME></SCHEMA_OBJ>";
    out += key_columns("SRC_COL_LIST", "SRC_COL_LIST_ITEM", c.columns);
    std::vector<std::pair<std::string, int>> referenced;
    int number = 1;
    for (const std::string& name : c.referenced_columns) referenced.emplace_back(name, number++);
    out += key_columns("TGT_COL_LIST", "TGT_COL_LIST_ITEM", referenced);
  } else {
    out += key_columns("COL_LIST", "COL_LIST_ITEM", c.columns);
  }
  return out + "</" + tag + ">";
}

std::string constraint_document(const std::string& owner, const std::string& table,
                                const pump_constraint& constraint) {
  const bool foreign = constraint.contype == 4;
  const std::string block = foreign ? "REF_CONSTRAINT_T" : "CONSTRAINT_T";
  return pump_document("<" + block + "><BASE_OBJ><OWNER_NAME>" + owner + "</OWNER_NAME><NAME>" +
                       table + "</NAME></BASE_OBJ>" +
                       constraint_item(constraint, foreign ? "CON2" : "CON1") + "</" + block + ">");
}

std::string index_document(const std::string& owner, const std::string& table,
                           const std::string& index,
                           const std::vector<std::pair<std::string, int>>& columns) {
  return pump_document("<INDEX_T><NAME>" + index + "</NAME><OWNER_NAME>" + owner +
                       "</OWNER_NAME><BASE_OBJ><OWNER_NAME>" + owner + "</OWNER_NAME><NAME>" +
                       table + "</NAME></BASE_OBJ>" +
                       key_columns("COL_LIST", "COL_LIST_ITEM", columns) + "</INDEX_T>");
}

std::string utf16be(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    uint32_t code = b;
    size_t size = 1;
    if (b >= 0xE0) {
      code = (b & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
      size = 3;
    } else if (b >= 0xC0) {
      code = (b & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
      size = 2;
    }
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    i += size;
  }
  return out;
}

std::string pump_block(const std::string& document, pump_form form, uint16_t charset,
                       size_t first_chunk, size_t next_chunk, uint8_t marker) {
  if (form == pump_form::eight_bit) return std::string(2, '\0') + be16(charset) + document;
  const std::string text = form == pump_form::utf16 ? utf16be(document) : document;
  if (first_chunk == 0 || first_chunk > 0xFFFF || next_chunk == 0 || next_chunk > 0xFFFF)
    throw std::invalid_argument("chunk sizes must be 1 to 65535");
  std::string out;
  size_t at = 0;
  for (bool first = true; at < text.size() || first; first = false) {
    const size_t size = std::min(first ? first_chunk : next_chunk, text.size() - at);
    out +=
        first ? std::string("\x01\xFE", 2) : std::string{static_cast<char>(marker), '\x01', '\xFE'};
    out += be16(static_cast<uint16_t>(size));
    out += text.substr(at, size);
    at += size;
  }
  return out;
}

datapump_writer::datapump_writer(const datapump_header& header)
    : m_bytes(datapump_header_bytes(header)) {}

size_t datapump_writer::align(size_t alignment, size_t offset) {
  size_t target = m_bytes.size() / alignment * alignment + offset;
  if (target < m_bytes.size()) target += alignment;
  m_bytes.resize(target, '\0');
  return target;
}

pump_block_offsets datapump_writer::add_block(const std::string& block_bytes) {
  pump_block_offsets offsets;
  offsets.start = m_bytes.size();
  const bool utf16 = block_bytes.size() > 5 && block_bytes[4] == '\0' && block_bytes[5] == '<';
  offsets.text = offsets.start + (utf16 ? 6 : 5);
  m_bytes += block_bytes;
  offsets.end = m_bytes.size();
  return offsets;
}

size_t datapump_writer::add_bytes(const std::string& bytes) {
  const size_t at = m_bytes.size();
  m_bytes += bytes;
  return at;
}

}  // namespace dumpgen
