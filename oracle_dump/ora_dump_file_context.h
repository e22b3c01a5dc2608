// What opening a dump learns before any table is read: the header texts
// and the table catalogue, with the stream and the token handler that the
// opened dump takes over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UDB/udb_indexes.h"
#include "UDB/udb_sequence.h"
#include "oracle_dump/dump_fingerprint.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_reader_th.h"
#include "oracle_dump/ora_scan_options.h"
#include "oracle_dump/table_pos.h"

// Orders wide text by its UTF-16 code units, as unsigned numbers: exact and
// case-sensitive ("EMP" < "Emp" < "emp"), with characters above U+FFFF
// (surrogate pairs in UTF-16) before U+E000-U+FFFF.
struct utf16_less {
  bool operator()(std::wstring_view left, std::wstring_view right) const;
  using is_transparent = void;
};

// The key of the global index map, which gathers each table's indexes:
// (owner, table name), ordered owner first.
using ora_index_key = std::pair<std::wstring, std::wstring>;
struct ora_index_key_less {
  bool operator()(const ora_index_key& left, const ora_index_key& right) const;
};

class ora_dump_file_context {
 public:
  using table_map = std::map<std::wstring, table_pos, utf16_less>;
  using index_map = std::map<ora_index_key, udb_indexes, ora_index_key_less>;

  // An empty context: no maps, no stream, no handler.
  ora_dump_file_context();
  ~ora_dump_file_context();
  ora_dump_file_context(const ora_dump_file_context&) = delete;
  ora_dump_file_context& operator=(const ora_dump_file_context&) = delete;

  // Decides where the position cache lives.
  std::filesystem::path m_dump_path;
  // The dump size stored in the position cache; 0 in a fresh context.
  int64_t m_file_size = 0;
  // The dump as it was when the catalogue was made from it (or as the
  // position cache says it was).
  dump_fingerprint m_fingerprint;
  // The reader's settings the catalogue was made with (or, loaded, those
  // the position cache says it was made with).
  ora_scan_options m_scan_options;
  std::unique_ptr<dump_stream> m_stream;
  // A classic dump's header text ("EXPORT:V..."); never so for Data Pump.
  std::string m_str_version;
  std::string m_str_username;
  std::string m_str_tablespacename;
  // Catalogue name -> table; none until the opener creates it.
  std::unique_ptr<table_map> m_pmap_tables;
  std::unique_ptr<ora_dump_reader_th> m_token_handler;
  // The dump's sequences in dump order.
  std::vector<udb_sequence> m_sequences;
  // (owner, table) -> the indexes gathered while tables were opened; none
  // until the opener creates it.
  std::unique_ptr<index_map> m_pmap_indices;

  /* The position cache beside the dump (or in the Documents folder).
   *
   * load_if fills this fresh context from the cache of the dump at
   * dump_path when one exists, belongs to a dump of dump_size bytes and
   * reads whole and consistent; otherwise it traces why at level 3, leaves
   * the context fresh and returns false. Never throws.
   *
   * save writes the cache for a dump of dump_size bytes beside the dump, or
   * in the Documents folder when that fails; throws tk_exception when
   * neither can be written. */
  bool load_if(const std::filesystem::path& dump_path, int64_t dump_size);
  void save(int64_t dump_size) const;
};
