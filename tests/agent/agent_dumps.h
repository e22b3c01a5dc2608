// Small classic dumps for the agent's tests, written with dumpgen.
#pragma once

#include <string>
#include <vector>

#include "tests/support/dumpgen_parts.h"
#include "tests/support/dumpgen_rows.h"

namespace agent_test {

using dumpgen::classic_version;

// DEPT (4 rows, primary key), EMP (14 rows, a DATE column) and BONUS (no
// rows), in that order, as version 10 writes them. With duplicate_key, EMP
// has a primary key and its seventh row repeats the key of the sixth.
std::string three_table_dump(bool duplicate_key = false);
// The same without a key, as the version writes it.
std::string three_table_dump(const classic_version& version);

// DEPT (DNAME NOT NULL and with a default, 4 rows, a primary key and a
// unique key) and EMP (3 rows, an index, a foreign key to DEPT), as the
// version writes them.
std::string keyed_dump(const classic_version& version);
// The same as an export session in the character set writes it.
std::string keyed_dump_in(const classic_version& version, uint16_t charset);

// DEPT (4 rows, a primary key) followed by what the run never converts:
// two grants, its statistics (the table's in one piece of text, each
// column's in pieces) and comments on its columns; then EMP (3 rows, an
// index). As the version writes them.
std::string quiet_statements_dump(const classic_version& version);

// DEPT (4 rows) and EMP (3 rows), each followed by the statistics of its
// columns in the long form of a carried text (pieces after FD FF up to an
// empty one). As the version writes them.
std::string column_statistics_dump(const classic_version& version);

// SCOTT.SALES of two partitions, NORTH and SOUTH, of three rows each: one
// INSERT statement per partition, as a partitioned table is exported.
std::string partitioned_dump(const classic_version& version);

// What a run over three_table_dump(), named exp.dmp, prints: every table,
// in the order of the dump's catalogue (sorted by name), not the order the
// dump writes them in.
inline constexpr char kThreeTableProgress[] =
    "Reading file exp.dmp\n"
    "Converting Oracle dump file (3 tables)\n"
    "Converting table BONUS (0 records)\n"
    "Converting table DEPT (4 records)\n"
    "Converting table EMP (14 records)\n"
    "Converted 3 tables: 18 rows written, 0 rows failed.\n";

// Text keys and the columns that reference them: PCODE (CODE VARCHAR2(10)
// primary key: 'abc', 'ABD'), PALT (CODE VARCHAR2(10) primary key: 'abc'),
// PCHAR (CODE CHAR(3) primary key: 'AB1'); CVAR (ID, CODE VARCHAR2(10):
// 1, 'abc') with FK_CVAR_P to PCODE and FK_CVAR_ALT to PALT, both on CODE;
// CCHAR (ID, CODE CHAR(3): 1, 'AB1') with FK_CCHAR to PCHAR.
std::string referenced_text_keys_dump();

// Foreign keys with delete rules and numeric keys of other types, as a
// classic dump (version 10) or a Data Pump dump: P (ID NUMBER(10) primary
// key: 1, 2, 3) referenced by C_CASCADE (ID, PID: 1, 1) ON DELETE CASCADE,
// C_SET_NULL (1, 2) ON DELETE SET NULL and C_NONE (1, 3) without a rule;
// PBIG (ID NUMBER(10) primary key: 1, 2) referenced by CNUM (ID, PID
// NUMBER: 1, 1 and 2, 2.5); PNUM (ID NUMBER primary key: 1, 2) referenced
// by CBIG (ID, PID NUMBER(10): 1, 1 and 2, 2); a chain: GRAND (ID
// NUMBER(10) primary key: 1) referenced by MID (ID, PID NUMBER unique: 1,
// 1), whose PID LEAF (ID, PID NUMBER(5): 1, 1) references. Each key is
// named FK_ and its child's name.
std::string key_rules_dump(bool data_pump);

// Composite keys whose columns are in neither table order nor each other's
// order, as a Data Pump dump: GROUPS (ID NUMBER(10), GOWNER, SNAME VARCHAR2(30): 1 'OWN1' 'A', 2
// 'OWN2' 'B') with PK_GROUPS (SNAME, GOWNER); MEMBERS (ID, GNAME, MOWNER: 1 'A' 'OWN1') with
// FK_MEMBERS (MOWNER, GNAME) REFERENCES GROUPS (GOWNER, SNAME).
std::string composite_keys_pump_dump();

// One table, BIG, of `rows` rows (ID, NAME), in INSERT blocks of 1000 rows:
// a live run over it lasts long enough to be interrupted. Then
// `tables_after` tables TAIL1, TAIL2, ... of one row each (listed after BIG).
std::string many_rows_dump(int rows, int tables_after = 0);

// P (ID NUMBER(10) primary key: 1) and `children` tables C1, C2, ... (ID,
// PID: 1, 1), each with a foreign key FK_C1, FK_C2, ... on PID to P, the
// keys in one group after the last table: a live run's key phase lasts
// long enough to be interrupted.
std::string many_keys_dump(int children);

// three_table_dump cut short before its first table: it holds none.
std::string dump_cut_before_its_first_table();

// CODES (ID NUMBER(5) NOT NULL, NAME VARCHAR2(10) NOT NULL; 2 rows) and no
// key: a table that every engine a script may name can hold.
std::string engine_neutral_dump();

// ALPHA (2 rows), BETA and GAMMA (1 row). BETA's first INSERT holds 3
// rows; its second names a column the table lacks, which fails the read
// of its fourth row.
std::string failing_dump();

// The bundled sample: table PRODUCT with NUMBER, VARCHAR2 holding
// non-ASCII text, a DATE of dates only, TIMESTAMP, CLOB and BLOB columns, a
// primary key and an index; table ORDERS (DATE and NUMBER) beside it.
std::string sample_dump();

// A dump of the kind above as Oracle writes it over several files:
// parts 1 to 3 (dumpgen::split_classic, 1000 zero bytes of filler behind
// each later header), cut inside DEPT's and EMP's rows, or for the sample
// inside a text and a BLOB value of PRODUCT's second row.
dumpgen::split_dump three_table_parts();
dumpgen::split_dump sample_parts();

// Files that the reader refuses before anything is converted, with the
// report that follows "Error:": a text file, and the second part of a
// multi-file dump.
struct unreadable_source {
  std::string name;
  std::string bytes;
  std::string report;
};
std::vector<unreadable_source> unreadable_sources();

}  // namespace agent_test
