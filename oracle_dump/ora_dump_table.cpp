// The dump table recordset.
#include "oracle_dump/ora_dump_table.h"

#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_table_desc.h"
#include "platform/text_compare.h"

// Sets up a table of an Oracle dump for reading. The constructor only stores its arguments, so
// init must run before rows are read. It picks the classic or Data Pump path, settles the keys
// once the definition is known, and puts the stream back where it stood.
ora_dump_table::ora_dump_table(ora_dump_file* database, bool store_native_type,
                               const std::wstring& name)
    : udb_recordset(name), m_file(database), m_store_native_type(store_native_type) {
  tk_log_wmessage(tk_log_trace, L"ora_dump_table::ctor(%s)", name.c_str());
  tk_log_message(tk_log_detail, "p_database=%p", static_cast<void*>(database));
}

ora_dump_table::~ora_dump_table() { tk_log_message(tk_log_trace, "ora_dump_table::dtor"); }

ora_dump_reader* ora_dump_table::dump_reader() const {
  return m_handler != nullptr ? &m_handler->reader() : nullptr;
}

bool ora_dump_table::init(dump_stream* stream, const table_pos& position,
                          ora_dump_reader_th* handler, const std::string& header_text) {
  tk_log_message(tk_log_trace, "ora_dump_table::init(%s)", header_text.c_str());
  TK_ASSERT(stream != nullptr, "ora_dump_table", 300);
  TK_ASSERT(handler != nullptr, "ora_dump_table", 301);
  m_stream = stream;
  m_handler = handler;
  m_row_count = position.count;
  m_first_count = position.count == 0 ? 1 : position.count;
  m_handler->reset_skip_blob_flag();
  // Case is ignored, so "export:V1" is classic; a header shorter than seven characters cannot
  // match and takes the Data Pump path.
  const bool classic = platform::equal_no_case_ascii(header_text.substr(0, 7), "EXPORT:");
  // A read that an Abort or an exit request cut short leaves the stream
  // bad; the stream throws on once bad, so the mark goes before it is used.
  stream->clear(stream->rdstate() & ~std::ios_base::badbit);
  // This is -1 if failbit is still set, and then no seek back follows.
  const std::streampos start = stream->tellg();
  const bool result = classic ? _init2(position) : _init1(position);
  if (result) {
    // Keys on missing columns go first, so the lookup of primary key positions meets only existing
    // columns.
    drop_keys_on_unknown_columns();
    find_key_columns();
  }
  // Clears eof and fail bits left by the parsing, which would make the seek fail.
  stream->clear();
  if (start != std::streampos(-1)) safe_seekg(*stream, start);
  return result;
}

void ora_dump_table::append_record(udb_record&) {}
