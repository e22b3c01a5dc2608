// The column-descriptor blocks that follow each INSERT statement of a
// classic dump, one form per export version.
//
// A block starts with a 16-bit column count and one (type, size) pair of
// 16-bit words per column; what follows the pairs differs by version.
// Counts and lengths are untrusted: every loop is bounded by its 16-bit
// count and every skip by the dump, and a block cut by the end of the dump
// is the kind-1 "cannot read" error.
#include <algorithm>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_schema.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_reader_th_10.h"
#include "oracle_dump/ora_dump_reader_th_7.h"
#include "oracle_dump/ora_dump_reader_th_8.h"
#include "oracle_dump/ora_dump_reader_th_9.h"
#include "oracle_dump/ora_row_stream.h"
#include "oracle_dump/t_orcale_ftd.h"

namespace {

// Steps over the column descriptions between an INSERT statement and its rows, so that the row
// reader starts at the first row. Versions 7 and 8 read their own forms; 9 and 10 share
// skip_extended_description. The names in m_arr_fields must be set first, because the column count
// is compared with them and descriptions are matched to schema columns through them. Along the way
// m_skip_blob_flag, which decides whether LOB values are read after each row, may be set, and
// schema columns may be refined. Damage that shifts the stream throws; a single contradicting
// column is only noted.
constexpr uint16_t kVersion7Unicode = 871;
constexpr int kVersion7Skip = 16;

long long ll(int64_t value) { return static_cast<long long>(value); }

int64_t position_of(std::istream& stream) { return ora_stream_position(stream); }

uint16_t read_word(std::istream& stream) {
  uint16_t word = 0;
  if (!ora_read_u16(stream, word)) ora_cannot_read();
  return word;
}

// get() returns 0 to 255 for a byte, so a length byte of 0xFF is not mistaken for the end of the
// stream.
int read_byte(std::istream& stream) {
  const int c = stream.get();
  if (c == std::char_traits<char>::eof()) ora_cannot_read();
  return c;
}

void skip(std::istream& stream, int64_t count, int64_t file_length) {
  // Tested before moving, because ignore() that runs into the end sets only eofbit, which the test
  // of the stream below does not see. A skip that ends exactly at the file's end passes.
  if (position_of(stream) + count > file_length) ora_cannot_read();
  stream.ignore(count);
  if (!stream) ora_cannot_read();
}

// A block's column pairs; character columns carry their character-set id
// and form where the version writes them. column_of(i) gives the column
// of the i-th pair, or null.
template <typename ColumnOf>
std::vector<ora_value_description> read_pairs(std::istream& stream, uint16_t count,
                                              bool has_char_form, ColumnOf column_of) {
  std::vector<ora_value_description> block;
  for (uint16_t i = 0; i < count; ++i) {
    ora_value_description described;
    // The offset of the type word, kept for messages about damage.
    described.at = position_of(stream);
    described.type = read_word(stream);
    described.size = read_word(stream);
    tk_log_message(tk_log_detail, "Skip field #%d, type=%d, size=%d", i, described.type,
                   described.size);
    // The layout type only decides which words follow the pair; the block keeps the type word as
    // it was read, for the later checks.
    const uint16_t layout = ora_layout_type(described.type, column_of(i));
    // These two words must be consumed here, or every later pair would be read four bytes too
    // early.
    if (has_char_form && (layout == ora_type_num::varchar2 || layout == ora_type_num::char_)) {
      described.charset = read_word(stream);
      described.form = read_word(stream);
    }
    block.push_back(described);
  }
  return block;
}

// Column descriptions that do not fit their block: no row of the block
// can be found.
[[noreturn]] void descriptions_damaged(int64_t position, const std::string& why) {
  throw tk_exception("The column descriptions at byte " + std::to_string(position) +
                         " are damaged: " + why + ", so the rows that follow cannot be read.",
                     tk_continuable);
}

// The column count that begins a block's descriptions, which must be the
// number of columns its INSERT statement names: any other count shifts
// every description after it, and the rows would be read askew.
uint16_t read_column_count(std::istream& stream, size_t named) {
  const int64_t at = position_of(stream);
  const uint16_t count = read_word(stream);
  // Without any column names there is nothing to compare with, and every count is accepted.
  if (named != 0 && count != named)
    descriptions_damaged(at, "they count " + std::to_string(count) +
                                 " columns where the INSERT statement names " +
                                 std::to_string(named));
  return count;
}

// Whether a block describes a value that LOB descriptions may follow.
bool describes_lob(const std::vector<ora_value_description>& block) {
  // Looks at the type words as read, not at layout types; an empty block describes no LOB.
  return std::any_of(block.begin(), block.end(), [](const ora_value_description& described) {
    switch (described.type) {
      case ora_type_num::clob:
      case ora_type_num::blob:
      case ora_type_num::bfile:
      case ora_type_num::named_type:
      case ora_type_num::opaque:
      case ora_type_num::nested_table:
      case ora_type_num::varray:
        return true;
      default:
        return false;
    }
  });
}

// A block whose descriptions hold bytes of something else: more than one
// names no type, or one does and the LOB count that follows them counts
// LOBs they do not describe.
[[noreturn]] void descriptions_not_there(const std::vector<ora_value_description>& block,
                                         size_t implausible, uint16_t lobs_counted) {
  std::string why;
  if (implausible != 0)
    why = std::to_string(implausible) + " of the " + std::to_string(block.size()) +
          " columns they describe " + (implausible == 1 ? "has" : "have") +
          " no type a column can have";
  if (lobs_counted != 0) {
    if (!why.empty()) why += ", and ";
    why += "they count " + std::to_string(lobs_counted) + " LOB values where they describe no LOB";
  }
  // The first pair follows the 2-byte column count, so a pair at byte 1002 reports the block at
  // byte 1000. front() needs a non-empty block, which holds because the caller arrives with more
  // than one fault, at least one of them from a description.
  descriptions_damaged(block.front().at - 2, why);
}

// Three texts of a length byte and that many bytes.
void skip_object_texts(std::istream& stream, int64_t file_length) {
  // The length byte is read before skip looks at the position, so the bound covers just the text.
  // Three empty texts still take 3 bytes.
  for (int text = 0; text < 3; ++text) skip(stream, read_byte(stream), file_length);
}

}  // namespace

// The version 7 form is only checked by its column count: the types are not compared with the
// schema, and m_skip_blob_flag is left alone.
void ora_dump_reader_th_7::skip_field_description(std::istream& stream, udb_schema&) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th_7::skip_field_description");
  const int64_t file_length = m_reader.get_file_length();
  const uint16_t count = read_column_count(stream, m_arr_fields.size());
  const std::vector<ora_value_description> block =
      read_pairs(stream, count, false, [](size_t) { return nullptr; });
  // The extra bytes come once per block, however many columns have this type.
  const bool unicode = std::any_of(
      block.begin(), block.end(),
      [](const ora_value_description& described) { return described.type == kVersion7Unicode; });
  if (unicode) skip(stream, kVersion7Skip, file_length);
}

// The pairs are followed by a LOB count, for some export versions a flag word, and then one entry
// for each LOB counted. The count is read before the descriptions are checked because it is part
// of the evidence of damage.
void ora_dump_reader_th_8::skip_field_description(std::istream& stream, udb_schema& schema) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th_8::skip_field_description");
  const int64_t file_length = m_reader.get_file_length();
  const uint16_t count = read_column_count(stream, m_arr_fields.size());
  const std::vector<ora_value_description> block =
      read_pairs(stream, count, true, [&](size_t i) { return described_column(schema, i); });
  const uint16_t lobs = read_word(stream);
  tk_log_message(tk_log_detail, "blb_size=%d", lobs);
  // A LOB count is suspicious only when no description can account for it, so a block with a LOB
  // type passes 0.
  check_descriptions(schema, block, describes_lob(block) ? 0 : lobs);
  const export_version& v = m_export_version;
  // These versions write no flag word, and reading one would shift everything after it by 2 bytes.
  // "EXPORT:V08.00.05" gives 8, 0, 5 and so flag 0, with LOB values read after each row; patch 6
  // gives 1 and none are read. An unknown version, 0.0.0, takes the last branch and reads the
  // word.
  if (v.major == 8 && v.minor == 0 && (v.patch == 4 || v.patch == 5)) {
    m_skip_blob_flag = 0;
  } else if (v.major == 8 && v.minor == 0 && v.patch == 6) {
    m_skip_blob_flag = 1;
  } else {
    m_skip_blob_flag = static_cast<int16_t>(read_word(stream));
  }
  tk_log_message(tk_log_detail, "m_skip_blob_flag=%d", m_skip_blob_flag);
  for (uint16_t i = 0; i < lobs; ++i) {
    const int length = read_byte(stream);
    tk_log_message(tk_log_detail, "Skip blob #%d: %d bytes", i, length);
    // An entry is a length byte, that many bytes and 2 more: length 10 takes 13 bytes in all.
    skip(stream, length + 2, file_length);
  }
}

// Reads the pairs and notes whether a type among them calls for the long form. If none does, a LOB
// count and the flag word end the block; otherwise skip_value_descriptions steps over one
// description per column. The flag is set only in the short form.
void ora_dump_reader_th::skip_extended_description(std::istream& stream, udb_schema& schema,
                                                   bool version_10) {
  const int64_t file_length = m_reader.get_file_length();
  const uint16_t count = read_column_count(stream, m_arr_fields.size());
  bool extra = false;
  // Holds layout types, which pick the form of each value description later; they can differ from
  // the type words kept in block.
  std::vector<uint16_t> types;
  std::vector<ora_value_description> block;
  for (uint16_t i = 0; i < count; ++i) {
    ora_value_description described;
    described.at = position_of(stream);
    described.type = read_word(stream);
    described.size = read_word(stream);
    tk_log_message(tk_log_detail, "Skip field #%d, type=%d, size=%d", i, described.type,
                   described.size);
    t_orcale_ftd* column = described_column(schema, i);
    const uint16_t type = ora_layout_type(described.type, column);
    types.push_back(type);
    switch (type) {
      case ora_type_num::varchar2:
      case ora_type_num::char_:
        described.charset = read_word(stream);
        described.form = read_word(stream);
        break;
      case ora_type_num::clob: {
        const uint16_t charset = described.charset = read_word(stream);
        // This changes the caller's schema: the character set given with the values replaces the
        // one the column had.
        if (column != nullptr) column->charset_id = charset;
        described.form = read_word(stream);
        extra = true;
        break;
      }
      case ora_type_num::blob:
        extra = true;
        break;
      case ora_type_num::named_type:
      case ora_type_num::opaque:
      case ora_type_num::bfile:
      case ora_type_num::nested_table:
      case ora_type_num::varray:
        if (type == ora_type_num::named_type) tk_log_message(tk_log_trace, "Got SDO_GEOMETRY!");
        // In version 9 a BFILE, opaque, nested table or VARRAY column alone keeps the short form,
        // while in version 10 each of them brings the long one.
        if (version_10 || type == ora_type_num::named_type) extra = true;
        // Only a column still typed as a general object is refined; a more exact type from
        // elsewhere stays.
        if (version_10 && type != ora_type_num::bfile && column != nullptr &&
            column->ora_type == ora_code::object) {
          tk_log_message(tk_log_detail, "Refine refine Oracle field's type");
          column->ora_type = t_orcale_ftd::native2oratype(type, 0);
        }
        break;
      default:
        break;
    }
    block.push_back(described);
    if (version_10) {
      tk_log_message(tk_log_detail, "Position after skiping field %d: %lld", i,
                     ll(position_of(stream)));
    }
  }
  tk_log_message(tk_log_detail, "Before reading LOB description structure, pos=%lld",
                 ll(position_of(stream)));
  if (!extra) {
    const uint16_t lobs = read_word(stream);
    tk_log_message(tk_log_detail, "blb_size=%d", lobs);
    m_skip_blob_flag = static_cast<int16_t>(read_word(stream));
    check_descriptions(schema, block, lobs);
    return;
  }
  // Checked before the value descriptions are skipped, so that damaged pairs are reported as such
  // and not as a failure further on.
  check_descriptions(schema, block);
  skip_value_descriptions(stream, types, file_length);
}

// Finds the schema column of a description by the order of the INSERT names, not of the table. If
// the table is (A, B) and the INSERT names B, A, description 0 gives column B. Only an index
// beyond the slots falls back to the same index in the schema; a name without a column gives null,
// so callers must test for it.
t_orcale_ftd* ora_dump_reader_th::described_column(udb_schema& schema, size_t index) {
  const std::vector<field_slot>& slots = field_slots(schema);
  const int column = index < slots.size()    ? slots[index].column
                     : index < schema.size() ? static_cast<int>(index)
                                             : -1;
  return column >= 0 ? dynamic_cast<t_orcale_ftd*>(schema[static_cast<size_t>(column)]) : nullptr;
}

// Weighs the damage in a block: several signs throw, a single implausible type is let pass, and
// one column that contradicts its CREATE TABLE definition is noted while reading goes on.
void ora_dump_reader_th::check_descriptions(udb_schema& schema,
                                            const std::vector<ora_value_description>& block,
                                            uint16_t lobs_counted) {
  const auto implausible = static_cast<size_t>(
      std::count_if(block.begin(), block.end(), [](const ora_value_description& described) {
        return !ora_description_plausible(described);
      }));
  // A nonzero LOB count weighs as much as one implausible type: two bad types throw, and so does
  // one bad type with a LOB count, but either alone does not.
  if (implausible + (lobs_counted != 0 ? 1 : 0) > 1)
    descriptions_not_there(block, implausible, lobs_counted);
  if (implausible != 0) return;
  const t_orcale_ftd* differing = nullptr;
  ora_description_mismatch difference;
  int64_t at = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    const t_orcale_ftd* column = described_column(schema, i);
    if (column == nullptr) continue;
    ora_description_mismatch mismatch = ora_compare_description(*column, block[i]);
    if (mismatch.empty()) continue;
    // With a second differing column nothing is reported, so a message always concerns the only
    // mismatch of its block.
    if (differing != nullptr) return;
    differing = column;
    difference = std::move(mismatch);
    at = block[i].at;
  }
  if (differing == nullptr || !difference.statement_changed) return;
  // A table can have many INSERT blocks with the same descriptions; comparing column pointers
  // keeps the report to one per column.
  if (std::find(m_described_wrongly.begin(), m_described_wrongly.end(), differing) !=
      m_described_wrongly.end())
    return;
  m_described_wrongly.push_back(differing);
  m_description_faults.push_back(
      "column '" + tk_ucs2_to_utf8(differing->name) + "' is " + difference.defined +
      " by the CREATE TABLE statement and " + difference.described +
      " by the description of its values at byte " + std::to_string(at) +
      ": one of them is damaged; the column is made as the statement defines it.");
}

// Expects the stream right after the last pair. The list starts with a column count of its own,
// followed by one entry per column, whose length depends on the layout type.
void ora_dump_reader_th::skip_value_descriptions(std::istream& stream,
                                                 const std::vector<uint16_t>& types,
                                                 int64_t file_length) {
  const auto count = static_cast<uint16_t>(types.size());
  const int64_t described_at = position_of(stream);
  const uint16_t described = read_word(stream);
  // The entries are matched to types by position alone, so a differing count would make each skip
  // below unreliable.
  if (described != count) {
    tk_log_message(tk_log_user, "Column description count %d differs from %d columns", described,
                   count);
    descriptions_damaged(described_at, "they count " + std::to_string(described) +
                                           " columns where the block has " + std::to_string(count));
  }
  for (uint16_t i = 0; i < count; ++i) {
    switch (types[i]) {
      case ora_type_num::opaque:
      case ora_type_num::named_type:
      case ora_type_num::nested_table:
      case ora_type_num::varray:
        tk_log_message(tk_log_detail, "Skip SDO_GEOMETRY/... (field #%d) at pos=%lld", i,
                       ll(position_of(stream)));
        skip_object_texts(stream, file_length);
        break;
      case ora_type_num::clob:
      case ora_type_num::blob:
      case ora_type_num::bfile: {
        tk_log_message(tk_log_detail, "Skip CLOB/BLOB/BFILE");
        skip(stream, 2, file_length);
        const int length = read_byte(stream);
        // Stricter than skip: an entry that ends exactly at the file's end is refused too. At
        // position 990 of a 1000-byte dump, length 9 passes and length 10 throws.
        if (position_of(stream) + length >= file_length) {
          tk_log_message(tk_log_trace, "Skipping LOBs failed");
          descriptions_damaged(position_of(stream),
                               "a LOB description there runs past the end of the dump file");
        }
        skip(stream, length, file_length);
        break;
      }
      default:
        skip(stream, 3, file_length);
        break;
    }
  }
  tk_log_message(tk_log_detail, "Skip zero-bytes if any");
  while (position_of(stream) < file_length && stream.peek() == 0) stream.get();
  // Clears a state that peeking may have left, since the row reader uses its window only while the
  // stream is good.
  stream.clear();
  tk_log_message(tk_log_detail, "After skipping extra description, pos=%lld",
                 ll(position_of(stream)));
}

void ora_dump_reader_th_9::skip_field_description(std::istream& stream, udb_schema& schema) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th_9::skip_field_description");
  skip_extended_description(stream, schema, false);
}

// Unlike version 9, this form can also change the type of object columns in the schema.
void ora_dump_reader_th_10::skip_field_description(std::istream& stream, udb_schema& schema) {
  tk_log_message(tk_log_detail, "ora_dump_reader_th_10::skip_field_description");
  skip_extended_description(stream, schema, true);
}
