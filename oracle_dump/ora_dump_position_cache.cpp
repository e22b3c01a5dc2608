// Loading and saving the position cache.
#include "oracle_dump/ora_dump_position_cache.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_files.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/tk_stdio_file.h"
#include "TK/tk_system.h"
#include "TK/tk_unicode.h"
#include "TK/wizard_shell.h"
#include "oracle_dump/ora_dump_cache_reader.h"
#include "oracle_dump/ora_dump_cache_writer.h"
#include "platform/file_identity.h"
#include "platform/file_replace.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/output_target.h"
#include "platform/path_text.h"

namespace {

// The smallest size of each record, so that a count is checked against the
// bytes left before anything is read or allocated for it.
constexpr uint32_t kMinName = 3;  // a non-empty text
// By these sums a table takes at least 3 + 8 + 8 + 12 + 2 + 4 + 4 + 4 = 45 bytes. A minimum must
// never exceed what the writer can really produce, or a good cache would be refused.
constexpr uint32_t kMinTable = kMinName + 8 + 8 + 3 * 4 + 2 + 4 + 4 + 4;
// The owner may be an empty text, which is just its two length bytes, so a group can be as short
// as 2 + 3 + 2 = 7 bytes, with an index count of 0.
constexpr uint32_t kMinGroup = 2 + kMinName + 2;
// One column name is part of the minimum because load_indexes refuses an index without columns: 3
// + 1 + 1 + 2 + 3 = 10 bytes.
constexpr uint32_t kMinIndex = kMinName + 1 + 1 + 2 + kMinName;
constexpr uint32_t kMinSequence = kMinName + 4 * 4 + 1;
constexpr uint32_t kMinSpanTable = kMinName + 4;
// Unlike the minimums above, this is the exact size of a span, as it holds no text: two 8-byte
// positions and the kind byte, 17 bytes.
constexpr uint32_t kSpanSize = 8 + 8 + 1;
constexpr uint64_t kMinFileSize = 10;

// The %lld format needs a long long, while int64_t is a plain long on some platforms.
long long ll(int64_t value) { return static_cast<long long>(value); }

// Only a regular file is read: a pipe or a device in its place would hold
// the opening of the dump waiting, or never end.
bool is_cache_file(const std::filesystem::path& path) {
  // The empty path is what path_in_documents gives when there is no Documents folder, so it is
  // ruled out before the file system is asked.
  return !path.empty() &&
         platform::check_readable_file(path.string()).obstacle == platform::read_obstacle::none;
}

// Reads the index list of one group in the order to_bytes writes it, and appends to the caller's
// list, so a group key that occurs twice in the file ends up with the indexes of both.
void load_indexes(ora_dump_cache_reader& in, udb_indexes& indexes) {
  for (uint16_t n = in.short_count(kMinIndex); n > 0; --n) {
    udb_index index;
    index.name = in.load_wstring(false);
    index.unique = in.u8() != 0;
    index.primary = in.u8() != 0;
    const uint16_t columns = in.short_count(kMinName);
    // Saving drops indexes without columns, so a count of 0 here cannot come from to_bytes, and
    // the whole cache is refused rather than this one index.
    if (columns == 0) in.refuse("An index without columns");
    for (uint16_t c = 0; c < columns; ++c) index.fields.push_back(in.load_wstring(false));
    indexes.push_back(index);
  }
}

// Hands each table its spans by name, so it must run after load_tables. A cache without tables
// passes a null map, which is fine as long as the span section is empty too. The code relies on
// refuse not returning: the map and the iterator are used right after the checks.
void load_spans(ora_dump_cache_reader& in, int64_t dump_size,
                ora_dump_file_context::table_map* tables) {
  for (uint32_t n = in.count(kMinSpanTable); n > 0; --n) {
    const std::wstring name = in.load_wstring(false);
    if (tables == nullptr) in.refuse("Index spans without tables");
    const auto table = tables->find(name);
    if (table == tables->end()) in.refuse("Index spans of an unknown table");
    auto& spans = table->second.index_poses;
    // A list that is already filled means an earlier entry of this section named the same table;
    // appending would mix the two lists.
    if (!spans.empty()) in.refuse("Index spans listed twice");
    for (uint32_t s = in.count(kSpanSize); s > 0; --s) {
      index_span span;
      span.start = in.position(dump_size);
      span.end = in.position(dump_size);
      const uint8_t kind = in.u8();
      // The byte is compared with the highest kind before the cast, so no value outside the
      // enumeration gets into a span. With damaged stored as 2, a byte of 3 is refused. A new kind
      // added after damaged needs this bound moved.
      if (kind > static_cast<uint8_t>(index_span_kind::damaged)) in.refuse("An unknown index span");
      span.kind = static_cast<index_span_kind>(kind);
      // An empty span passes: start 500 with end 500 is accepted, end 499 is not.
      if (span.end < span.start) in.refuse("An index span ends before it starts");
      spans.push_back(span);
    }
  }
}

// Tests for what load_indexes would refuse: an empty name, no columns, or an empty column name.
// One such index in the file would cost the whole cache, so to_bytes leaves it out instead.
bool valid_index(const udb_index& index) {
  if (index.name.empty() || index.fields.empty()) return false;
  for (const auto& field : index.fields)
    if (field.empty()) return false;
  return true;
}

// Writes bytes to path through a temporary file of this process's own,
// renamed over it; false, with the reason, when that fails (no temporary
// file is left). The rename would take the place of whatever is at path:
// only a regular file is replaced, never a link, a device or a pipe.
bool write_replacing(const std::filesystem::path& path, const std::string& bytes,
                     std::string& failure) {
  const platform::output_target target = platform::examine_output_target(path.string());
  // Two cases go on to the write: nothing at the path yet, or a regular file reached directly. A
  // link is turned down even when it leads to a regular file.
  if (target.kind != platform::output_target_kind::absent &&
      (target.kind != platform::output_target_kind::regular || target.through_link)) {
    failure = "The position cache '" + platform::path_for_display(path.string()) + "' is " +
              platform::describe_output_target(target) + ", not a file it may replace.";
    return false;
  }
  if (platform::replace_file_contents(path.string(), bytes)) return true;
  // The reason goes to the caller instead of being thrown, because save still has a second place
  // to try.
  failure = "Cannot write the position cache '" + path.string() +
            "': " + platform::system_error_text(platform::last_error()) + ".";
  return false;
}

// Reads the sequence section into a list of its own; load moves it into the context only once the
// rest of the file has been accepted.
std::vector<udb_sequence> load_sequences(ora_dump_cache_reader& in) {
  std::vector<udb_sequence> sequences;
  const uint32_t sequence_count = in.count(kMinSequence);
  tk_log_message(tk_log_detail, "n_sequences=%d", static_cast<int>(sequence_count));
  for (uint32_t n = sequence_count; n > 0; --n) {
    const std::wstring sequence = in.load_wstring(false);
    // Each number is read in a statement of its own because the order in which call arguments are
    // evaluated is not fixed; reading them inside emplace_back could swap them. The casts restore
    // the sign: an increment of -1 is stored as 0xFFFFFFFF and comes back as -1.
    const auto start = static_cast<int32_t>(in.u32());
    const auto increment = static_cast<int32_t>(in.u32());
    const auto minimum = static_cast<int32_t>(in.u32());
    const auto maximum = static_cast<int32_t>(in.u32());
    const bool cycle = in.u8() != 0;
    sequences.emplace_back(sequence, start, increment, minimum, maximum, cycle);
  }
  return sequences;
}

// Returns null, not an empty map, when the cache lists no tables; load_spans and to_bytes both
// allow for that null.
std::unique_ptr<ora_dump_file_context::table_map> load_tables(ora_dump_cache_reader& in,
                                                              int64_t dump_size) {
  std::unique_ptr<ora_dump_file_context::table_map> tables;
  const uint32_t table_count = in.count(kMinTable);
  tk_log_message(tk_log_detail, "m_pmap_tables_size=%d", static_cast<int>(table_count));
  if (table_count > 0) tables = std::make_unique<ora_dump_file_context::table_map>();
  for (uint32_t n = table_count; n > 0; --n) {
    const std::wstring table_name = in.load_wstring(false);
    // This must come before the operator[] below, which would return the earlier record of the
    // same name and let a second one be loaded over it.
    if (tables->count(table_name) != 0) in.refuse("A table is listed twice");
    table_pos& table = (*tables)[table_name];
    // The record is read straight into the map entry; table_pos::load is the counterpart of the
    // table_pos::save call in to_bytes, and the two must agree on every byte or all later sections
    // are misread.
    table.load(in, dump_size);
    tk_log_wmessage(tk_log_user, L"Table '%s': start=%lld, end=%lld", table_name.c_str(),
                    ll(table.start_pos), ll(table.end_pos));
  }
  return tables;
}

// Like load_tables, returns null when there are no groups.
std::unique_ptr<ora_dump_file_context::index_map> load_groups(ora_dump_cache_reader& in) {
  std::unique_ptr<ora_dump_file_context::index_map> indices;
  const uint32_t groups = in.count(kMinGroup);
  tk_log_message(tk_log_detail, "n_index_groups=%d", static_cast<int>(groups));
  if (groups > 0) indices = std::make_unique<ora_dump_file_context::index_map>();
  for (uint32_t n = groups; n > 0; --n) {
    // The owner may be empty but the table name may not, which matches to_bytes: it skips groups
    // without a table name and writes the owner as it is.
    std::wstring owner = in.load_wstring(true);
    std::wstring table = in.load_wstring(false);
    tk_log_wmessage(tk_log_trace, L"Load indexes for table (%s,%s)", owner.c_str(), table.c_str());
    // The operator[] creates the group before its indexes are read, so a group with an index count
    // of 0 still gets an entry. Both names are moved from here, so the trace line has to come
    // first.
    load_indexes(in, (*indices)[ora_index_key(std::move(owner), std::move(table))]);
  }
  return indices;
}

}  // namespace

// Only the last extension is replaced: "a.b.dmp" gives "a.b.wpc". Dumps that differ only in
// extension, such as "exp.dmp" and "exp.bak", share one cache name, so the name alone does not
// show that a cache belongs to a dump; load compares the size as well.
std::filesystem::path ora_dump_position_cache::path_beside(const std::filesystem::path& dump_path) {
  return dump_path.parent_path() / (dump_path.stem().string() + ".wpc");
}

std::filesystem::path ora_dump_position_cache::path_in_documents(
    const std::filesystem::path& dump_path) {
  const std::wstring documents = tk_get_user_home_wpath();
  // Without this the result would be a bare file name, taken relative to the current directory.
  // Both load_if and save handle the empty path.
  if (documents.empty()) return std::filesystem::path();
  return std::filesystem::path(tk_ucs2_to_utf8(documents)) / (dump_path.stem().string() + ".wpc");
}

// Picks one file and hands it to load. The Documents folder is tried only when there is no
// readable regular file beside the dump; a cache beside it that load refuses ends the attempt.
bool ora_dump_position_cache::load_if(ora_dump_file_context& context,
                                      const std::filesystem::path& dump_path, int64_t dump_size) {
  tk_log_message(tk_log_trace, "ora_dump_file::context::load_if(%s)", dump_path.c_str());
  tk_log_message(tk_log_user, "Trying to load data from cache file");
  tk_write_wizard_log(std::string("Trying to load data from cache file\r\n"));
  try {
    std::filesystem::path path = path_beside(dump_path);
    if (!is_cache_file(path)) {
      tk_log_message(tk_log_user, "Failed to find file '%s', try to do this in user's home folder",
                     path.c_str());
      path = path_in_documents(dump_path);
      if (!is_cache_file(path)) {
        tk_log_message(tk_log_user, "File '%s' does not exist as well", path.c_str());
        tk_write_wizard_log(std::string("Failed to find cache file\r\n"));
        return false;
      }
    }
    tk_stdio_file file(path.string(), tk_file_mode_read);
    if (!load(context, file, dump_size, path.string())) return false;
    // The cache does not hold the dump's path, so it is set here once load has succeeded. Saving
    // derives both of its target paths from it.
    context.m_dump_path = dump_path;
    return true;
  } catch (const tk_exception& failure) {
    tk_log_message(tk_log_user, "Cannot read cache file: %s", failure.what());
    return false;
  } catch (const std::runtime_error& failure) {
    // A file system failure: the dump is scanned instead.
    tk_log_message(tk_log_user, "Cannot read cache file: %s", failure.what());
    return false;
  }
}

// Reads the sections in the exact order to_bytes writes them, each into a local, and touches the
// context only after the last check, so a refusal at any point leaves the context as it was.
bool ora_dump_position_cache::load(ora_dump_file_context& context, tk_file& file, int64_t dump_size,
                                   const std::string& name) {
  try {
    ora_dump_cache_reader in(file);
    if (in.length() < kMinFileSize) {
      tk_log_message(tk_log_user, "Invalid file size");
      return false;
    }
    const uint32_t found_magic = in.u32();
    // Known older numbers get a message of their own, also in the wizard log; like an unknown
    // number, they stop the reading before anything else is interpreted.
    if (std::find(std::begin(old_magics), std::end(old_magics), found_magic) !=
        std::end(old_magics)) {
      tk_log_message(tk_log_user, "Old version of cache file found, skip it");
      tk_write_wizard_log(std::string("Old version of cache file, skip it\r\n"));
      return false;
    }
    if (found_magic != magic) {
      tk_log_message(tk_log_user, "Invalid magic number");
      return false;
    }
    tk_write_user_line(tk_format("Loading dump context from '%s'\r\n", name.c_str()));
    const uint8_t options = in.u8();
    // A bit this reader does not know may have changed how the names were made, so it is refused
    // rather than masked off.
    if ((options & ~ora_scan_options::kKnownBits) != 0) in.refuse("Unknown reading settings");
    const int64_t file_size = in.i64();
    // A stored size of 0 is refused before the comparison, so even an empty dump cannot match a
    // cache.
    if (file_size == 0) {
      tk_log_message(tk_log_user, "Invalid dump file size");
      return false;
    }
    // Catches a dump replaced by another of the same name. One of the same size gets past this
    // check; the fingerprint read at the end is there to tell those apart.
    if (file_size != dump_size) {
      tk_log_message(tk_log_user, "Cache file is of a dump of %lld bytes, not %lld; skip it",
                     ll(file_size), ll(dump_size));
      return false;
    }
    tk_log_message(tk_log_trace, "m_file_size=%lld", ll(file_size));

    std::string version, user, tablespace;
    in.load_string(version);
    in.load_string(user);
    in.load_string(tablespace);
    tk_log_message(tk_log_detail, "m_str_version=%s", version.c_str());
    tk_log_message(tk_log_detail, "m_str_username=%s", user.c_str());
    tk_log_message(tk_log_detail, "m_str_tablespacename=%s", tablespace.c_str());

    std::unique_ptr<ora_dump_file_context::table_map> tables = load_tables(in, dump_size);
    std::unique_ptr<ora_dump_file_context::index_map> indices = load_groups(in);
    std::vector<udb_sequence> sequences = load_sequences(in);
    // Spans are stored apart from the table records, so the map is only lent here to be completed;
    // ownership stays with the local until the context takes it.
    load_spans(in, dump_size, tables.get());
    dump_fingerprint fingerprint;
    fingerprint.modified = in.i64();
    // The hash is unsigned but travels through the signed 64-bit reader; the cast gives back the
    // same bits.
    fingerprint.sample_hash = static_cast<uint64_t>(in.i64());
    // Leftover bytes mean that the counts and the contents do not agree, so nothing read so far is
    // relied on.
    if (!in.at_end()) in.refuse("Bytes follow the last section");

    // Everything has been read and checked by now; what follows only stores and moves. The
    // fingerprint and the settings are not compared here but kept in the context for the caller to
    // check.
    context.m_file_size = file_size;
    context.m_fingerprint = fingerprint;
    context.m_scan_options = ora_scan_options::from_bits(options);
    context.m_str_version = std::move(version);
    context.m_str_username = std::move(user);
    context.m_str_tablespacename = std::move(tablespace);
    context.m_pmap_tables = std::move(tables);
    context.m_pmap_indices = std::move(indices);
    context.m_sequences = std::move(sequences);
    return true;
  } catch (const tk_exception& failure) {
    tk_log_message(tk_log_user, "Cache file '%s' cannot be used: %s", name.c_str(), failure.what());
    return false;
  } catch (const std::logic_error& failure) {
    // A text of the cache that does not convert: the dump is scanned instead.
    tk_log_message(tk_log_user, "Cache file '%s' cannot be used: %s", name.c_str(), failure.what());
    return false;
  }
}

// Each count stands before its records, so every section first gathers pointers to the records it
// will keep and then writes their number. Writing the size of the original container would be
// wrong as soon as one record is left out. Any change of order or width here needs the same change
// in load and a new magic.
std::string ora_dump_position_cache::to_bytes(const ora_dump_file_context& context,
                                              int64_t dump_size) {
  ora_dump_cache_writer out;
  out.u32(magic);
  out.u8(context.m_scan_options.bits());
  tk_log_message(tk_log_detail, "sizeof(file_size)=%d", static_cast<int>(sizeof dump_size));
  out.i64(dump_size);
  out.save_string(context.m_str_version);
  out.save_string(context.m_str_username);
  out.save_string(context.m_str_tablespacename);

  std::vector<std::pair<const std::wstring*, const table_pos*>> tables;
  // A missing map is written as a count of 0, the same as an empty one, and both come back from
  // load as null.
  if (context.m_pmap_tables != nullptr)
    for (const auto& [name, table] : *context.m_pmap_tables)
      if (!name.empty()) tables.emplace_back(&name, &table);
  if (tables.empty()) tk_log_message(tk_log_trace, "m_pmap_tables is empty");
  out.count(tables.size());
  for (const auto& [name, table] : tables) {
    out.save_wstring(*name);
    table->save(out);
  }

  std::vector<std::pair<const ora_index_key*, std::vector<const udb_index*>>> groups;
  if (context.m_pmap_indices != nullptr) {
    for (const auto& [key, indexes] : *context.m_pmap_indices) {
      if (key.second.empty()) continue;
      std::vector<const udb_index*> kept;
      for (const udb_index& index : indexes)
        if (valid_index(index)) kept.push_back(&index);
      // A group is kept even when none of its indexes was valid; it is written with a count of 0,
      // which load_groups accepts.
      groups.emplace_back(&key, std::move(kept));
    }
  }
  out.count(groups.size());
  for (const auto& [key, indexes] : groups) {
    tk_log_wmessage(tk_log_trace, L"Save idx.key (%s,%s)", key->first.c_str(), key->second.c_str());
    out.save_wstring(key->first);
    out.save_wstring(key->second);
    // The count has 16 bits. 65535 indexes still fit, but 65536 would be written as 0 and the
    // reader would take the first index for the next group.
    if (indexes.size() > 0xFFFF)
      throw tk_exception("Too many indexes for the cache file", tk_error);
    out.u16(static_cast<uint16_t>(indexes.size()));
    for (const udb_index* index : indexes) {
      tk_log_wmessage(tk_log_trace, L"Saving index '%s'", index->name.c_str());
      out.save_wstring(index->name);
      out.u8(index->unique ? 1 : 0);
      out.u8(index->primary ? 1 : 0);
      if (index->fields.size() > 0xFFFF)
        throw tk_exception("Too many index columns for the cache file", tk_error);
      out.u16(static_cast<uint16_t>(index->fields.size()));
      for (const auto& field : index->fields) out.save_wstring(field);
    }
  }

  std::vector<const udb_sequence*> sequences;
  for (const udb_sequence& sequence : context.m_sequences)
    if (!sequence.name.empty()) sequences.push_back(&sequence);
  out.count(sequences.size());
  for (const udb_sequence* sequence : sequences) {
    out.save_wstring(sequence->name);
    out.u32(static_cast<uint32_t>(sequence->start_value));
    out.u32(static_cast<uint32_t>(sequence->increment));
    out.u32(static_cast<uint32_t>(sequence->min_value));
    out.u32(static_cast<uint32_t>(sequence->max_value));
    out.u8(sequence->cycle ? 1 : 0);
  }

  // Only tables with spans are listed, and the count has to be known first, hence the two loops.
  // Both go over the filtered list above, so every name written here also stands in the table
  // section, as load_spans demands.
  size_t with_spans = 0;
  for (const auto& [name, table] : tables)
    if (!table->index_poses.empty()) ++with_spans;
  out.count(with_spans);
  for (const auto& [name, table] : tables) {
    if (table->index_poses.empty()) continue;
    out.save_wstring(*name);
    out.count(table->index_poses.size());
    for (const index_span& span : table->index_poses) {
      out.i64(span.start);
      out.i64(span.end);
      out.u8(static_cast<uint8_t>(span.kind));
    }
  }
  // The fingerprint must stay last, because load expects the end of the file right after it.
  out.i64(context.m_fingerprint.modified);
  out.i64(static_cast<int64_t>(context.m_fingerprint.sample_hash));
  return out.bytes();
}

// The bytes are built once, before any file is touched, so an exception from to_bytes leaves an
// existing cache as it is. A failure beside the dump is only traced; the caller hears of it only
// when the second place is no help.
void ora_dump_position_cache::save(const ora_dump_file_context& context, int64_t dump_size) {
  tk_log_message(tk_log_trace, "ora_dump_file::context::save(size=%lld)", ll(dump_size));
  const std::string bytes = to_bytes(context, dump_size);
  const std::filesystem::path beside = path_beside(context.m_dump_path);
  std::string failure;
  if (write_replacing(beside, bytes, failure)) return;
  tk_log_message(tk_log_trace, "Failed to create file '%s', try to do this in user's home folder",
                 beside.c_str());
  const std::filesystem::path documents = path_in_documents(context.m_dump_path);
  // With no second place to try, the failure still holds the reason from beside the dump, and that
  // is what gets reported. Below, the second attempt replaces it with its own.
  if (documents.empty()) throw tk_exception(failure, tk_error);
  if (!write_replacing(documents, bytes, failure)) throw tk_exception(failure, tk_error);
}
