// The catalogue of a Data Pump dump: one pass over the whole file that
// finds every XML metadata block, parses it and records where the block
// and the table's rows lie.
//
// A block start is a "<" followed by "?xml version" in 8-bit or UTF-16
// form with "<ROWSET><ROW>" in its first 70 bytes; the block ends after
// "</ROW></ROWSET>" (all of it, in the block's own form). An opening with
// a byte changed still starts a block, which is then reported as damaged
// (ora_pump_opening.h). A STRMTABLE_T
// block precedes a table's rows: after its zero padding, a stop byte marks
// the first row. TABLE_T blocks carry the full DDL and come after all rows.
//
// Every stream of rows but the first ends with a trailer that begins a
// block: between two trailers lie a table's block and its rows. A stream
// where the search found no block at all lost its block's opening to
// damage, and with it the rows, which are reported. So is a table's full
// definition whose opening is lost, found by its end marker among the job
// table's rows (where the full definitions lie), where no other block
// defines the table (a table without rows has no other).
//
// Each byte is visited a bounded number of times: block starts are found
// with memchr over chunks read whole, every end-marker search resumes where the last one stopped,
// and a block larger than max_block is passed over. A block that cannot
// be read costs what it describes, which is reported, and the search goes
// on; it never throws. A block without an end in a dump shorter than its
// header says is only logged: the cut is reported once, when the dump is
// opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "UDB/udb_relationship.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_file_context.h"

class ora_dump_reader;

class ora_pump_scanner {
 public:
  // Metadata documents are tens of kilobytes; a "block" beyond this is
  // damage.
  static constexpr int64_t max_block = int64_t{4} << 20;
  // The bytes searched in memory at a time.
  static constexpr size_t search_chunk = size_t{1} << 20;

  // The context's catalogue and index map must exist.
  ora_pump_scanner(ora_dump_reader& reader, dump_stream& stream, ora_dump_file_context& context);

  // Searches the whole dump; failures are reported and end the search with
  // the tables found so far. Afterwards the stream is cleared.
  void run();

  // The foreign keys of the REF_CONSTRAINT_T blocks met.
  const std::vector<udb_relationship>& relationships() const { return m_relationships; }
  // Reports of the metadata blocks whose XML could not be read: what they
  // describe is left out.
  const std::vector<std::string>& damaged_blocks() const { return m_damaged_blocks; }

 private:
  struct block {
    int64_t start = 0;  // the chunk header before "<?xml"
    int64_t text = 0;   // just after the "<"
    int64_t end = 0;    // just after the end marker
    bool utf16 = false;
  };

  void search();
  // Whether the "?" at data[k] (base + k in the dump) belongs to a block's
  // opening, whole or damaged; fills the block. got: the bytes in data.
  bool is_block_at(int64_t base, const char* data, ptrdiff_t k, size_t got, block& found);
  // Whether the "<" before position at starts a block; fills its form.
  bool is_block_start(int64_t at, block& found);
  // Reads count bytes from at into m_bytes, fewer at the end of the dump.
  void read_bytes(int64_t at, size_t count);
  // Whether a damaged opening holds the "?" at data[k]; fills the block.
  bool is_damaged_block_start(int64_t base, const char* data, ptrdiff_t k, size_t got,
                              block& found);
  // Finds the end of a block whose start and form are known; always true.
  bool locate_end(block& found);
  // The end of a block's chunk chain when its text ends with the end
  // marker; -1 otherwise.
  int64_t chained_end(const block& found);
  // The end of the first end marker at or after from; -1 when none.
  int64_t find_end(int64_t from, bool utf16);
  // The end of the block's own end marker, given the end of the first one
  // found after its opening: that one, unless another block opens before
  // it and a marker with a byte or two changed stands before that opening.
  int64_t own_end(const block& found, int64_t end);
  // Parses and catalogues one block; the position where the search goes on.
  int64_t take_block(const block& found);
  // Where the search goes on after a damaged block.
  int64_t resume_after_damaged(const block& found);
  void record_positions(const block& found, int kind, const std::wstring& catalogue_name);
  // The name the catalogue gives a table of that owner.
  std::wstring catalogue_name_of(const std::wstring& name, const std::wstring& owner) const;
  // A block whose XML cannot be read before its table's name: reported,
  // and when its opening alone is damaged, the table it defines is given
  // the block as its definition, which the dump's checks report and leave
  // out.
  void note_damaged_block(const block& found, std::string& bytes);
  // Notes the stream trailers that begin blocks among the got bytes of
  // data, which stand at base in the dump.
  void note_trailers(int64_t base, const char* data, size_t got);
  // Reports the streams between trailers in which no block was found.
  void report_lost_streams();
  // Notes the end markers among the got bytes of data, which stand at
  // base in the dump, in either form, from the job table's block on.
  void note_end_markers(int64_t base, const char* data, size_t got);
  // Reads the job table's name from the header; none when it is damaged.
  void note_job_name();
  // Reports the tables whose only definition lost its opening: an end
  // marker of a table's full definition with no block found since the
  // marker before it, naming a table the catalogue lacks.
  void report_lost_definitions();
  // The first non-zero byte at or after position, and where it is; -1 at
  // the end of the dump.
  int first_data_byte(int64_t position, int64_t& where);
  // Drops the tables of an owner that one block alone names, one byte away
  // from the owner of a table of the same name that more blocks name: the
  // owner's name in that block is damaged. Each is reported.
  void drop_damaged_owners();
  void finish();
  // Reports the dump as unreadable after a failure the search did not expect.
  void report_unreadable();

  ora_dump_reader& m_reader;
  dump_stream& m_stream;
  ora_dump_file_context& m_context;
  int64_t m_file_length;
  // Whether the dump is shorter than its header says.
  bool m_dump_cut;
  std::vector<udb_relationship> m_relationships;
  std::vector<std::string> m_damaged_blocks;
  // Tables whose definition is a damaged block: no other block replaces it.
  std::set<std::wstring> m_damaged_definitions;
  // The catalogue name of the last table whose rows were located.
  std::wstring m_previous;
  bool m_has_previous = false;
  // End-marker searches: [from, found) holds no marker of that form.
  int64_t m_end_from[2] = {-1, -1};
  int64_t m_end_found[2] = {-1, -1};
  // How far chunk chains have been walked.
  int64_t m_chain_reach = -1;
  // How far the bytes of blocks without an end have been searched for a
  // table's name, per form (8-bit, UTF-16).
  int64_t m_endless_reach[2] = {-1, -1};
  // The end of the damaged blocks searched again after their opening: a
  // damaged block inside that span ends the search there, so each byte is
  // parsed at most twice however many starts a dump fakes.
  int64_t m_damaged_reach = -1;
  std::string m_bytes;
  // Catalogue name -> the starts of the blocks read for it.
  std::map<std::wstring, std::vector<int64_t>> m_blocks;
  // The header's block size (-1 when it gives none), the starts of every
  // block found, whether it was read or not, and of the stream trailers.
  int64_t m_block_size = -1;
  std::vector<int64_t> m_found_blocks;
  std::vector<int64_t> m_trailers;
  // Where the end markers of either form begin, and their sizes, in dump
  // order. The tables' full definitions lie among the job table's rows, so
  // they are looked for from the job table's block on (-1: not yet found).
  std::vector<std::pair<int64_t, size_t>> m_end_markers;
  std::wstring m_job_name;  // "OWNER.NAME", as the header gives it
  int64_t m_markers_from = -1;
  int64_t m_searched_to = 0;  // every block that starts before it was found
};
