// What a Data Pump dump says about itself, checked against what could be
// read of it, so that no table or row goes missing without a report.
//
// The header records where the export job's own table (the job table,
// named in the header as "OWNER"."NAME") lies and how many blocks it
// takes; the file ends with its last block, so a shorter file was cut.
// The job table has a row per table exported (OBJECT_TYPE 'TABLE_DATA')
// with the rows written (COMPLETED_ROWS); a partitioned table has one per
// partition. The job table is the job's bookkeeping, which Oracle's own
// import never creates: it is read for these checks and never converted.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>

#include "oracle_dump/ora_dump_file_context.h"

class ora_dump_file;
class ora_dump_reader;
class udb_recordset;

// Where the header names the job table, quoted, as text up to a zero byte.
inline constexpr int64_t ora_pump_job_name_offset = 67;
// Where the header gives the size of the dump's blocks, in 16 bits.
inline constexpr int64_t ora_pump_block_size_offset = 37;

// The size of the dump's blocks the header gives; -1 when it does not.
// The stream is left anywhere.
int64_t ora_pump_block_size(std::streambuf& buffer);
int64_t ora_pump_block_size(std::istream& in);

// The size in bytes the header gives the dump; -1 when the header does
// not say (it is too short, or its fields are zero).
int64_t ora_pump_expected_length(std::istream& in);

// Whether the dump was cut short: it is shorter than its header says,
// unless it is a few bytes short and still ends in the zero padding of its
// last block. Those bytes were taken out further in, and the reading of
// what they belonged to reports them.
bool ora_pump_cut_short(std::istream& in, int64_t file_length);

// "OWNER.NAME" of the job table the header names; empty when it names
// none.
std::wstring ora_pump_job_name(std::istream& in);

// Rows per table (keyed "OWNER.NAME") from the rows of a job table. A
// table's partitions add up; a whole-table row counts when it says more.
// Throws what reading the rows throws.
std::map<std::wstring, int64_t> ora_pump_job_row_counts(udb_recordset& job_table);

// The checks after a Data Pump dump's catalogue is built or loaded: a
// dump shorter than its header says, a table whose definition cannot be
// parsed (dropped from the catalogue), a table the job table lists that
// the catalogue lacks or whose rows were not found, a foreign key that
// references a table the dump does not define. Each is added to the dump
// as a read fault; the tables found get their job_rows. A block whose
// table's name is damaged is given back to its table. The job table found
// is marked as the file's job table, which leaves it out of the table
// list. The caller rebuilds the table list afterwards.
void ora_pump_check_dump(ora_dump_file& file, ora_dump_file_context::table_map& catalogue,
                         const ora_dump_reader& reader, int64_t file_length);

// Whether two names differ in one character, and in nothing else: a name
// a damaged block gives beside the name it stands for.
bool ora_one_character_apart(const std::wstring& left, const std::wstring& right);

// A count with thousands separators: "2,881".
std::wstring ora_pump_count_text(int64_t count);
