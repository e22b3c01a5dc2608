// Data Pump token handler.
#include "oracle_dump/ora_dump_pump_reader_th.h"

#include "TK/tk_log.h"

// Constructs and destroys the Data Pump row handler; the base takes the reader, while the version
// is just stored and logged.
ora_dump_pump_reader_th::ora_dump_pump_reader_th(ora_dump_reader& reader, int32_t version)
    : ora_dump_reader_th_9(reader), m_version(version) {
  m_skip_blob_flag = 1;
  tk_log_message(tk_log_trace, "ora_dump_pump_reader_th::ctor(version=%d)", version);
}

ora_dump_pump_reader_th::~ora_dump_pump_reader_th() = default;

// The answer is the same whatever m_version holds.
bool ora_dump_pump_reader_th::needs_byte_swap() const { return true; }
