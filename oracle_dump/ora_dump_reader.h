// The dump reader: the one object through which the process reads Oracle
// export dumps.
//
// It opens a dump, tells a classic export from a Data Pump dump, reads the
// classic header, keeps the character sets that decode the dump's text and
// the progress values a front end polls, and offers the byte search that
// every part of the reading moves with. Failures found in a dump are
// reported through the error_handler singleton, never thrown: the file may
// hold anything, and reading goes on.
//
// Threads: opening runs on one worker thread; get_progress and
// get_local_progress may be called from another at any time.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "TK/tk_singleton.h"
#include "oracle_dump/dump_source.h"
#include "oracle_dump/dump_stream.h"
#include "oracle_dump/ora_dump_charsets.h"
#include "oracle_dump/ora_dump_header.h"
#include "oracle_dump/ora_scan_options.h"

class ora_dump_file;
class ora_dump_file_context;
struct dump_fingerprint;
class tk_exception;

class ora_dump_reader : public tk_singleton<ora_dump_reader> {
 public:
  ora_dump_reader();
  ~ora_dump_reader() override;

  /* Opening.
   *
   * read_header runs the first steps of opening a dump: it resets the
   * per-dump state, opens the stream, finds the export version among the
   * first five words and reads the classic header after it, logging
   * "Dump file version: ...", "Tablespace name: ...", "Dump charset: ..." and
   * "Dump ncharset: ..." to the trace log and the wizard's log window. A file
   * that cannot be opened or is empty, and a classic header that ends before
   * its part flag and size, are reported ("The program cannot read Oracle
   * dump file. ..."); a later part of a multi-file dump is reported and read
   * on. Afterwards the reader holds the stream, positioned after
   * the header (or, for Data Pump, wherever the search stopped). */
  ora_dump_header read_header(const std::filesystem::path& path);
  // The same over bytes from any source; name is only traced.
  ora_dump_header read_header(std::unique_ptr<dump_source> source, const std::string& name);

  /* Opens a dump: read_header, then the catalogue of a classic dump from
   * its position cache or, when none can be used, from a scan of the whole
   * dump (find_ora_objects); a Data Pump dump goes on in open_datapump. A
   * cache serves only an opening with the scan_options it was made with.
   * A scan that read the dump whole and found no fault leaves its
   * catalogue in a new cache before open returns.
   * Returns the dump as a database, which owns the stream and the token
   * handler from then on; failures found in the dump are reported, never
   * thrown. A classic dump without its end lines is always scanned, and
   * the dump returned holds, as read faults, that it was cut short and the
   * table the cut ends in. A file with neither header is reported as no
   * dump (kind 1, progress -1). The second form reads bytes from source
   * and keeps the cache as if the dump were at path. */
  std::unique_ptr<ora_dump_file> open(const std::filesystem::path& path);
  std::unique_ptr<ora_dump_file> open(std::unique_ptr<dump_source> source,
                                      const std::filesystem::path& path);
  /* Opens the Data Pump dump whose header read_header left: checks the
   * version bytes, the part number, the character set and the compression
   * and encryption flags, then builds the catalogue from the position cache
   * or from the dump's XML metadata (ora_pump_scanner). A compressed or
   * encrypted dump throws tk_exception (kind 1) before any table is read;
   * other failures are reported. */
  std::unique_ptr<ora_dump_file> open_datapump(const std::filesystem::path& path);
  // Scans a classic dump from the stream's position and fills the context,
  // whose catalogue must exist; see ora_dump_scanner.
  void find_ora_objects(dump_stream& stream, ora_dump_file_context& context);
  // Marks the reading as failed (progress -1) and shows the failure through
  // the error handler; reading goes on.
  void report_failure(const tk_exception& failure);
  // Marks the reading as failed (progress -1) and shows nothing: whoever
  // caught the failure has shown it.
  void mark_failed();

  // The stream of the last read_header, until released.
  dump_stream* stream() const { return m_file.get(); }
  std::unique_ptr<dump_stream> release_stream() { return std::move(m_file); }
  // The length of the dump being read.
  int64_t get_file_length() const { return m_file_length.load(); }

  // Catalogue table and index names with their owner ("OWNER.NAME"); set by
  // the front end before opening.
  void set_keep_owner(bool keep) { m_keep_owner = keep; }
  bool get_keep_owner() const { return m_keep_owner; }
  // NUMBER columns without precision become 64-bit integers.
  void set_num2bigint(bool on) { m_num2bigint = on; }
  bool get_num2bigint() const { return m_num2bigint; }
  // The two above: what a position cache must have been made with to serve
  // an opening.
  ora_scan_options scan_options() const { return {m_keep_owner, m_num2bigint}; }

  /* Progress, in percent. The overall value stays below 100 while reading
   * (-1 marks a failure the front end must leave the reading page for); the
   * local value is the progress of the table being converted. */
  void set_progress(int64_t position, int64_t length);
  int32_t get_progress();
  void set_local_progress(int64_t start, int64_t end, int64_t current);
  int32_t get_local_progress();

  /* Character sets and text. */
  // The Windows code page of an Oracle character-set id, 0 when unknown.
  int get_code_page(int id) const;
  // The decoding kind of a big-endian id; for a code-page kind the id's code
  // page (or 0) becomes the reader's ANSI code page.
  int get_cp(uint8_t high, uint8_t low);
  // Makes the id's code page the ANSI code page; keeps it when the id has
  // none.
  void set_ansi_cp(uint8_t high, uint8_t low);
  // The code page of the dump's single-byte and multi-byte text (0: the
  // process ANSI code page).
  int get_ansi_cp() const { return m_ansi_char_set.load(); }
  int get_char_set() const { return m_char_set; }
  int get_nchar_set() const { return m_nchar_set; }
  // The Oracle id of the export session's character set (header bytes 1-2),
  // in which the statement texts (names) are written; 0 before a header.
  int get_session_charset() const { return m_session_charset; }
  // The most bytes one character of the dump's CHAR text takes, in the
  // database's CHAR set or in the session's set.
  int char_bytes_per_character() const;
  // The most bytes the dump's CHAR text may take for one byte of a column
  // whose size counts bytes: 1, unless the session's set differs from the
  // database's and may take more.
  int char_bytes_per_declared_byte() const;
  // Decodes a text value of the dump; national selects the NCHAR kind. A
  // value starting with a zero byte and of even length is UTF-16 whatever
  // the kinds say.
  std::wstring get_wstring(const char* bytes, size_t length, bool national);
  // The same into out, whose memory is reused.
  void get_wstring(const char* bytes, size_t length, bool national, std::wstring& out);
  // Whether a get_wstring since the last call met bytes its character set
  // cannot read (each became U+FFFD); the call clears it.
  bool take_invalid_text() { return std::exchange(m_invalid_text, false); }
  // Whether a get_wstring since the last call ended its text at a zero byte
  // that more text follows (the text is taken up to it); the call clears it.
  bool take_cut_text() { return std::exchange(m_cut_text, false); }
  // Tell take_invalid_text and take_cut_text of such a text that another
  // decoder met.
  void note_invalid_text() { m_invalid_text = true; }
  void note_cut_text() { m_cut_text = true; }
  // The name of the character set of the dump's (national) text, as Oracle
  // names it; its id where no name is known.
  std::string charset_name(bool national) const;
  // The name of the export session's character set, its id where no name
  // is known.
  std::string session_charset_name() const;

  /* Moving through the dump. */
  // Searches forward for length bytes (at most 512) equal to pattern. On a
  // hit the stream stands just after them, found holds that position and
  // the result is true. On a miss the result is false and a search that ran
  // into the end leaves the stream failed where it stopped. Throws
  // tk_exception for a pattern over 512 bytes and for a read that stops
  // short before the end of the file.
  bool seek_to_symbols(std::istream& stream, const char* pattern, size_t length,
                       std::streampos& found);
  // The text up to the next "(", cut at its first NUL byte and without
  // blanks at either end; the stream is left on the "(". When the "(" comes
  // at once the text is empty and the stream stands after it; without a
  // "(" the text is empty.
  std::string read_until_paren(std::istream& stream);
  // "owner.name" while owners are kept and owner is not empty, else name.
  std::string get_full_name(const std::string& name, const std::string& owner) const;

 private:
  friend class ora_dump_reader_test_peer;
  friend class ora_pump_scanner;  // moves m_pump_pos while it searches

  static constexpr size_t kSearchWindow = 1024;

  // Resets the progress and every per-dump setting for a new opening.
  void begin_open();
  ora_dump_header read_opened_header(bool opened);
  // The first header word that names a sound export version; else the first
  // damaged one (see ora_dump_header::damaged_version_at).
  void find_version_word(ora_dump_header& header);
  void read_charsets_and_parts(ora_dump_header& header);
  // Whether the reader knows the character-set id (its name or code page).
  bool known_charset(int32_t id) const;
  // Oracle's name of the character set, else its code page's; empty when
  // neither is known.
  std::string known_charset_name(int32_t id) const;
  // Reports a header that is read no further (kind 1, progress -1).
  void refuse_header(const char* refusal);
  int charset_kind(uint8_t high, uint8_t low) const;
  void report_unreadable();
  std::unique_ptr<ora_dump_file> open_catalogue(ora_dump_header header,
                                                const std::filesystem::path& path);
  // A context for a scan of the dump at path: an empty catalogue and index
  // map, made with this reader's scan_options.
  std::unique_ptr<ora_dump_file_context> scan_context(const std::filesystem::path& path) const;
  // Whether a loaded position cache may serve this opening: made from this
  // state of the dump, with this reader's scan_options. Traces why not.
  bool cache_serves(const ora_dump_file_context& cached, const dump_fingerprint& fingerprint) const;
  // Reports a file with neither header as no dump (kind 1) and gives a
  // dump without tables.
  std::unique_ptr<ora_dump_file> refuse_as_no_dump(const std::filesystem::path& path);
  // A file that ends inside its header: refused like one without a header.
  std::unique_ptr<ora_dump_file> refuse_as_cut_header(const std::filesystem::path& path);
  // A dump whose line feeds a transfer in text mode turned into CR LF.
  std::unique_ptr<ora_dump_file> refuse_as_text_mode(const std::filesystem::path& path);
  // A classic dump whose header cannot be read.
  std::unique_ptr<ora_dump_file> refuse_as_damaged_header(const std::filesystem::path& path);
  // A version word that names no version an export writes.
  std::unique_ptr<ora_dump_file> refuse_as_damaged_version(const std::filesystem::path& path,
                                                           const ora_dump_header& header);
  std::unique_ptr<ora_dump_file> refuse(const std::string& message,
                                        const std::filesystem::path& path);

  std::mutex m_progress_lock;  // guards computed writes and reads of m_ui_progress
  std::unique_ptr<dump_stream> m_file;
  std::atomic<int32_t> m_ui_progress{0};
  // Whether this open reported a failure: it then ends at progress -1, never
  // at 100, so no front end takes an unreadable dump for a finished one.
  bool m_open_failed = false;
  // The progress an open ends with.
  int32_t final_progress() const { return m_open_failed ? -1 : 100; }
  std::atomic<int64_t> m_pump_pos{0};
  std::atomic<int32_t> m_local_progress{0};  // written per row, polled by the GUI
  std::atomic<int64_t> m_file_length{0};
  std::atomic<bool> m_datapump{false};
  int32_t m_char_set = cp_ansi;
  int32_t m_nchar_set = cp_utf16;
  int32_t m_session_charset = 0;
  int32_t m_char_set_id = 0;    // the Oracle id of the CHAR set; 0 unknown
  int32_t m_nchar_set_id = 0;   // and of the NCHAR set
  bool m_invalid_text = false;  // see take_invalid_text
  bool m_cut_text = false;      // see take_cut_text
  bool m_keep_owner = false;
  bool m_num2bigint = false;
  ora_dump_charsets m_charsets;
  std::array<char, kSearchWindow> m_search_buffer{};

  // Decoding continues on other threads after the reader has read a header.
  std::atomic<int32_t> m_ansi_char_set{0};
};

// Seeks the dump stream; a target whose low 32 bits are all ones is reached
// by reading the byte before it. Returns the stream.
std::istream& safe_seekg(std::istream& stream, std::streampos position);

// Removes blanks (' ' only) at the end, then at the start, in place.
void trim_blanks(std::string& text);
